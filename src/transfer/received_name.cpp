#include "transfer/received_name.h"

namespace zem {

std::string received_name(std::string_view sent, std::string_view extra_separators)
{
    const std::size_t cut = sent.find_last_of(std::string("/\\:").append(extra_separators));
    if (cut != std::string_view::npos)
        sent.remove_prefix(cut + 1);
    std::string name(sent);
    for (char& c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            c = '_';
        else if (b >= 'A' && b <= 'Z')
            c = char(b - 'A' + 'a');
    }
    if (name == "." || name == "..")
        name.clear();
    return name;
}

std::string received_path(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace zem
