// The far end of a fuzzed run on the mem: line, with the simulated clock.
// The input's first two bytes (little-endian) say at which of the line's
// calls the user's Cancel comes, 0 for never; the rest is segments of what
// the far end sends, each a 16-bit little-endian length and its bytes: the
// first is on the line as the run starts, each next one comes a moment
// after the terminal last wrote, as a far end answers what it was sent. A run that goes on past its budget of
// line calls or simulated time loses its line, so that a wait which never
// ends on its own ends there rather than holding the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "comm/device_mem.h"
#include "shell/ws.h"

namespace zem::fuzz {

struct FarEndInput {
    std::uint16_t cancel_at = 0;
    std::vector<std::string> segments;
};

FarEndInput parse_far_end_input(const std::uint8_t* data, std::size_t size);

class FarEnd final : public MemPeer {
public:
    // The segments queued in turn from the first; `cancel` is what the user
    // does to stop the run.
    FarEnd(const FarEndInput& input, std::function<void()> cancel);
    ~FarEnd() override;

    void catch_up() override;
    void heard(const std::uint8_t*, int) override;
    void break_changed(bool) override {}
    void dtr_changed(bool) override {}
    void closed() override {}

private:
    void release_next();

    FarEndInput input_;
    std::function<void()> cancel_;
    std::size_t next_ = 0;
    bool answer_due_ = false;
    std::uint32_t calls_ = 0;
    std::uint32_t start_ms_ = 0;
};

// Every record at its start-up value, the headless window system, the
// simulated clock, COM1 open on the mem: line; false when it would not open.
bool start_far_end_run(Hwnd window = kNoWindow);

// A directory of this process's own, emptied: where a run's files go.
const std::string& scratch_directory();

// Two files to send, one of text lines and one of every byte value, made
// again in the scratch directory, and a list naming them; the list's path.
std::string files_to_send();

// Stops the fuzzer with the reason when a property fails.
void require(bool holds, const char* what);

}  // namespace zem::fuzz
