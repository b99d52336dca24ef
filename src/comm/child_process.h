// The program's own child processes (the command of an "exec:" line, a
// printer's "|COMMAND"): how they start and how they are reaped. Nothing here
// waits for a child; the reaper looks again on the window's poll.
#pragma once

#include <cstdint>
#include <vector>

namespace zem {

// Grace an "exec:" command has after its hang-up before its group is killed.
constexpr std::uint32_t kHangupGraceMs = 1000;

struct ChildToReap {
    int pid = -1;
    bool kill_due = false;       // the group is killed at kill_at if still there
    std::uint32_t kill_at = 0;
};

struct ChildReaperState {
    std::vector<ChildToReap> children;
};

extern ChildReaperState child_reaper;

// In a new child before exec: every signal back to its default action and
// none blocked, whatever this process ignores or blocks. Async-signal-safe.
void start_with_default_signals();

// Takes over a child that has been told to end (or will end by itself); with
// kill_group its process group is killed once kHangupGraceMs have passed.
void reap_later(int pid, bool kill_group);

// Reaps the children that have ended and kills the groups whose grace is
// over. Never blocks.
void reap_children();

}  // namespace zem
