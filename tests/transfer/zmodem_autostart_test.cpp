// The request a host's ZMODEM sender opens with, seen in the terminal's
// input however the blocks split it.
#include <string>

#include "support/zem_test.h"
#include "transfer/zmodem.h"

namespace zem::test {
namespace {

int request_end(const std::string& bytes)
{
    return zmodem_request_end(reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
}

bool seen_in(const std::string& bytes)
{
    return request_end(bytes) > 0;
}

class ZmodemAutostartTest : public ZemTest {};

// What sz puts out first: "rz", CR, then its ZRQINIT.
const std::string kSzStart = std::string("rz\r**\x18" "B00000000000000\r\x8a\x11");

TEST_F(ZmodemAutostartTest, RequestIsSeenWhereverTheBlocksSplitIt)
{
    for (std::size_t cut = 0; cut <= kSzStart.size(); ++cut) {
        zm_request_watch = {};
        const int first = request_end(kSzStart.substr(0, cut));
        const int second = request_end(kSzStart.substr(cut));
        // The request ends after "rz", CR and its own six bytes.
        EXPECT_EQ(first ? first : int(cut) + second, 9) << cut;
        EXPECT_TRUE((first == 0) != (second == 0)) << cut;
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
