#pragma once

#include <string>

// iCalendar files as the common CalDAV sync tools and reminder apps leave
// them in a vdir: CRLF line ends, folded lines, time zones, alarms, rules.
namespace brimlet::test::VdirFixtures {

// The Berlin zone as reminder apps write it, with its daylight rules.
inline const std::string berlinZone =
    "BEGIN:VTIMEZONE\r\n"
    "TZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\n"
    "TZOFFSETFROM:+0100\r\n"
    "TZOFFSETTO:+0200\r\n"
    "TZNAME:CEST\r\n"
    "DTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
    "END:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\n"
    "TZOFFSETFROM:+0200\r\n"
    "TZOFFSETTO:+0100\r\n"
    "TZNAME:CET\r\n"
    "DTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "END:STANDARD\r\n"
    "END:VTIMEZONE\r\n";

// A timed reminder in a named zone, with everything a sync must keep.
// clang-format off
inline const std::string berlinTodo =
    std::string(
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Example Corp//Reminders 5.2//EN\r\n") +
    berlinZone +
    "BEGIN:VTODO\r\n"
    "UID:8F2C1E4A-0B7D-4C55-9E3A-1D2B3C4D5E6F\r\n"
    "DTSTAMP:20261201T080000Z\r\n"
    "CREATED:20261130T080000Z\r\n"
    "LAST-MODIFIED:20261201T080000Z\r\n"
    "SUMMARY:Renew the passport before the trip to the mountains with the whole f\r\n"
    " amily\r\n"
    "DESCRIPTION:Bring two photos\\, the old passport and the form.\r\n"
    "DUE;TZID=Europe/Berlin:20261220T093000\r\n"
    "RRULE:FREQ=YEARLY\r\n"
    "X-APPLE-SORT-ORDER:42\r\n"
    "BEGIN:VALARM\r\n"
    "ACTION:DISPLAY\r\n"
    "DESCRIPTION:Reminder\r\n"
    "TRIGGER;RELATED=START:-PT15M\r\n"
    "END:VALARM\r\n"
    "END:VTODO\r\n"
    "END:VCALENDAR\r\n";
// clang-format on

// A completed reminder due on a day, with no LAST-MODIFIED (DTSTAMP counts).
inline const std::string completedDayTodo =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Example//Tasks//EN\r\n"
    "BEGIN:VTODO\r\n"
    "UID:done-1@example.org\r\n"
    "DTSTAMP:20261205T120000Z\r\n"
    "SUMMARY:Water the plants\r\n"
    "DUE;VALUE=DATE:20261205\r\n"
    "STATUS:COMPLETED\r\n"
    "COMPLETED:20261205T113000Z\r\n"
    "PERCENT-COMPLETE:100\r\n"
    "END:VTODO\r\n"
    "END:VCALENDAR\r\n";

// Open, due at a UTC time, untitled after trimming.
inline const std::string utcUntitledTodo =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Example//Tasks//EN\r\n"
    "BEGIN:VTODO\r\n"
    "UID:utc-1@example.org\r\n"
    "DTSTAMP:20261210T100000Z\r\n"
    "LAST-MODIFIED:20261210T100000Z\r\n"
    "SUMMARY:   \r\n"
    "DUE:20261221T170000Z\r\n"
    "END:VTODO\r\n"
    "END:VCALENDAR\r\n";

// Floating due time: the wall time wherever the user is.
inline const std::string floatingTodo =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Example//Tasks//EN\r\n"
    "BEGIN:VTODO\r\n"
    "UID:floating-1@example.org\r\n"
    "DTSTAMP:20261210T100000Z\r\n"
    "SUMMARY:Call Mira\r\n"
    "DUE:20261222T080000\r\n"
    "END:VTODO\r\n"
    "END:VCALENDAR\r\n";

inline const std::string noUIDTodo =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Example//Tasks//EN\r\n"
    "BEGIN:VTODO\r\n"
    "DTSTAMP:20261210T100000Z\r\n"
    "SUMMARY:Nobody can link me\r\n"
    "END:VTODO\r\n"
    "END:VCALENDAR\r\n";

// Same UID as floatingTodo, in a file that sorts after it.
inline const std::string duplicateOfFloating =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Example//Tasks//EN\r\n"
    "BEGIN:VTODO\r\n"
    "UID:floating-1@example.org\r\n"
    "DTSTAMP:20261210T100000Z\r\n"
    "SUMMARY:A copy that must not count\r\n"
    "END:VTODO\r\n"
    "END:VCALENDAR\r\n";

inline const std::string eventOnly =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Example//Calendar//EN\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:event-1@example.org\r\n"
    "DTSTAMP:20261210T100000Z\r\n"
    "DTSTART:20261222T090000Z\r\n"
    "DTEND:20261222T100000Z\r\n"
    "SUMMARY:Stand-up\r\n"
    "END:VEVENT\r\n"
    "END:VCALENDAR\r\n";

}  // namespace brimlet::test::VdirFixtures
