#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/storage/Date.h"
#include "core/tasks/ParsedTaskInput.h"
#include "core/text/Calendar.h"
#include "core/text/Regex.h"

namespace brimlet {

// Natural-language task entry: "call Mira tomorrow at 5pm" gives the title
// "call Mira", tomorrow's day and a reminder at 17:00. Patterns are matched
// case-insensitively; positions count UTF-16 code units.
namespace TaskDateParser {

// Never fails: text without date phrases comes back as its own title.
ParsedTaskInput parse(std::string_view text, Date now, const Calendar& calendar);

// The vocabulary below is the parser's own; it is declared here so that
// its rules can be tested one by one.

struct DayResult {
    Date day;
    std::optional<std::pair<int, int>> defaultTime;  // hour and minute ("tonight")
    friend bool operator==(const DayResult&, const DayResult&) = default;
};

struct TimeMatch {
    Regex::Range range;  // without leading spaces
    int hour = 0;
    int minute = 0;
    friend bool operator==(const TimeMatch&, const TimeMatch&) = default;
};

// One day phrase ("tomorrow", "next friday", "march 3rd", ...); no groups.
const std::u16string& datePattern();
// A day phrase to its day, from `today` (a start of day); nothing when the
// phrase names no day.
std::optional<DayResult> resolveDay(std::u16string_view phrase, Date today, const Calendar& calendar);
// The next day with the weekday (1 Sunday ... 7 Saturday), `from`'s day included.
Date upcoming(int weekday, Date from, const Calendar& calendar);
std::optional<int> weekday(std::u16string_view name);
std::optional<int> monthNumber(std::u16string_view name);
// The five time patterns, tried in order.
const std::array<std::u16string, 5>& timePatterns();
// The first time phrase by pattern order; with `after`, one that begins
// there (after optional white space).
std::optional<TimeMatch> timeMatch(std::u16string_view text, std::optional<int32_t> after = std::nullopt);
// "2", "half an", "a", "one" ... "ten"; anything else is 1. Nothing for a
// number the parser cannot read: digits of another script, or too large.
std::optional<double> number(std::u16string_view word);
// The leftover text tidied into a title.
std::string cleanTitle(std::u16string_view text);

}  // namespace TaskDateParser

}  // namespace brimlet
