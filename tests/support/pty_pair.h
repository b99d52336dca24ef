// Fixture with a real pseudo-terminal pair: the slave stands for the serial
// port (opened by its path), the test plays the far end on the master and
// can inspect the slave's termios.
#pragma once

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "support/zem_test.h"

namespace zem::test {

// The pair itself, for fixtures with a base of their own.
struct PtyPair {
    int master = -1;
    int slave = -1;
    std::string path;  // the slave's

    bool open()
    {
        char name[64];
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || ttyname_r(slave, name, sizeof name) != 0)
            return false;
        path = name;
        return true;
    }
    void close_both()
    {
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
        master = slave = -1;
    }
    // What the far end has read once nothing more has come for quiet_ms.
    std::string far_end_got(int quiet_ms = 100) const
    {
        std::string got;
        pollfd p{master, POLLIN, 0};
        char buffer[4096];
        while (poll(&p, 1, quiet_ms) == 1) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, std::size_t(n));
        }
        return got;
    }
};

class PtyPairTest : public ZemTest {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        PtyPair pair;
        ASSERT_TRUE(pair.open());
        master_ = pair.master;
        slave_ = pair.slave;
        path_ = pair.path;
    }
    void TearDown() override
    {
        ZemTest::TearDown();
        if (master_ >= 0)
            close(master_);
        close(slave_);
    }

    // The line's settings as the far end's driver holds them.
    termios line() const
    {
        termios t{};
        EXPECT_EQ(tcgetattr(slave_, &t), 0);
        return t;
    }

    int master_ = -1;  // a test may close it to make the far end go away
    int slave_ = -1;
    std::string path_;
};

}  // namespace zem::test
