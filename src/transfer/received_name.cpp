#include "transfer/received_name.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "emulator/cp437.h"

namespace zem {

namespace {

struct CodeRange {
    char32_t first, last;
};

// The controls, then the format characters that draw nothing and the line
// and paragraph separators; in order.
constexpr CodeRange kHidden[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

constexpr char32_t kReplacement = 0xFFFD;
constexpr const char* kFreshName = "received.";
constexpr int kFreshNames = 1000;

// Collision candidates stay printable ASCII: bytes from DEL up make names
// no UTF-8 tool can show.
constexpr char kFirstCandidate = '0';
constexpr char kLastCandidate = '~';

}  // namespace

bool hidden_char(char32_t code_point)
{
    for (const CodeRange& r : kHidden) {
        if (code_point < r.first)
            return false;
        if (code_point <= r.last)
            return true;
    }
    return false;
}

std::string received_name(std::string_view sent, std::string_view extra_separators)
{
    const std::size_t cut = sent.find_last_of(std::string("/\\:").append(extra_separators));
    if (cut != std::string_view::npos)
        sent.remove_prefix(cut + 1);
    std::string name;
    while (!sent.empty()) {
        const std::string_view at = sent;
        const char32_t c = take_utf8(sent);
        const std::size_t length = at.size() - sent.size();
        if (hidden_char(c) || (c == kReplacement && length == 1))
            name += '_';
        else if (c >= 'A' && c <= 'Z')
            name += char(c - 'A' + 'a');
        else
            name.append(at.substr(0, length));
    }
    if (name == "." || name == "..")
        name.clear();
    return name;
}

std::string received_name_in(const std::string& directory, std::string_view sent, std::string_view extra_separators)
{
    std::string name = received_name(sent, extra_separators);
    if (!name.empty())
        return name;
    // Only a first guess: the file is still created through the collision
    // rules, so a name taken meanwhile is passed over.
    for (int n = 1; n <= kFreshNames; ++n) {
        name = kFreshName + std::to_string(n);
        std::error_code error;
        if (std::filesystem::symlink_status(received_path(directory, name), error).type() ==
            std::filesystem::file_type::not_found)
            break;
    }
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
