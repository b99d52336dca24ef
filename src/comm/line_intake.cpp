#include "comm/line_intake.h"

#include <algorithm>
#include <cstring>

#include "comm/clock.h"
#include "comm/com_port.h"
#include "comm/line_counters.h"

namespace zem {

LineIntake line_intake;

namespace {

LineDevice* open_line()
{
    return com.open_port > 0 && com.port_handle ? com.port_handle.get() : nullptr;
}

void keep_failure(int error, const char* format)
{
    line_intake.error = error;
    line_intake.error_format = format;
}

// A framing, parity or overrun error is worth a note; the bytes it came
// with are kept, as the host may well have sent them whole.
void note_line_error(LineDevice& device)
{
    std::uint16_t event = 0, error = 0;
    if (device.com_event(event) == 0 && device.com_error(error) == 0 && error != 0) {
        line_intake.line_error = true;
        line_intake.line_error_at = clock_ms();
    }
}

// Reads into the free run after the newest byte; the bytes read, or -1.
int read_into_ring(LineDevice& device, int waiting)
{
    LineIntake& in = line_intake;
    const std::size_t tail = (in.head + in.count) % kIntakeSize;
    const std::size_t run = std::min(kIntakeSize - in.count, kIntakeSize - tail);
    int got = 0;
    if (int rc = device.read(in.bytes.data() + tail, int(std::min<std::size_t>(run, std::size_t(waiting))), got);
        rc != 0) {
        keep_failure(rc, "Error %d on Read from Com Port");
        return -1;
    }
    count_bytes(line_counters.received, clock_ms(), got);
    DeviceControlBlock dcb;
    if (got > 0 && device.get_dcb(dcb) == 0 && (dcb.flow_replace & kNullStripping)) {
        std::uint8_t* start = in.bytes.data() + tail;
        got = int(std::remove(start, start + got, std::uint8_t(0)) - start);
    }
    in.count += std::size_t(got);
    return got;
}

}  // namespace

bool com_intake_drain()
{
    LineIntake& in = line_intake;
    LineDevice* device = open_line();
    if (!device || in.error != 0)
        return in.count > 0 || in.error != 0;
    if (in.bytes.empty())
        in.bytes.resize(kIntakeSize);
    for (;;) {
        QueueCount q;
        if (int rc = device->rx_queue(q); rc != 0) {
            keep_failure(rc, "Error %d on 'Get In Queue Count'");
            return true;
        }
        if (q.waiting == 0)
            break;
        if (in.count == kIntakeSize) {
            // The oldest data stays; what the device still holds waits
            // there, under its own flow control if there is any. A
            // transfer that falls behind loses nothing by it (a loss at the
            // device is a line error of its own), so only the terminal's
            // falling behind is worth a note.
            if (!in.overrun) {
                in.overrun = true;
                if (!line_has_reader()) {
                    in.overrun_noted = true;
                    in.overrun_at = clock_ms();
                }
            }
            return true;
        }
        if (read_into_ring(*device, q.waiting) <= 0)
            break;
    }
    note_line_error(*device);
    return in.count > 0 || in.error != 0;
}

int com_intake_descriptor()
{
    LineDevice* device = open_line();
    if (!device || line_intake.error != 0 || line_intake.count == kIntakeSize)
        return -1;
    return device->wait_descriptor();
}

int intake_take(std::uint8_t* buffer, int max)
{
    LineIntake& in = line_intake;
    const std::size_t want = std::min(in.count, std::size_t(std::max(max, 0)));
    const std::size_t first = std::min(want, kIntakeSize - in.head);
    std::memcpy(buffer, in.bytes.data() + in.head, first);
    std::memcpy(buffer + first, in.bytes.data(), want - first);
    in.head = (in.head + want) % kIntakeSize;
    in.count -= want;
    if (in.count == 0)
        in.head = 0;
    if (in.count < kIntakeSize)
        in.overrun = false;
    return int(want);
}

void intake_discard()
{
    line_intake.head = line_intake.count = 0;
    line_intake.overrun = false;
}

void intake_clear()
{
    intake_discard();
    line_intake.error = 0;
    line_intake.error_format = nullptr;
}

}  // namespace zem
