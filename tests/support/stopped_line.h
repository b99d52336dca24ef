// A program on a pseudo-terminal's slave as its serial line, stopped by a
// signal: the test plays the far end on the master, and sees the line's
// settings as the program found them and as it left them.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

namespace zem::test {

// Long enough for a loaded machine; a program that does not end by then
// never will.
constexpr auto kStopLimit = std::chrono::seconds(10);

inline auto termios_fields(const termios& t)
{
    return std::make_tuple(t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, cfgetispeed(&t), cfgetospeed(&t),
                           std::string(reinterpret_cast<const char*>(t.c_cc), sizeof t.c_cc));
}

class StoppedLine {
public:
    StoppedLine()
    {
        EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        char name[64] = "";
        EXPECT_EQ(ttyname_r(slave_, name, sizeof name), 0);
        path_ = name;
        // A line as a login session leaves it, far from raw.
        termios t{};
        tcgetattr(slave_, &t);
        t.c_iflag |= ICRNL | IXON;
        t.c_oflag |= OPOST | ONLCR;
        t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
        t.c_cflag |= HUPCL;
        t.c_cc[VMIN] = 1;
        t.c_cc[VINTR] = 0x05;
        cfsetspeed(&t, B4800);
        EXPECT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
        before_ = settings();
    }
    ~StoppedLine()
    {
        if (child_ > 0 && !ended_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        close(master_);
        close(slave_);
    }
    StoppedLine(const StoppedLine&) = delete;
    StoppedLine& operator=(const StoppedLine&) = delete;

    const std::string& path() const { return path_; }
    termios settings() const
    {
        termios t{};
        EXPECT_EQ(tcgetattr(slave_, &t), 0);
        return t;
    }
    const termios& before() const { return before_; }

    // Runs the program, "SLAVE" in its arguments standing for the line.
    void start(const std::vector<std::string>& args)
    {
        std::vector<std::string> words;
        for (const std::string& a : args) {
            std::string w = a;
            if (const auto at = w.find("SLAVE"); at != std::string::npos)
                w.replace(at, 5, path_);
            words.push_back(w);
        }
        child_ = fork();
        if (child_ == 0) {
            std::vector<char*> argv;
            for (std::string& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }

    // Whether the program has made the line raw, as it does once it opens it.
    bool taken() const
    {
        return eventually([this] { return (settings().c_lflag & ICANON) == 0; });
    }

    void host_sends(std::string_view bytes) const
    {
        EXPECT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    // Whether what the program sent has come to hold the text.
    bool host_sees(std::string_view text)
    {
        return eventually([&] {
            pollfd p{master_, POLLIN, 0};
            char buffer[4096];
            if (poll(&p, 1, 20) == 1)
                if (const ssize_t n = read(master_, buffer, sizeof buffer); n > 0)
                    seen_.append(buffer, std::size_t(n));
            return seen_.find(text) != std::string::npos;
        });
    }

    // Sends the signal; the program's wait status once it has ended, or -1
    // when it did not end in time.
    int stop(int signal)
    {
        kill(child_, signal);
        int status = -1;
        ended_ = eventually([&] { return waitpid(child_, &status, WNOHANG) == child_; });
        return ended_ ? status : -1;
    }

    template <typename Done>
    static bool eventually(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + kStopLimit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    termios before_{};
    pid_t child_ = -1;
    bool ended_ = false;
    std::string seen_;
};

}  // namespace zem::test
