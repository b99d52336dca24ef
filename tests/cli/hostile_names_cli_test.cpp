// A hostile sender picks the names: zem-cli receive on a pseudo-terminal,
// the test at its far end sending Kermit and ZMODEM batches whose names
// carry C1 controls, bidi overrides, malformed UTF-8 and nothing usable at
// all. Every file lands in the folder under a safe name, the batch goes on,
// and nothing zem-cli prints could drive the terminal it prints to.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "emulator/cp437.h"
#include "support/pty_pair.h"
#include "transfer/kermit_peer.h"
#include "transfer/zmodem_script.h"

namespace zem::test {
namespace {

struct SentFile {
    std::string name;  // as the sender sends it
    std::string data;
};

// What the terminal showing zem-cli's output would obey or hide.
const char32_t kShownOnlyEscaped[] = {0x200E, 0x200F, 0x061C, 0x202A, 0x202B, 0x202C, 0x202D,
                                      0x202E, 0x2066, 0x2067, 0x2068, 0x2069};

// Why the output is not safe to print raw; "" when it is.
std::string unsafe_output(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t before = text.size();
        const char32_t c = take_utf8(text);
        if (c == 0xFFFD && before - text.size() == 1)
            return "a byte of malformed UTF-8";
        if ((c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7F && c < 0xA0))
            return "the control " + std::to_string(unsigned(c));
        for (char32_t hidden : kShownOnlyEscaped)
            if (c == hidden)
                return "the format character " + std::to_string(unsigned(c));
    }
    return {};
}

// The files of every case: what each name must come out as.
const SentFile kBatch[] = {
    {"a\x9B" "2J.txt", "c1 byte"},
    {"b\xC2\x9B" "2J", "c1 character"},
    {"\xE2\x80\xAE" "gpj.exe", "override"},
    {"caf\xE9", "latin-1"},
    {"..", "dots"},
    {"sub/", "directory"},
    {"last.txt", "last"},
};
const std::set<std::string> kStored = {"a_2j.txt", "b_2j", "_gpj.exe", "caf_", "received.1", "received.2", "last.txt"};
// What a sender's error says to the receiver.
const std::string kHostileMessage = "gone\x1B[2J\x9B" "31m\xE2\x80\xAE" "x";

class HostileNamesCliTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        ASSERT_TRUE(pair_.open());
        // No echo before zem-cli has the line in raw mode.
        termios t{};
        tcgetattr(pair_.slave, &t);
        cfmakeraw(&t);
        tcsetattr(pair_.slave, TCSANOW, &t);
        std::filesystem::create_directory("got");
    }
    void TearDown() override
    {
        pair_.close_both();
        CliTest::TearDown();
    }

    // zem-cli receiving into got/ while `sender` plays the far end.
    CliResult receive(const std::string& protocol, const std::function<void()>& sender)
    {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = start_cli({"receive", "--protocol", protocol, "--dir", "got", "--com1", pair_.path,
                                       "--max-seconds", "60"});
        sender();
        const MeasuredRun run = finish_cli(child, start);
        out_ = file_text("stdout.txt");
        return run.result;
    }

    void put(const std::string& bytes) const
    {
        ASSERT_EQ(write(pair_.master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    // Reads until one of the patterns shows after what was looked at last;
    // its index, or -1 after a silence of 20 s.
    int await(const std::vector<std::string>& patterns)
    {
        for (;;) {
            for (int i = 0; i < int(patterns.size()); ++i) {
                const std::size_t at = heard_.find(patterns[std::size_t(i)], seen_);
                if (at != std::string::npos) {
                    seen_ = at + patterns[std::size_t(i)].size();
                    return i;
                }
            }
            pollfd p{pair_.master, POLLIN, 0};
            char buffer[4096];
            if (poll(&p, 1, 20000) != 1)
                return -1;
            const ssize_t n = read(pair_.master, buffer, sizeof buffer);
            if (n <= 0)
                return -1;
            heard_.append(buffer, std::size_t(n));
        }
    }

    // The receiver's next packet's type, once one with the sequence number
    // comes; 0 when none does.
    char kermit_answer(int seq)
    {
        for (;;) {
            if (await({"\x01"}) < 0 || await({"\r"}) < 0)
                return 0;
            const std::size_t mark = heard_.rfind('\x01', seen_);
            if (seen_ - mark >= 5 && heard_[mark + 2] - 32 == seq)
                return heard_[mark + 3];
        }
    }

    // Sends the packet until the receiver acknowledges it.
    void kermit_exchange(char type, int seq, const std::string& data)
    {
        for (int tries = 0; tries < 5; ++tries) {
            put(wire_packet(type, seq, data, 1));
            const char answer = kermit_answer(seq);
            if (answer == 'Y')
                return;
            ASSERT_EQ(answer, 'N') << type << " " << seq;
        }
        FAIL() << "no acknowledgement of " << type << " " << seq;
    }

    std::string heard_;
    std::size_t seen_ = 0;
    std::string out_;
    PtyPair pair_;
};

// Controls prefixed as a sender must; no 8-bit prefixing is agreed.
std::string kermit_encoded(const std::string& text)
{
    std::string out;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b & 0x7F) < 0x20 || (b & 0x7F) == 0x7F)
            out += std::string("#") + char(b ^ 0x40);
        else if ((b & 0x7F) == '#')
            out += std::string("#") + ch;
        else
            out += ch;
    }
    return out;
}

