#include "config/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cctype>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "comm/com_port.h"
#include "comm/printer.h"
#include "config/port_specs.h"
#include "config/settings.h"
#include "dialer/dialer_flags.h"
#include "emulator/screen.h"
#include "emulator/terminal_state.h"

namespace zem {

namespace {

constexpr std::size_t kPieceLimit = 80;
constexpr std::size_t kValueLimit = 40;
constexpr std::string_view kFolderKey = "filedir=";
constexpr std::size_t kFolderPieceLimit = kFolderKey.size() + sizeof(SessionSettings::filedir);
// What a port leads to may be a long command; "comN=" before it.
constexpr std::string_view kPortKey = "com";
constexpr std::size_t kPortKeySize = kPortKey.size() + 2;
constexpr std::size_t kPortPieceLimit = kPortKeySize + kPortSpecLimit;
constexpr std::size_t kLongestPiece = std::max(kFolderPieceLimit, kPortPieceLimit);

// In the order of the reader's table; `Key` follows it.
constexpr const char* kKeys[] = {
    "name", "port", "baud", "bits", "parity", "stop", "flow",
    "phone", "login", "init", "dialmethod", "dialprefix", "dialsuffix", "dialmax",
    "answerback", "backsp", "enter", "bell", "wrap", "echo", "terminal",
    "scroll", "winpos", "charset", "hangup", "dialwait", "screen", "hello",
    "forecolor", "backcolor", "boldcolor", "printer", "statusline",
    "zmodem_autostart", "keep_partial", "editkeys", "text_char_delay", "text_line_delay", "text_wait_echo",
    "kermit_prefixing", "scrollback", "reconnect", "log_timestamps", "filedir", "com1", "com2", "com3",
};

enum class Key {
    name, port, baud, bits, parity, stop, flow,
    phone, login, init, dialmethod, dialprefix, dialsuffix, dialmax,
    answerback, backsp, enter, bell, wrap, echo, terminal,
    scroll, winpos, charset, hangup, dialwait, screen, hello,
    forecolor, backcolor, boldcolor, printer, statusline,
    zmodem_autostart, keep_partial, editkeys, text_char_delay, text_line_delay, text_wait_echo,
    kermit_prefixing, scrollback, reconnect, log_timestamps, filedir, com1, com2, com3,
};
static_assert(std::size(kKeys) == std::size_t(Key::com3) + 1);

// The position is the colour number, 0 to 7, for reading and writing alike, so reordering would
// change the meaning of existing files.
constexpr const char* colour_names[] = {"black", "blue", "green", "cyan", "red", "magenta", "brown", "white"};

// Two-valued settings: the index of the name is the stored value.
constexpr const char* kOffOn[] = {"off", "on"};
constexpr const char* kDialMethods[] = {"tone", "pulse"};
constexpr const char* kHangups[] = {"hardware", "software"};
constexpr const char* kScreens[] = {"normal", "inverse"};
constexpr const char* kCharsets[] = {"DEC", "IBM", "UTF-8"};
constexpr const char* kEditKeys[] = {"name", "position"};
constexpr const char* kPrefixings[] = {"all", "minimal"};

constexpr const char* kPrinterNames[] = {"LPT1", "LPT2", "LPT3"};
constexpr std::uint32_t kBaudSteps[] = {300, 1200, 2400, 4800, 9600};
constexpr std::uint32_t kTopStep = 19200;
constexpr std::int16_t kDialmaxDefault = 5;
constexpr std::int16_t kDialwaitMin = 15;

// Index of the name that equals the text, -1 for none.
int name_index(std::string_view text, std::span<const char* const> names)
{
    // The whole text must match, apart from case. A trailing blank is enough to make a name
    // unknown.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (same_text(text, names[i]))
            return int(i);
    return -1;
}

// The leading decimal number of a value as atoi reads it (0 when there is
// none), kept wide: every rule compares it and checks it against its field
// before narrowing, so that 65836 cannot pass for 300 in a 16-bit field.
// strtoll saturates, and its limits are outside every field's range.
long long leading_number(const char* value)
{
    return std::strtoll(value, nullptr, 10);
}

// Whether the field can hold the number: the one range check of the reader,
// taken from the field's own type.
template <std::integral Field>
bool fits(const Field&, long long n)
{
    return std::in_range<Field>(n);
}

// Stores a number the field can hold; any other is refused and the field
// keeps its value.
template <std::integral Field>
void store_number(Field& field, long long n)
{
    if (fits(field, n))
        field = Field(n);
}

// Up to 19200 a number goes to the next of the old steps up, as it always
// has; above it the number is the speed itself. One the field cannot hold
// (a negative one among them) is refused.
void set_baud(const char* value)
{
    long long n = leading_number(value);
    if (!fits(settings.baud, n))
        return;
    const auto* step = std::find_if(std::begin(kBaudSteps), std::end(kBaudSteps), [n](auto s) { return n <= s; });
    if (step != std::end(kBaudSteps))
        settings.baud = *step;
    else
        settings.baud = n <= kTopStep ? kTopStep : std::uint32_t(n);
}

// A number below the least allowed stores the fallback, one the field
// cannot hold is refused.
template <std::integral Field>
void set_number_at_least(Field& field, const char* value, long long least, Field fallback)
{
    long long n = leading_number(value);
    if (n < least)
        field = fallback;
    else
        store_number(field, n);
}

// Stores the position of the name, so "pulse" stores 1 in dialmethod. An unknown name leaves the
// field alone.
template <typename Field>
void set_choice(Field& field, const char* value, std::span<const char* const> names)
{
    int i = name_index(value, names);
    if (i >= 0)
        field = Field(i);
}

// For settings whose stored value is a character code and so cannot be a table position. Text that
// equals neither name changes nothing.
void set_byte_choice(std::uint8_t& field, const char* value, const char* first, std::uint8_t first_value,
                     const char* second, std::uint8_t second_value)
{
    if (same_text(value, first))
        field = first_value;
    else if (same_text(value, second))
        field = second_value;
}

// An empty value is ignored here, unlike in plain set_text. As config_read has already blanked
// these fields, that matters only when a key is repeated: the earlier text stays.
template <std::size_t N>
void set_text_given(char (&field)[N], const char* value)
{
    if (*value)
        set_text(field, value);
}

void set_parity(const char* value)
{
    // The codes are not in sequence (space is 4), so each name carries its own instead of using
    // its position.
    constexpr struct {
        const char* name;
        std::int16_t code;
    } kParities[] = {{"none", 0}, {"odd", 1}, {"space", 4}, {"even", 2}};
    for (const auto& p : kParities)
        if (same_text(value, p.name))
            settings.parity = p.code;
}

void set_flow(const char* value)
{
    // Only the first letter counts, in either case: "cts" stores 1, "xon" 0 and "none" 2. An empty
    // value starts with NUL and falls to the default.
    switch (std::toupper(static_cast<unsigned char>(value[0]))) {
    case 'C': settings.flow = 1; break;
    case 'X': settings.flow = 0; break;
    case 'N': settings.flow = 2; break;
    default: break;
    }
}

// A new device name while a printer mode is on takes effect at once; if it
// cannot be opened the mode stays on and printing is dropped.
void set_printer(const char* value)
{
    // Only the three LPT names are taken. Any other text, the initial PRN included, keeps the
    // present device.
    if (name_index(value, kPrinterNames) < 0)
        return;
    // The name is stored before the open, so that the device opened is the new one.
    set_text(settings.printer, value);
    if (term.auto_print || term.printer_controller)
        printer_open();
}

// What a line of the file found wrong, for the reader to tell.
struct ReadProblems {
    std::string_view source;
    int line = 1;
    std::string text;
};

void apply_rule(Key key, const char* value, bool& bold_given, ReadProblems& problems)
{
    SessionSettings& s = settings;
    switch (key) {
    case Key::name: set_text(s.name, value); break;
    case Key::port:
        if (value[0] >= '1' && value[0] <= '3')
            s.port = std::int16_t(value[0] - '0');
        break;
    case Key::baud: set_baud(value); break;
    case Key::bits: s.bits = value[0] == '7' ? 7 : 8; break;
    case Key::parity: set_parity(value); break;
    case Key::stop:
        if (value[0] == '1')
            s.stop = 0;
        else if (value[0] == '2')
            s.stop = 2;
        break;
    case Key::flow: set_flow(value); break;
    case Key::phone: set_text(s.phone, value); break;
    case Key::login: set_text(s.login, value); break;
    case Key::init: set_text(s.init, value); break;
    case Key::dialmethod: set_choice(s.dialmethod, value, kDialMethods); break;
    case Key::dialprefix: set_text_given(s.dialprefix, value); break;
    case Key::dialsuffix: set_text_given(s.dialsuffix, value); break;
    case Key::dialmax: set_number_at_least(s.dialmax, value, 1, kDialmaxDefault); break;
    case Key::answerback: set_text_given(s.answerback, value); break;
    case Key::backsp: set_byte_choice(s.backsp, value, "BS", 0x08, "DEL", 0x7F); break;
    case Key::enter: set_byte_choice(s.enter, value, "linefeed", 0x0A, "return", 0x0D); break;
    case Key::bell: set_choice(s.bell, value, kOffOn); break;
    case Key::wrap: set_choice(s.wrap, value, kOffOn); break;
    case Key::editkeys: set_choice(s.editkeys, value, kEditKeys); break;
    case Key::echo: set_choice(s.echo, value, kOffOn); break;
    case Key::terminal:
        if (long long n = leading_number(value); n == kVt52 || n == kVt100 || n == kVt220)
            store_number(s.terminal, n);
        break;
    case Key::scroll: s.scroll = same_text(value, "smooth"); break;
    case Key::winpos: break;
    case Key::charset: set_choice(s.charset, value, kCharsets); break;
    case Key::hangup: set_choice(s.hangup, value, kHangups); break;
    case Key::dialwait: set_number_at_least(s.dialwait, value, kDialwaitMin, kDialwaitMin); break;
    case Key::screen: set_choice(s.screen, value, kScreens); break;
    case Key::hello: set_choice(s.hello, value, kOffOn); break;
    case Key::forecolor:
        if (int c = name_index(value, colour_names); c >= 0)
            s.forecolor = term.text_colour = std::int16_t(c);
        break;
    case Key::backcolor:
        // Brown and white backgrounds are the bright ones.
        if (int c = name_index(value, colour_names); c >= 0)
            s.backcolor = term.back_colour = std::int16_t(c > 5 ? c + 8 : c);
        break;
    case Key::boldcolor:
        if (int c = name_index(value, colour_names); c >= 0) {
            s.boldcolor = term.bold_colour = std::int16_t(c);
            bold_given = true;
        }
        break;
    case Key::printer: set_printer(value); break;
    case Key::statusline: set_choice(s.statusline, value, kOffOn); break;
    case Key::zmodem_autostart: set_choice(s.zmodem_autostart, value, kOffOn); break;
    case Key::keep_partial: set_choice(s.keep_partial, value, kOffOn); break;
    case Key::text_char_delay: store_number(s.text_char_delay, leading_number(value)); break;
    case Key::text_line_delay: store_number(s.text_line_delay, leading_number(value)); break;
    case Key::text_wait_echo: set_choice(s.text_wait_echo, value, kOffOn); break;
    case Key::kermit_prefixing: set_choice(s.kermit_prefixing, value, kPrefixings); break;
    case Key::scrollback: set_number_at_least(s.scrollback, value, 0, kScrollbackDefault); break;
    case Key::reconnect: set_choice(s.reconnect, value, kOffOn); break;
    case Key::log_timestamps: set_choice(s.log_timestamps, value, kOffOn); break;
    case Key::filedir: set_text(s.filedir, value); break;
    case Key::com1:
    case Key::com2:
    case Key::com3:
        if (std::string problem = take_file_spec(int(key) - int(Key::com1), value); !problem.empty())
            problems.text += std::string(problems.source) + ", line " + std::to_string(problems.line) + ": " +
                             problem + "\n";
        break;
    }
}

// A folder's path is longer than any other value and may be in UTF-8.
bool is_folder_piece(const char* piece, std::size_t length)
{
    return length >= kFolderKey.size() && same_text(std::string_view(piece, kFolderKey.size()), kFolderKey);
}

// So is what a port leads to: a path, or a command with its arguments.
bool is_port_piece(const char* piece, std::size_t length)
{
    return length >= kPortKeySize && same_text(std::string_view(piece, kPortKey.size()), kPortKey) &&
           piece[kPortKey.size()] >= '1' && piece[kPortKey.size()] <= '3' && piece[kPortKey.size() + 1] == '=';
}

bool is_long_piece(const char* piece, std::size_t length)
{
    return is_folder_piece(piece, length) || is_port_piece(piece, length);
}

std::size_t piece_limit(const char* piece, std::size_t length)
{
    if (is_folder_piece(piece, length))
        return kFolderPieceLimit;
    return is_port_piece(piece, length) ? kPortPieceLimit : kPieceLimit;
}

// The next piece of at most kPieceLimit bytes (more for a folder's or a
// port's line), ending after a line feed; NUL bytes are kept, so the
// length is returned. 0 at the end of the stream.
std::size_t read_piece(std::FILE* stream, char (&piece)[kLongestPiece + 1])
{
    std::size_t n = 0;
    int c;
    while (n < piece_limit(piece, n) && (c = std::getc(stream)) != EOF) {
        piece[n++] = char(c);
        if (c == '\n')
            break;
    }
    piece[n] = '\0';
    return n;
}

// Any control byte or 8-bit byte ends the line; a folder's or a port's
// line only a control byte.
void apply_piece(char* piece, std::size_t length, bool& bold_given, ReadProblems& problems)
{
    const bool long_value = is_long_piece(piece, length);
    std::size_t end = 0;
    while (end < length && static_cast<unsigned char>(piece[end]) >= 0x20 &&
           (long_value || static_cast<unsigned char>(piece[end]) <= 0x7F))
        ++end;
    piece[end] = '\0';
    char* equals = std::strchr(piece, '=');
    if (!equals)
        return;
    char* value = equals + 1;
    if (!long_value && std::strlen(value) > kValueLimit)
        value[kValueLimit] = '\0';
    int key = name_index(std::string_view(piece, std::size_t(equals - piece)), kKeys);
    if (key >= 0)
        apply_rule(Key(key), value, bold_given, problems);
}

const char* colour_name(std::int16_t colour)
{
    // The mask drops the 8 added to bright colours and keeps the index in range: a brown
    // background stored as 14 gives 6, "brown" again.
    return colour_names[colour & 7];
}

const char* parity_name(std::int16_t parity)
{
    switch (parity) {
    case 1: return "odd";
    case 2: return "even";
    case 4: return "space";
    default: return "none";
    }
}

const char* flow_name(std::int16_t flow)
{
    switch (flow) {
    case 0: return "xon";
    case 1: return "cts";
    default: return "none";
    }
}

}  // namespace

std::string config_read(std::FILE* stream, std::string_view source)
{
    SessionSettings& s = settings;
    for (char* field : {s.name, s.init, s.dialprefix, s.dialsuffix, s.phone, s.answerback, s.login})
        field[0] = '\0';
    term.renditions = 0;
    s.scroll = false;
    s.charset = kCharsetDec;

    // A file holds normal-screen colours. While the screen shown is inverse
    // the engine holds them exchanged, so they are read in the normal form
    // and exchanged again for the screen still shown; a change of the
    // screen mode is then applied by whoever shows the screen.
    const bool shown_inverse = s.screen;
    if (shown_inverse)
        std::swap(term.text_colour, term.back_colour);
    bool bold_given = false;
    char piece[kLongestPiece + 1];
    ReadProblems problems;
    problems.source = source;
    while (std::size_t length = read_piece(stream, piece)) {
        const bool line_ends = piece[length - 1] == '\n';
        apply_piece(piece, length, bold_given, problems);
        problems.line += line_ends;
    }
    std::fclose(stream);

    if (!bold_given)
        s.boldcolor = term.bold_colour = term.text_colour;
    if (shown_inverse)
        invert_colours();
    update_attributes();
    dialer.modem_initialised = false;
    if (!problems.text.empty())
        problems.text.pop_back();
    return problems.text;
}

namespace {

void write_lines(std::FILE* f)
{
    const SessionSettings& s = settings;
    // The configured colours, not the host's: what a host's SGR chose is
    // the session's, and ends with its SGR 0.
    const std::int16_t fore = s.forecolor;
    const std::int16_t back = s.backcolor;

    std::fprintf(f, "name=%s\r\n", s.name);
    std::fprintf(f, "hello=%s\r\n", kOffOn[s.hello == 1]);
    std::fprintf(f, "init=%s\r\n", s.init);
    std::fprintf(f, "phone=%s\r\n", s.phone);
    std::fprintf(f, "dialmethod=%s\r\n", kDialMethods[s.dialmethod == 1]);
    std::fprintf(f, "dialprefix=%s\r\n", s.dialprefix);
    std::fprintf(f, "dialsuffix=%s\r\n", s.dialsuffix);
    std::fprintf(f, "dialmax=%d\r\n", s.dialmax);
    std::fprintf(f, "dialwait=%d\r\n", s.dialwait);
    std::fprintf(f, "hangup=%s\r\n", kHangups[s.hangup != 0]);
    std::fprintf(f, "answerback=%s\r\n", s.answerback);
    std::fprintf(f, "login=%s\r\n", s.login);
    std::fprintf(f, "port=%d\r\n", com.open_port);
    for (int i = 0; i < kComPorts; ++i)
        std::fprintf(f, "com%d=%s\r\n", i + 1, com.device_specs[i].c_str());
    std::fprintf(f, "baud=%lu\r\n", static_cast<unsigned long>(s.baud));
    std::fprintf(f, "bits=%d\r\n", s.bits);
    std::fprintf(f, "parity=%s\r\n", parity_name(s.parity));
    std::fprintf(f, "stop=%c\r\n", s.stop == 2 ? '2' : '1');
    std::fprintf(f, "flow=%s\r\n", flow_name(s.flow));
    std::fprintf(f, "enter=%s\r\n", s.enter == 0x0A ? "linefeed" : "return");
    std::fprintf(f, "backsp=%s\r\n", s.backsp == 0x08 ? "BS" : "DEL");
    std::fprintf(f, "echo=%s\r\n", kOffOn[s.echo]);
    std::fprintf(f, "bell=%s\r\n", kOffOn[s.bell]);
    std::fprintf(f, "wrap=%s\r\n", kOffOn[s.wrap]);
    std::fprintf(f, "editkeys=%s\r\n", kEditKeys[s.editkeys == kEditKeysByPosition]);
    std::fprintf(f, "terminal=%d\r\n", s.terminal);
    std::fprintf(f, "screen=%s\r\n", kScreens[s.screen]);
    std::fprintf(f, "charset=%s\r\n", kCharsets[s.charset]);
    std::fprintf(f, "forecolor=%s\r\n", colour_name(fore));
    std::fprintf(f, "backcolor=%s\r\n", colour_name(back));
    std::fprintf(f, "boldcolor=%s\r\n", colour_name(term.bold_colour));
    std::fprintf(f, "printer=%s\r\n", s.printer);
    std::fprintf(f, "statusline=%s\r\n", kOffOn[s.statusline]);
    std::fprintf(f, "zmodem_autostart=%s\r\n", kOffOn[s.zmodem_autostart]);
    std::fprintf(f, "keep_partial=%s\r\n", kOffOn[s.keep_partial]);
    std::fprintf(f, "text_char_delay=%u\r\n", unsigned(s.text_char_delay));
    std::fprintf(f, "text_line_delay=%u\r\n", unsigned(s.text_line_delay));
    std::fprintf(f, "text_wait_echo=%s\r\n", kOffOn[s.text_wait_echo]);
    std::fprintf(f, "kermit_prefixing=%s\r\n", kPrefixings[s.kermit_prefixing == 1]);
    std::fprintf(f, "scrollback=%d\r\n", int(s.scrollback));
    std::fprintf(f, "reconnect=%s\r\n", kOffOn[s.reconnect]);
    std::fprintf(f, "log_timestamps=%s\r\n", kOffOn[s.log_timestamps]);
    std::fprintf(f, "filedir=%s\r\n", s.filedir);
}

// The mode the umask leaves a new file.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool config_write(const char* file_name)
{
    // Through a symbolic link to the file it names, so the link stays.
    char* real = realpath(file_name, nullptr);
    const std::string target = real ? real : file_name;
    std::free(real);
    // Only a file is replaced: a device or a pipe is never renamed over.
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return false;
    // One written over keeps its mode.
    const mode_t mode = exists ? st.st_mode & 07777 : new_file_mode();
    // Written whole beside it, then put in its place: a failed write (a full
    // disk) leaves the old file as it was.
    std::string temporary = target + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    write_lines(f);
    bool written = fchmod(fd, mode) == 0 && std::fflush(f) == 0 && !std::ferror(f) &&
                   fsync(fd) == 0;
    written = std::fclose(f) == 0 && written;
    if (written && std::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

}  // namespace zem
