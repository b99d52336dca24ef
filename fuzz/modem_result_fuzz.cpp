// The modem result reader against any modem: the far end's stream (see
// far_end.h); Cancel is the user's stop of the dial. Whatever comes, the
// wait ends, by its deadline at the latest, with one line at most as the
// result.
#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/clock.h"
#include "dialer/dialer_flags.h"
#include "dialer/modem_result.h"
#include "far_end.h"

namespace {

constexpr std::uint32_t kWaitMs = 60000;
// What the rest of a result may take once it has begun.
constexpr std::uint32_t kLateMs = 1000;

bool one_line(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zem;
    if (!fuzz::start_far_end_run())
        return 0;
    const fuzz::FarEndInput input = fuzz::parse_far_end_input(data, size);
    fuzz::FarEnd far_end(input, [] { dialer.dial_abort = true; });
    const std::uint32_t deadline = clock_ms() + kWaitMs;
    const ModemResult result = read_modem_result(deadline);
    fuzz::require(one_line(result.text), "the result holds a line end");
    fuzz::require(!deadline_passed(clock_ms(), deadline + kLateMs), "the wait went on past its deadline");
    return 0;
}
