// The request a host's ZMODEM sender opens with, seen in the terminal's
// input however the blocks split it; and the receive it starts in the
// terminal window, with sz at the far end.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "comm/com_port.h"
#include "config/settings.h"
#include "shell/ws_headless.h"
#include "support/temp_dir.h"
#include "support/zem_test.h"
#include "transfer/peer_line.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/zmodem.h"

namespace zem::test {
namespace {

int request_end(const std::string& bytes)
{
    return zmodem_request_end(reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
}

bool seen_in(const std::string& bytes)
{
    return request_end(bytes) > 0;
}

class ZmodemAutostartTest : public ZemTest {};

// What sz puts out first: "rz", CR, then its ZRQINIT.
const std::string kSzStart = std::string("rz\r**\x18" "B00000000000000\r\x8a\x11");

TEST_F(ZmodemAutostartTest, RequestIsSeenWhereverTheBlocksSplitIt)
{
    for (std::size_t cut = 0; cut <= kSzStart.size(); ++cut) {
        zm_request_watch = {};
        const int first = request_end(kSzStart.substr(0, cut));
        const int second = request_end(kSzStart.substr(cut));
        // The request ends after "rz", CR and its own six bytes.
        EXPECT_EQ(first ? first : int(cut) + second, 9) << cut;
        EXPECT_TRUE((first == 0) != (second == 0)) << cut;
    }
    zm_request_watch = {};
    int seen = 0;
    for (char c : kSzStart)
        seen += seen_in(std::string(1, c));
    EXPECT_EQ(seen, 1);
}

TEST_F(ZmodemAutostartTest, OnlyASendersRequestCounts)
{
    const struct {
        std::string bytes;
        bool seen;
    } cases[] = {
        {"***\x18" "B00", true},               // a third ZPAD still leaves two
        {"*\x18" "B00", false},                // one ZPAD
        {"**\x18" "B01", false},               // a receiver's ZRINIT
        {"** B00", false},
        {"**\x18" "B0", false},
        {"plain text ** and B00", false},
    };
    for (const auto& c : cases) {
        zm_request_watch = {};
        EXPECT_EQ(seen_in(c.bytes), c.seen) << c.bytes;
    }
}

// The terminal window on a line to the host's command, run by the main loop.
class ZmodemAutostartWindowTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        host_ = path("host");
        std::filesystem::create_directory(host_);
        std::filesystem::create_directory(path("downloads"));
        setenv("DOWNLOAD_DIR", path("downloads").c_str(), 1);
        client_ = create_terminal_window();
        headless_ws.dialog_responder = [](HeadlessDialog& d) { opened_.push_back(d.template_id); };
    }
    void TearDown() override
    {
        peer_.stop();
        unsetenv("DOWNLOAD_DIR");
        opened_.clear();
        TempDirTest::TearDown();
    }
    void host_runs(const std::string& command)
    {
        ASSERT_TRUE(peer_.start(host_, command));
        ASSERT_EQ(com_open(client_), 1);
    }
    // Runs the main loop until the screen shows the text, for at most 60 s.
    bool run_until_shown(const std::string& text)
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!shown(text) && std::chrono::steady_clock::now() < give_up) {
            QueuedMessage m;
            if (!ws_get_msg(m))
                return false;
            ws_dispatch_msg(m);
        }
        return shown(text);
    }
    static bool shown(const std::string& text)
    {
        for (int row = 0; row < kRows; ++row)
            if (row_text(row).find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const ShownBox& b : headless_ws.boxes)
            out.push_back(b.title + ": " + b.text);
        return out;
    }

    std::string host_;
    Hwnd client_ = kNoWindow;
    PeerLine peer_;
    static inline std::vector<int> opened_;  // templates of the dialogs shown
};

TEST_F(ZmodemAutostartWindowTest, TheHostsSenderStartsTheReceiveAndTheTerminalGoesOnAfterIt)
{
    std::string data(70000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 13);
    make_file(host_ + "/data.bin", data);
    // The command stays on the line until the test lets it go.
    host_runs("echo before; sz -q data.bin; echo after; read wait");
    ASSERT_TRUE(run_until_shown("after"));
    EXPECT_EQ(opened_, (std::vector<int>{kZmodemReceiveDialog}));
    EXPECT_EQ(boxes(), (std::vector<std::string>{"ZEM: File Transfer Complete"}));
    EXPECT_TRUE(file_text(path("downloads/data.bin")) == data);
    EXPECT_TRUE(shown("before"));
    // What came with and after the request was the session's, not the
    // terminal's: no header's hex digits on the screen.
    EXPECT_FALSE(shown("B0")) << row_trimmed(1);
}

// The host cannot replace or extend a file, whatever it asks (-y replace,
// -r resume): nothing is asked, the old file stays as it was and the new
// one takes a free name, never one through a link.
TEST_F(ZmodemAutostartWindowTest, TheHostsSenderNeverReplacesAFile)
{
    const std::string data(30000, 'n');
    make_file(host_ + "/data.bin", data);
    make_file(path("outside"), "keep");
    const struct {
        const char* option;
        bool link_at_first_name;
        const char* arrives_as;
        const char* end;  // what the host shows after the transfer
    } cases[] = {
        {"-y", false, "dat0.bin", "first done"},
        {"-r", true, "dat1.bin", "second done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        std::filesystem::remove_all(path("downloads"));
        std::filesystem::create_directory(path("downloads"));
        make_file(path("downloads/data.bin"), "old contents");
        if (c.link_at_first_name)
            std::filesystem::create_symlink(path("outside"), path("downloads/dat0.bin"));
        headless_ws.boxes.clear();
        host_runs(std::string("sz -q ") + c.option + " data.bin; echo " + c.end + "; read wait");
        ASSERT_TRUE(run_until_shown(c.end));
        EXPECT_EQ(boxes(), (std::vector<std::string>{"ZEM: File Transfer Complete"}));
        EXPECT_EQ(file_text(path("downloads/data.bin")), "old contents");
        EXPECT_TRUE(file_text(path("downloads/") + c.arrives_as) == data);
        EXPECT_EQ(file_text(path("outside")), "keep");
        EXPECT_EQ(std::filesystem::is_symlink(path("downloads/dat0.bin")), c.link_at_first_name);
        peer_.stop();
        com_close();
        zm_request_watch = {};
    }
}

TEST_F(ZmodemAutostartWindowTest, OffTheRequestIsOnlyText)
{
    settings.zmodem_autostart = false;
    make_file(host_ + "/data.bin", "data");
    host_runs("sz -q data.bin");
    EXPECT_TRUE(run_until_shown("B00000000000000"));
    EXPECT_TRUE(opened_.empty());
    EXPECT_FALSE(std::filesystem::exists(path("downloads/data.bin")));
}

}  // namespace
}  // namespace zem::test
