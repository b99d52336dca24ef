// ZEM's ZMODEM on COM1 with an lrzsz command as the host behind socat: host/
// is the host's directory and pc/ ZEM's.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "comm/com_port.h"
#include "support/temp_dir.h"
#include "transfer/peer_line.h"
#include "transfer/transfer_dialog.h"
#include "transfer/zmodem.h"

namespace zem::test {

class ZmodemPeerTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        host_ = path("host");
        pc_ = path("pc");
        std::filesystem::create_directory(host_);
        std::filesystem::create_directory(pc_);
    }
    // socat gone with its link before the directory goes.
    void TearDown() override
    {
        peer_.stop();
        TempDirTest::TearDown();
    }

    // The host's command on the line, and ZEM's receive into pc/.
    int receive_from(const std::string& command, int text = 0)
    {
        if (!peer_.start(host_, command) || com_open(kNoWindow) != 1)
            return -99;
        int result = -99;
        dialog_ = run_in_dialog([&](Hwnd d) { result = zmodem_receive(d, pc_.c_str(), text); });
        return result;
    }

    // ZEM sends the files (paths as listed) to the host's command.
    int send_to(const std::string& command, const std::vector<std::string>& files)
    {
        std::string list;
        for (const std::string& f : files)
            list += f + "\n";
        make_file(path("list"), list);
        if (!peer_.start(host_, command) || com_open(kNoWindow) != 1)
            return -99;
        int result = -99;
        dialog_ = run_in_dialog([&](Hwnd d) { result = zmodem_send(d, path("list").c_str()); });
        return result;
    }

    std::string host(const std::string& name) const { return host_ + "/" + name; }
    std::string pc(const std::string& name) const { return pc_ + "/" + name; }

    std::string host_, pc_;
    PeerLine peer_;
    HeadlessDialog dialog_;
};

}  // namespace zem::test
