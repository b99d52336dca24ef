/*
 * Feeds small configuration texts to the reader and checks what they leave in the global settings,
 * the terminal engine, the printer, the dialer and the port specs. The table tests share one path:
 * check resets the globals, presets distinctive values, reads one text from memory and compares
 * one field, printed as text. The later tests set up state by hand, because they look at several
 * fields, at the returned problem messages or at a printer that is open while the file is read.
 * Since everything lives in globals, a case has to start from a reset, and its field may be looked
 * up only after the read.
 */
#include <concepts>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "comm/com_port.h"
#include "comm/net_spec.h"
#include "comm/printer.h"
#include "support/temp_dir.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "dialer/dialer_flags.h"
#include "emulator/terminal_state.h"
#include "shell/ws_headless.h"

namespace zem::test {
namespace {

// Values no single line of the cases below produces by accident.
void preset()
{
    SessionSettings& s = settings;
    s.port = 2;
    s.baud = 1200;
    s.bits = 7;
    s.parity = 1;
    s.stop = 2;
    s.flow = 2;
    s.dialmethod = 1;
    s.hangup = 0;
    s.terminal = kVt100;
    s.screen = false;  // colours as the file gives them; the inverse screen has its own test
    s.wrap = true;
    s.bell = false;
    s.echo = true;
    s.enter = 0x0A;
    s.backsp = 0x08;
    s.hello = 0;
    // A device name the reader accepts, so a row that expects LPT3 back shows that the value in
    // its text was refused.
    set_text(s.printer, "LPT3");
    // Setting and engine colour start equal, so a refused colour has to leave both at the preset:
    // forecolor=pink expects "2,2".
    s.forecolor = term.text_colour = 2;
    s.backcolor = term.back_colour = 1;
    s.boldcolor = term.bold_colour = 3;
}

// Takes the text by value because fmemopen wants a writable pointer and the buffer has to outlive
// the read. The length comes from size(), not from a terminator, so texts with a NUL inside reach
// the reader whole. The stream is handed to config_read and not closed here.
void read_text(std::string text)
{
    config_read(fmemopen(text.data(), text.size(), "r"));
}

// The words the spec parser has for what is wrong with the spec.
std::string port_problem(const std::string& spec)
{
    // Filled by the parser, so a test can expect the parser's own wording without repeating it.
    // EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
    std::string problem;
    EXPECT_FALSE(parse_net_spec(spec, problem));
    return problem;
}

// Turns integers and flags into decimal text, so one table can hold fields of different types. A
// bool shows as 0 or 1 and a control character as its code, so Return is "13". The conversion goes
// through long, which has to be wider than 32 bits for the row that expects 4294967295.
template <std::integral T>
std::string show(T v)
{
    return std::to_string(long(v));
}

// Character arrays decay to a pointer and land here, since the constraint on the template above
// rules them out.
std::string show(const char* text)
{
    return text;
}

// The unary plus turns the captureless lambda into a plain function pointer, which is what
// ReadCase stores. The expression is evaluated when the pointer is called, after the read, and not
// when the table is built.
#define FIELD(expr) +[] { return show(expr); }
// Joins the setting and the engine's copy, so "3,3" passes only if the reader updated both.
#define COLOURS(field, engine) +[] { return show(settings.field) + "," + show(term.engine); }

// One row: the whole content of a file, the getter for the field to look at, and that field's
// expected text. Rows do not depend on each other, so they can be added or moved freely.
struct ReadCase {
    std::string text;
    std::string (*field)();
    std::string expected;
};

void check(std::span<const ReadCase> cases)
{
    for (const ReadCase& c : cases) {
        // The reset has to come before the preset, which fills in only some of the fields. The
        // others, dialmax among them, keep what reset_all gives them.
        reset_all();
        preset();
        read_text(c.text);
        // A mismatch is reported with the text that caused it and the loop goes on, so one run
        // shows every failing row.
        EXPECT_EQ(c.field(), c.expected) << "reading \"" << c.text << '"';
    }
}

using ConfigReadTest = ZemTest;

// An expected value equal to the preset means the key or value was refused; another value shows
// the key's own rule. So port=0 leaves 2, while bits=9 turns the preset 7 into 8. Speeds up to
// 19200 go up to the next step: 2000 becomes 2400, 9601 becomes 19200, and 100 becomes the lowest,
// 300. An empty value also depends on the key: it clears login but leaves dialprefix as it was.
TEST_F(ConfigReadTest, KeyRules)
{
    // 25 digits, one more than the phone field keeps; the row with 24 checks that the longest
    // number that fits is not cut.
    const std::string digits = "0123456789012345678901234";
    // Rows that give a key twice need the first line to move the field off its starting value. A
    // lone scroll=jump would expect 0, which the field holds anyway at the start of a read, so it
    // would pass even if the word were not known. The same holds for charset=Dec, statusline=ON
    // and keep_partial=off.
    const ReadCase cases[] = {
        {"port=3", FIELD(settings.port), "3"},
        {"port=31", FIELD(settings.port), "3"},
        {"port=0", FIELD(settings.port), "2"},
        {"port=COM1", FIELD(settings.port), "2"},

        {"baud=9600", FIELD(settings.baud), "9600"},
        {"BaUd=4800", FIELD(settings.baud), "4800"},
        {"baud=2000", FIELD(settings.baud), "2400"},
        {"baud=9601", FIELD(settings.baud), "19200"},
        {"baud=19200", FIELD(settings.baud), "19200"},
        {"baud=19201", FIELD(settings.baud), "19201"},  // above the old steps, the speed itself
        {"baud=115200", FIELD(settings.baud), "115200"},
        {"baud=250000", FIELD(settings.baud), "250000"},
        {"baud=100", FIELD(settings.baud), "300"},
        {"baud=fast", FIELD(settings.baud), "300"},
        {"baud =9600", FIELD(settings.baud), "1200"},

        {"bits=9", FIELD(settings.bits), "8"},
        {"bits=7", FIELD(settings.bits), "7"},
        {"parity=EVEN", FIELD(settings.parity), "2"},
        {"parity=space", FIELD(settings.parity), "4"},
        {"parity=None", FIELD(settings.parity), "0"},
        {"parity=mark", FIELD(settings.parity), "1"},
        {"stop=1.5", FIELD(settings.stop), "0"},
        {"stop=3", FIELD(settings.stop), "2"},
        {"flow=hardware", FIELD(settings.flow), "2"},
        {"flow=cts", FIELD(settings.flow), "1"},
        {"flow=Cable", FIELD(settings.flow), "1"},
        {"flow=XON", FIELD(settings.flow), "0"},
        {"flow=xon\nflow=none", FIELD(settings.flow), "2"},

        {"dialmethod=Tone", FIELD(settings.dialmethod), "0"},
        {"dialmethod=rotary", FIELD(settings.dialmethod), "1"},
        {"dialmax=0", FIELD(settings.dialmax), "5"},
        {"dialmax=12", FIELD(settings.dialmax), "12"},
        {"dialwait=10", FIELD(settings.dialwait), "15"},
        {"dialwait=60", FIELD(settings.dialwait), "60"},
        {"hangup=Software", FIELD(settings.hangup), "1"},
        {"hangup=soft", FIELD(settings.hangup), "0"},

        {"terminal=52", FIELD(settings.terminal), "52"},
        {"terminal=200", FIELD(settings.terminal), "200"},
        {"terminal=220", FIELD(settings.terminal), "100"},
        {"backsp=del", FIELD(settings.backsp), "127"},
        {"backsp=delete", FIELD(settings.backsp), "8"},
        {"enter=Return", FIELD(settings.enter), "13"},
        {"enter=cr", FIELD(settings.enter), "10"},
        {"bell=ON", FIELD(settings.bell), "1"},
        {"wrap=off", FIELD(settings.wrap), "0"},
        {"wrap=yes", FIELD(settings.wrap), "1"},
        {"editkeys=position", FIELD(settings.editkeys), "1"},
        {"editkeys=position\neditkeys=NAME", FIELD(settings.editkeys), "0"},
        {"echo=Off", FIELD(settings.echo), "0"},
        {"hello=on", FIELD(settings.hello), "1"},
        {"hello=1", FIELD(settings.hello), "0"},
        {"scroll=Smooth", FIELD(settings.scroll), "1"},
        {"scroll=smooth\nscroll=jump", FIELD(settings.scroll), "0"},
        {"charset=ibm", FIELD(settings.charset), "1"},
        {"charset=ibm\ncharset=Dec", FIELD(settings.charset), "0"},
        {"charset=utf-8", FIELD(settings.charset), "2"},
        {"screen=normal", FIELD(settings.screen), "0"},
        {"screen=Inverse", FIELD(settings.screen), "1"},
        {"screen=reverse", FIELD(settings.screen), "0"},

        {"forecolor=Cyan", COLOURS(forecolor, text_colour), "3,3"},
        {"forecolor=pink", COLOURS(forecolor, text_colour), "2,2"},
        {"backcolor=magenta", COLOURS(backcolor, back_colour), "5,5"},
        {"backcolor=BROWN", COLOURS(backcolor, back_colour), "14,14"},
        {"backcolor=white", COLOURS(backcolor, back_colour), "15,15"},
        {"boldcolor=red", COLOURS(boldcolor, bold_colour), "4,4"},
        {"boldcolor=blue\nforecolor=red", COLOURS(boldcolor, bold_colour), "1,1"},
        // Without a bold colour bold text takes the text colour.
        {"forecolor=green", COLOURS(boldcolor, bold_colour), "2,2"},
        {"boldcolor=pink\nforecolor=red", COLOURS(boldcolor, bold_colour), "4,4"},

        {"name=My Host", FIELD(settings.name), "My Host"},
        {"name=" + std::string(40, 'n'), FIELD(settings.name), std::string(32, 'n')},
        {"phone=" + digits.substr(0, 24), FIELD(settings.phone), digits.substr(0, 24)},
        {"phone=" + digits, FIELD(settings.phone), digits.substr(0, 24)},
        {"login=a.scr\nlogin=", FIELD(settings.login), ""},
        {"dialsuffix=ABCDEFGHIJ", FIELD(settings.dialsuffix), "ABCDEFGH"},
        {"dialprefix=ATDT\ndialprefix=", FIELD(settings.dialprefix), "ATDT"},
        {"answerback=ZEM\nanswerback=", FIELD(settings.answerback), "ZEM"},
        {"printer=lpt2", FIELD(settings.printer), "lpt2"},
        {"printer=lpt2", FIELD(printer.printer_handle), "-1"},
        {"printer=PRN", FIELD(settings.printer), "LPT3"},
        {"printer=LPT4", FIELD(settings.printer), "LPT3"},
        {"statusline=off", FIELD(settings.statusline), "0"},
        {"statusline=off\nstatusline=ON", FIELD(settings.statusline), "1"},
        {"statusline=off\nstatusline=no", FIELD(settings.statusline), "0"},
        {"zmodem_autostart=off", FIELD(settings.zmodem_autostart), "0"},
        {"zmodem_autostart=off\nzmodem_autostart=on", FIELD(settings.zmodem_autostart), "1"},
        {"keep_partial=on", FIELD(settings.keep_partial), "1"},
        {"keep_partial=ON\nkeep_partial=off", FIELD(settings.keep_partial), "0"},
        {"text_char_delay=15", FIELD(settings.text_char_delay), "15"},
        {"text_line_delay=250ms", FIELD(settings.text_line_delay), "250"},
        {"text_line_delay=40\ntext_line_delay=70000", FIELD(settings.text_line_delay), "40"},
        {"text_char_delay=9\ntext_char_delay=-1", FIELD(settings.text_char_delay), "9"},
        {"text_wait_echo=on", FIELD(settings.text_wait_echo), "1"},
        {"kermit_prefixing=minimal", FIELD(settings.kermit_prefixing), "1"},
        {"reconnect=off", FIELD(settings.reconnect), "0"},
        {"reconnect=off\nreconnect=on", FIELD(settings.reconnect), "1"},
        {"log_timestamps=on", FIELD(settings.log_timestamps), "1"},
        {"log_timestamps=on\nlog_timestamps=off", FIELD(settings.log_timestamps), "0"},
        {"kermit_prefixing=MINIMAL\nkermit_prefixing=all", FIELD(settings.kermit_prefixing), "0"},
        {"kermit_prefixing=minimal\nkermit_prefixing=some", FIELD(settings.kermit_prefixing), "1"},
        {"scrollback=500", FIELD(settings.scrollback), "500"},
        {"scrollback=0", FIELD(settings.scrollback), "0"},
        {"scrollback=500\nscrollback=-3", FIELD(settings.scrollback), "10000"},
    };
    check(cases);
}

// Numbers are read whole and checked against the field before they are
// narrowed: a value out of range takes the key's rule for values below or
// above what it allows, else it is refused and the field keeps its value
// (a speed, which has no rule above, is refused whenever it does not fit).
TEST_F(ConfigReadTest, NumbersOutOfRangeNeverWrap)
{
    // Twenty digits, so it also exceeds an unsigned 64-bit number. The reader has to notice the
    // overflow itself and still keep the sign, since dialmax gives 30 for the positive form and 5
    // for the negative one.
    const std::string huge = "99999999999999999999";  // more than a long holds
    // The numbers are picked so that plain narrowing would give a believable value: 65548 - 65536
    // is 12, and -65476 + 65536 is 60. The preset leaves dialmax and dialwait alone, so the 30 and
    // 40 expected for values that are too large equal the defaults. Text after the digits is
    // ignored, as in "12 tries", and 4294967295 is the largest speed taken.
    const ReadCase cases[] = {
        {"baud=-1", FIELD(settings.baud), "1200"},
        {"baud=-4294966996", FIELD(settings.baud), "1200"},  // 300 in 32 bits
        {"baud=65836", FIELD(settings.baud), "65836"},      // 300 in 16 bits
        {"baud=4294967295", FIELD(settings.baud), "4294967295"},
        {"baud=4294967296", FIELD(settings.baud), "1200"},
        {"baud=4294967596", FIELD(settings.baud), "1200"},  // 300 in 32 bits
        {"baud=" + huge, FIELD(settings.baud), "1200"},
        {"baud=-" + huge, FIELD(settings.baud), "1200"},
        {"baud=2000bps", FIELD(settings.baud), "2400"},
        {"baud= 9600", FIELD(settings.baud), "9600"},

        {"dialmax=-3", FIELD(settings.dialmax), "5"},
        {"dialmax=32767", FIELD(settings.dialmax), "32767"},
        {"dialmax=32768", FIELD(settings.dialmax), "30"},
        {"dialmax=65548", FIELD(settings.dialmax), "30"},  // 12 in 16 bits
        {"dialmax=" + huge, FIELD(settings.dialmax), "30"},
        {"dialmax=-" + huge, FIELD(settings.dialmax), "5"},
        {"dialmax=12 tries", FIELD(settings.dialmax), "12"},

        {"dialwait=-1", FIELD(settings.dialwait), "15"},
        {"dialwait=-65476", FIELD(settings.dialwait), "15"},  // 60 in 16 bits
        {"dialwait=65596", FIELD(settings.dialwait), "40"},   // 60 in 16 bits
        {"dialwait=" + huge, FIELD(settings.dialwait), "40"},
        {"dialwait=-" + huge, FIELD(settings.dialwait), "15"},
        {"dialwait=60s", FIELD(settings.dialwait), "60"},

        {"terminal=-65336", FIELD(settings.terminal), "100"},  // 200 in 16 bits
        {"terminal=65736", FIELD(settings.terminal), "100"},   // 200 in 16 bits
        {"terminal=18446744073709551816", FIELD(settings.terminal), "100"},  // 200 in 64 bits
        {"terminal=-" + huge, FIELD(settings.terminal), "100"},
        {"terminal=52x", FIELD(settings.terminal), "52"},
    };
    check(cases);
}

// Covers how the bytes of a file become lines, keys and values: line ends, control and high bytes,
// long lines and long values. A control or high byte ends a name, but 0x7F stays in it. A line
// that starts with a NUL is lost, and the line after it still counts.
TEST_F(ConfigReadTest, LineHandling)
{
    // Worked lengths: "name=" and 75 letters fill a piece of 80, so baud=9600 starts the next
    // piece and counts; with 74 letters the b falls into the first piece and "aud=9600" is no key.
    // A value of 36 zeros and 48000 has 41 characters and loses its last 0, giving 4800. Strings
    // with a NUL pass their length, 10 or 19, because the plain constructor would stop at it.
    // Literals such as "\xe9" "cd" are split so that c and d are not taken as hex digits.
    const ReadCase cases[] = {
        {"baud=9600\r\n", FIELD(settings.baud), "9600"},
        {"bell=on\nbaud=9600\n", FIELD(settings.baud), "9600"},
        {"bell=on\r\nbaud=9600", FIELD(settings.baud), "9600"},
        // A lone carriage return ends the line but not the piece.
        {"baud=9600\rbell=on\n", FIELD(settings.bell), "0"},
        {"name=abc\tdef", FIELD(settings.name), "abc"},
        {"baud\t=9600", FIELD(settings.baud), "1200"},
        {"name=ab\xe9" "cd", FIELD(settings.name), "ab"},
        {"name=a\x7f" "b", FIELD(settings.name), "a\x7f" "b"},
        {std::string("name=ab\0cd", 10), FIELD(settings.name), "ab"},
        {std::string("\0baud=9600\nwrap=off", 19), FIELD(settings.baud), "1200"},
        {std::string("\0baud=9600\nwrap=off", 19), FIELD(settings.wrap), "0"},
        // Pieces of 80: the rest of a longer line counts only with its own '='.
        {"name=" + std::string(75, 'x') + "baud=9600", FIELD(settings.baud), "9600"},
        {"name=" + std::string(74, 'x') + "baud=9600", FIELD(settings.baud), "1200"},
        // Values are cut to 40 characters before they are read.
        {"baud=" + std::string(36, '0') + "48000", FIELD(settings.baud), "4800"},
        {"baud=" + std::string(40, '0') + "9600", FIELD(settings.baud), "300"},
        {std::string(41, 'k') + "=x\nbaud=9600", FIELD(settings.baud), "9600"},
        // What a port leads to is longer, up to 255 characters, and the next line still counts.
        {"com3=exec:" + std::string(245, 'x') + "\nbaud=9600", FIELD(com.device_specs[2].c_str()),
         "exec:" + std::string(245, 'x')},
        {"com3=exec:" + std::string(245, 'x') + "\nbaud=9600", FIELD(settings.baud), "9600"},
        {"COM2=mem:", FIELD(com.device_specs[1].c_str()), "mem:"},
        {"com2=", FIELD(com.device_specs[1].c_str()), "/dev/ttyS1"},
    };
    check(cases);
}

// A network spec that cannot be used is told with its line, the port keeps
// its line, and the rest of the file is read.
TEST_F(ConfigReadTest, BadPortSpecIsToldAndTheRestIsRead)
{
    std::string text = "name=" + std::string(100, 'n') + "\r\ncom2=tcp:host\r\n"
                       "com1=telnet:[::1]:0\nphone=123\n";
    // The second argument is the name put in front of each problem; the result holds all problems,
    // parted by a newline and with none at the end.
    const std::string problems = config_read(fmemopen(text.data(), text.size(), "r"), "lab.vt");
    EXPECT_EQ(problems, "lab.vt, line 2: No port number in 'tcp:host'\n"
                        "lab.vt, line 3: " + port_problem("telnet:[::1]:0"));
    // Both refused ports still have the device they started with, so a bad spec does not blank the
    // entry.
    EXPECT_EQ(com.device_specs[0], "/dev/ttyS0");
    EXPECT_EQ(com.device_specs[1], "/dev/ttyS1");
    EXPECT_STREQ(settings.phone, "123");
}

TEST_F(ConfigReadTest, StartsFromEmptyTextAndEndsWithFreshAttributes)
{
    // The texts that a read empties before it takes the first line. The printer is left out on
    // purpose: its name survives a file that does not mention it.
    char* const text_fields[] = {settings.name,       settings.phone,      settings.login,     settings.init,
                                 settings.dialprefix, settings.dialsuffix, settings.answerback};
    preset();
    for (char* field : text_fields)
        std::strcpy(field, "old");
    // Leftovers of a session: attributes, smooth scrolling, another character set and a modem
    // marked as initialised. The text read below mentions none of them, so whatever changes is the
    // work of the read itself.
    term.renditions = kBold | kReverse;
    settings.scroll = true;
    settings.charset = kCharsetIbm;
    dialer.modem_initialised = true;

    read_text("forecolor=green\r\nbackcolor=blue\r\n");

    for (const char* field : text_fields)
        EXPECT_STREQ(field, "");
    // Not everything starts afresh: the printer and the port keep their values when the file has
    // no line for them.
    EXPECT_STREQ(settings.printer, "LPT3");
    EXPECT_EQ(settings.port, 2);
    EXPECT_EQ(term.renditions, 0);
    EXPECT_FALSE(settings.scroll);
    EXPECT_EQ(settings.charset, kCharsetDec);
    EXPECT_FALSE(dialer.modem_initialised);
    // The attribute holds the background in the high four bits and the text colour in the low
    // ones: blue is 1 and green is 2, so 0x12. Both cells have to follow the new colours, the one
    // for blanks and the one for written text.
    EXPECT_EQ(term.blank_cell.attr, 0x12);
    EXPECT_EQ(term.write_cell.attr, 0x12);
}

using ConfigPrinterTest = TempDirTest;

TEST_F(ConfigPrinterTest, NewDeviceWhilePrintingReopensUnderTheNewName)
{
    capture_printer();
    // The table counts from 0, so entry 1 is LPT2.
    printer.map.lpt[1] = path("lpt2.out");
    // With a print mode on and the device open, a new printer name has to move the output at once
    // and not just be stored.
    term.auto_print = true;
    ASSERT_EQ(printer_open(), 1);
    printer_put_char('a');

    read_text("printer=LPT2\r\n");
    printer_put_char('b');
    // The output has to be flushed before the file is read back below, or the b might still sit in
    // a buffer.
    printer_flush();

    EXPECT_STREQ(settings.printer, "LPT2");
    // Only the a from before the switch is in the capture; the b went to the new file alone.
    EXPECT_EQ(printer.printer_capture, "a");
    EXPECT_EQ(file_text("lpt2.out"), "b");
    EXPECT_TRUE(headless_ws.boxes.empty());
}

TEST_F(ConfigPrinterTest, FailedReopenKeepsTheModeAndDropsPrinting)
{
    capture_printer();
    // The folder does not exist, so opening LPT3 has to fail.
    printer.map.lpt[2] = path("missing/lp");
    term.printer_controller = true;
    ASSERT_EQ(printer_open(), 1);

    read_text("printer=lpt3\r\n");
    // Printed after the failed open. It has to be dropped, neither going to the old device nor
    // crashing on the closed handle.
    printer_put_char('b');

    // The mode belongs to the terminal and stays on; only the device is gone, which the handle
    // shows as -1.
    EXPECT_TRUE(term.printer_controller);
    EXPECT_EQ(printer.printer_handle, -1);
    EXPECT_EQ(printer.printer_capture, "");
    ASSERT_EQ(headless_ws.boxes.size(), 1u);
    // The first 36 characters end with the slash that starts the device's path. The rest is left
    // out because it depends on the temporary folder.
    EXPECT_EQ(headless_ws.boxes[0].text.substr(0, 36), "Unable to Open Printer Port 'lpt3'\n/");
}

}  // namespace
}  // namespace zem::test
