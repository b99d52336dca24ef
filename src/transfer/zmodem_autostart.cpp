// A host's ZMODEM sender opens with a hex ZRQINIT: "**", ZDLE, "B00".
#include "transfer/zmodem.h"

namespace zem {

ZmRequestWatch zm_request_watch;

namespace {

constexpr std::uint8_t kRequest[] = {ZPAD, ZPAD, ZDLE, ZHEX, '0', '0'};
constexpr int kRequestLength = int(sizeof kRequest);
static_assert(kRequestLength == kZmRequestLength);

}  // namespace

int zmodem_request_end(const std::uint8_t* bytes, int count)
{
    int& matched = zm_request_watch.matched;
    zm_request_watch.requested = false;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        if (b == kRequest[matched]) {
            if (++matched == kRequestLength) {
                matched = 0;
                zm_request_watch.requested = true;
                return i + 1;
            }
        } else if (b == ZPAD) {
            // Only the first two bytes are ZPADs: a third one still leaves two.
            matched = matched == 2 ? 2 : 1;
        } else {
            matched = 0;
        }
    }
    return 0;
}

}  // namespace zem
