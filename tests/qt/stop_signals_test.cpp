// The zem window stopped by a signal on the offscreen platform: the line
// goes back as it was found, from the main loop and from inside a box.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/scratch_dir.h"
#include "support/stopped_line.h"

namespace zem::test {
namespace {

TEST(StopSignalsWindowTest, TheLineComesBackAsItWasFound)
{
    const struct {
        const char* running;
        const char* default_file;
        int signal;
    } cases[] = {
        // Nobody answers the About box of the start.
        {"the About box", "", SIGTERM},
        {"the About box", "", SIGHUP},
        {"the About box", "", SIGINT},
        {"the main loop", "hello=off\n", SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << " " << strsignal(c.signal));
        ScratchDir dir;
        make_file("default.vt", c.default_file);
        StoppedLine line;
        line.start({ZEM_PATH, "--com1", "SLAVE"});
        ASSERT_TRUE(line.taken());
        // The box opens after the line; a signal before it would quit its
        // loop as it starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int status = line.stop(c.signal);
        ASSERT_NE(status, -1) << "still running";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_EQ(termios_fields(line.settings()), termios_fields(line.before()));
    }
}

}  // namespace
}  // namespace zem::test
