/*
 * Builds the insights summary from sessions and tasks, and converts it and its daily entries to
 * and from JSON. summarize first gathers durations and counts into tables keyed by the start of a
 * day, then reads the daily series, the week's totals, the streak and today's figures from them.
 * Keys and lookups must therefore both be starts of days in the same calendar. The requested
 * number of days limits only the daily series.
 */
#include "core/focus/Insights.h"

#include <algorithm>
#include <unordered_map>

namespace brimlet {

JSONValue JSONCoding<DailyStat>::encode(const DailyStat& s) {
    return JSONObjectWriter()
        .set("date", s.date)
        .set("focusSeconds", s.focusSeconds)
        .set("sessions", s.sessions)
        .set("tasksCompleted", s.tasksCompleted)
        .build();
}

std::expected<DailyStat, std::string> JSONCoding<DailyStat>::decode(JSONView v) {
    JSONObjectReader r(v);
    DailyStat s;
    s.date = r.required<Date>("date");
    s.focusSeconds = r.required<double>("focusSeconds");
    s.sessions = r.required<int64_t>("sessions");
    s.tasksCompleted = r.required<int64_t>("tasksCompleted");
    return r.finish(std::move(s));
}

JSONValue JSONCoding<InsightsSummary>::encode(const InsightsSummary& s) {
    return JSONObjectWriter()
        .set("focusSecondsToday", s.focusSecondsToday)
        .set("focusSecondsThisWeek", s.focusSecondsThisWeek)
        .set("sessionsToday", s.sessionsToday)
        .set("tasksCompletedToday", s.tasksCompletedToday)
        .set("tasksCompletedThisWeek", s.tasksCompletedThisWeek)
        .set("openTasks", s.openTasks)
        .set("streakDays", s.streakDays)
        .set("averageSessionSeconds", s.averageSessionSeconds)
        .set("daily", s.daily)
        .build();
}

std::expected<InsightsSummary, std::string> JSONCoding<InsightsSummary>::decode(JSONView v) {
    JSONObjectReader r(v);
    InsightsSummary s;
    s.focusSecondsToday = r.required<double>("focusSecondsToday");
    s.focusSecondsThisWeek = r.required<double>("focusSecondsThisWeek");
    s.sessionsToday = r.required<int64_t>("sessionsToday");
    s.tasksCompletedToday = r.required<int64_t>("tasksCompletedToday");
    s.tasksCompletedThisWeek = r.required<int64_t>("tasksCompletedThisWeek");
    s.openTasks = r.required<int64_t>("openTasks");
    s.streakDays = r.required<int64_t>("streakDays");
    s.averageSessionSeconds = r.required<double>("averageSessionSeconds");
    s.daily = r.required<std::vector<DailyStat>>("daily");
    return r.finish(std::move(s));
}

namespace Insights {

namespace {

// Lets a Date key an unordered_map by its microsecond count. A lookup needs the exact instant, not
// just some time on the same day.
struct DateHash {
    size_t operator()(Date date) const noexcept { return std::hash<int64_t>()(date.microsecondsSince1970()); }
};

template <class V>
using DayTable = std::unordered_map<Date, V, DateHash>;

// Uses find because the table's [] would insert an entry for each day asked about. A day without
// one reads as zero.
template <class V>
V valueOn(const DayTable<V>& table, Date day) {
    auto it = table.find(day);
    return it == table.end() ? V{} : it->second;
}

// The start of the day `offset` calendar days from `day`. Days are keyed by
// their start, so a step that lands on a later wall time (a zone whose
// midnight is skipped) is brought back to the start of its day.
std::optional<Date> dayOffset(const Calendar& calendar, Date day, int64_t offset) {
    // A calendar step rather than 86400 seconds, since a day with a clock change can last 23 or 25
    // hours.
    auto moved = calendar.addingDays(offset, day);
    if (!moved) return std::nullopt;
    return calendar.startOfDay(*moved);
}

}  // namespace

InsightsSummary summarize(const std::vector<FocusSession>& sessions, const std::vector<TaskItem>& tasks, int64_t days,
                          Date now, const Calendar& calendar) {
    // 0 or a negative number gives today alone, and 1000 gives 366. The clamp also bounds the
    // reserve below.
    const int64_t count = std::clamp<int64_t>(days, 1, 366);
    const Date today = calendar.startOfDay(now);

    DayTable<double> focus;
    DayTable<int64_t> sessionCounts;
    double totalDuration = 0;
    for (const auto& session : sessions) {
        // A session belongs wholly to the day it started: one from 23:50 to 00:20 adds its 30
        // minutes to the first day.
        Date day = calendar.startOfDay(session.startedAt);
        focus[day] += session.duration;
        sessionCounts[day] += 1;
        totalDuration += session.duration;
    }

    DayTable<int64_t> completed;
    int64_t open = 0;
    for (const auto& task : tasks) {
        if (!task.isDone) {
            ++open;
            continue;
        }
        // A done task without a completion time counts neither as open nor for a day.
        if (task.completedAt) completed[calendar.startOfDay(*task.completedAt)] += 1;
    }

    InsightsSummary summary;
    summary.daily.reserve(static_cast<size_t>(count));
    // Goes from the oldest day to today, so the series is in date order: a count of 7 runs through
    // offsets 6 to 0. A day the calendar cannot give is left out, which makes the series shorter.
    for (int64_t offset = count - 1; offset >= 0; --offset) {
        auto date = dayOffset(calendar, today, -offset);
        if (!date) continue;
        summary.daily.push_back({.date = *date,
                                 .focusSeconds = valueOn(focus, *date),
                                 .sessions = valueOn(sessionCounts, *date),
                                 .tasksCompleted = valueOn(completed, *date)});
    }

    // Without a week start from the calendar, the week shrinks to today. Both ends are included
    // below, and days after today are left out.
    Date weekStart = calendar.startOfWeek(now).value_or(today);
    for (const auto& [day, seconds] : focus)
        if (weekStart <= day && day <= today) summary.focusSecondsThisWeek += seconds;
    for (const auto& [day, number] : completed)
        if (weekStart <= day && day <= today) summary.tasksCompletedThisWeek += number;

    // A today without focus does not end the streak: counting then starts at yesterday. If
    // yesterday cannot be computed, today stands in, and its zero stops the loop at once.
    Date streakDay = valueOn(focus, today) > 0 ? today : dayOffset(calendar, today, -1).value_or(today);
    // Walks back until a day without focus. Focus on the last two days but none yet today gives a
    // streak of 2.
    while (valueOn(focus, streakDay) > 0) {
        ++summary.streakDays;
        auto previous = dayOffset(calendar, streakDay, -1);
        // Each step has to go strictly back, or the loop could count the same day without end.
        if (!previous || *previous >= streakDay) break;
        streakDay = *previous;
    }

    summary.focusSecondsToday = valueOn(focus, today);
    summary.sessionsToday = valueOn(sessionCounts, today);
    summary.tasksCompletedToday = valueOn(completed, today);
    summary.openTasks = open;
    // The average covers the whole list passed in, not just the days of the series, and an empty
    // list gives 0 instead of a division by zero.
    summary.averageSessionSeconds = sessions.empty() ? 0 : totalDuration / static_cast<double>(sessions.size());
    return summary;
}

}  // namespace Insights

}  // namespace brimlet
