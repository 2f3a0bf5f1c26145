/*
 * Checks how dates become text and come back, and how JSON numbers become dates and integers. The
 * date tests run with the time zone set to Berlin, so a text without an offset has one known
 * meaning, while the expected instants come from plain calendar arithmetic that never asks for the
 * zone. The written form is tested in both directions first, then the looser forms, the clock
 * changes and the JSON conversions.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "core/storage/BrimletDateCoding.h"
#include "core/storage/JSONCoding.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

using test::ScopedEnv;

// Turns the date into days since 1970, then seconds, then microseconds; 08:30 adds 28800 + 1800 =
// 30600 seconds. Days before 1970 are negative, and the time of day is still added forwards.
Date utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    int64_t seconds = CivilDate::daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                      h * 3600 + mi * 60 + s;
    return Date(Date::TimePoint(Date::Duration(seconds * 1000000 + ms * 1000)));
}

class DateCodingTest : public ::testing::Test {
protected:
    // The member tz_ is set up before this runs, so tzset() makes the C library take up Berlin.
    void SetUp() override { tzset(); }
    void TearDown() override { tzset(); }
    ScopedEnv tz_{"TZ", "Europe/Berlin"};
};

TEST_F(DateCodingTest, WritesUTCWithThreeFractionalDigits) {
    EXPECT_EQ(BrimletDateCoding::string(utc(2025, 3, 1, 8, 30)), "2025-03-01T08:30:00.000Z");
    EXPECT_EQ(BrimletDateCoding::string(utc(1999, 12, 31, 23, 59, 59, 999)), "1999-12-31T23:59:59.999Z");
    // Half a second before 1970 belongs to the second 23:59:59 of the day before, with a fraction
    // counted forwards from there.
    EXPECT_EQ(BrimletDateCoding::string(Date::fromSecondsSince1970(-0.5)), "1969-12-31T23:59:59.500Z");
    EXPECT_EQ(BrimletDateCoding::string(Date::distantFuture()), "4001-01-01T00:00:00.000Z");
    EXPECT_EQ(BrimletDateCoding::string(utc(9, 10, 5, 7, 8, 9, 45)), "0009-10-05T07:08:09.045Z");
    EXPECT_EQ(BrimletDateCoding::string(utc(9999, 12, 31, 23, 59, 59, 999)), "9999-12-31T23:59:59.999Z");
}

TEST_F(DateCodingTest, EveryYearADateCanHoldReadsBackAsWritten) {
    // The microseconds that utc() works out in 64 bits reach about 292,000 years either side of
    // 1970, so the outermost years lie just inside.
    for (int year : {-290000, -12345, -1, 0, 1, 9999, 10000, 99999, 290000}) {
        Date date = utc(year, 2, 28, 13, 14, 15, 16);
        auto text = BrimletDateCoding::string(date);
        EXPECT_EQ(BrimletDateCoding::date(text), date) << text;
    }
    EXPECT_EQ(BrimletDateCoding::date(BrimletDateCoding::string(Date::distantPast())), Date::distantPast());
}

// A text the written-form check passes is one the writer gives back byte for
// byte, so a file of such texts may be kept as it stands: every day of years
// 0 to 9999, and texts with each field just in and just out of range.
TEST_F(DateCodingTest, TextsInTheWrittenFormWriteBackAsTheSameBytes) {
    for (int64_t days = CivilDate::daysFromCivil(0, 1, 1); days <= CivilDate::daysFromCivil(9999, 12, 31); ++days) {
        // In C++ the remainder of a negative number is negative, hence the added 86400: day -1
        // gives second 86399, which is 23:59:59.
        int64_t secondOfDay = ((days % 86400) + 86400) % 86400;  // a different time each day
        Date date(Date::TimePoint(Date::Duration((days * 86400 + secondOfDay) * 1000000 + 999000)));
        auto text = BrimletDateCoding::text(date);
        ASSERT_TRUE(BrimletDateCoding::isWrittenForm(text.view())) << text.view();
        ASSERT_EQ(BrimletDateCoding::writtenForm(text.view()), date) << text.view();
    }
    // The leap-year rule is tested on both sides: 2024 and 2000 have a 29 February, 2023 and 1900
    // do not. The last text puts a sign in place of the first year digit and so keeps the length
    // of 24.
    const char* texts[] = {
        "2024-02-29T00:00:00.000Z", "2023-02-29T00:00:00.000Z", "1900-02-29T00:00:00.000Z", "2000-02-29T00:00:00.000Z",
        "2025-04-31T00:00:00.000Z", "2025-12-31T23:59:59.999Z", "2025-13-01T00:00:00.000Z", "2025-00-01T00:00:00.000Z",
        "2025-01-00T00:00:00.000Z", "2025-01-01T24:00:00.000Z", "2025-01-01T00:60:00.000Z", "2025-01-01T00:00:60.000Z",
        "0000-01-01T00:00:00.000Z", "2025-01-01T00:00:00.000z", "2025-01-01 00:00:00.000Z", "2025-01-01T00:00:00,000Z",
        "2025-01-01T00:00:00.000+", "+025-01-01T00:00:00.000Z",
    };
    for (const char* text : texts) {
        auto date = BrimletDateCoding::writtenForm(text);
        // The check and the reader must agree on each text, including the refused ones.
        EXPECT_EQ(BrimletDateCoding::isWrittenForm(text), date.has_value()) << text;
        if (date) {
            EXPECT_EQ(BrimletDateCoding::text(*date).view(), text);
        }
    }
    // The loop only compares the functions with each other, so these lines state some answers
    // outright.
    EXPECT_TRUE(BrimletDateCoding::isWrittenForm("2000-02-29T00:00:00.000Z"));
    EXPECT_FALSE(BrimletDateCoding::isWrittenForm("2023-02-29T00:00:00.000Z"));
    EXPECT_FALSE(BrimletDateCoding::isWrittenForm("2025-01-01T00:00:00.000z"));
}

TEST_F(DateCodingTest, RoundTripKeepsMillisecondsAndDropsFinerFractions) {
    // This is 08:30:00.123456 UTC on 1 March 2025. The text keeps .123, so the last three digits
    // come back as zeros.
    Date precise = Date::fromSecondsSince1970(1740817800.123456);
    auto back = BrimletDateCoding::date(BrimletDateCoding::string(precise));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->microsecondsSince1970(), 1740817800123000);
}

TEST_F(DateCodingTest, ReadsEachFormInOrder) {
    // No expected date means the text must be refused. An offset is taken away to reach UTC: 10:30
    // at +02:00 is 08:30, and 08:30 at -01:30 is 10:00. A fraction of .5 means 500 milliseconds. A
    // date alone means local midnight, which in Berlin falls on the previous day in UTC.
    struct Case {
        const char* text;
        std::optional<Date> expected;
    } cases[] = {
        {"2025-03-01T08:30:00Z", utc(2025, 3, 1, 8, 30)},
        {"2025-03-01T08:30:00.250Z", utc(2025, 3, 1, 8, 30, 0, 250)},
        {"2025-03-01T10:30:00+02:00", utc(2025, 3, 1, 8, 30)},
        {"2025-03-01T08:30:00.5-01:30", utc(2025, 3, 1, 10, 0, 0, 500)},
        // Local forms: Berlin is UTC+1 in March before the change.
        {"2025-03-01T08:30:15", utc(2025, 3, 1, 7, 30, 15)},
        {"2025-03-01T08:30", utc(2025, 3, 1, 7, 30)},
        {"2025-03-01 08:30", utc(2025, 3, 1, 7, 30)},
        {"  2025-03-01 \n", utc(2025, 2, 28, 23, 0)},
        {"2025-07-01", utc(2025, 6, 30, 22, 0)},  // summer time: UTC+2
        // The written form, read by its own quick path.
        {"2024-02-29T23:59:59.999Z", utc(2024, 2, 29, 23, 59, 59, 999)},
        {"0001-01-01T00:00:00.000Z", utc(1, 1, 1)},
        {"2025-02-29T00:00:00.000Z", std::nullopt},
        {"2025-04-31T00:00:00.000Z", std::nullopt},
        {"2025-13-01T00:00:00.000Z", std::nullopt},
        {"2025-00-01T00:00:00.000Z", std::nullopt},
        {"2025-03-00T00:00:00.000Z", std::nullopt},
        {"2025-03-01T24:00:00.000Z", std::nullopt},
        {"2025-03-01T08:60:00.000Z", std::nullopt},
        {"2025-03-01T08:30:60.000Z", std::nullopt},
        {"2025-03-01T08:30:00.0a0Z", std::nullopt},
        {"2025-03-01T08:30:00.000z", std::nullopt},
        {"2025/03-01T08:30:00.000Z", std::nullopt},
        {"2025-03-01T08:30:00,000Z", std::nullopt},
        {"2025-03-01T08:3\xD9:00.000Z", std::nullopt},
        // Years outside 0-9999, as the writer gives them.
        {"-0001-12-31T23:00:00.000Z", utc(-1, 12, 31, 23)},
        {"-12345-06-01T00:00:00Z", utc(-12345, 6, 1)},
        {"10000-01-01T00:00:00.000Z", utc(10000, 1, 1)},
        {"00001-01-01T00:00:00.000Z", std::nullopt},
        {"-00001-01-01T00:00:00.000Z", std::nullopt},
        {"1000000-01-01T00:00:00.000Z", std::nullopt},
        {"01/03/2025", std::nullopt},
        {"2025-02-30", std::nullopt},
        {"2025-03-01T25:00", std::nullopt},
        {"2025-03-01T08:30:00+0200", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BrimletDateCoding::date(c.text), c.expected) << c.text;
}

// Both changes happen at 01:00 UTC. Taking the second 02:30 in October would give 01:30 UTC
// instead.
TEST_F(DateCodingTest, SkippedAndRepeatedLocalTimes) {
    // 2025-03-30 02:30 does not exist in Berlin: the next valid time is 03:00 (01:00 UTC).
    EXPECT_EQ(BrimletDateCoding::date("2025-03-30T02:30"), utc(2025, 3, 30, 1, 0));
    // 2025-10-26 02:30 happens twice: the first is still summer time (00:30 UTC).
    EXPECT_EQ(BrimletDateCoding::date("2025-10-26T02:30"), utc(2025, 10, 26, 0, 30));
}

TEST_F(DateCodingTest, JSONDatesReadNumbersAndNameTheBadText) {
    // A JSON number counts seconds since 1970, and a default Date is that starting point.
    EXPECT_EQ(fromJSON<Date>(JSONValue(0)), Date());
    EXPECT_EQ(fromJSON<Date>(JSONValue(1.5))->microsecondsSince1970(), 1500000);
    auto bad = fromJSON<Date>(JSONValue("01/03/2025"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "Invalid date: 01/03/2025");
    EXPECT_FALSE(fromJSON<Date>(JSONValue(true)));
    EXPECT_FALSE(fromJSON<Date>(JSONValue(1e300)));  // out of range, never converted unchecked
}

TEST(IntegerCoding, RejectsFractionsHugeAndOutOfRangeValues) {
    EXPECT_EQ(fromJSON<int>(JSONValue(42)), 42);
    EXPECT_FALSE(fromJSON<int>(JSONValue(2.5)));
    EXPECT_FALSE(fromJSON<int>(JSONValue(1e300)));
    // This is 2^31, one past the largest int, while its negative on the next line still fits.
    EXPECT_FALSE(fromJSON<int>(JSONValue(2147483648.0)));
    // Written as a subtraction because 2147483648 is itself too large for an int.
    EXPECT_EQ(fromJSON<int>(JSONValue(-2147483648.0)), -2147483647 - 1);
    EXPECT_FALSE(fromJSON<uint32_t>(JSONValue(-1)));
    EXPECT_FALSE(fromJSON<uint32_t>(JSONValue(4294967296.0)));
    EXPECT_EQ(fromJSON<uint32_t>(JSONValue(4294967295.0)), 4294967295u);
    // This is 2^63. The largest int64_t rounds up to the same value as a double, so a check for
    // "not greater than the maximum" would let it through.
    EXPECT_FALSE(fromJSON<int64_t>(JSONValue(9223372036854775808.0)));
}

}  // namespace
}  // namespace brimlet
