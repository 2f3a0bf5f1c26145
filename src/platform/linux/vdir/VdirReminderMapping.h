#pragma once

#include <libical/ical.h>

#include "core/storage/Date.h"
#include "core/tasks/ReminderSnapshot.h"
#include "core/text/Calendar.h"
#include "platform/ReminderStore.h"

namespace brimlet {

// Between a VTODO and the sync's view of a reminder. Used on the vdir thread.
namespace VdirReminderMapping {

// SUMMARY (trimmed; "Untitled" when empty), STATUS/COMPLETED, DUE (a date:
// the start of that day in the calendar; a date-time in UTC, in its TZID, or
// floating: the wall time in the calendar's zone), LAST-MODIFIED else DTSTAMP.
ReminderSnapshot snapshot(icalcomponent* todo, const Calendar& calendar);

// Writes title, completion and due date into the VTODO in place and leaves
// every other property alone. Completing sets STATUS, COMPLETED and
// PERCENT-COMPLETE; un-completing removes them. A DUE that already says the
// same stays as it was written (its zone kept); a new one is a date, or a
// date-time in UTC. LAST-MODIFIED and DTSTAMP become now.
void fill(icalcomponent* todo, const ReminderWrite& write, const Calendar& calendar, Date now);

// Whether the VTODO is a series (it has an RRULE).
bool repeats(icalcomponent* todo);
// Moves a series on to its next occurrence after the current one: the
// rule's anchor (DTSTART, else DUE) becomes that occurrence, the other one
// moves by the same step, a COUNT loses the occurrences used up, and the
// series is open again. False (nothing changed) when the rule has ended.
bool moveToNextOccurrence(icalcomponent* todo, Date now);
// Turns a copy of a series into its done occurrence as an item of its own:
// the rule dropped, the new UID, RELATED-TO the series, filled from the write.
void makeDoneOccurrence(icalcomponent* todo, const std::string& uid, const ReminderWrite& write,
                        const Calendar& calendar, Date now);

// A new VTODO with the UID, filled from the write.
icalcomponent* makeTodo(const std::string& uid, const ReminderWrite& write, const Calendar& calendar, Date now);

}  // namespace VdirReminderMapping

}  // namespace brimlet
