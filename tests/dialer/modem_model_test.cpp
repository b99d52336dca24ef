// The modem the dialer tests talk to keeps the Hayes rules that matter to
// them: the escape needs its guard silence, results follow V and Q.
#include <gtest/gtest.h>

#include "support/hayes_modem.h"

namespace zem::test {
namespace {

struct Heard {
    std::string sent;  // what the modem sent the terminal
    Modem modem;
    Heard()
    {
        modem.send = [this](std::string_view bytes) { sent += bytes; };
    }
    void receive(const std::string& bytes, std::uint32_t at)
    {
        modem_run(modem, at);
        modem_receive(modem, bytes, at);
    }
};

// A call from time 0; data, then the escape's three characters, then more
// data, each at its time; the clock then runs to 10 s.
TEST(ModemModelTest, EscapeNeedsTheGuardSilenceBeforeAndAfter)
{
    struct Case {
        const char* what;
        std::uint32_t data_at;
        std::uint32_t plus_at;
        std::uint32_t after_at;  // 0: no data after
        bool escaped;
    };
    const Case cases[] = {
        {"a second of silence each side", 1000, 2000, 0, true},
        {"too soon after data", 1000, 1500, 0, false},
        {"data too soon after", 1000, 2000, 2500, false},
        {"data after the guard time", 1000, 2000, 3100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Heard h;
        h.modem.script.dials = {DialOutcome{1, "", 0, false}};
        h.receive("ATDT1\r", 0);
        modem_run(h.modem, 0);
        ASSERT_EQ(h.modem.mode, ModemMode::online);
        h.receive("x", c.data_at);
        h.receive("+++", c.plus_at);
        if (c.after_at != 0)
            h.receive("y", c.after_at);
        modem_run(h.modem, 10000);
        EXPECT_EQ(h.modem.mode == ModemMode::online_command, c.escaped);
    }
}

TEST(ModemModelTest, ResultsFollowVerboseAndQuiet)
{
    struct Case {
        const char* command;
        const char* sent;
    };
    const Case cases[] = {
        {"ATV1\r", "\r\nOK\r\n"},
        {"ATV0\r", "0\r"},
        {"ATQ1\r", ""},
        {"ATV0 S12?\r", "050\r\n0\r"},
        {"ATV0 Y\r", "4\r"},
        {"\r", ""},  // no command: no answer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Heard h;
        h.modem.settings.echo = false;
        h.receive(c.command, 0);
        EXPECT_EQ(h.sent, c.sent);
    }
}

}  // namespace
}  // namespace zem::test
