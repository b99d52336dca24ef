// The Kermit receiver against any sender: the far end's stream (see
// far_end.h) after one byte choosing text (bit 0) and Get (bit 1); whatever
// comes, the run ends and every file it made is inside the target folder.
// Where the stream is a plain, valid batch, one packet a segment in order,
// the files kept are the ones it sent, byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "far_end.h"
#include "kermit_wire.h"
#include "transfer/kermit_transfer.h"
#include "transfer/transfer_dialog.h"
#include "transfer/transfer_flags.h"

namespace {

using namespace zem::fuzz;

// The type an attribute packet gives its file: 1 text, 0 binary, -1 none.
// An attribute cut short ends the ones read.
void attribute_text(const std::string& d, int& text)
{
    for (std::size_t i = 0; i + 1 < d.size();) {
        const int n = unchar(d[i + 1]);
        if (n < 0 || i + 2 + std::size_t(n) > d.size())
            return;
        if (d[i] == '"' && n > 0)
            text = d[i + 2] == 'A' ? 1 : d[i + 2] == 'B' || d[i + 2] == 'I' ? 0 : text;
        i += 2 + std::size_t(n);
    }
}

// The files a valid batch sends and keeps, in order; none when the stream
// is anything else: S, then F, A*, D*, Z for each file, then B, each packet
// one sequence number on, after empty segments (as where a Get's request is
// answered).
std::optional<std::vector<std::string>> sent_files(const std::vector<std::string>& segments, bool text_chosen)
{
    std::vector<std::string> files;
    std::size_t at = 0;
    while (at < segments.size() && segments[at].empty())
        ++at;
    if (at >= segments.size())
        return std::nullopt;
    const std::optional<Packet> init = packet_of(segments[at++], 1);
    Decoder decoder;
    int check = 1;
    if (!init || init->type != 'S' || init->seq != 0 || !usual_init(*init, decoder, check))
        return std::nullopt;
    int seq = 1;
    char state = 'F';  // what may come next: F or B, A or D or Z, D or Z
    std::string file;
    int text = -1;
    for (; at < segments.size(); ++at) {
        const std::optional<Packet> p = packet_of(segments[at], check);
        if (!p || p->seq != seq % 64)
            return std::nullopt;
        ++seq;
        if (state == 'F' && p->type == 'F') {
            file.clear();
            text = -1;
            state = 'A';
        } else if (state == 'F' && p->type == 'B') {
            return files;
        } else if (state == 'A' && p->type == 'A') {
            attribute_text(p->data, text);
        } else if (state != 'F' && p->type == 'D') {
            if (!decoder.decode(p->data, file))
                return std::nullopt;
            state = 'D';
        } else if (state != 'F' && p->type == 'Z' && (p->data.empty() || p->data == "D")) {
            if (text == 1 || (text < 0 && text_chosen))
                file.erase(std::remove(file.begin(), file.end(), '\r'), file.end());
            if (p->data.empty())
                files.push_back(file);
            state = 'F';
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zem;
    if (size < 1 || !fuzz::start_far_end_run())
        return 0;
    const bool text = data[0] & 1;
    const bool get = data[0] & 2;
    const std::string dir = fuzz::scratch_directory();
    const fuzz::FarEndInput input = fuzz::parse_far_end_input(data + 1, size - 1);
    fuzz::FarEnd far_end(input, [] { transfer.transfer_abort = true; });
    const int op = get ? (text ? kKermitGetText : kKermitGetBinary) : (text ? kKermitReceiveText : kKermitReceiveBinary);
    int result = 0;
    test::run_in_dialog([&](Hwnd d) { result = kermit_transfer(d, op, dir.c_str(), get ? "*.txt" : nullptr); });
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        fuzz::require(entry.is_regular_file(), "a receive made something other than a file");
        made.push_back(contents(entry.path()));
    }
    // A transfer that ends well has every file; one that fails has kept
    // some of them.
    if (const auto sent = sent_files(input.segments, text)) {
        std::vector<std::string> expected = *sent;
        std::sort(expected.begin(), expected.end());
        std::sort(made.begin(), made.end());
        if (result == 1)
            fuzz::require(made == expected, "the files received are not the files sent");
        else
            fuzz::require(std::includes(expected.begin(), expected.end(), made.begin(), made.end()),
                          "a file received is not one of those sent");
    }
    return 0;
}
