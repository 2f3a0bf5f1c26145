/*
 * Checks the ready-made dates offered for tasks and the short texts that show them. The choices
 * start from a given moment and follow the calendar's zone, first weekday and weekend, so the same
 * call differs between Britain, the United States and Israel. Results that carry an hour are also
 * tested at the exact boundary, where they must move on to a later day. The last test covers how a
 * date is worded relative to today.
 */
#include "core/tasks/TaskDates.h"

#include <gtest/gtest.h>

namespace brimlet {
namespace {

std::string show(const Calendar& calendar, Date date) {
    return DateFormat::fromPattern("EEE d MMM yyyy HH:mm", calendar).format(date);
}

TEST(TaskDates, QuickChoicesFollowTheLocalesWeek) {
    const Calendar britain("Europe/London", "en_GB");
    const Calendar states("America/New_York", "en_US");
    const Calendar israel("Asia/Jerusalem", "en_IL");
    const Date wednesday = britain.date(2025, 3, 12, 10).value();
    const Date thursday = britain.date(2025, 3, 13, 10).value();
    const Date saturday = britain.date(2025, 3, 15, 10).value();
    const Date sunday = britain.date(2025, 3, 16, 10).value();
    EXPECT_EQ(show(britain, TaskDates::day(0, wednesday, britain)), "Wed 12 Mar 2025 00:00");
    EXPECT_EQ(show(britain, TaskDates::day(7, wednesday, britain)), "Wed 19 Mar 2025 00:00");
    // The next week begins on the locale's first weekday: Monday the 17th here, but Sunday the
    // 16th for the United States below.
    EXPECT_EQ(show(britain, TaskDates::nextWeek(wednesday, britain)), "Mon 17 Mar 2025 00:00");
    EXPECT_EQ(show(britain, TaskDates::nextWeek(sunday, britain)), "Mon 17 Mar 2025 00:00");
    Date usWednesday = states.date(2025, 3, 12, 10).value();
    EXPECT_EQ(show(states, TaskDates::nextWeek(usWednesday, states)), "Sun 16 Mar 2025 00:00");
    EXPECT_EQ(show(britain, TaskDates::thisWeekend(thursday, britain)), "Sat 15 Mar 2025 00:00");
    EXPECT_EQ(show(britain, TaskDates::thisWeekend(saturday, britain)), "Sat 15 Mar 2025 00:00");
    // On the second day of a weekend the answer is that same day, not the Saturday already past.
    EXPECT_EQ(show(britain, TaskDates::thisWeekend(sunday, britain)), "Sun 16 Mar 2025 00:00");
    Date israelThursday = israel.date(2025, 3, 13, 10).value();
    // The weekend starts on Friday here, so from Thursday it is one day away.
    EXPECT_EQ(show(israel, TaskDates::thisWeekend(israelThursday, israel)), "Fri 14 Mar 2025 00:00");
}

TEST(TaskDates, AWeekendSnoozeIsAlwaysStillAhead) {
    const Calendar britain("Europe/London", "en_GB");
    const Calendar israel("Asia/Jerusalem", "en_IL");
    auto at = [&](const Calendar& c, int d, int h, int m = 0) { return c.date(2025, 3, d, h, m).value(); };
    struct Case {
        // A reference, so the calendars above must outlive the table.
        const Calendar& calendar;
        int day, hour, minute;
        const char* expected;
    };
    const Case cases[] = {
        {britain, 13, 10, 0, "Sat 15 Mar 2025 10:00"},  // a Thursday: the coming Saturday
        {britain, 15, 9, 59, "Sat 15 Mar 2025 10:00"},  // Saturday before ten: today
        {britain, 15, 10, 0, "Sun 16 Mar 2025 10:00"},  // Saturday at ten: not now, tomorrow
        {britain, 16, 12, 0, "Sat 22 Mar 2025 10:00"},  // Sunday noon: the next weekend
        {israel, 15, 11, 0, "Fri 21 Mar 2025 10:00"},   // a Friday-Saturday weekend, late Saturday
    };
    for (const auto& c : cases) {
        Date now = at(c.calendar, c.day, c.hour, c.minute);
        Date result = TaskDates::weekendAt(10, now, c.calendar);
        EXPECT_EQ(show(c.calendar, result), c.expected) << show(c.calendar, now);
        // The text above is only exact to the minute; this demands a result strictly after now.
        EXPECT_GT(result, now);
    }
}

TEST(TaskDates, EveningsAndEndsOfTheWeek) {
    const Calendar britain("Europe/London", "en_GB");
    auto at = [&](int d, int h, int m = 0, int s = 0) { return britain.date(2025, 3, d, h, m, s).value(); };
    EXPECT_EQ(show(britain, TaskDates::endOfWeek(at(14, 17, 59), britain)), "Fri 14 Mar 2025 18:00");
    // At exactly 18:00 on Friday the week counts as over, so the answer is seven days later; one
    // minute earlier it was still the same day.
    EXPECT_EQ(show(britain, TaskDates::endOfWeek(at(14, 18), britain)), "Fri 21 Mar 2025 18:00");
    EXPECT_EQ(show(britain, TaskDates::endOfWeek(at(15, 9), britain)), "Fri 21 Mar 2025 18:00");
    EXPECT_EQ(show(britain, TaskDates::next(18, at(12, 17, 59), britain)), "Wed 12 Mar 2025 18:00");
    EXPECT_EQ(show(britain, TaskDates::next(18, at(12, 18), britain)), "Thu 13 Mar 2025 18:00");
    // Checked apart because the printed pattern leaves out seconds: the day ends at 23:59:00.
    EXPECT_EQ(britain.components(TaskDates::endOf(at(12, 3), britain)).second, 0);
    EXPECT_EQ(show(britain, TaskDates::endOf(at(12, 3), britain)), "Wed 12 Mar 2025 23:59");
}

TEST(TaskDates, DaysAcrossAClockChange) {
    const Calendar berlin("Europe/Berlin", "en_GB");
    Date friday = berlin.date(2025, 3, 28, 12).value();
    // Counted in calendar days: seven times 24 hours from Friday's midnight would land at 01:00,
    // since one night is an hour shorter.
    EXPECT_EQ(show(berlin, TaskDates::day(7, friday, berlin)), "Fri 4 Apr 2025 00:00");
    Date sunday = berlin.date(2025, 3, 30).value();
    // 02:00 does not exist on this day, so the first moment after the gap is used.
    EXPECT_EQ(show(berlin, TaskDates::at(2, sunday, berlin)), "Sun 30 Mar 2025 03:00");
}

TEST(TaskDates, LabelsColumnsAndChips) {
    const Calendar us("America/New_York", "en_US");
    const Date now = us.date(2025, 3, 12, 10).value();  // Wednesday
    auto day = [&](int d, int h = 0, int m = 0) { return us.date(2025, 3, d, h, m).value(); };
    struct Case {
        Date date;
        const char* label;
        const char* column;
    };
    // Weekday names reach six days ahead: the 18th is "Tue", but the 19th is "Mar 19", because
    // "Wed" could also mean today. Whole days are compared, so 23:00 tomorrow is still "Tomorrow".
    // A column says "Tue 11" where the label says "Yesterday".
    const Case cases[] = {
        {day(12, 8), "Today", "Today"}, {day(13, 23), "Tomorrow", "Tomorrow"}, {day(11), "Yesterday", "Tue 11"},
        {day(14), "Fri", "Fri 14"},     {day(18, 22), "Tue", "Tue 18"},        {day(19), "Mar 19", "Wed 19"},
        {day(3), "Mar 3", "Mon 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TaskDates::label(c.date, now, us), c.label);
        EXPECT_EQ(TaskDates::column(c.date, now, us), c.column);
    }
    // A reminder for today shows its time alone; on other days the day label comes first.
    EXPECT_EQ(TaskDates::reminder(day(12, 18), now, us), "6:00 PM");
    EXPECT_EQ(TaskDates::reminder(day(14, 9, 30), now, us), "Fri 9:30 AM");
    // 23:59 is what a deadline without a typed time gets, so the time is left out; 17:00 below is
    // shown.
    EXPECT_EQ(TaskDates::deadline(day(13, 23, 59), now, us), "Tomorrow");
    EXPECT_EQ(TaskDates::deadline(day(13, 17), now, us), "Tomorrow 5:00 PM");
    EXPECT_EQ(TaskDates::longWeekday(us).format(day(14)), "Friday");
}

}  // namespace
}  // namespace brimlet
