#include "transfer/received_name.h"

#include <cerrno>

namespace zem {

namespace {

// Collision candidates stay printable ASCII: bytes from DEL up make names
// no UTF-8 tool can show.
constexpr char kFirstCandidate = '0';
constexpr char kLastCandidate = '~';

}  // namespace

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

bool take_received_path(const std::string& directory, const std::string& name, std::string& path,
                        const std::function<bool(const std::string& path)>& take)
{
    path = received_path(directory, name);
    if (name.empty()) {
        errno = EINVAL;
        return false;
    }
    if (take(path))
        return true;
    if (errno != EEXIST)
        return false;
    // The character replaced is the last one of the name before its
    // extension, all of its bytes when it is a UTF-8 sequence.
    const std::size_t dot = name.find_last_of('.');
    const std::size_t name_at = path.size() - name.size();
    const std::size_t end = name_at + (dot != std::string::npos && dot > 0 ? dot : name.size());
    std::size_t start = end - 1;
    while (start > name_at && (static_cast<unsigned char>(path[start]) & 0xC0) == 0x80)
        --start;
    const std::string before = path.substr(0, start);
    const std::string after = path.substr(end);
    for (char candidate = kFirstCandidate; candidate <= kLastCandidate; ++candidate) {
        path = before + candidate + after;
        if (take(path))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

}  // namespace zem
