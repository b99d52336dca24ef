/*
 * Saves the global settings to a file and checks either the exact text or what comes back when
 * config_read loads it again. The round trips follow a fixed order: fill the globals, keep a copy,
 * write, reset, read and compare. Without the reset, values left in memory would hide a key that
 * was not written. The last tests turn to the file system: targets that cannot be replaced, and a
 * write that breaks off half way.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>

#include "comm/com_port.h"
#include "support/temp_dir.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "emulator/terminal_state.h"

namespace zem::test {
namespace {

using ConfigWriteTest = TempDirTest;

// Opened in binary mode, so the reader gets the carriage returns as they were written. The stream
// is passed on to config_read and not closed here. The fatal assertion leaves only this helper;
// the calling test carries on.
void read_file(const std::string& name)
{
    std::FILE* f = std::fopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    config_read(f);
}

// Gathers the fields into one comparable value. Text goes through string_view because a bare array
// would decay to a pointer and compare by address; the view also stops at the terminator, so old
// bytes behind it do not count. The views point into s, which has to outlive the tuple. A new
// setting is compared in the round trip only once it is listed here.
auto fields(const SessionSettings& s)
{
    using V = std::string_view;
    return std::make_tuple(s.port, s.baud, s.bits, s.parity, s.stop, s.flow, s.dialmethod, s.dialmax,
                           s.dialwait, s.hangup, s.terminal, s.charset, s.screen, s.wrap, s.bell, s.echo,
                           s.scroll, s.enter, s.backsp, s.hello, s.forecolor, s.backcolor, s.boldcolor,
                           V(s.name), V(s.phone), V(s.login), V(s.init), V(s.dialprefix), V(s.dialsuffix),
                           V(s.answerback), V(s.printer), s.statusline, s.zmodem_autostart, s.keep_partial,
                           s.editkeys, s.text_char_delay, s.text_line_delay, s.text_wait_echo,
                           s.kermit_prefixing, s.reconnect, s.log_timestamps, V(s.filedir));
}

// The host's colours are the session's: what Save as writes is what the
// configuration said, whatever SGR the host sent since.
TEST_F(ConfigWriteTest, ColoursAreTheConfiguredOnesNotTheHosts)
{
    settings.forecolor = term.text_colour = 3;  // cyan on blue
    settings.backcolor = term.back_colour = 1;
    // SGR 32 makes the text green and 45 the background magenta, so the engine no longer agrees
    // with the settings when the file is written.
    feed("\x1b[32;45m");
    ASSERT_TRUE(config_write("host.vt"));
    const std::string saved = file_text("host.vt");
    EXPECT_NE(saved.find("forecolor=cyan\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("backcolor=blue\r\n"), std::string::npos) << saved;
}

TEST_F(ConfigWriteTest, DefaultsWithNoPortOpenAndThePortLineIgnoredOnRead)
{
    ASSERT_TRUE(config_write("default.vt"));
    // Compares the whole file, so a new key, another default, a changed order or a bare newline
    // makes it fail. With no port open the port line says 0.
    EXPECT_EQ(file_text("default.vt"),
              "name=\r\nhello=on\r\ninit=\r\nphone=\r\ndialmethod=tone\r\ndialprefix=\r\n"
              "dialsuffix=\r\ndialmax=30\r\ndialwait=40\r\nhangup=software\r\nanswerback=\r\n"
              "login=\r\nport=0\r\ncom1=/dev/ttyS0\r\ncom2=/dev/ttyS1\r\ncom3=/dev/ttyS2\r\nbaud=2400\r\nbits=8\r\nparity=none\r\nstop=1\r\nflow=xon\r\n"
              "enter=return\r\nbacksp=DEL\r\necho=off\r\nbell=on\r\nwrap=on\r\neditkeys=name\r\nterminal=200\r\n"
              "screen=normal\r\ncharset=DEC\r\nforecolor=white\r\nbackcolor=black\r\n"
              "boldcolor=white\r\nprinter=PRN\r\nstatusline=on\r\nzmodem_autostart=on\r\n"
              "keep_partial=off\r\ntext_char_delay=0\r\ntext_line_delay=0\r\ntext_wait_echo=off\r\n"
              "kermit_prefixing=all\r\n"
              "scrollback=10000\r\n"
              "reconnect=on\r\nlog_timestamps=off\r\n"
              "filedir=\r\n");

    // Any port other than 0 would do: reading port=0 has to leave it alone.
    settings.port = 3;
    read_file("default.vt");
    EXPECT_EQ(settings.port, 3);
}

// One combination to write and read back. The engine's colours are kept apart from the file's
// because they differ on an inverse screen.
struct RoundTrip {
    std::uint32_t baud;
    bool screen;
    std::int16_t text_colour, back_colour, bold_colour;  // as the engine holds them
    std::int16_t forecolor, backcolor, boldcolor;        // as read back
    std::int16_t parity, flow, terminal;
    // Drives the two-way settings together, some of them negated, so the rows cover both values of
    // each.
    bool flags;
};

// In the second row the engine has 15 on 4 and the file 4 on 15. Its bold colour is 14 in the
// engine and 6 in the settings, so a writer that took the engine's would be caught.
const RoundTrip kRoundTrips[] = {
    {9600, false, 2, 1, 6, 2, 1, 6, 0, 0, kVt220, false},
    // Inverse: the engine holds the colours exchanged, the file the normal ones.
    {921600, true, 15, 4, 14, 4, 15, 6, 1, 1, kVt100, true},
    {250000, false, 0, 14, 7, 0, 14, 7, 2, 2, kVt52, true},
    {4000000, true, 14, 7, 3, 7, 14, 3, 4, 0, kVt220, false},
};

TEST_F(ConfigWriteTest, WhatIsWrittenReadsBackTheSame)
{
    for (const RoundTrip& c : kRoundTrips) {
        reset_all();
        SessionSettings& s = settings;
        set_text(s.name, "Host A");
        set_text(s.phone, "555-1234");
        set_text(s.login, "a.scr");
        set_text(s.init, "ATZ^M");
        set_text(s.dialprefix, "ATDP");
        set_text(s.dialsuffix, "^M");
        set_text(s.answerback, "ZEM user");
        set_text(s.printer, "LPT2");
        // The port needs a real number, both as the open port and as the setting, since a 0 in the
        // file would be ignored on reading.
        com.open_port = s.port = 2;
        s.baud = c.baud;
        s.bits = 7;
        s.stop = 2;
        s.dialmax = 12;
        s.dialwait = 60;
        s.parity = c.parity;
        s.flow = c.flow;
        s.terminal = c.terminal;
        s.screen = c.screen;
        s.dialmethod = s.hangup = s.charset = std::int16_t(c.flags);
        s.hello = !c.flags;
        s.wrap = s.echo = c.flags;
        s.bell = s.statusline = !c.flags;
        s.zmodem_autostart = s.keep_partial = s.text_wait_echo = c.flags;
        // 65535 is the largest value a 16-bit delay holds, so the top of the range goes through
        // the file as well.
        s.text_char_delay = std::uint16_t(c.flags ? 65535 : 3);
        // Gives each row its own delay: 96, 9216, 2500 and 40000, all within 16 bits.
        s.text_line_delay = std::uint16_t(c.baud / 100);
        s.kermit_prefixing = std::int16_t(c.flags);
        s.reconnect = !c.flags;
        s.log_timestamps = c.flags;
        // A folder's path, longer than any other value and in UTF-8, read back whole.
        set_text(s.filedir, c.flags ? "/home/j\xc3\xb6rg/projects/firmware for the boards/"
                                      "build output with a long name/images to send" : "");
        s.enter = c.flags ? 0x0A : 0x0D;
        s.backsp = c.flags ? 0x08 : 0x7F;
        term.text_colour = c.text_colour;
        term.back_colour = c.back_colour;
        term.bold_colour = c.bold_colour;
        s.forecolor = c.forecolor;
        s.backcolor = c.backcolor;
        s.boldcolor = c.boldcolor;
        // A full copy, because the reset below wipes the original before the comparison.
        const SessionSettings written = settings;
        ASSERT_TRUE(config_write("host.vt"));
        // The line ends on both sides make this match a whole line, so the speed must be written
        // in full and not rounded to a step.
        EXPECT_NE(file_text("host.vt").find("\r\nbaud=" + std::to_string(c.baud) + "\r\n"), std::string::npos);

        reset_all();
        read_file("host.vt");
        EXPECT_EQ(fields(settings), fields(written)) << "baud " << c.baud << " screen " << c.screen;
        // After the read the engine holds the file's colours as they stand, in the inverse rows
        // too; they are not exchanged at this point.
        EXPECT_EQ(term.text_colour, c.forecolor);
        EXPECT_EQ(term.back_colour, c.backcolor);
        EXPECT_EQ(term.bold_colour, c.boldcolor);
    }
}

// What each port leads to comes back whole, a long command too; a file
// without it leaves the ports as they are.
TEST_F(ConfigWriteTest, PortSpecsReadBackWhole)
{
    // 244 bytes, just under the 255 a port value may have and far beyond the 40 other values are
    // cut to. Quotes, blanks, && and the two-byte letter have to come back unchanged.
    const std::string command = "exec:cd '/home/j\xc3\xb6rg/boards' && " + std::string(200, 'x') + " --log 'a b'";
    com.device_specs[0] = command;
    com.device_specs[1] = "rfc2217:[::1]:7000";
    ASSERT_TRUE(config_write("host.vt"));
    reset_all();
    read_file("host.vt");
    EXPECT_EQ(com.device_specs[0], command);
    EXPECT_EQ(com.device_specs[1], "rfc2217:[::1]:7000");
    EXPECT_EQ(com.device_specs[2], "/dev/ttyS2");

    // The stream is a temporary, so it is closed at the end of this statement and the text is on
    // disk before the read.
    std::ofstream("plain.vt") << "name=Plain\r\n";
    read_file("plain.vt");
    // There is no reset before the second read, so the command is still the one loaded from
    // host.vt.
    EXPECT_EQ(com.device_specs[0], command);
}

TEST_F(ConfigWriteTest, FailsWhenTheFileCannotBeWritten)
{
    EXPECT_FALSE(config_write(path("missing/host.vt").c_str()));
    // The missing folder must not be created on the way to the failure.
    EXPECT_FALSE(std::filesystem::exists(path("missing")));
    // Not a file: a pipe (or a device) is never replaced.
    ASSERT_EQ(mkfifo("pipe.vt", 0600), 0);
    // Opening a pipe for writing waits for a reader, and there is none here. The writer has to
    // notice the pipe first, or the test would hang.
    EXPECT_FALSE(config_write("pipe.vt"));
    EXPECT_TRUE(std::filesystem::is_fifo("pipe.vt"));
}

// The disk full half way: the old file stays whole, with nothing beside it.
// A write that goes through replaces it whole and keeps its mode and a link
// to it.
TEST_F(ConfigWriteTest, AFailedWriteLeavesTheOldFileAsItWas)
{
    make_file("host.vt", "name=Old\r\n");
    std::filesystem::permissions("host.vt", std::filesystem::perms(0640));
    std::filesystem::create_symlink("host.vt", "link.vt");
    set_text(settings.name, "New");
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Lowers only the soft limit to 100 bytes, less than a saved file needs. The hard limit stays,
    // because an ordinary process could not raise it again afterwards.
    const rlimit small = {100, before.rlim_max};
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that config_write can report.
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is only stored here and checked once the limit and the handler are back, so that
    // a failing check can still write its report.
    const bool written = config_write("link.vt");
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written);
    EXPECT_EQ(file_text("host.vt"), "name=Old\r\n");
    // Two entries, host.vt and link.vt: a temporary file left behind would make it three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);

    // Written through the link: the link must stay a link, and the file it points to gets the new
    // text with its old mode, 0640.
    EXPECT_TRUE(config_write("link.vt"));
    EXPECT_EQ(file_text("host.vt").substr(0, 10), "name=New\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink("link.vt"));
    EXPECT_EQ(std::filesystem::status("host.vt").permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);
}

}  // namespace
}  // namespace zem::test
