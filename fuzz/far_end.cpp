#include "far_end.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "comm/clock.h"
#include "comm/com_port.h"
#include "comm/line_intake.h"
#include "shell/ws_headless.h"
#include "support/records.h"

namespace zem::fuzz {

namespace {

// Far more than any run that ends by itself takes; a run past them is held
// by one of the waits that ignore what they should not.
constexpr std::uint32_t kCallBudget = 2000000;
constexpr std::uint32_t kTimeBudgetMs = 30 * 60 * 1000;
constexpr std::uint32_t kStartMs = 1000;
// How long after the terminal's last write the far end answers: the
// terminal has gone to wait for it by then, past whatever it clears first.
constexpr std::uint32_t kAnswerMs = 10;

std::string scratch;

}  // namespace

FarEndInput parse_far_end_input(const std::uint8_t* data, std::size_t size)
{
    FarEndInput input;
    if (size >= 2)
        input.cancel_at = std::uint16_t(data[0] | data[1] << 8);
    for (std::size_t at = 2; at + 2 <= size;) {
        const std::size_t length = std::size_t(data[at] | data[at + 1] << 8);
        at += 2;
        const std::size_t taken = std::min(length, size - at);
        input.segments.emplace_back(reinterpret_cast<const char*>(data + at), taken);
        at += taken;
    }
    return input;
}

FarEnd::FarEnd(const FarEndInput& input, std::function<void()> cancel)
    : input_(input), cancel_(std::move(cancel)), start_ms_(clock_ms())
{
    mem_line.peer = this;
    release_next();
}

FarEnd::~FarEnd()
{
    if (mem_line.peer == this)
        mem_line.peer = nullptr;
}

void FarEnd::catch_up()
{
    ++calls_;
    if (answer_due_ && deadline_passed(clock_ms(), clock_state.wake_at)) {
        answer_due_ = false;
        clock_state.wake_set = false;
        release_next();
    }
    if (calls_ == input_.cancel_at)
        cancel_();
    if (calls_ > kCallBudget || clock_ms() - start_ms_ > kTimeBudgetMs) {
        mem_line.carrier = false;
        mem_line.faults.rx_queue = mem_line.faults.read = mem_line.faults.write = EIO;
    }
}

void FarEnd::heard(const std::uint8_t*, int)
{
    if (next_ >= input_.segments.size())
        return;
    answer_due_ = true;
    clock_state.wake_set = true;
    clock_state.wake_at = clock_ms() + kAnswerMs;
}

void FarEnd::release_next()
{
    if (next_ >= input_.segments.size())
        return;
    const std::string& s = input_.segments[next_++];
    mem_line.to_terminal.insert(mem_line.to_terminal.end(), s.begin(), s.end());
}

bool start_far_end_run(Hwnd window)
{
    ws_terminate();
    // The line's intake ring is megabytes, made at first use: made once
    // here rather than once a run, which would be most of a run's time. It
    // is empty again whatever it holds.
    std::vector<std::uint8_t> ring = std::move(line_intake.bytes);
    test::reset_records();
    line_intake.bytes = std::move(ring);
    headless_ws = {};
    ws_initialize();
    clock_state.simulated = true;
    clock_state.simulated_now = kStartMs;
    com.device_specs[0] = "mem:";
    return com_open(window) == 1;
}

const std::string& scratch_directory()
{
    if (scratch.empty()) {
        std::string name = (std::filesystem::temp_directory_path() / "zem-fuzz-XXXXXX").string();
        if (!mkdtemp(name.data()))
            std::abort();
        scratch = name;
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(scratch, error);
        });
    }
    for (const auto& entry : std::filesystem::directory_iterator(scratch))
        std::filesystem::remove_all(entry.path());
    return scratch;
}

void require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

std::string files_to_send()
{
    const std::string& dir = scratch_directory();
    std::string text, binary;
    for (int i = 0; i < 60; ++i)
        text += "line " + std::to_string(i) + " of the text to send\n";
    for (int i = 0; i < 600; ++i)
        binary += char(i * 7);
    const std::pair<const char*, const std::string&> files[] = {{"/a.txt", text}, {"/b.bin", binary}};
    std::string list;
    for (const auto& [name, contents] : files) {
        std::FILE* f = std::fopen((dir + name).c_str(), "wb");
        require(f != nullptr, "cannot make a file to send");
        std::fwrite(contents.data(), 1, contents.size(), f);
        std::fclose(f);
        list += dir + name + "\n";
    }
    const std::string list_path = dir + "/FLFUZZ";
    std::FILE* f = std::fopen(list_path.c_str(), "wb");
    require(f != nullptr, "cannot make the file list");
    std::fputs(list.c_str(), f);
    std::fclose(f);
    return list_path;
}

}  // namespace zem::fuzz
