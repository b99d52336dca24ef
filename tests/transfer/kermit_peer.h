// A scripted Kermit peer on the mem: line, for what a real one cannot be
// made to do: it answers each packet the terminal sends as the case says.
// Its packets and checks are built here, independently of the program's.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "comm/device_mem.h"

namespace zem::test {

struct WirePacket {
    char type = 0;
    int seq = 0;
    std::string data;
};

// A packet as it goes on the line: normal or long as its length needs, with
// the check of the type (1 to 3).
std::string wire_packet(char type, int seq, const std::string& data, int check = 1);
int reference_check1(const std::string& bytes);
int reference_crc(const std::string& bytes);

class KermitPeer : public MemPeer {
public:
    // Opens the mem: line with this peer at its far end.
    KermitPeer();
    ~KermitPeer() override;

    // Queues bytes for the terminal to read.
    void push(const std::string& bytes);
    void send(char type, int seq, const std::string& data = "", int check = -1);

    // Answers to what the terminal sends: the default acknowledges every
    // packet (a Send-Init with `params`, then the check both named), the
    // case may replace it.
    std::function<void(const WirePacket&)> answer;

    // Sends `script` one packet at a time, the next once the terminal
    // acknowledged the last; a NAK or silence brings the same one again.
    // The script's packets after the Send-Init carry the check given.
    void play(std::vector<std::string> script, int script_check = 3);

    std::vector<WirePacket> received;  // every packet the terminal sent
    std::string params = "~* @-#Y3~\"";  // what this peer announces
    int check = 1;  // the check of the terminal's packets and of ours
    int bad_checks = 0;  // packets of the terminal whose check was wrong
    // How long what this peer sends takes to reach the terminal: a slow line.
    std::uint32_t delay_ms = 0;

    // What the line tells its far end: only what the terminal sent matters.
    void catch_up() override;
    void heard(const std::uint8_t*, int) override { take_output(); }
    void break_changed(bool) override {}
    void closed() override {}
    void dtr_changed(bool) override {}

private:
    void take_output();
    void acknowledge(const WirePacket& p);

    struct Delayed {
        std::uint32_t due = 0;
        std::string bytes;
    };
    std::deque<Delayed> on_the_way_;
    std::string::size_type read_at_ = 0;
    std::vector<std::string> script_;
    std::size_t next_ = 0;
};

}  // namespace zem::test
