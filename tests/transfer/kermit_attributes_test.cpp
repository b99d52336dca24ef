// What an A packet says of a file, read and written.
#include <string>

#include <gtest/gtest.h>

#include "support/local_time.h"
#include "transfer/kermit_attributes.h"

namespace zem::test {
namespace {

// Attribute dates count in seconds, while local_time_ms gives milliseconds.
std::int64_t local_time(int year, int month, int day, int hour, int minute, int second)
{
    return local_time_ms(year, month, day, hour, minute, second) / 1000;
}

KermitAttributes read(const std::string& data)
{
    return kermit_read_attributes(reinterpret_cast<const std::uint8_t*>(data.data()), int(data.size()));
}

// A value the packet does not give is expected as -1 for binary and length and as 0 for date.
struct ReadCase {
    const char* name;
    std::string data;
    int binary;
    std::int64_t length;
    std::int64_t date;
};

// Each attribute is a tag, a length character worth its code less 32, then the value. In "1$1500"
// the "$" is 36 - 32 = 4 characters. The "~" in "1~12" claims 94 where two are left, so that
// attribute is dropped while the type before it still counts.
const ReadCase kReadCases[] = {
    {"Text", "\"#AMJ", 0, -1, 0},
    {"Binary", "\"\"B8", 1, -1, 0},
    {"Image", "\"!I", 1, -1, 0},
    {"ExactLengthOverKilobytes", "!!2" "1$1500", -1, 1500, 0},
    {"KilobytesAlone", "!!2", -1, 2048, 0},
    {"Date", "#1" "20240229 13:45:07", -1, -1, local_time(2024, 2, 29, 13, 45, 7)},
    {"DateWithoutSeconds", "#.20240229 13:45", -1, -1, local_time(2024, 2, 29, 13, 45, 0)},
    {"DateTwoDigitYear", "#&990102", -1, -1, local_time(1999, 1, 2, 0, 0, 0)},
    {"DateMalformed", "#(2024x229", -1, -1, 0},
    {"UnknownTagsPassedOver", ".\"U1*!A\"\"B8", 1, -1, 0},
    {"ValueRunningPastTheEnd", "\"\"B81~12", 1, -1, 0},
    {"LengthNotANumber", "1$12a4", -1, -1, 0},
};

class KermitAttributesReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(KermitAttributesReadTest, Read)
{
    const KermitAttributes a = read(GetParam().data);
    EXPECT_EQ(a.binary, GetParam().binary);
    EXPECT_EQ(a.length, GetParam().length);
    EXPECT_EQ(a.date, GetParam().date);
}

// The case names become part of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Kermit, KermitAttributesReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Written as the protocol lays them out, the type first; what does not fit
// is left out.
TEST(KermitAttributesWrite, TypeLengthAndDate)
{
    KermitAttributes a;
    a.binary = 0;
    a.length = 1500;
    a.date = local_time(2025, 12, 31, 23, 59, 58);
    std::uint8_t buffer[200];
    const int n = kermit_put_attributes(a, buffer, int(sizeof buffer));
    // The size goes out twice, exact and in kilobytes rounded up: 1500 / 1024 gives 2. The "1"
    // after the last "#" is 49 - 32 = 17, the length of the date text.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), std::size_t(n)), "\"#AMJ1$1500!!2#120251231 23:59:58");
    const KermitAttributes back = read(std::string(reinterpret_cast<char*>(buffer), std::size_t(n)));
    EXPECT_EQ(back.binary, 0);
    EXPECT_EQ(back.length, 1500);
    EXPECT_EQ(back.date, a.date);

    a.binary = 1;
    // Type and length take 4 + 6 = 10 of the 12 bytes. The kilobytes would make 13, so they are
    // left out whole, and so is the date.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), std::size_t(kermit_put_attributes(a, buffer, 12))),
              "\"\"B81$1500");
}

}  // namespace
}  // namespace zem::test
