/*
 * Checks how focus sessions and tasks are condensed into one summary: a series of days ending
 * today, totals for today and this week, a streak and an average. Each test builds a calendar with
 * an explicit zone and locale, makes its input through the helpers, and passes the current instant
 * in, so results do not depend on the machine. The calendar decides both where a day begins and on
 * which weekday a week starts, which is why many cases sit next to midnight, a clock change or a
 * weekend. The last test fixes the JSON form of the summary.
 */
#include <gtest/gtest.h>

#include "core/focus/Insights.h"
#include "core/storage/BrimletDateCoding.h"

namespace brimlet {
namespace {

// Fixed zones; the calendar carries its zone, so nothing here reads TZ.
Date local(const Calendar& calendar, int y, int m, int d, int h = 12, int min = 0) {
    return *calendar.date(y, m, d, h, min);
}

// Sessions made here share one id, and the tests still expect each to be counted: a summary does
// not remove duplicates by id.
FocusSession session(Date start, double duration, bool completed = true) {
    return FocusSession{.id = "0F8FAD5B-D9CB-469F-A165-70867728950E",
                        .startedAt = start,
                        .endedAt = start.adding(duration),
                        .duration = duration,
                        .completed = completed};
}

TaskItem task(bool done, std::optional<Date> completedAt) {
    TaskItem t("7C9E6679-7425-40DE-944B-E07FC1F90AE7", "t", done, Date::fromSecondsSince1970(0), completedAt);
    return t;
}

TEST(Insights, SeriesLengthIsClampedAndEndsToday) {
    Calendar calendar("Europe/Berlin", "de_DE");
    Date now = local(calendar, 2026, 3, 10, 15);
    for (int64_t days : {0, -5}) {
        auto summary = Insights::summarize({}, {}, days, now, calendar);
        ASSERT_EQ(summary.daily.size(), 1u) << days;
        EXPECT_EQ(summary.daily[0].date, local(calendar, 2026, 3, 10, 0));
    }
    auto longest = Insights::summarize({}, {}, 1000, now, calendar);
    // 10 March 2025 lies 365 days before 10 March 2026, and counting both ends gives the maximum
    // of 366 entries.
    ASSERT_EQ(longest.daily.size(), 366u);
    EXPECT_EQ(longest.daily.front().date, local(calendar, 2025, 3, 10, 0));
    EXPECT_EQ(longest.daily.back().date, local(calendar, 2026, 3, 10, 0));
    // Across the change to summer time on 29 March every entry is a start of day.
    auto spring = Insights::summarize({}, {}, 3, local(calendar, 2026, 3, 30, 9), calendar);
    ASSERT_EQ(spring.daily.size(), 3u);
    EXPECT_EQ(spring.daily[1].date, local(calendar, 2026, 3, 29, 0));
    // The clocks skip an hour on 29 March, so that day lasts 23 hours. Stepping back by 86400 s at
    // a time would miss the true start of day.
    EXPECT_EQ(spring.daily[2].date.secondsSince(spring.daily[1].date), 23 * 3600);
}

TEST(Insights, EmptyInputGivesZeros) {
    Calendar calendar("UTC", "en_US");
    auto summary = Insights::summarize({}, {}, 7, local(calendar, 2026, 1, 5), calendar);
    // Only daily is carried over, so every other field has to equal its default.
    EXPECT_EQ(summary, (InsightsSummary{.daily = summary.daily}));
    ASSERT_EQ(summary.daily.size(), 7u);
    for (const auto& day : summary.daily) {
        EXPECT_EQ(day.focusSeconds, 0);
        EXPECT_EQ(day.sessions, 0);
        EXPECT_EQ(day.tasksCompleted, 0);
    }
}

TEST(Insights, SessionsCountOnTheirStartDayAndAllCountInTheAverage) {
    Calendar calendar("America/New_York", "en_US");
    Date now = local(calendar, 2026, 6, 11, 10);
    std::vector<FocusSession> sessions{
        session(local(calendar, 2026, 6, 10, 23, 50), 3000, false),  // runs past midnight
        session(local(calendar, 2026, 6, 11, 8), 1500), session(local(calendar, 2026, 6, 11, 9), 600.5, false),
        session(local(calendar, 2026, 6, 12, 9), 900),  // after today: the average only
    };
    auto summary = Insights::summarize(sessions, {}, 3, now, calendar);
    ASSERT_EQ(summary.daily.size(), 3u);
    EXPECT_EQ(summary.daily[1].focusSeconds, 3000);
    EXPECT_EQ(summary.daily[1].sessions, 1);
    EXPECT_EQ(summary.daily[2].focusSeconds, 2100.5);
    EXPECT_EQ(summary.daily[2].sessions, 2);
    EXPECT_EQ(summary.focusSecondsToday, 2100.5);
    EXPECT_EQ(summary.sessionsToday, 2);
    // The divisor is 4, with tomorrow's session included: 6000.5 / 4 = 1500.125.
    EXPECT_DOUBLE_EQ(summary.averageSessionSeconds, (3000 + 1500 + 600.5 + 900) / 4);
    // Sunday 7 June starts the week in the United States.
    EXPECT_EQ(summary.focusSecondsThisWeek, 5100.5);
}

TEST(Insights, StreakCountsBackFromTodayOrYesterday) {
    Calendar calendar("Asia/Tokyo", "ja_JP");
    Date now = local(calendar, 2026, 4, 20, 18);
    struct Case {
        std::vector<int> daysAgo;
        int64_t streak;
    };
    Case cases[] = {
        {{1, 2}, 2},                               // none yet today: not broken, not counted
        {{0, 1, 2}, 3}, {{0}, 1}, {{2, 3, 4}, 0},  // no focus today or yesterday
        {{0, 1, 3}, 2},                            // a gap stops the walk
        {{}, 0},
    };
    for (const auto& c : cases) {
        std::vector<FocusSession> sessions;
        // Steps in calendar days from now, so each session falls on its own day at the same local
        // time.
        for (int ago : c.daysAgo) sessions.push_back(session(*calendar.addingDays(-ago, now), 60));
        EXPECT_EQ(Insights::summarize(sessions, {}, 7, now, calendar).streakDays, c.streak)
            << testing::PrintToString(c.daysAgo);
    }
}

TEST(Insights, TasksCountByCompletionDayWhenDone) {
    Calendar calendar("Europe/London", "en_GB");
    Date now = local(calendar, 2026, 2, 4, 12);  // a Wednesday
    std::vector<TaskItem> tasks{
        task(true, local(calendar, 2026, 2, 4, 9)),
        task(true, local(calendar, 2026, 2, 2, 9)),   // Monday: this week
        task(true, local(calendar, 2026, 2, 1, 9)),   // Sunday: last week in Britain
        task(true, std::nullopt),                     // done without a date: nowhere
        task(false, local(calendar, 2026, 2, 4, 9)),  // open, whatever its date
        task(false, std::nullopt),
    };
    auto summary = Insights::summarize({}, tasks, 7, now, calendar);
    EXPECT_EQ(summary.tasksCompletedToday, 1);
    EXPECT_EQ(summary.tasksCompletedThisWeek, 2);
    // Counts the two tasks that are not done, with or without a completion date.
    EXPECT_EQ(summary.openTasks, 2);
    EXPECT_EQ(summary.daily.back().tasksCompleted, 1);
    // The seven entries run from 29 January to 4 February, so index 3 is 1 February. That Sunday
    // is in the series although it is outside the current week.
    EXPECT_EQ(summary.daily[3].tasksCompleted, 1);  // 1 February
}

TEST(Insights, WeekStartFollowsTheLocaleFirstWeekday) {
    // Both calendars use UTC and differ only in locale, so a different weekly total can only come
    // from the first weekday.
    Calendar monday("UTC", "de_DE");
    Calendar sunday("UTC", "en_US");
    Date mondayMorning = local(monday, 2026, 6, 8, 7);
    std::vector<FocusSession> sessions{session(local(monday, 2026, 6, 7, 20), 1200),
                                       session(local(monday, 2026, 6, 8, 6), 300)};
    EXPECT_EQ(Insights::summarize(sessions, {}, 7, mondayMorning, monday).focusSecondsThisWeek, 300);
    // 8 June 2026 is a Monday. Counting from Sunday adds the evening of 7 June: 1200 + 300 = 1500,
    // against 300 when the week starts on Monday.
    EXPECT_EQ(Insights::summarize(sessions, {}, 7, mondayMorning, sunday).focusSecondsThisWeek, 1500);
}

TEST(Insights, ADayWhoseMidnightIsSkippedStillGetsItsSessions) {
    // São Paulo moved from 00:00 to 01:00 on 4 November 2018.
    Calendar calendar("America/Sao_Paulo", "pt_BR");
    Date now = local(calendar, 2018, 11, 5, 12);
    std::vector<FocusSession> sessions{session(local(calendar, 2018, 11, 4, 10), 1800),
                                       session(local(calendar, 2018, 11, 5, 10), 600)};
    auto summary = Insights::summarize(sessions, {}, 2, now, calendar);
    ASSERT_EQ(summary.daily.size(), 2u);
    // The expected value comes from startOfDay because 00:00 did not exist on that date; the day
    // began at 01:00.
    EXPECT_EQ(summary.daily[0].date, calendar.startOfDay(local(calendar, 2018, 11, 4, 10)));
    EXPECT_EQ(summary.daily[0].focusSeconds, 1800);
    // The walk back from 5 November has to land on the shortened day as well, or the streak would
    // stop at 1.
    EXPECT_EQ(summary.streakDays, 2);
}

TEST(Insights, SummaryCodesWithItsFieldNames) {
    Calendar calendar("UTC", "en_US");
    Date now = local(calendar, 2026, 1, 1, 12);
    auto summary = Insights::summarize({session(now.adding(-3600), 90.25)}, {}, 1, now, calendar);
    // The keys come in alphabetical order without spaces, and dates carry milliseconds and a Z.
    // The comparison is on the exact text, so a renamed field shows up here.
    EXPECT_EQ(toJSON(summary).jsonString(),
              R"({"averageSessionSeconds":90.25,"daily":[{"date":"2026-01-01T00:00:00.000Z","focusSeconds":90.25,)"
              R"("sessions":1,"tasksCompleted":0}],"focusSecondsThisWeek":90.25,"focusSecondsToday":90.25,)"
              R"("openTasks":0,"sessionsToday":1,"streakDays":1,"tasksCompletedThisWeek":0,"tasksCompletedToday":0})");
    EXPECT_EQ(fromJSON<InsightsSummary>(toJSON(summary)), summary);
}

}  // namespace
}  // namespace brimlet
