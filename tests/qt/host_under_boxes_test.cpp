// What the host sends while a box or a dialog waits for the user: shown on
// the terminal behind it, live, every byte in order, in zem as a user runs
// it on the virtual display.
#include <QColor>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "session_user.h"

namespace zem::session_test {
namespace {

using Clock = std::chrono::steady_clock;

// Pixels of the red background a host asks for with SGR 41.
int red_pixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 120 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    return n;
}

// A host that paints a red line and a plain one. SGR 0 keeps the colours,
// so the host sets the black background back itself.
constexpr const char* kRedText = " RED FROM THE HOST ";
constexpr const char* kPlainText = "plain from the host";

// Rows as the Screen Image file holds them, 80 columns each.
std::string image_rows(std::initializer_list<std::string> rows)
{
    std::string out;
    for (std::string row : rows) {
        row.resize(80, ' ');
        out += row + "\r\n";
    }
    return out;
}

const std::string kHostRows = image_rows({kRedText, kPlainText});

std::string coloured_screen_command(const std::string& wait_first)
{
    return "exec:" + wait_first + "printf '\\033[41m" + kRedText + "\\033[40m\\r\\n" + kPlainText +
           "\\r\\n'; exec sleep 60";
}

std::string wait_for(const std::filesystem::path& go)
{
    return "while [ ! -e " + go.string() + " ]; do sleep 0.05; done; ";
}

// The numbered lines the busy host sends, as they reach the line: about 2 MB.
constexpr int kLines = 300000;

std::string numbered_lines()
{
    std::string out;
    for (int i = 1; i <= kLines; ++i)
        out += std::to_string(i) + "\r\n";
    return out;
}

class HostUnderBoxesTest : public SessionTest {
protected:
    // The session log syncs each block to the disk: in memory the sync costs
    // nothing, so what is timed is the window taking the host's data.
    HostUnderBoxesTest() : SessionTest("/dev/shm") {}

    // The host's red line and plain line on the terminal window's pixels.
    bool host_screen_shown()
    {
        const QImage frame = screen(window_rect(find_frame()));
        // Most of the red line is background, whatever the glyphs take.
        const QImage red_line = terminal_text(kRedText);
        return red_pixels(frame) > red_line.width() * red_line.height() / 2 &&
               contains_pattern(frame, terminal_text(kPlainText), true);
    }

    Window message_box()
    {
        return find_window_if(
            [](const std::string& name, const XWindowAttributes& a) { return name == "ZEM" && a.width < 640; });
    }

    std::filesystem::path go() const { return dir_ / "go"; }
    void say_go() const { std::ofstream(go()).put('\n'); }
};

TEST_F(HostUnderBoxesTest, HostScreenShowsBehindTheAboutBoxAtStart)
{
    start({"--com1", coloured_screen_command("")});
    ASSERT_TRUE(eventually([&] { return find_window("About ZEM/PM") != 0; }));
    ASSERT_TRUE(eventually([&] { return find_frame() != 0; }));
    EXPECT_TRUE(eventually([&] { return host_screen_shown(); }));
    EXPECT_NE(find_window("About ZEM/PM"), Window(0)) << "the box must still be open";
    dismiss("About ZEM/PM");
    EXPECT_TRUE(host_screen_shown());
    EXPECT_TRUE(screen_image_holds(kHostRows));
    exit_through_menu();
}

TEST_F(HostUnderBoxesTest, HostScreenShowsBehindAQuestionAtTheTop)
{
    std::ofstream(dir_ / "ZEM.LOG") << "an earlier session\n";
    start({"--com1", coloured_screen_command(wait_for(go()))});
    dismiss("About ZEM/PM");
    menu('f', 'l');  // "OK to Lose Existing Log Data?"
    ASSERT_TRUE(eventually([&] { return message_box() != 0; }));
    say_go();
    EXPECT_TRUE(eventually([&] { return host_screen_shown(); }));
    EXPECT_NE(message_box(), Window(0)) << "the box must still be open";
    ASSERT_TRUE(eventually([&] { return has_focus(message_box()); }));
    key(XK_Return);
    ASSERT_TRUE(eventually([&] { return message_box() == 0; }));
    EXPECT_TRUE(screen_image_holds(kHostRows));
    exit_through_menu();
}

// Keeps the dialog open for five seconds.
TEST_F(HostUnderBoxesTest, TwoMegabytesUnderASetupDialogAreTakenLiveInOrder)
{
    start({"--com1", "exec:" + wait_for(go()) + "seq 1 " + std::to_string(kLines) + "; exec sleep 60"});
    dismiss("About ZEM/PM");
    const std::filesystem::path log = dir_ / "ZEM.LOG";
    menu('f', 'l');  // the log holds every byte host input took
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(log); }));
    const std::string title = "--- ZEM Terminal Configuration ---";
    menu('s', 't');
    ASSERT_TRUE(eventually([&] { return find_window(title) != 0; }));

    const std::string sent = numbered_lines();
    ASSERT_GT(sent.size(), std::size_t(2) << 20);
    say_go();
    const auto opened = Clock::now();
    bool complete_while_open = false;
    while (Clock::now() - opened < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        complete_while_open = complete_while_open || std::filesystem::file_size(log) >= sent.size();
    }
    ASSERT_NE(find_window(title), Window(0)) << "the dialog must still be open";
    EXPECT_TRUE(complete_while_open) << "only " << std::filesystem::file_size(log)
                                     << " bytes taken while the dialog was open";
    key(XK_Escape);
    ASSERT_TRUE(eventually([&] { return find_window(title) == 0; }));

    ASSERT_TRUE(eventually([&] { return std::filesystem::file_size(log) >= sent.size(); }));
    const std::string logged = read_file(log);
    EXPECT_EQ(logged.size(), sent.size());
    const auto differ = std::mismatch(logged.begin(), logged.end(), sent.begin(), sent.end());
    EXPECT_TRUE(differ.first == logged.end() && differ.second == sent.end())
        << "the log differs from what the host sent at byte " << differ.first - logged.begin();
    EXPECT_TRUE(screen_image_holds(image_rows({std::to_string(kLines - 1), std::to_string(kLines), ""})));
    exit_through_menu();
}

}  // namespace
}  // namespace zem::session_test
