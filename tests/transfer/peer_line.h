// The host side of a transfer test: a command (sz, rz, sx, rx, a script) that
// socat runs behind a pseudo-terminal, whose path COM1 then opens. The peer
// talks through socat's pipe, so nothing it flushes from a terminal of its
// own on exit is lost.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "comm/com_port.h"
#include "support/scratch_dir.h"

namespace zem::test {

class PeerLine {
public:
    PeerLine() = default;
    PeerLine(const PeerLine&) = delete;
    PeerLine& operator=(const PeerLine&) = delete;
    ~PeerLine() { stop(); }

    // Runs the command under /bin/sh in the directory once the line is
    // opened; COM1 leads to the line. False when socat did not come up.
    bool start(const std::string& dir, const std::string& command)
    {
        stop();
        dir_ = dir;
        const std::string script = dir + "/peer.sh";
        std::ofstream(script) << "exec 2>>'" << dir << "/peer.log'\ncd '" << dir << "' || exit 99\n"
                              << command << "\necho $? > '" << dir << "/peer.status'\n";
        const std::string link = dir + "/line";
        unlink(link.c_str());
        unlink((dir + "/peer.status").c_str());
        const std::string pty = "pty,raw,echo=0,link=" + link + ",wait-slave,pty-interval=0.01";
        const std::string system = "SYSTEM:/bin/sh " + script;
        const std::string log = dir + "/socat.log";
        pid_ = fork();
        if (pid_ == 0) {
            std::freopen(log.c_str(), "w", stderr);
            execlp("socat", "socat", pty.c_str(), system.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        struct stat st;
        for (int i = 0; i < 1000 && lstat(link.c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        com.device_specs[0] = link;
        return lstat(link.c_str(), &st) == 0;
    }

    // Closes COM1 and waits for the command to end; its exit status, or -1
    // when it did not end in time.
    int finish(int seconds = 60)
    {
        com_close();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > give_up)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
        std::ifstream in(dir_ + "/peer.status");
        int status = -1;
        in >> status;
        return status;
    }

    // What the command wrote on its standard error.
    std::string log() const { return file_text(dir_ + "/peer.log"); }

    // Ends socat, still running or on its way out, and waits until it has
    // gone with its link: a directory removed after this has nothing
    // vanishing under it.
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::string dir_;
};

}  // namespace zem::test
