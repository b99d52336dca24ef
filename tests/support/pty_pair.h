// Fixture with a real pseudo-terminal pair: the slave stands for the serial
// port (opened by its path), the test plays the far end on the master and
// can inspect the slave's termios.
#pragma once

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "support/zem_test.h"

namespace zem::test {

class PtyPairTest : public ZemTest {
protected:
    void SetUp() override
    {
        ZemTest::SetUp();
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        char name[64];
        ASSERT_EQ(ttyname_r(slave_, name, sizeof name), 0);
        path_ = name;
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
