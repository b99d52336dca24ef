/*
 * Converts between a KermitAttributes record and the packet form, a run of fields each made of a
 * tag, a length character and a value. Writing appends field by field and leaves out those that do
 * not fit; reading walks the fields and passes over tags it does not know. Values that cannot be
 * parsed leave the record saying "not said". The last two functions fetch and set a file's
 * modification time in the same seconds that the record's date uses.
 */
#include "transfer/kermit_attributes.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "transfer/kermit_packet.h"

namespace zem {

namespace {

// The attribute tags used here.
constexpr std::uint8_t kTagKilobytes = '!';
constexpr std::uint8_t kTagType = '"';
constexpr std::uint8_t kTagDate = '#';
constexpr std::uint8_t kTagLength = '1';

// A text file's lines end in CR LF on the line; a binary file is 8-bit bytes.
constexpr const char* kTypeText = "AMJ";
constexpr const char* kTypeBinary = "B8";

// The longest value a length of one character can give.
constexpr int kMaxValue = 94;

// Appends the attribute when it fits.
void put(std::uint8_t tag, const std::string& value, std::uint8_t* buffer, int capacity, int& at)
{
    const int n = int(value.size());
    // A field takes two bytes more than its value: "1234" needs 6. One that does not fit is
    // skipped whole, and a shorter one after it may still go in.
    if (n > kMaxValue || at + 2 + n > capacity)
        return;
    buffer[at++] = tag;
    buffer[at++] = tochar(n);
    std::memcpy(buffer + at, value.data(), value.size());
    at += n;
}

// "yyyymmdd hh:mm:ss" in local time, as Kermit dates go.
std::string date_text(std::int64_t date)
{
    const std::time_t t = std::time_t(date);
    const std::tm* local = std::localtime(&t);
    char text[32] = "";
    if (local)
        std::strftime(text, sizeof text, "%Y%m%d %H:%M:%S", local);
    return text;
}

bool digits(const std::string& s, std::size_t at, std::size_t count, int& value)
{
    // Tested first, so callers may pass positions past the end. On failure `value` may hold part
    // of a number and must not be used.
    if (at + count > s.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// "[yy]yymmdd[ hh:mm[:ss]]"; 0 when it is none of those.
std::int64_t read_date(const std::string& s)
{
    const std::size_t day_end = s.find(' ');
    const std::size_t day_length = day_end == std::string::npos ? s.size() : day_end;
    if (day_length != 8 && day_length != 6)
        return 0;
    std::tm tm{};
    int year = 0;
    // What remains after two digits each for month and day: 4 or 2.
    const std::size_t year_length = day_length - 4;
    if (!digits(s, 0, year_length, year) || !digits(s, year_length, 2, tm.tm_mon) ||
        !digits(s, year_length + 2, 2, tm.tm_mday))
        return 0;
    // tm_year counts from 1900, so 2024 is stored as 124; tm_mon counts from 0, hence the step
    // down below.
    tm.tm_year = (year_length == 2 ? year : year - 1900);
    tm.tm_mon -= 1;
    if (day_end != std::string::npos) {
        // In "20240315 14:30:05" the blank is at 8, the hour at 9, the colon at 11 and the minute
        // at 12. The size test comes before the colon is read.
        if (!digits(s, day_end + 1, 2, tm.tm_hour) || s.size() < day_end + 6 || s[day_end + 3] != ':' ||
            !digits(s, day_end + 4, 2, tm.tm_min))
            return 0;
        // Seconds are optional: a text that ends after the minute keeps the 0 from the
        // initialiser.
        if (s.size() > day_end + 6 && (s[day_end + 6] != ':' || !digits(s, day_end + 7, 2, tm.tm_sec)))
            return 0;
    }
    // Lets mktime work out whether daylight saving held on that date; 0 would put summer times off
    // by the shift.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == std::time_t(-1) ? 0 : std::int64_t(t);
}

bool read_count(const std::string& s, std::int64_t& count)
{
    // Eighteen digits stay below the 64-bit limit of about 9.2 * 10^18, so the sum cannot
    // overflow.
    if (s.empty() || s.size() > 18)
        return false;
    std::int64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    // Written only on success, so the caller's -1 survives a bad value.
    count = n;
    return true;
}

}  // namespace

int kermit_put_attributes(const KermitAttributes& attributes, std::uint8_t* buffer, int capacity)
{
    // The most telling first, in case a small packet takes only some.
    int at = 0;
    if (attributes.binary >= 0)
        put(kTagType, attributes.binary ? kTypeBinary : kTypeText, buffer, capacity, at);
    if (attributes.length >= 0) {
        put(kTagLength, std::to_string(attributes.length), buffer, capacity, at);
        // Rounded up: 1500 bytes give 2523 / 1024 = 2, and an empty file gives 0.
        put(kTagKilobytes, std::to_string((attributes.length + 1023) / 1024), buffer, capacity, at);
    }
    if (attributes.date > 0)
        put(kTagDate, date_text(attributes.date), buffer, capacity, at);
    return at;
}

KermitAttributes kermit_read_attributes(const std::uint8_t* data, int length)
{
    KermitAttributes a;
    std::int64_t kilobytes = -1;
    int at = 0;
    while (at + 2 <= length) {
        const std::uint8_t tag = data[at];
        const int n = unchar(data[at + 1]);
        at += 2;
        // A length that is negative or runs past the data ends the reading, as the next field can
        // no longer be found; what was read before it is kept.
        if (n < 0 || at + n > length)
            break;
        const std::string value(reinterpret_cast<const char*>(data + at), std::size_t(n));
        at += n;
        switch (tag) {
        case kTagType:
            // Only the first letter decides, so "AMJ" is text and "B8" binary; another letter
            // changes nothing.
            if (!value.empty() && value[0] == 'A')
                a.binary = 0;
            else if (!value.empty() && (value[0] == 'B' || value[0] == 'I'))
                a.binary = 1;
            break;
        case kTagLength: read_count(value, a.length); break;
        case kTagKilobytes: read_count(value, kilobytes); break;
        case kTagDate: a.date = read_date(value); break;
        default: break;
        }
    }
    // Decided after the loop, so the exact length wins in whichever order the two came. The
    // kilobyte count is rounded up, so this may exceed the true size: 1500 bytes sent as 2 become
    // 2048.
    if (a.length < 0 && kilobytes >= 0)
        a.length = kilobytes * 1024;
    return a;
}

std::int64_t kermit_file_date(const std::string& path)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error)
        return 0;
    // The file clock's epoch need not be 1970, so the time is converted to the system clock before
    // seconds are counted.
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

bool kermit_set_file_date(const std::string& path, std::int64_t date)
{
    const std::chrono::sys_seconds system{std::chrono::seconds(date)};
    std::error_code error;
    // The opposite conversion, from seconds since 1970 back to the file clock; a failure is
    // returned as false, without an exception.
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(system), error);
    return !error;
}

}  // namespace zem
