// zem started as a user starts it, on a virtual X display (xvfb-run): keys
// go in through the X test extension as from a keyboard, and what the user
// sees is read back from the screen, and from the program's own Screen Image
// file, which the test makes through the menu as a user would.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Xlib's macros (Bool, Status, None) must come after Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/x_windows.h"

namespace {

constexpr int kScreenImageBytes = 24 * 82;
constexpr auto kPatience = std::chrono::seconds(15);

// The first condition that holds within the patience, checked ten times a second.
bool eventually(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Pixels that are ink: darker than the middle grey, or lighter for light text.
std::vector<std::uint8_t> ink(const QImage& image, bool light_text)
{
    std::vector<std::uint8_t> out(std::size_t(image.width() * image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            out[std::size_t(y * image.width() + x)] = light_text ? grey > 96 : grey < 128;
        }
    return out;
}

// Whether the pattern's ink stands somewhere in the image. Both come from the
// same renderer, so the ink matches but for a pixel or two of anti-aliasing.
bool contains_pattern(const QImage& image, const QImage& pattern, bool light_text)
{
    const std::vector<std::uint8_t> img = ink(image, light_text);
    const std::vector<std::uint8_t> pat = ink(pattern, light_text);
    int left = pattern.width(), right = -1, top = pattern.height(), bottom = -1, dots = 0;
    for (int y = 0; y < pattern.height(); ++y)
        for (int x = 0; x < pattern.width(); ++x)
            if (pat[std::size_t(y * pattern.width() + x)]) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                ++dots;
            }
    if (dots == 0)
        return false;
    const int w = right - left + 1, h = bottom - top + 1, allowed = dots / 200;
    for (int oy = 0; oy + h <= image.height(); ++oy)
        for (int ox = 0; ox + w <= image.width(); ++ox) {
            int wrong = 0;
            for (int y = 0; y < h && wrong <= allowed; ++y) {
                const std::uint8_t* i = &img[std::size_t((oy + y) * image.width() + ox)];
                const std::uint8_t* p = &pat[std::size_t((top + y) * pattern.width() + left)];
                for (int x = 0; x < w && wrong <= allowed; ++x)
                    wrong += i[x] != p[x];
            }
            if (wrong <= allowed)
                return true;
        }
    return false;
}

// Text as the terminal view draws it: one glyph per cell.
QImage terminal_text(const std::string& text)
{
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(16);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setKerning(false);
    const QFontMetrics metrics(font);
    const int cell = metrics.horizontalAdvance(QLatin1Char('M'));
    QImage image(cell * int(text.size()) + 4, metrics.height() + 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(0xAAAAAA));
    for (std::size_t i = 0; i < text.size(); ++i)
        painter.drawText(QPoint(2 + int(i) * cell, 2 + metrics.ascent()), QString(QLatin1Char(text[i])));
    return image;
}

// Text as a message box label draws it, in the application font.
QImage label_text(const std::string& text)
{
    const QFont font = QGuiApplication::font();
    const QFontMetrics metrics(font);
    const QString s = QString::fromStdString(text);
    QImage image(metrics.horizontalAdvance(s) + 8, metrics.height() + 8, QImage::Format_RGB32);
    image.fill(QColor(0xEFEFEF));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(4, 4 + metrics.ascent()), s);
    return image;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    run.status = WEXITSTATUS(pclose(pipe));
    return run;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "run under xvfb-run";
        char name[] = "/tmp/zem-session-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }

    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (display_)
            XCloseDisplay(display_);
        std::filesystem::remove_all(dir_);
    }

