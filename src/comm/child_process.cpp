#include "comm/child_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>

#include "comm/clock.h"

namespace zem {

ChildReaperState child_reaper;

void start_with_default_signals()
{
    // Ignored signals survive exec, blocked ones too: a program started from
    // a script or under nohup would hand its shell a Ctrl-C that does nothing.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int s = 1; s < NSIG; ++s)
        sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void reap_later(int pid, bool kill_group)
{
    child_reaper.children.push_back({pid, kill_group, clock_ms() + kHangupGraceMs});
    reap_children();
}

void reap_children()
{
    const std::uint32_t now = clock_ms();
    std::erase_if(child_reaper.children, [now](ChildToReap& child) {
        const pid_t done = waitpid(child.pid, nullptr, WNOHANG);
        if (done == child.pid || (done < 0 && errno == ECHILD))
            return true;
        // Not reaped yet, so neither the pid nor the group it leads can
        // belong to anyone else.
        if (child.kill_due && deadline_passed(now, child.kill_at)) {
            kill(-child.pid, SIGKILL);
            child.kill_due = false;
        }
        return false;
    });
}

}  // namespace zem
