/*
 * Checks date texts for several locales, and relative times such as "5 min. ago". The calendar
 * given to a format supplies both its language and its time zone, so one instant is formatted
 * through different calendars and compared as exact text. The relative day names are the
 * exception: they depend on the real clock and are checked by their first word.
 */
#include "core/text/DateFormat.h"

#include <gtest/gtest.h>

#include "core/text/RelativeTimeFormat.h"

namespace brimlet {
namespace {

TEST(DateFormat, TemplatesFollowTheLocaleWithTheSystemsEnglishForms) {
    Calendar us("America/New_York", "en_US");
    Calendar germany("Europe/Berlin", "de_DE");
    Date friday = us.date(2025, 3, 14, 18, 0).value();
    struct Case {
        const char* skeleton;
        const char* english;
    };
    const Case cases[] = {{"EEE", "Fri"}, {"EEEE", "Friday"}, {"MMM d", "Mar 14"}, {"EEE d", "Fri 14"}};
    for (const Case& c : cases) EXPECT_EQ(DateFormat::fromTemplate(c.skeleton, us).format(friday), c.english);
    EXPECT_EQ(DateFormat::fromTemplate("MMM d", germany).format(friday), "14. März");
    // A template names the fields and the locale picks order and punctuation; the pattern below is
    // followed literally.
    EXPECT_EQ(DateFormat::fromTemplate("EEEE d MMMM", us).format(friday), "Friday, March 14");
    // 18:00 in New York is 22:00 UTC, and so 23:00 in Berlin.
    EXPECT_EQ(DateFormat::fromPattern("yyyy-MM-dd HH:mm", germany).format(friday), "2025-03-14 23:00");
}

TEST(DateFormat, ShortTimeUsesPlainSpacesAndTheCalendarsZone) {
    Calendar us("America/New_York", "en_US");
    Calendar britain("Europe/London", "en_GB");
    Date evening = us.date(2025, 3, 14, 18, 0).value();
    // Recent locale data puts a narrow no-break space before PM, which would not equal the plain
    // space here.
    EXPECT_EQ(DateFormat::shortTime(us).format(evening), "6:00 PM");
    EXPECT_EQ(DateFormat::shortTime(britain).format(evening), "22:00");
}

TEST(DateFormat, RelativeDaysNameTodayAndTomorrow) {
    Calendar us("UTC", "en_US");
    // The relative form reads the real clock: a check that straddled
    // midnight is made again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Date now = Date::now();
        std::string today = DateFormat::relativeShortDateTime(us).format(now);
        std::string tomorrow = DateFormat::relativeShortDateTime(us).format(us.addingDays(1, now).value());
        // Tests the day after formatting, so both texts are known to come from the day of now. A
        // second attempt is enough, as another midnight can't follow within moments.
        if (us.startOfDay(now) != us.startOfDay(Date::now())) continue;
        // Finding the word at position 0 means the text starts with it; the time that follows
        // varies.
        EXPECT_EQ(today.rfind("Today", 0), 0u) << today;
        EXPECT_EQ(tomorrow.rfind("Tomorrow", 0), 0u) << tomorrow;
        break;
    }
}

TEST(RelativeTimeFormat, PicksTheLargestWholeUnit) {
    Date base = Date::fromSecondsSince1970(1'741'773'600);
    // The reference time is passed in, so no clock is read. Earlier dates give "ago" and later
    // ones "in": 300 seconds make 5 minutes, and 7,200 make 2 hours.
    EXPECT_EQ(RelativeTimeFormat::abbreviated(base.adding(-300), base, "en_US"), "5 min. ago");
    EXPECT_EQ(RelativeTimeFormat::abbreviated(base.adding(7200), base, "en_US"), "in 2 hr.");
    EXPECT_EQ(RelativeTimeFormat::abbreviated(base.adding(-3 * 86400), base, "en_US"), "3 days ago");
    EXPECT_EQ(RelativeTimeFormat::abbreviated(base.adding(-20), base, "en_US"), "20 sec. ago");
}

}  // namespace
}  // namespace brimlet
