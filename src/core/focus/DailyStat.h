#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "core/storage/Date.h"
#include "core/storage/JSONCoding.h"

namespace brimlet {

// One day of the insights series. Its identity is its date.
struct DailyStat {
    Date date;                // the start of the day in the calendar that was used
    double focusSeconds = 0;  // summed duration of the sessions that started that day
    int64_t sessions = 0;
    int64_t tasksCompleted = 0;

    friend bool operator==(const DailyStat&, const DailyStat&) = default;
};

template <>
struct JSONCoding<DailyStat> {
    static JSONValue encode(const DailyStat& s);
    static std::expected<DailyStat, std::string> decode(JSONView v);
};

}  // namespace brimlet
