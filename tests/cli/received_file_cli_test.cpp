// A receive that does not come to its end, whatever stops it, leaves the
// download folder as it was: a file the user agreed to replace unchanged
// and no temporary, unless keep_partial keeps it; one that completes leaves
// the file alone. zem-cli against sx, sz and C-Kermit on an exec: line.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "cli/cli_run.h"
#include "support/test_bytes.h"

namespace zem::test {
namespace {

constexpr time_t kOldTime = 1000000000;
constexpr mode_t kOldMode = 0640;
constexpr std::int64_t kCancelAt = 50000;

enum class Way { complete, cancel_before_first_block, cancel_mid_file, cut_line };

struct Protocol {
    const char* name;
    const char* args;    // zem-cli receive's, besides --dir
    const char* sender;  // the host's
    const char* stored;  // where the data go when they come whole
};

const Protocol kXmodem = {"xmodem", "--protocol xmodem-crc --name data.bin --overwrite", "sx -q data.bin", "data.bin"};
const Protocol kZmodem = {"zmodem", "--protocol zmodem --overwrite", "sz -q data.bin", "data.bin"};
// Kermit never replaces: the old file stays and the new one takes another name.
const Protocol kKermit = {"kermit", "--protocol kermit --binary", "kermit -Y -q -i -s data.bin", "dat0.bin"};

struct Case {
    const Protocol& protocol;
    Way way;
    bool keep_partial;
};

const Case kCases[] = {
    {kXmodem, Way::complete, false},
    {kXmodem, Way::cancel_before_first_block, false},
    {kXmodem, Way::cancel_mid_file, false},
    {kXmodem, Way::cancel_mid_file, true},
    {kXmodem, Way::cut_line, false},
    {kXmodem, Way::cut_line, true},
    {kZmodem, Way::complete, false},
    {kZmodem, Way::cancel_before_first_block, false},
    {kZmodem, Way::cancel_mid_file, false},
    {kZmodem, Way::cancel_mid_file, true},
    {kZmodem, Way::cut_line, false},
    {kZmodem, Way::cut_line, true},
    {kKermit, Way::complete, false},
    {kKermit, Way::cancel_before_first_block, true},
    {kKermit, Way::cancel_mid_file, false},
    {kKermit, Way::cancel_mid_file, true},
};

class ReceivedFileCliTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        here_ = std::filesystem::current_path().string();
        std::filesystem::create_directory("host");
        unsetenv("DOWNLOAD_DIR");
    }
    // The download folder with only the old data.bin in it.
    void old_file_only()
    {
        std::filesystem::remove_all("got");
        std::filesystem::create_directory("got");
        make_file("got/data.bin", "old contents");
        chmod("got/data.bin", kOldMode);
        const timespec times[2] = {{kOldTime, 0}, {kOldTime, 0}};
        utimensat(AT_FDCWD, "got/data.bin", times, 0);
    }
    static void expect_old_file_unchanged()
    {
        struct stat st {};
        ASSERT_EQ(stat("got/data.bin", &st), 0);
        EXPECT_EQ(file_text("got/data.bin"), "old contents");
        EXPECT_EQ(st.st_mode & 07777, kOldMode);
        EXPECT_EQ(st.st_mtime, kOldTime);
    }
    static std::set<std::string> names()
    {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator("got"))
            out.insert(e.path().filename().string());
        return out;
    }
    // The host's command on the line as the way of ending it needs.
    std::string host_line(const Case& c) const
    {
        std::string command;
        switch (c.way) {
        case Way::complete:
        case Way::cancel_mid_file: command = c.protocol.sender; break;
        case Way::cancel_before_first_block: command = "sleep 30"; break;
        case Way::cut_line:
            // socat hands on the first 30000 bytes the sender writes, then
            // ends, and the line goes with it.
            command = std::string("stty raw -echo && exec socat STDIO SYSTEM:'") + c.protocol.sender +
                      "',readbytes=30000";
            break;
        }
        return "--com1 \"exec:cd '" + here_ + "/host' && " + command + "\"";
    }
    static std::string stop_option(Way way)
    {
        switch (way) {
        case Way::cancel_before_first_block: return " --max-seconds 2";
        case Way::cancel_mid_file: return " --cancel-after-bytes " + std::to_string(kCancelAt);
        default: return "";
        }
    }
    std::string here_;
};

TEST_F(ReceivedFileCliTest, OnlyAFileThatCameWholeIsPutInPlace)
{
    const std::string data = random_bytes(400000, 9);
    make_file("host/data.bin", data);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.protocol.name << " way " << int(c.way) << " keep " << c.keep_partial);
        old_file_only();
        const std::string keep = c.keep_partial ? " --set keep_partial=on" : "";
        const CliResult r = run(std::string("receive ") + c.protocol.args + " --dir got" + keep +
                                stop_option(c.way) + " " + host_line(c));
        if (c.way == Way::complete) {
            EXPECT_EQ(r.status, 0) << r.err;
            const std::string got = file_text(std::string("got/") + c.protocol.stored);
            // sx pads its last block with SUBs.
            EXPECT_TRUE(got.compare(0, data.size(), data) == 0 &&
                        got.find_first_not_of('\x1a', data.size()) == std::string::npos)
                << got.size();
            if (&c.protocol == &kKermit) {
                expect_old_file_unchanged();
                EXPECT_EQ(names(), (std::set<std::string>{"data.bin", "dat0.bin"}));
            } else {
                EXPECT_EQ(names(), std::set<std::string>{"data.bin"});
            }
            continue;
        }
        EXPECT_EQ(r.status, c.way == Way::cut_line ? 1 : 3) << r.err;
        expect_old_file_unchanged();
        if (!c.keep_partial || c.way == Way::cancel_before_first_block) {
            EXPECT_EQ(names(), std::set<std::string>{"data.bin"});
            continue;
        }
        EXPECT_EQ(names(), (std::set<std::string>{"data.bin", ".data.bin.part"}));
        const std::string part = file_text("got/.data.bin.part");
        EXPECT_GE(part.size(), c.way == Way::cancel_mid_file ? std::size_t(kCancelAt) : std::size_t(1024));
        EXPECT_LT(part.size(), data.size());
        EXPECT_EQ(part, data.substr(0, part.size()));
    }
}

}  // namespace
}  // namespace zem::test
