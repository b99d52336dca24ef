// The Kermit sender against any receiver: the far end's stream (see
// far_end.h) after one byte choosing text (bit 0); the files to send are
// made for each run. Whatever comes, the run ends. Where the stream is a
// plain receiver's, every packet acknowledged in turn, a send that ends well
// has put each file on the line as it is.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "comm/device_mem.h"
#include "far_end.h"
#include "kermit_wire.h"
#include "transfer/kermit_transfer.h"
#include "transfer/transfer_dialog.h"
#include "transfer/transfer_flags.h"

namespace {

using namespace zem::fuzz;

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a receiver takes from the sender's packets: each file's data, in
// order, as the far end decodes it; none when the far end did not answer as
// a plain receiver does (leading empty segments, the usual Send-Init's
// answer, then an empty acknowledgement of each packet in turn).
std::optional<std::vector<std::string>> files_on_the_line(const std::vector<std::string>& segments,
                                                       const std::string& sent)
{
    std::size_t at = 0;
    while (at < segments.size() && segments[at].empty())
        ++at;
    if (at >= segments.size())
        return std::nullopt;
    const std::optional<Packet> answer = packet_of(segments[at++], 1);
    Decoder decoder;
    int check = 1;
    if (!answer || answer->type != 'Y' || answer->seq != 0 || !usual_init(*answer, decoder, check))
        return std::nullopt;
    // We ask for the CRC; anything else the far end names leaves type 1.
    check = check == 3 ? 3 : 1;
    for (int seq = 1; at < segments.size(); ++at, ++seq) {
        const std::optional<Packet> ack = packet_of(segments[at], check);
        if (!ack || ack->type != 'Y' || ack->seq != seq % 64 || !ack->data.empty())
            return std::nullopt;
    }
    const std::optional<std::vector<Packet>> packets = packets_in(sent, check);
    if (!packets)
        return std::nullopt;
    std::vector<std::string> files;
    int last_seq = -1;
    for (const Packet& p : *packets) {
        if (p.type == 'F')
            files.emplace_back();
        // Each packet counts once, however often it went.
        else if (p.type == 'D' && !files.empty() && p.seq != last_seq && !decoder.decode(p.data, files.back()))
            return std::nullopt;
        last_seq = p.seq;
    }
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zem;
    if (size < 1 || !fuzz::start_far_end_run())
        return 0;
    const bool text = data[0] & 1;
    const std::string list = fuzz::files_to_send();
    const fuzz::FarEndInput input = fuzz::parse_far_end_input(data + 1, size - 1);
    fuzz::FarEnd far_end(input, [] { transfer.transfer_abort = true; });
    int result = 0;
    test::run_in_dialog(
        [&](Hwnd d) { result = kermit_transfer(d, text ? kKermitSendText : kKermitSendBinary, nullptr, list.c_str()); });
    if (result != 1)
        return 0;
    if (const auto received = files_on_the_line(input.segments, mem_line.from_terminal)) {
        std::vector<std::string> expected;
        std::ifstream names(list);
        for (std::string name; std::getline(names, name);) {
            std::string file = contents(name);
            // Text goes with CR LF line ends.
            for (std::size_t at = 0; text && (at = file.find('\n', at)) != std::string::npos; at += 2)
                file.insert(at, 1, '\r');
            expected.push_back(file);
        }
        fuzz::require(*received == expected, "the files sent are not the files on the line");
    }
    return 0;
}