    // Starts zem in the test's own directory, so no default.vt is read.
    void start(const std::vector<std::string>& args)
    {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0)
                _exit(127);
            std::vector<char*> argv{const_cast<char*>(ZEM_PATH)};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(ZEM_PATH, argv.data());
            _exit(127);
        }
    }

    bool exited(int& status)
    {
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) != pid_)
            return false;
        pid_ = -1;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return true;
    }

    // A shown top-level window whose title passes.
    Window find_window_if(const std::function<bool(const std::string&, const XWindowAttributes&)>& wanted)
    {
        return zem::test::find_top_level(display_, wanted);
    }

    Window find_window(const std::string& title)
    {
        return find_window_if([&](const std::string& name, const XWindowAttributes&) { return name == title; });
    }

    Window find_frame() { return zem::test::find_zem_frame(display_); }

    QRect window_rect(Window window)
    {
        XWindowAttributes a;
        XGetWindowAttributes(display_, window, &a);
        return {a.x, a.y, a.width, a.height};
    }

    QImage screen(const QRect& part)
    {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(part);
    }

    void key(KeySym sym, bool shift = false, KeySym modifier = NoSymbol)
    {
        const KeyCode code = XKeysymToKeycode(display_, sym);
        const KeyCode shift_code = XKeysymToKeycode(display_, XK_Shift_L);
        const KeyCode mod_code = modifier == NoSymbol ? 0 : XKeysymToKeycode(display_, modifier);
        if (mod_code)
            XTestFakeKeyEvent(display_, mod_code, True, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(display_, shift_code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(display_, shift_code, False, CurrentTime);
        if (mod_code)
            XTestFakeKeyEvent(display_, mod_code, False, CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }

    void type(const std::string& text)
    {
        for (char c : text) {
            const KeySym sym = KeySym(static_cast<unsigned char>(c));
            const KeyCode code = XKeysymToKeycode(display_, sym);
            key(sym, XkbKeycodeToKeysym(display_, code, 0, 0) != sym);
        }
    }

    void menu(char submenu, char item)
    {
        key(KeySym(submenu), false, XK_Alt_L);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        key(KeySym(item));
    }

    // File, Screen Image..., a new file name, Enter: the 24 rows the program shows.
    std::string screen_image()
    {
        const std::string name = "shot" + std::to_string(++shots_) + ".txt";
        menu('f', 'i');
        if (!eventually([&] { return find_window("ZEM Screen Capture") != 0; }))
            return {};
        type(name);
        key(XK_Return);
        const std::filesystem::path path = dir_ / name;
        if (!eventually([&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) == kScreenImageBytes; }))
            return {};
        return read_file(path);
    }

    bool screen_image_holds(const std::string& text)
    {
        return eventually([&] { return screen_image().find(text) != std::string::npos; });
    }

    void dismiss(const std::string& title)
    {
        ASSERT_TRUE(eventually([&] { return find_window(title) != 0; })) << title;
        key(XK_Return);
        ASSERT_TRUE(eventually([&] { return find_window(title) == 0; })) << title;
    }

    void exit_through_menu()
    {
        menu('f', 'x');
        int status = -1;
        ASSERT_TRUE(eventually([&] { return exited(status); }));
        EXPECT_EQ(status, 0);
    }

    Display* display_ = nullptr;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int shots_ = 0;
};

TEST_F(SessionTest, VttestMenuShowsAndAnswersAKey)
{
    start({"--com1", "exec:vttest"});
    dismiss("About ZEM/PM");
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
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Takes ten seconds: a shown window on a line where nothing happens.
TEST_F(SessionTest, SlowTenIdleSecondsUseLittleProcessorTime)
{
    start({"--com1", "exec:sleep 60"});
    dismiss("About ZEM/PM");
    ASSERT_NE(find_frame(), Window(0));
    const double before = cpu_seconds(pid_);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double used = cpu_seconds(pid_) - before;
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
    exit_through_menu();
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
    EXPECT_TRUE(eventually([&] { return contains_pattern(screen(box), label_text("Error 5 on 'Get In Queue Count'"), false); }));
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
    ZemRun bad = run_zem({"--baud", "9600"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.output, "zem: unknown option '--baud' (try --help)\n");
    ZemRun missing = run_zem({"--com1"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(std::count(missing.output.begin(), missing.output.end(), '\n'), 1);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
