#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "core/focus/DailyStat.h"
#include "core/storage/JSONCoding.h"

namespace brimlet {

// Focus time, sessions, completed tasks and streak at one moment. Seconds
// stay fractional.
struct InsightsSummary {
    double focusSecondsToday = 0;
    double focusSecondsThisWeek = 0;  // from the first day of the current week through today
    int64_t sessionsToday = 0;
    int64_t tasksCompletedToday = 0;
    int64_t tasksCompletedThisWeek = 0;
    int64_t openTasks = 0;
    int64_t streakDays = 0;            // consecutive days with focus; a today without focus yet does not break it
    double averageSessionSeconds = 0;  // over every session passed in
    std::vector<DailyStat> daily;      // oldest first, the last one today

    friend bool operator==(const InsightsSummary&, const InsightsSummary&) = default;
};

template <>
struct JSONCoding<InsightsSummary> {
    static JSONValue encode(const InsightsSummary& s);
    static std::expected<InsightsSummary, std::string> decode(JSONView v);
};

}  // namespace brimlet
