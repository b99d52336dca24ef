// The program's own buffer of what the line has brought. Every loop that
// waits drains the device into it, so a host that talks while a box, a
// dialog or a transfer has the loop loses nothing to the driver's small
// queue; the one reader of the line at a time (host input, a transfer, a
// dial, a script) takes its bytes from here, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zem {

constexpr std::size_t kIntakeSize = std::size_t(4) << 20;

struct LineIntake {
    std::vector<std::uint8_t> bytes;  // a ring of kIntakeSize, made at first use
    std::size_t head = 0;             // the oldest byte
    std::size_t count = 0;
    // A failed device call met while draining: the next reader reports it,
    // after the bytes that came before it.
    int error = 0;
    const char* error_format = nullptr;
    // The intake was full with more waiting at the device: noted once until
    // there is room again; the status line tells of the last time.
    bool overrun = false;
    bool overrun_noted = false;
    std::uint32_t overrun_at = 0;
    // An overrun, parity or framing error the device reported.
    bool line_error = false;
    std::uint32_t line_error_at = 0;
    // How many readers of the line are running (nested calls count).
    int readers = 0;
};

extern LineIntake line_intake;

// Moves what the open line holds into the intake, without blocking and
// without a box: a failure is kept for the next reader. True when the
// intake then holds bytes or a failure.
bool com_intake_drain();
// What a wait watches for the intake: the line's descriptor, or -1 while
// the intake is full, has a failure to report or no line is open.
int com_intake_descriptor();
// Takes up to max bytes from the intake.
int intake_take(std::uint8_t* buffer, int max);
// Drops what the intake holds; clearing also forgets a failure it keeps.
void intake_discard();
void intake_clear();

// A reader of the line for its lifetime: host input, a transfer, a dial,
// a login script, a wait for room to transmit. Host input interprets the
// intake only while none runs.
struct LineReader {
    LineReader() { ++line_intake.readers; }
    ~LineReader() { --line_intake.readers; }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
};

inline bool line_has_reader() { return line_intake.readers > 0; }

}  // namespace zem
