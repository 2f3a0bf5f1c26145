/*
 * Checks calendar arithmetic where days are not 24 hours long, months differ in length or the
 * locale sets the week. Dates are made from local fields by at and mostly compared as UTC text
 * from iso, so an expected string shows the exact instant and a wrong offset can't hide behind a
 * matching wall time. Zones and locales are named in each test, except the one that reads them
 * from the environment.
 */
#include "core/text/Calendar.h"

#include <gtest/gtest.h>

#include "core/storage/BrimletDateCoding.h"
#include "support/TestSupport.h"

#include <ctime>

namespace brimlet {
namespace {

std::string iso(std::optional<Date> date) {
    return date ? BrimletDateCoding::string(*date) : "none";
}

Date at(const Calendar& calendar, int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return calendar.date(y, mo, d, h, mi, s).value();
}

TEST(Calendar, StartOfDayAndDayStepsKeepWallTimeAcrossClockChanges) {
    Calendar berlin("Europe/Berlin", "de_DE");
    // 30 March 2025 has 23 hours in Berlin.
    Date evening = at(berlin, 2025, 3, 29, 23, 30);
    EXPECT_EQ(iso(berlin.startOfDay(evening)), "2025-03-28T23:00:00.000Z");
    // 23:30 is 22:30 UTC before the change and 21:30 UTC after it, so the step adds 23 hours.
    EXPECT_EQ(iso(berlin.addingDays(1, evening)), "2025-03-30T21:30:00.000Z");
    EXPECT_EQ(iso(berlin.addingDays(1, berlin.startOfDay(evening))), "2025-03-29T23:00:00.000Z");
    // The second step crosses the short day: midnight on the 31st is 22:00 UTC, while midnight on
    // the 30th was still 23:00 UTC.
    EXPECT_EQ(iso(berlin.addingDays(2, berlin.startOfDay(evening))), "2025-03-30T22:00:00.000Z");
    // Counts midnights crossed, not elapsed time: these instants are less than three full days
    // apart, yet four dates on.
    EXPECT_EQ(berlin.daysBetween(evening, at(berlin, 2025, 4, 2, 0, 10)), 4);
    EXPECT_EQ(berlin.daysBetween(at(berlin, 2025, 4, 2), evening), -4);
    EXPECT_TRUE(berlin.isSameDay(at(berlin, 2025, 3, 30, 0, 0), at(berlin, 2025, 3, 30, 23, 59)));
    EXPECT_FALSE(berlin.isSameDay(at(berlin, 2025, 3, 30, 23, 59), at(berlin, 2025, 3, 31)));
}

TEST(Calendar, ADayWhoseMidnightIsSkippedStartsAtItsFirstMoment) {
    Calendar santiago("America/Santiago", "es_CL");
    // On 8 September 2024 clocks went from 00:00 straight to 01:00.
    Date noon = at(santiago, 2024, 9, 8, 12);
    // 04:00 UTC is 01:00 local, the first moment that exists on that day. Code that takes a day's
    // start to have hour 0 would be wrong here.
    EXPECT_EQ(iso(santiago.startOfDay(noon)), "2024-09-08T04:00:00.000Z");
    EXPECT_EQ(santiago.components(santiago.startOfDay(noon)).hour, 1);
    EXPECT_EQ(santiago.daysBetween(at(santiago, 2024, 9, 7, 23), noon), 1);
}

TEST(Calendar, SubMillisecondPartSurvivesDaySteps) {
    Calendar utc("UTC", "en_US");
    // The fraction is 123 microseconds. A step that cut it to whole milliseconds would make the
    // difference below 123 too small.
    Date d = Date::fromSecondsSince1970(1'741'773'600.000'123);
    auto next = utc.addingDays(1, d);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->microsecondsSince1970() - d.microsecondsSince1970(), 86'400'000'000LL);
}

TEST(Calendar, MonthAndYearStepsClampToTheMonthEnd) {
    Calendar utc("UTC", "en_US");
    struct Case {
        int y, m, d;
        int months, years;
        const char* expected;
    };
    const Case cases[] = {
        {2025, 1, 31, 1, 0, "2025-02-28T09:00:00.000Z"},  {2024, 1, 31, 1, 0, "2024-02-29T09:00:00.000Z"},
        {2025, 3, 31, -1, 0, "2025-02-28T09:00:00.000Z"}, {2024, 2, 29, 0, 1, "2025-02-28T09:00:00.000Z"},
        {2025, 12, 15, 1, 0, "2026-01-15T09:00:00.000Z"}, {2024, 2, 29, 0, 4, "2028-02-29T09:00:00.000Z"},
    };
    for (const Case& c : cases) {
        Date from = at(utc, c.y, c.m, c.d, 9);
        // A zero in months selects the year step, so a case can test one of the two but not both.
        auto result = c.months ? utc.addingMonths(c.months, from) : utc.addingYears(c.years, from);
        EXPECT_EQ(iso(result), c.expected) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(Calendar, StepsOutOfRangeGiveNothing) {
    Calendar utc("UTC", "en_US");
    Date now = at(utc, 2025, 3, 12, 10);
    // Cut to 32 bits, this count would be 0 and the step would seem to succeed with the same date.
    EXPECT_FALSE(utc.addingDays(int64_t{1} << 40, now));
    EXPECT_FALSE(utc.addingDays(4'000'000, now));  // beyond year 9999
    EXPECT_FALSE(utc.addingYears(-3'000'000, now));
    // Hour 24 is refused, not carried into the next day.
    EXPECT_FALSE(utc.settingTime(24, 0, 0, now));
}

TEST(Calendar, SettingTimeTakesNextTimeInAGapAndFirstOfARepeat) {
    Calendar berlin("Europe/Berlin", "en_GB");
    Date springDay = at(berlin, 2025, 3, 30);
    EXPECT_EQ(iso(berlin.settingTime(2, 0, 0, springDay)), "2025-03-30T01:00:00.000Z");  // 03:00 CEST
    // 02:30 does not exist that day. The result is the first time after the gap, 03:00, and not
    // 03:30.
    EXPECT_EQ(iso(berlin.settingTime(2, 30, 0, springDay)), "2025-03-30T01:00:00.000Z");
    Date autumnDay = at(berlin, 2025, 10, 26);
    // 02:30 comes twice, at 00:30 and 01:30 UTC.
    EXPECT_EQ(iso(berlin.settingTime(2, 30, 0, autumnDay)), "2025-10-26T00:30:00.000Z");  // CEST, the first
    EXPECT_EQ(iso(berlin.settingTime(23, 59, 0, autumnDay)), "2025-10-26T22:59:00.000Z");
}

TEST(Calendar, ComponentsWeekdaysAndWeeksFollowTheLocale) {
    Calendar britain("Europe/London", "en_GB");
    Calendar states("America/New_York", "en_US");
    Calendar israel("Asia/Jerusalem", "he_IL");
    Date wednesday = at(britain, 2025, 3, 12, 10, 5, 7);
    auto c = britain.components(wednesday);
    // Weekdays count from Sunday as 1, so Wednesday is 4; firstWeekday below uses the same
    // numbers.
    EXPECT_EQ(std::make_tuple(c.year, c.month, c.day, c.hour, c.minute, c.second, c.weekday),
              std::make_tuple(2025, 3, 12, 10, 5, 7, 4));
    EXPECT_EQ(britain.firstWeekday(), 2);
    EXPECT_EQ(states.firstWeekday(), 1);
    EXPECT_EQ(iso(britain.startOfWeek(wednesday)), "2025-03-10T00:00:00.000Z");
    // New York changed its clocks at 02:00 on Sunday the 9th, so that midnight is still five hours
    // behind UTC, though the 12th is four behind.
    EXPECT_EQ(iso(states.startOfWeek(at(states, 2025, 3, 12))), "2025-03-09T05:00:00.000Z");

    EXPECT_FALSE(britain.isWeekend(at(britain, 2025, 3, 14)));
    EXPECT_TRUE(britain.isWeekend(at(britain, 2025, 3, 15, 12)));
    EXPECT_TRUE(britain.isWeekend(at(britain, 2025, 3, 16, 23, 59)));
    // The weekend is Friday and Saturday in this locale, so Sunday the 16th is a working day.
    EXPECT_TRUE(israel.isWeekend(at(israel, 2025, 3, 14)));
    EXPECT_FALSE(israel.isWeekend(at(israel, 2025, 3, 16)));
}

TEST(Calendar, DateFromFieldsRollsOverLikeALenientCalendar) {
    Calendar utc("UTC", "en_US");
    // February 2025 has 28 days, so day 30 runs two days into March. Callers that need a real date
    // must check the fields themselves.
    auto c = utc.components(at(utc, 2025, 2, 30));
    EXPECT_EQ(std::make_pair(c.month, c.day), std::make_pair(3, 2));
}

TEST(Calendar, EmptyZoneFollowsTheProcessZone) {
    {
        test::ScopedEnv zone("TZ", "America/Sao_Paulo");
        test::ScopedEnv locale("LC_ALL", "pt_BR.UTF-8");
        // The C library reads TZ again on tzset, so it is called after the change and once more
        // after the block.
        tzset();
        Calendar current = Calendar::current();
        EXPECT_EQ(current.timeZoneID(), "America/Sao_Paulo");
        EXPECT_EQ(current.localeID(), "pt_BR");
        EXPECT_EQ(current.firstWeekday(), 1);
    }
    tzset();
    Calendar unknown("No/Such_Zone", "en_US");
    // An unknown zone name does not fail; it falls back to GMT, which a caller can detect through
    // timeZoneID.
    EXPECT_EQ(unknown.timeZoneID(), "GMT");
    Calendar copy = Calendar("Asia/Tokyo", "ja_JP");
    Calendar other = copy;
    EXPECT_EQ(other.timeZoneID(), "Asia/Tokyo");
    // The epoch is 09:00 on 1 January in Tokyo, so that day began at 15:00 UTC the day before. The
    // copy has kept its zone.
    EXPECT_EQ(iso(other.startOfDay(Date::fromSecondsSince1970(0))), "1969-12-31T15:00:00.000Z");
}

}  // namespace
}  // namespace brimlet
