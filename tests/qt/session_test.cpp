// zem started as a user starts it, on a virtual X display (xvfb-run): keys
// go in through the X test extension as from a keyboard, and what the user
// sees is read back from the screen, and from the program's own Screen Image
// file, which the test makes through the menu as a user would.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "session_user.h"

namespace zem::session_test {
namespace {

// How a finished run ended: its exit status, and what it wrote to standard output and standard
// error together.
struct ZemRun {
    int status = -1;
    std::string output;
};

// zem with the options, without a display of its own, for the option checks.
ZemRun run_zem(const std::vector<std::string>& args)
{
    std::string command = ZEM_PATH;
    for (const std::string& a : args)
        command += " '" + a + "'";
    command += " 2>&1";
    ZemRun run;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    // pclose waits for the program to end and returns the raw wait status, from which the exit
    // code is taken.
    run.status = WEXITSTATUS(pclose(pipe));
    return run;
}

TEST_F(SessionTest, VttestMenuShowsAndAnswersAKey)
{
    start({"--com1", "exec:vttest"});
    dismiss("About ZEM/PM");
    // The file shows what the terminal holds, and the pixel check below shows that it was really
    // painted in the frame.
    ASSERT_TRUE(screen_image_holds("Enter choice number"));
    const Window frame = find_frame();
    ASSERT_NE(frame, Window(0));
    EXPECT_TRUE(contains_pattern(screen(window_rect(frame)), terminal_text("Test of cursor movements"), true));

    type("1");
    key(XK_Return);
    ASSERT_TRUE(screen_image_holds("EEEEEEEEEEEEEEEEEEEE"));
    EXPECT_TRUE(contains_pattern(screen(window_rect(frame)), terminal_text("Push <RETURN>"), true));
    exit_through_menu();
}

// Processor time the process has used so far, from /proc.
double cpu_seconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold spaces, in parentheses.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15)
            stime = std::stoul(field);
    }
    // Fields 14 and 15 are user and system time in clock ticks; at 100 ticks a second, 150 and 50
    // make 2.0 seconds.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Takes ten seconds: a shown window on a line where nothing happens.
TEST_F(SessionTest, SlowTenIdleSecondsUseLittleProcessorTime)
{
    start({"--com1", "exec:sleep 60"});
    dismiss("About ZEM/PM");
    ASSERT_NE(find_frame(), Window(0));
    // Measured after the start and the About box, so their cost is left out of the ten seconds.
    const double before = cpu_seconds(pid_);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double used = cpu_seconds(pid_) - before;
    // 0.3 seconds in ten is three percent of one processor, which a loop that polls without
    // sleeping would soon use up.
    EXPECT_LT(used, 0.3);
    exit_through_menu();
}

TEST_F(SessionTest, MissingPortIsReportedAndZemGoesOn)
{
    start({"--com1", "/dev/ttyNONE"});
    ASSERT_TRUE(eventually([&] { return find_window("ZEM") != 0; }));
    const QRect box = window_rect(find_window("ZEM"));
    EXPECT_TRUE(eventually([&] { return contains_pattern(screen(box), label_text("Unable to Open Port 'COM1' (e)"), false); }));
    dismiss("ZEM");
    dismiss("About ZEM/PM");
    int status = -1;
    EXPECT_FALSE(exited(status));
    EXPECT_NE(find_frame(), Window(0));
    EXPECT_TRUE(screen_image_holds("\r\n"));  // the window still answers its menu
    exit_through_menu(1);  // no line ever opened
}

TEST_F(SessionTest, LineThatEndsGivesOneBoxAndZemGoesOn)
{
    start({"--com1", "exec:sleep 1; exit 0"});
    dismiss("About ZEM/PM");
    const auto message_box = [&] {
        return find_window_if([](const std::string& name, const XWindowAttributes& a) { return name == "ZEM" && a.width < 640; });
    };
    ASSERT_TRUE(eventually([&] { return message_box() != 0; }));
    const QRect box = window_rect(message_box());
    EXPECT_TRUE(eventually([&] { return contains_pattern(screen(box), label_text("The line has closed: 'sleep' ended (exit status 0)"), false); }));
    // The poll goes on ticking under the box: no second box comes.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    dismiss("ZEM");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(message_box(), Window(0));
    int status = -1;
    EXPECT_FALSE(exited(status));
    EXPECT_TRUE(screen_image_holds("\r\n"));  // the window still answers its menu
    exit_through_menu();
}

TEST(ZemOptions, HelpVersionAndMistakes)
{
    ZemRun help = run_zem({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--com1 SPEC"), std::string::npos);
    ZemRun version = run_zem({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("zem ", 0), 0u);
    ZemRun bad = run_zem({"--speed", "9600"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.output, "zem: unknown option '--speed' (try --help)\n");
    ZemRun missing = run_zem({"--com1"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(std::count(missing.output.begin(), missing.output.end(), '\n'), 1);
}

}  // namespace
}  // namespace zem::session_test

int main(int argc, char** argv)
{
    // Fonts, pixmaps and the screen grab all need the application object, so it is made before any
    // test runs.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
