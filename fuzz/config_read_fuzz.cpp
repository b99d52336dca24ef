// Any file read as a configuration: every setting must come out as one of
// the values the rest of the program is built for, every text field ended
// within its capacity.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config_file.h"
#include "config/settings.h"
#include "emulator/terminal_state.h"
#include "support/records.h"

namespace zem {
namespace {

// Field is deduced from both arguments and has to agree, so each list of values is declared with
// the exact type of its setting.
template <typename Field, std::size_t N>
bool one_of(Field value, const Field (&values)[N])
{
    for (Field v : values)
        if (value == v)
            return true;
    return false;
}

// memchr stays within the N bytes of the field, so a missing end is found without reading past it.
template <std::size_t N>
bool ended(const char (&field)[N])
{
    return std::memchr(field, '\0', N) != nullptr;
}

void check_settings()
{
    const SessionSettings& s = settings;
    // Up to 19200 only the old steps; above it any speed.
    const std::uint32_t bauds[] = {300, 1200, 2400, 4800, 9600, 19200};
    const std::int16_t bits[] = {7, 8};
    const std::int16_t parities[] = {0, 1, 2, 4};
    const std::int16_t stops[] = {0, 2};
    const std::int16_t flows[] = {0, 1, 2};
    const std::int16_t off_on[] = {0, 1};
    const std::int16_t terminals[] = {kVt52, kVt100, kVt220};
    const std::uint8_t enters[] = {0x0A, 0x0D};
    const std::uint8_t backspaces[] = {0x08, 0x7F};
    const std::int16_t colours[] = {0, 1, 2, 3, 4, 5, 6, 7};
    // Not the same set as the text colours: 6 and 7 are out, 14 and 15 are in.
    const std::int16_t backgrounds[] = {0, 1, 2, 3, 4, 5, 14, 15};
    const char* printers[] = {"PRN", "LPT1", "LPT2", "LPT3"};

    bool printer_known = false;
    for (const char* p : printers)
        printer_known |= same_text(s.printer, p);
    // By the baud rule 14400 fails and 57600 passes. The colours in term must equal those in
    // settings, so a read that changes one and not the other is caught. dialmax and dialwait have
    // a lower bound but no upper one.
    bool ok = s.port >= 1 && s.port <= 3 && (one_of(s.baud, bauds) || s.baud > 19200) && one_of(s.bits, bits) &&
              one_of(s.parity, parities) && one_of(s.stop, stops) && one_of(s.flow, flows) &&
              one_of(s.dialmethod, off_on) && s.dialmax >= 1 && s.dialwait >= 15 &&
              one_of(s.hangup, off_on) && one_of(s.terminal, terminals) &&
              one_of(s.charset, off_on) && one_of(s.enter, enters) && one_of(s.backsp, backspaces) &&
              one_of(s.hello, off_on) && one_of(s.forecolor, colours) &&
              one_of(s.backcolor, backgrounds) && one_of(s.boldcolor, colours) &&
              term.text_colour == s.forecolor && term.back_colour == s.backcolor &&
              term.bold_colour == s.boldcolor && ended(s.name) && ended(s.phone) && ended(s.login) &&
              ended(s.init) && ended(s.dialprefix) && ended(s.dialsuffix) && ended(s.answerback) &&
              ended(s.printer) && printer_known;
    // The trap works in builds with assertions off too, and the crash makes the fuzzer keep the
    // input.
    if (!ok)
        __builtin_trap();
}

}  // namespace
}  // namespace zem

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zem;
    // An empty input is left out, as fmemopen may refuse a buffer of size 0.
    if (size == 0)
        return 0;
    // The settings are global, so they are reset for each input; otherwise a failure could depend
    // on the inputs before it.
    test::reset_records();
    // fmemopen takes a buffer that is not const, hence the copy, which has to stay alive while the
    // stream is read.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::FILE* stream = fmemopen(text.data(), text.size(), "r");
    if (!stream)
        return 0;
    config_read(stream);
    check_settings();
    return 0;
}
