// The request a host's ZMODEM sender opens with, seen in the terminal's
// input however the blocks split it.
#include <string>

#include "support/zem_test.h"
#include "transfer/zmodem.h"

namespace zem::test {
namespace {

bool seen_in(const std::string& bytes)
{
    return zmodem_request_seen(reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
}

class ZmodemAutostartTest : public ZemTest {};

// What sz puts out first: "rz", CR, then its ZRQINIT.
const std::string kSzStart = std::string("rz\r**\x18" "B00000000000000\r\x8a\x11");

TEST_F(ZmodemAutostartTest, RequestIsSeenWhereverTheBlocksSplitIt)
{
    for (std::size_t cut = 0; cut <= kSzStart.size(); ++cut) {
        zm_request_watch = {};
        const bool first = seen_in(kSzStart.substr(0, cut));
        const bool second = seen_in(kSzStart.substr(cut));
        EXPECT_TRUE(first != second) << cut;
    }
    zm_request_watch = {};
    int seen = 0;
    for (char c : kSzStart)
        seen += seen_in(std::string(1, c));
    EXPECT_EQ(seen, 1);
}

TEST_F(ZmodemAutostartTest, OnlyASendersRequestCounts)
{
    const struct {
        std::string bytes;
        bool seen;
    } cases[] = {
        {"***\x18" "B00", true},               // a third ZPAD still leaves two
        {"*\x18" "B00", false},                // one ZPAD
        {"**\x18" "B01", false},               // a receiver's ZRINIT
        {"** B00", false},
        {"**\x18" "B0", false},
        {"plain text ** and B00", false},
    };
    for (const auto& c : cases) {
        zm_request_watch = {};
        EXPECT_EQ(seen_in(c.bytes), c.seen) << c.bytes;
    }
}

}  // namespace
}  // namespace zem::test
