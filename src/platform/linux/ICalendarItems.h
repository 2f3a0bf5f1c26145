#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/Date.h"
#include "core/text/Calendar.h"

typedef struct icalcomponent_impl icalcomponent;

namespace brimlet {

// Event fields and recurrence expansion over the components of parsed
// documents (ICalDocument). On the vdir thread only, like all of libical.
namespace ICalendarItems {

// How far one query may go: a rule that would yield thousands of
// occurrences (every minute or second) stops at these bounds, and so do
// many series each walked far for little (rules that seldom or never fall).
struct Budget {
    size_t stepsPerSeries = 20'000;
    size_t stepsPerRange = 100'000;
    size_t occurrencesPerSeries = 500;
    size_t occurrencesPerRange = 5'000;
    size_t occurrences = 0;  // spent so far in this range
    size_t steps = 0;        // periods libical has walked so far in this range

    // Whether the range has nothing left for another series.
    bool spent() const { return occurrences >= occurrencesPerRange || steps >= stepsPerRange; }
};

// One occurrence of an event: its times and the component it shows (the
// series or its override).
struct Occurrence {
    Date start;
    Date end;
    bool isAllDay = false;
    icalcomponent* component = nullptr;
};

// The components of one UID: the series (or single event) and its overrides.
struct Series {
    icalcomponent* master = nullptr;
    std::vector<icalcomponent*> overrides;
};

// A DATE is local midnight (all-day, end exclusive); a floating time is
// local; a TZID uses the file's VTIMEZONE, else the system's zone data.
std::optional<Date> instant(icalcomponent* component, int propertyKind, const Calendar& local, bool* isDate = nullptr);

// Every occurrence overlapping [from, to): RRULE, RDATE and EXDATE expanded,
// overrides applied, cancelled ones dropped.
std::vector<Occurrence> expand(const Series& series, Date from, Date to, const Calendar& local, Budget& budget);

// Texts of a component; none when missing or empty.
std::optional<std::string> text(icalcomponent* component, int propertyKind);
std::string uid(icalcomponent* component);

// Marks a to-do completed at `now`: its status, completion time, percentage
// and modification time (one value of each), the rest kept.
void markCompleted(icalcomponent* todo, Date now);

}  // namespace ICalendarItems

}  // namespace brimlet
