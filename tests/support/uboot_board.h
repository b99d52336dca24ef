// A board's boot loader as the far end: U-Boot for the emulated ARM "virt"
// board, run by qemu-system-arm with its console on a pseudo-terminal. The
// test types commands at the loader's prompt and reads its answers; a
// transfer program opens the pty by its path meanwhile (the board keeps
// its own descriptor open but reads nothing while the program runs).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace zem::test {

constexpr const char* kUbootFirmware = "/usr/lib/u-boot/qemu_arm/u-boot.bin";
constexpr const char* kUbootQemu = "/usr/bin/qemu-system-arm";
// Where the board's RAM is free for a download (the RAM starts at 0x40000000).
constexpr std::uint32_t kUbootLoadAddress = 0x40200000;
// The prompt at the start of a line ("==> " ends a crc32 answer).
constexpr const char* kPrompt = "\n=> ";

class UbootBoard {
public:
    UbootBoard() = default;
    UbootBoard(const UbootBoard&) = delete;
    UbootBoard& operator=(const UbootBoard&) = delete;
    ~UbootBoard() { stop(); }

    static bool available()
    {
        return std::filesystem::exists(kUbootFirmware) && std::filesystem::exists(kUbootQemu);
    }

    // Boots the board and stops its autoboot at the prompt; false (with
    // what it said) when it did not come up within the patience.
    bool start(std::string& said, std::chrono::seconds patience = std::chrono::seconds(60))
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return false;
        qemu_ = fork();
        if (qemu_ == 0) {
            dup2(out[1], 1);
            dup2(out[1], 2);
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            execl(kUbootQemu, kUbootQemu, "-M", "virt", "-nographic", "-bios", kUbootFirmware, "-m", "256", "-nic",
                  "none", "-monitor", "none", "-serial", "pty", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        const auto end = std::chrono::steady_clock::now() + patience;
        // qemu names the pty on its output before the board starts.
        std::string banner;
        const std::regex pts("(/dev/pts/[0-9]+)");
        std::smatch m;
        while (!std::regex_search(banner, m, pts)) {
            if (!read_some(out[0], banner, end)) {
                close(out[0]);
                said = banner;
                return false;
            }
        }
        qemu_output_ = out[0];
        pty_ = m[1];
        console_ = open(pty_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (console_ < 0)
            return false;
        termios t{};
        tcgetattr(console_, &t);
        cfmakeraw(&t);
        tcsetattr(console_, TCSANOW, &t);
        // Any key stops the autoboot; the prompt then stands alone.
        std::string seen;
        while (seen.find(kPrompt) == std::string::npos) {
            if (seen.find("Hit any key") != std::string::npos && !key_sent_) {
                key_sent_ = write(console_, "\r", 1) == 1;
            }
            if (!read_some(console_, seen, end)) {
                said = seen;
                return false;
            }
        }
        drain(std::chrono::milliseconds(300));
        return true;
    }

    const std::string& pty() const { return pty_; }

    // Types the command and returns what the board answered up to its next
    // prompt ("" when none came within the patience).
    std::string command(const std::string& line, std::chrono::seconds patience = std::chrono::seconds(20))
    {
        drain(std::chrono::milliseconds(100));
        type(line);
        return answer(patience);
    }

    // Types the command without waiting: a download it starts is a transfer
    // program's to answer.
    void type(const std::string& line)
    {
        const std::string bytes = line + "\r";
        [[maybe_unused]] const ssize_t n = write(console_, bytes.data(), bytes.size());
    }

    // What the board says up to its next prompt.
    std::string answer(std::chrono::seconds patience = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + patience;
        std::string seen;
        while (seen.find(kPrompt) == std::string::npos)
            if (!read_some(console_, seen, end))
                return "";
        return seen;
    }

    // The CRC-32 the board computes over its memory, as its own command
    // prints it ("... ==> 1a2b3c4d"); 0 with no answer.
    std::uint32_t crc32(std::uint32_t address, std::uint32_t length)
    {
        char line[64];
        std::snprintf(line, sizeof line, "crc32 %x %x", unsigned(address), unsigned(length));
        const std::string said = command(line);
        const std::regex result("==> ([0-9a-fA-F]{8})");
        std::smatch m;
        if (!std::regex_search(said, m, result))
            return 0;
        return std::uint32_t(std::stoul(m[1], nullptr, 16));
    }

    void stop()
    {
        if (console_ >= 0)
            close(console_);
        if (qemu_output_ >= 0)
            close(qemu_output_);
        console_ = qemu_output_ = -1;
        if (qemu_ > 0) {
            kill(qemu_, SIGKILL);
            waitpid(qemu_, nullptr, 0);
            qemu_ = -1;
        }
    }

private:
    static bool read_some(int fd, std::string& into, std::chrono::steady_clock::time_point end)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        into.append(buffer, std::size_t(n));
        return true;
    }

    // Takes what the board is still saying until it has been quiet a while.
    void drain(std::chrono::milliseconds quiet)
    {
        std::string ignored;
        while (read_some(console_, ignored, std::chrono::steady_clock::now() + quiet)) {
        }
    }

    pid_t qemu_ = -1;
    int qemu_output_ = -1;
    int console_ = -1;
    bool key_sent_ = false;
    std::string pty_;
};

// The CRC-32 (the polynomial of zip and of the board's crc32 command).
inline std::uint32_t crc32_of(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace zem::test
