// ser2net on loopback in front of a pseudo-terminal, as a console server
// serves a serial port: its own instance on a free port with a config in the
// case's directory, never the system's.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace zem::test {

constexpr const char* kSer2net = "/usr/sbin/ser2net";
constexpr const char* kStrace = "/usr/bin/strace";

inline bool ser2net_missing() { return access(kSer2net, X_OK) != 0; }

inline int free_loopback_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    close(fd);
    return ntohs(a.sin_port);
}

// Whether something listens on the loopback port, from the kernel's table.
inline bool listening(int port)
{
    std::ifstream table("/proc/net/tcp");
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A")
            return true;
    }
    return false;
}

class Ser2net {
public:
    Ser2net() = default;
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;
    ~Ser2net() { stop(); }

    // Serves the device: kind "tcp", "telnet" or "rfc2217". With trace the
    // server's ioctl calls go to dir/ioctl.log. False when it did not come up.
    bool start(const std::string& dir, const std::string& kind, const std::string& device, bool trace = false)
    {
        stop();
        port_ = free_loopback_port();
        const std::string accepter = kind == "tcp" ? "tcp" : kind == "telnet" ? "telnet,tcp" : "telnet(rfc2217),tcp";
        const std::string config = dir + "/ser2net.yaml";
        std::ofstream(config) << "connection: &line\n"
                              << "    accepter: " << accepter << ",127.0.0.1," << port_ << "\n"
                              << "    options:\n      kickolduser: true\n"
                              << "    connector: serialdev(nouucplock=true)," << device << ",9600n81,local\n";
        const std::string pid_file = dir + "/ser2net.pid";
        const std::string log = dir + "/ser2net.log";
        const std::string trace_log = dir + "/ioctl.log";
        pid_ = fork();
        if (pid_ == 0) {
            // A group of its own, so that stop() ends the tracer and the server at once.
            setpgid(0, 0);
            std::freopen(log.c_str(), "w", stdout);
            std::freopen(log.c_str(), "a", stderr);
            if (trace)
                execl(kStrace, "strace", "-f", "-e", "trace=ioctl", "-o", trace_log.c_str(), kSer2net, "-n", "-d",
                      "-u", "-c", config.c_str(), "-P", pid_file.c_str(), static_cast<char*>(nullptr));
            else
                execl(kSer2net, "ser2net", "-n", "-d", "-u", "-c", config.c_str(), "-P", pid_file.c_str(),
                      static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500 && !listening(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return listening(port_);
    }

    std::string where() const { return "127.0.0.1:" + std::to_string(port_); }

    void stop()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace zem::test
