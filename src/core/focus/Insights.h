#pragma once

#include <cstdint>
#include <vector>

#include "core/focus/FocusSession.h"
#include "core/focus/InsightsSummary.h"
#include "core/tasks/TaskItem.h"
#include "core/text/Calendar.h"

namespace brimlet {

namespace Insights {

// The summary at `now` over sessions and tasks in any order, with a daily
// series of `days` entries (clamped to 1...366) in the calendar's days and
// weeks. Sessions count on the day they started; tasks on the day of
// completedAt when done. Reads nothing else and never fails.
InsightsSummary summarize(const std::vector<FocusSession>& sessions, const std::vector<TaskItem>& tasks, int64_t days,
                          Date now, const Calendar& calendar);

}  // namespace Insights

}  // namespace brimlet
