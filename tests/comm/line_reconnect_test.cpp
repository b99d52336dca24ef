// A tty line that goes away is waited for at its path and opened again,
// with its settings, once it is back; the path here is a link in a folder
// that goes with it, as a by-id folder goes with the last adapter.
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "comm/com_port.h"
#include "comm/line_reconnect.h"
#include "config/settings.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

bool readable(int fd, int timeout_ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeout_ms) == 1;
}

class LineReconnectTest : public TempDirTest {
protected:
    void TearDown() override
    {
        TempDirTest::TearDown();
        pair_.close_both();
    }

    PtyPair pair_;
};

TEST_F(LineReconnectTest, LinkInAFolderThatWentIsFollowedBackAndOpenedAsSet)
{
    const std::string folder = path("by-id");
    const std::string link = folder + "/usb-adapter";
    ASSERT_TRUE(pair_.open());
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(symlink(pair_.path.c_str(), link.c_str()), 0);
    com.device_specs[0] = link;
    settings.baud = 9600;
    ASSERT_EQ(com_open(kNoWindow), 1);

    // Unplugged: the far end goes, and the link and its folder with it.
    pair_.close_both();
    EXPECT_EQ(com_rx_count(), 0);
    EXPECT_EQ(com.open_port, 0);
    ASSERT_TRUE(line_reconnect.waiting);
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    const int watch = reconnect_descriptor();
    ASSERT_GE(watch, 0);
    EXPECT_FALSE(reconnect_try());
    EXPECT_FALSE(readable(watch, 0));

    // The folder first: worth a look, but there is no line yet.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_TRUE(readable(watch, 2000));
    EXPECT_FALSE(reconnect_try());
    EXPECT_FALSE(readable(watch, 0));

    // Plugged in again, at another pty as a new adapter gets another node.
    ASSERT_TRUE(pair_.open());
    ASSERT_EQ(symlink(pair_.path.c_str(), link.c_str()), 0);
    ASSERT_TRUE(readable(watch, 2000));
    ASSERT_TRUE(reconnect_try());
    EXPECT_EQ(com.open_port, 1);
    EXPECT_FALSE(line_reconnect.waiting);
    EXPECT_TRUE(line_reconnect.came_back);
    termios t{};
    ASSERT_EQ(tcgetattr(pair_.slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);

    ASSERT_EQ(write(pair_.master, "back", 4), 4);
    std::uint8_t got[8] = {};
    for (int i = 0; i < 100 && com_rx_count() < 4; ++i)
        readable(pair_.slave, 10);
    EXPECT_EQ(com_read(got, sizeof got), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 4), "back");
}

}  // namespace
}  // namespace zem::test
