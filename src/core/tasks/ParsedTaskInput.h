#pragma once

#include <optional>
#include <string>

#include "core/storage/Date.h"
#include "core/tasks/TaskRepeat.h"

namespace brimlet {

// What typed task text says: the title with the date phrases taken out, and
// the planned day (a start of day), reminder, deadline and repeat rule.
struct ParsedTaskInput {
    std::string title;
    std::optional<Date> day;
    std::optional<Date> remindAt;
    std::optional<Date> deadline;
    std::optional<TaskRepeat> repeatRule;

    bool hasDates() const { return day || remindAt || deadline || repeatRule; }

    friend bool operator==(const ParsedTaskInput&, const ParsedTaskInput&) = default;
};

}  // namespace brimlet
