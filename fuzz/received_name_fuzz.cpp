// The rules for a name a far end sends: the first input byte picks the
// extra separator (bit 0: ']'); the rest is the name. The name kept is a
// single component with no hidden character and no malformed UTF-8, the one
// a file is created under is never empty, and the file lands in the target
// folder and nowhere else.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "emulator/cp437.h"
#include "far_end.h"
#include "transfer/received_file.h"
#include "transfer/received_name.h"

namespace {

bool safe_component(std::string_view name)
{
    if (name == "." || name == ".." || name.find_first_of("/\\:") != std::string_view::npos)
        return false;
    while (!name.empty()) {
        const std::size_t before = name.size();
        const char32_t c = zem::take_utf8(name);
        if (zem::hidden_char(c) || (c == 0xFFFD && before - name.size() == 1))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zem;
    if (size < 1)
        return 0;
    const std::string_view extra = (data[0] & 1) ? "]" : "";
    const std::string_view sent(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string name = received_name(sent, extra);
    fuzz::require(safe_component(name), "a kept name is not one safe component");
    fuzz::require(name.find(']') == std::string::npos || extra.empty(), "a kept name holds the extra separator");

    const std::string& dir = fuzz::scratch_directory();
    const std::string chosen = received_name_in(dir, sent, extra);
    fuzz::require(!chosen.empty() && safe_component(chosen), "a file would be created under no name");
    ReceivedFile received;
    if (!received_file_open(received, received_path(dir, chosen), AtTarget::keep))
        return 0;  // too long for the file system, and the like
    const bool committed = received_file_commit(received);
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++entries;
        fuzz::require(entry.is_regular_file() && entry.path().parent_path() == dir, "a file left the folder");
    }
    fuzz::require(entries == (committed ? 1u : 0u), "the folder does not hold just the file received");
    return 0;
}
