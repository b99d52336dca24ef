/*
 * Checks how the text naming a network line is recognised, split into kind, host and port, and put
 * back together for display. A table drives both outcomes: a good spec must give its three parts,
 * a bad one no result and an exact message. Recognition is tested apart from validity, because a
 * malformed network spec must still be claimed as one for its problem to be reported.
 */
#include "comm/net_spec.h"

#include <gtest/gtest.h>

namespace zem::test {
namespace {

TEST(NetSpec, TakesEachSpellingAndNamesWhatIsWrong)
{
    struct Case {
        const char* spec;
        NetKind kind;
        const char* host;
        int port;  // 0: refused with the problem
        const char* problem;
    };
    const Case cases[] = {
        {"tcp:console:7000", NetKind::tcp, "console", 7000, ""},
        {"telnet:10.0.0.5:23", NetKind::telnet, "10.0.0.5", 23, ""},
        {"rfc2217:[::1]:2001", NetKind::rfc2217, "::1", 2001, ""},
        {"rfc2217://lab.example:4000", NetKind::rfc2217, "lab.example", 4000, ""},
        {"telnet://h:1/", NetKind::telnet, "h", 1, ""},
        {"socket://h:65535", NetKind::tcp, "h", 65535, ""},
        {"tcp://h:9", NetKind::tcp, "h", 9, ""},
        {"tcp:host", NetKind::tcp, "", 0, "No port number in 'tcp:host'"},
        {"tcp:host:", NetKind::tcp, "", 0, "No port number in 'tcp:host:'"},
        {"telnet::23", NetKind::telnet, "", 0, "No host name in 'telnet::23'"},
        {"tcp:h:70000", NetKind::tcp, "", 0, "The port '70000' in 'tcp:h:70000' is not a number from 1 to 65535"},
        {"tcp:h:0", NetKind::tcp, "", 0, "The port '0' in 'tcp:h:0' is not a number from 1 to 65535"},
        {"tcp:h:telnet", NetKind::tcp, "", 0, "The port 'telnet' in 'tcp:h:telnet' is not a number from 1 to 65535"},
        {"rfc2217:[::1:2001", NetKind::rfc2217, "", 0, "No closing ']' after the address in 'rfc2217:[::1:2001'"},
        {"rfc2217:::1:2001", NetKind::rfc2217, "", 0,
         "An IPv6 address goes in brackets, as [::1], in 'rfc2217:::1:2001'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        EXPECT_TRUE(is_net_spec(c.spec));
        std::string problem;
        const auto spec = parse_net_spec(c.spec, problem);
        // Zero can mark a refusal because port 0 is itself refused, as the "tcp:h:0" row shows.
        if (c.port == 0) {
            EXPECT_FALSE(spec);
            EXPECT_EQ(problem, c.problem);
            continue;
        }
        ASSERT_TRUE(spec) << problem;
        EXPECT_EQ(spec->kind, c.kind);
        EXPECT_EQ(spec->host, c.host);
        EXPECT_EQ(spec->port, c.port);
    }
    // "tcpdump" starts with a known kind but has no colon after it, so the prefix alone must not
    // be enough.
    for (const char* other : {"/dev/ttyS0", "exec:telnet h 23", "mem:", "tcpdump"})
        EXPECT_FALSE(is_net_spec(other)) << other;
    // The host is held without brackets, so they have to be added again here; "::1:7" would read
    // as a longer address.
    EXPECT_EQ(host_and_port({NetKind::tcp, "::1", 7}), "[::1]:7");
}

}  // namespace
}  // namespace zem::test
