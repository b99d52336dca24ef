// A moment of local time as the wall clock gives it (ms since the epoch),
// whatever zone the tests run in.
#pragma once

#include <cstdint>
#include <ctime>

namespace zem::test {

inline std::int64_t local_time_ms(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::int64_t(std::mktime(&local)) * 1000 + ms;
}

}  // namespace zem::test
