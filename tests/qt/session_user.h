// zem as a user runs it on a virtual X display (xvfb-run): started in a
// directory of its own, keys through the X test extension as from a
// keyboard, and what the user sees read back from the screen and from the
// program's own Screen Image file, made through the menu as a user would.
#pragma once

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

namespace zem::session_test {

constexpr int kScreenImageBytes = 24 * 82;
constexpr auto kPatience = std::chrono::seconds(15);

// The first condition that holds within the patience, checked ten times a second.
inline bool eventually(const std::function<bool()>& condition)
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
inline std::vector<std::uint8_t> ink(const QImage& image, bool light_text)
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
inline bool contains_pattern(const QImage& image, const QImage& pattern, bool light_text)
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
inline QImage terminal_text(const std::string& text)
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
inline QImage label_text(const std::string& text)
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

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SessionTest : public ::testing::Test {
protected:
    SessionTest() = default;
    // The test's directory goes under the parent.
    explicit SessionTest(const char* scratch_parent) : scratch_parent_(scratch_parent) {}

    void SetUp() override
    {
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "run under xvfb-run";
        std::string name = std::string(scratch_parent_) + "/zem-session-XXXXXX";
        ASSERT_NE(mkdtemp(name.data()), nullptr);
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

    // Whether the keyboard's focus is the window or inside it.
    bool has_focus(Window window)
    {
        Window focus = 0, root = 0, parent = 0, *children = nullptr;
        int revert = 0;
        unsigned count = 0;
        XGetInputFocus(display_, &focus, &revert);
        while (focus != window && focus > PointerRoot &&
               XQueryTree(display_, focus, &root, &parent, &children, &count)) {
            if (children)
                XFree(children);
            focus = parent;
        }
        return focus == window && window != 0;
    }

    void dismiss(const std::string& title)
    {
        ASSERT_TRUE(eventually([&] { return find_window(title) != 0; })) << title;
        // A key sent before the box has the focus goes to the window under it.
        ASSERT_TRUE(eventually([&] { return has_focus(find_window(title)); })) << title;
        key(XK_Return);
        ASSERT_TRUE(eventually([&] { return find_window(title) == 0; })) << title;
    }

    void exit_through_menu(int expected_status = 0)
    {
        menu('f', 'x');
        int status = -1;
        ASSERT_TRUE(eventually([&] { return exited(status); }));
        EXPECT_EQ(status, expected_status);
    }

    const char* scratch_parent_ = "/tmp";
    Display* display_ = nullptr;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int shots_ = 0;
};

}  // namespace zem::session_test