std::set<std::string> names_in(const char* dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST_F(HostileNamesCliTest, Kermit)
{
    const CliResult r = receive("kermit", [&] {
        int seq = 0;
        kermit_exchange('S', seq++, "~* @-#N1");
        for (const SentFile& f : kBatch) {
            kermit_exchange('F', seq++ % 64, kermit_encoded(f.name));
            kermit_exchange('D', seq++ % 64, kermit_encoded(f.data));
            kermit_exchange('Z', seq++ % 64, "");
        }
        // Its last word is an error whose text would clear the screen.
        put(wire_packet('E', seq % 64, kermit_encoded(kHostileMessage), 1));
    });
    EXPECT_EQ(r.status, 1) << out_ << r.err;
    EXPECT_EQ(names_in("got"), kStored);
    EXPECT_EQ(file_text("got/received.1"), "dots");
    EXPECT_EQ(file_text("got/last.txt"), "last");
    EXPECT_EQ(unsafe_output(out_), "") << out_;
    EXPECT_EQ(unsafe_output(r.err), "") << r.err;
    EXPECT_NE(out_.find("\\x9b31m\\u202ex\n"), std::string::npos) << out_;
}

TEST_F(HostileNamesCliTest, Zmodem)
{
    const std::string zrinit = "*\x18" "B01", zrpos = "*\x18" "B09", zfin = "*\x18" "B08";
    const CliResult r = receive("zmodem", [&] {
        ASSERT_EQ(await({zrinit}), 0);
        for (const SentFile& f : kBatch) {
            put(binary_frame(ZFILE, 0, f.name + '\0' + std::to_string(f.data.size()), ZCRCW));
            ASSERT_EQ(await({zrpos}), 0) << f.data;
            put(binary_frame(ZDATA, 0, f.data, ZCRCE) + binary_header(ZEOF, std::uint32_t(f.data.size())));
            ASSERT_EQ(await({zrinit}), 0) << f.data;
        }
        put(hex_header(ZFIN));
        ASSERT_EQ(await({zfin}), 0);
        put("OO");
    });
    EXPECT_EQ(r.status, 0) << out_ << r.err;
    EXPECT_EQ(names_in("got"), kStored);
    EXPECT_EQ(file_text("got/a_2j.txt"), "c1 byte");
    EXPECT_EQ(file_text("got/received.2"), "directory");
    EXPECT_EQ(unsafe_output(out_), "") << out_;
    EXPECT_EQ(unsafe_output(r.err), "") << r.err;
}

}  // namespace
}  // namespace zem::test
