// Writes the seed inputs of the far-end fuzz targets into DIR/TARGET/, from
// the exchanges the tests play: the same packets and frames, built with the
// tests' own builders, cut into the segments far_end.h describes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "transfer/kermit_peer.h"
#include "transfer/xmodem.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_script.h"

namespace zem::fuzz {
namespace {

using namespace test;
using Segments = std::vector<std::string>;

// Set once by main before the first seed is written; both file writers build their paths on it.
std::string root;

// A seed: the option byte when the target takes one, no Cancel or the one
// given, then the segments.
void seed(const char* target, const char* name, const Segments& segments, int options = -1, int cancel_at = 0)
{
    std::string bytes;
    // A negative value writes no option byte, for targets whose input starts at the Cancel count.
    // 0 still writes one, since leaving it out would shift every later field.
    if (options >= 0)
        bytes += char(options);
    bytes += char(cancel_at & 0xFF);
    bytes += char(cancel_at >> 8);
    for (const std::string& s : segments) {
        // The length goes low byte first: 300 bytes give 2C 01, an empty segment 00 00. Two bytes
        // hold at most 65535; the tail of a longer segment would be read as further lengths.
        bytes += char(s.size() & 0xFF);
        bytes += char(s.size() >> 8);
        bytes += s;
    }
    const std::filesystem::path dir = std::filesystem::path(root) / target;
    std::filesystem::create_directories(dir);
    std::FILE* f = std::fopen((dir / name).c_str(), "wb");
    if (!f)
        std::exit(1);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The peer's Send-Init of the Kermit tests, and a plainer one: type 1 checks,
// no repeat counts, 8-bit prefixing offered.
const char* const kInits[] = {"~* @-#Y3~\"", "~* @-#&1"};

// Sends two files, the second discarded by the D in its end packet. The check must be the one init
// names in its eighth character, 3 or 1 in kInits; only the Send-Init has type 1 regardless, as
// nothing is agreed before it.
Segments kermit_sender(const char* init, int check)
{
    Segments s = {wire_packet('S', 0, init, 1)};
    int seq = 1;
    s.push_back(wire_packet('F', seq++, "REPORT.TXT", check));
    // Read as tag, length, value: '!' holds "100", '1' holds two characters, and the last tag
    // claims 18 where one is left. That ends the reading with no file type given, so the option
    // byte decides between text and binary.
    s.push_back(wire_packet('A', seq++, "!#1001\"\"#123", check));
    // #M#J is CR LF. #& is a literal ampersand, quoted so that it is not taken for the 8-bit
    // prefix kInits[1] offers.
    s.push_back(wire_packet('D', seq++, "line one#M#J#&ine two#M#J", check));
    s.push_back(wire_packet('Z', seq++, "", check));
    s.push_back(wire_packet('F', seq++, "..", check));
    s.push_back(wire_packet('D', seq++, "x", check));
    s.push_back(wire_packet('Z', seq++, "D", check));
    s.push_back(wire_packet('B', seq, "", check));
    return s;
}

Segments kermit_receiver(const char* init, int check)
{
    // The sender speaks first, so the line starts empty and the answer waits for its Send-Init.
    Segments s = {"", wire_packet('Y', 0, init, 1)};
    // Stops at 63, the last number before sequence numbers wrap to 0.
    for (int seq = 1; seq < 64; ++seq)
        s.push_back(wire_packet('Y', seq, "", check));
    return s;
}

void kermit_seeds()
{
    seed("kermit_receive", "binary", kermit_sender(kInits[0], 3), 0);
    seed("kermit_receive", "text", kermit_sender(kInits[1], 1), 1);
    seed("kermit_receive", "cancel", kermit_sender(kInits[0], 3), 0, 40);
    Segments get = kermit_sender(kInits[0], 3);
    // The Get request goes out before the far end sends its Send-Init.
    get.insert(get.begin(), "");
    seed("kermit_receive", "get", get, 2);
    Segments error = {wire_packet('S', 0, kInits[0], 1), wire_packet('E', 1, "No such file", 3)};
    seed("kermit_receive", "error", error, 0);
    seed("kermit_send", "binary", kermit_receiver(kInits[0], 3), 0);
    seed("kermit_send", "text", kermit_receiver(kInits[1], 1), 1);
    seed("kermit_send", "cancel", kermit_receiver(kInits[0], 3), 0, 30);
    // The N asks for packet 1 again; X and Z in the acknowledgements ask to drop the current file
    // and then the whole batch.
    Segments refused = {"", wire_packet('Y', 0, kInits[1], 1), wire_packet('N', 1, "", 1),
                        wire_packet('Y', 1, "X", 1), wire_packet('Y', 2, "Z", 1)};
    seed("kermit_send", "skipped", refused, 0);
}

std::string zfile(const std::string& info, std::uint8_t conv = 0)
{
    return binary_frame(ZFILE, 0, info, ZCRCW, false, conv);
}

// The whole file in one frame from offset 0. ZCRCE ends the frame, so a header must follow at
// once; ZEOF carries the file's length, 21 for the text below.
std::string zdata(const std::string& data, bool crc32 = false)
{
    return binary_frame(ZDATA, 0, data, ZCRCE, crc32) + binary_header(ZEOF, std::uint32_t(data.size()), crc32);
}

void zmodem_seeds()
{
    // The literal is split so that \0 does not run into 22 as one octal escape. 33 counts the
    // name's 10 bytes, its NUL, 21 of details and the closing NUL.
    const std::string info = std::string("Report.TXT\0" "22 14000000000 100644", 33);
    const std::string text = "line one\r\nline two\r\n\x1a";
    const Segments sender = {hex_header(ZRQINIT), zfile(info), zdata(text), hex_header(ZFIN), "OO"};
    seed("zmodem_receive", "binary", sender, 0);
    seed("zmodem_receive", "text", {hex_header(ZRQINIT), zfile(info, ZCNL), zdata(text), hex_header(ZFIN), "OO"}, 1);
    seed("zmodem_receive", "crc32",
         {hex_header(ZRQINIT), binary_frame(ZFILE, 0, info, ZCRCW, true), zdata(text, true), hex_header(ZFIN), "OO"},
         2);
    seed("zmodem_receive", "cancel", sender, 0, 8);
    seed("zmodem_receive", "aborted", {hex_header(ZRQINIT), zfile(info), std::string(8, '\x18')}, 0);
    seed("zmodem_frame", "frames", {hex_header(ZRINIT) + zfile(info) + zdata(text) + hex_header(ZFIN)}, 2);
    seed("zmodem_frame", "escaped",
         {built([](ZmSession& zs) {
             const std::uint8_t flags[4] = {0, 0, 0, TESCCTL};
             zsbhdr(zs, ZSINIT, flags);
             // Set after the header and before the data, so that the control characters in the
             // data go out escaped.
             zs.escape_all = true;
             zsdata(zs, reinterpret_cast<const std::uint8_t*>("AB\x11\x13\x18"), 5, ZCRCW);
         })},
         0);

    const std::string zrinit = hex_flags(ZRINIT, CANFDX | CANOVIO | CANFC32);
    // Two files are sent: each gets a ZRPOS to start at 0 and, once it has ended, a ZRINIT asking
    // for the next.
    const Segments receiver = {zrinit, hex_header(ZRPOS, 0), zrinit, hex_header(ZRPOS, 0), zrinit, hex_header(ZFIN)};
    seed("zmodem_send", "session", receiver);
    seed("zmodem_send", "second_zrinit", {zrinit, zrinit, hex_header(ZRPOS, 0), zrinit, hex_header(ZSKIP)});
    // The second ZRPOS takes the sender back to byte 100 of the first file; the second file is
    // skipped.
    seed("zmodem_send", "resend",
         {zrinit, hex_header(ZRPOS, 0), hex_header(ZRPOS, 100), zrinit, hex_header(ZSKIP), zrinit, hex_header(ZFIN)});
    seed("zmodem_send", "cancel", receiver, -1, 12);
}

std::string block(std::uint8_t number, const std::string& data, int size)
{
    // Room for 1024 data bytes with their header and check; a larger size needs a larger buffer.
    std::uint8_t out[1100];
    const int n = xmodem_build_block(out, number, reinterpret_cast<const std::uint8_t*>(data.data()),
                                     int(data.size()), size);
    return std::string(reinterpret_cast<const char*>(out), std::size_t(n));
}

void xmodem_seeds()
{
    const std::string eot = "\x04";
    for (const bool crc : {false, true}) {
        // block() has no argument for the kind of check, so this must come before the blocks are
        // built.
        xmodem_begin(kNoWindow, crc, true);
        const Segments blocks = {"", block(1, std::string(128, 'a'), 128), block(2, "tail", 1024), eot, eot};
        seed("xmodem_receive", crc ? "crc" : "checksum", blocks, crc ? 1 : 0);
    }
    xmodem_begin(kNoWindow, true, true);
    // Block 1 comes twice, as after a lost acknowledgement, then 3 comes where 2 is due.
    seed("xmodem_receive", "repeated", {"", block(1, "x", 128), block(1, "x", 128), block(3, "y", 128), eot}, 1);
    const std::string header = std::string("data.bin\0" "5 14000000000", 22);
    // Block 0 names the file and its 5 bytes, matching "hello"; the empty block 0 at the end
    // closes the batch.
    const Segments batch = {"", block(0, header, 128), block(1, "hello", 128), eot, eot, block(0, "", 128)};
    seed("ymodem_receive", "batch", batch, 0);
    seed("ymodem_receive", "streamed", batch, 1);
    seed("ymodem_receive", "bad_name", {"", block(0, std::string("..\0" "1", 4), 128), block(1, "z", 128), eot, eot,
                                        block(0, "", 128)},
         0);
}

void script_seeds()
{
    // The first segment is the script. The login prompt is on the line at the start; the later
    // ones come as the script types.
    seed("login_script", "login",
         {"wait 10 \"login:\"\ntype \"guest\"\ncr\nwait 10 \"Password:\"\ntype \"secret^m\"\nsync 3\n",
          "\r\nhost login: ", "Password: ", "$ "});
    // The goto names :two while the label is :TWO, so finding it turns on letter case.
    seed("login_script", "severity",
         {"severity CONTINUE\nwait 1 \"never\"\nif_err_goto :failed\ntype \"skipped\"\n:failed\ntype \"A\"\n"
          "goto :two\n:one\ntype \"1\"\n:TWO\nloop 3 \"s\" 2 \"x\"\nbreak\n",
          "ss", "x"});
    // -1 because this target reads no option byte; Escape comes at the fifth line call.
    seed("login_script", "escape", {"wait 10 \"x\"\ntype \"Z\"\n", "noise"}, -1, 5);
    seed("modem_result", "numeric", {"ATDT5551212\r", "\r\n", "10\r"});
    seed("modem_result", "verbal", {"ATDT5551212\r\r\nCONNECT 2400/ARQ\r\n"});
    seed("modem_result", "busy", {"\r\nBUSY\r\n"});
    seed("modem_result", "stopped", {"\r\nNO DIALTONE"}, -1, 3);
}

// A different layout from seed(): the option byte, then the raw name to the end of the file, with
// no Cancel count or lengths.
void name_seed(const char* file, const std::string& name, int options = 0)
{
    const std::filesystem::path dir = std::filesystem::path(root) / "received_name";
    std::filesystem::create_directories(dir);
    std::FILE* f = std::fopen((dir / file).c_str(), "wb");
    if (!f)
        std::exit(1);
    std::fputc(options, f);
    std::fwrite(name.data(), 1, name.size(), f);
    std::fclose(f);
}

void name_seeds()
{
    name_seed("plain", "Report.Final.TXT");
    name_seed("path", "C:\\DIR\\..\\X.BAT");
    name_seed("bracket", "[dir]x.y", 1);
    name_seed("dots", "a/..");
    // The control character 9B, first as a single byte, then in UTF-8. The literal is split
    // because \x would take the 2 as another hex digit.
    name_seed("c1", "a\x9B" "2J\xC2\x9B");
    // A right-to-left override, which makes the rest display reversed, and an isolate left open at
    // the end.
    name_seed("bidi", "\xE2\x80\xAE" "gpj.exe\xE2\x81\xA6");
    // Valid UTF-8 first, then a lone E9 byte and an encoded surrogate, neither of which is valid.
    name_seed("utf8", "Gr\xC3\x9C\xC3\x9F" "e caf\xE9 \xED\xA0\x80");
}

}  // namespace
}  // namespace zem::fuzz

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // Must come before the seed functions, which would otherwise write relative to the current
    // directory.
    zem::fuzz::root = argv[1];
    zem::fuzz::kermit_seeds();
    zem::fuzz::zmodem_seeds();
    zem::fuzz::xmodem_seeds();
    zem::fuzz::script_seeds();
    zem::fuzz::name_seeds();
    return 0;
}
