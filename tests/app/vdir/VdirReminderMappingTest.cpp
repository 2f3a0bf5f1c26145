/*
 * Tests the mapping between the VTODO items of iCalendar text and the app's reminder values, in
 * both directions. Each test parses text into an ICalDocument, hands its master VTODO to a mapping
 * function, then checks the snapshot that comes back or the text the document serializes to. The
 * writing functions change the component in place, so serialize() has to come after them. Every
 * date is fixed, including the `now` given to a write, so expected lines can be spelled out to the
 * second.
 */
#include <gtest/gtest.h>

#include "platform/linux/vdir/ICalDocument.h"
#include "platform/linux/vdir/VdirReminderMapping.h"
#include "support/VdirFixtures.h"

namespace brimlet {
namespace {

namespace fixtures = test::VdirFixtures;
using VdirReminderMapping::fill;
using VdirReminderMapping::snapshot;

// The reader's calendar in all snapshot and fill calls here. Berlin is one hour ahead of UTC in
// winter and two in summer, so a mixed-up zone shows as a wrong hour.
Calendar berlin() {
    return Calendar("Europe/Berlin", "en_US");
}
// Expected instants are built in UTC, apart from the reader's calendar under test. The result of
// date() is dereferenced unchecked, so the arguments must name a real date.
Date utc(int year, int month, int day, int hour, int minute = 0) {
    return *Calendar("UTC", "en_US").date(year, month, day, hour, minute);
}

// Swaps only the first match. `find` must occur in the fixture: otherwise text.find gives npos and
// replace throws std::out_of_range, which fails the test instead of letting it run on unchanged
// text.
std::string withLine(const std::string& fixture, const std::string& find, const std::string& replace) {
    std::string text = fixture;
    text.replace(text.find(find), find.size(), replace);
    return text;
}

// The reminder was made on a trip: its own zone, not the reader's.
const std::string newYorkTodo =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Example//Tasks//EN\r\n"
    "BEGIN:VTIMEZONE\r\n"
    "TZID:America/New_York\r\n"
    "BEGIN:DAYLIGHT\r\n"
    "TZOFFSETFROM:-0500\r\n"
    "TZOFFSETTO:-0400\r\n"
    "TZNAME:EDT\r\n"
    "DTSTART:19700308T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
    "END:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\n"
    "TZOFFSETFROM:-0400\r\n"
    "TZOFFSETTO:-0500\r\n"
    "TZNAME:EST\r\n"
    "DTSTART:19701101T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
    "END:STANDARD\r\n"
    "END:VTIMEZONE\r\n"
    "BEGIN:VTODO\r\n"
    "UID:ny-1@example.org\r\n"
    "DTSTAMP:20261210T100000Z\r\n"
    "LAST-MODIFIED:20261210T100000Z\r\n"
    "SUMMARY:Pick up the keys\r\n"
    "DUE;TZID=America/New_York:20261220T093000\r\n"
    "END:VTODO\r\n"
    "END:VCALENDAR\r\n";

// Covers how each form of DUE becomes an instant plus the dueHasTime flag, and what stands in for
// a missing title ("Untitled").
TEST(VdirReminderMapping, ReadsTheFieldsOfEachKindOfFile) {
    struct Case {
        const char* what;
        std::string text;
        std::string title;
        bool completed;
        std::optional<Date> due;
        bool dueHasTime;
        std::optional<Date> modified;
    };
    // The expected dues are worked out by hand. 09:30 in Berlin is 08:30 UTC on 20 December but
    // 07:30 UTC on 30 March 2027, two days after the clocks change. 09:30 in New York in December
    // is 14:30 UTC, whatever the reader's zone. The floating due has no zone and is read on the
    // reader's clock: 08:00 in Berlin, 07:00 UTC. A due without a time is a day of the reader's
    // calendar.
    const std::vector<Case> cases = {
        {"a zoned due in winter", fixtures::berlinTodo,
         "Renew the passport before the trip to the mountains with the whole family", false, utc(2026, 12, 20, 8, 30),
         true, utc(2026, 12, 1, 8)},
        {"a zoned due after the clock change",
         withLine(fixtures::berlinTodo, "DUE;TZID=Europe/Berlin:20261220T093000",
                  "DUE;TZID=Europe/Berlin:20270330T093000"),
         "Renew the passport before the trip to the mountains with the whole family", false, utc(2027, 3, 30, 7, 30),
         true, utc(2026, 12, 1, 8)},
        {"a completed day", fixtures::completedDayTodo, "Water the plants", true, *berlin().date(2026, 12, 5), false,
         utc(2026, 12, 5, 12)},
        {"a UTC due without a title", fixtures::utcUntitledTodo, "Untitled", false, utc(2026, 12, 21, 17), true,
         utc(2026, 12, 10, 10)},
        {"a due in another zone than the reader's", newYorkTodo, "Pick up the keys", false, utc(2026, 12, 20, 14, 30),
         true, utc(2026, 12, 10, 10)},
        {"a floating due", fixtures::floatingTodo, "Call Mira", false, utc(2026, 12, 22, 7), true,
         utc(2026, 12, 10, 10)},
    };
    for (const auto& c : cases) {
        auto document = ICalDocument::parse(c.text);
        // A failed ASSERT leaves the whole test, skipping the rows after it, while a failed EXPECT
        // lets them run; c.what tells which row it was.
        ASSERT_TRUE(document) << c.what;
        auto read = snapshot(document->master(ICAL_VTODO_COMPONENT), berlin());
        EXPECT_EQ(read.title, c.title) << c.what;
        EXPECT_EQ(read.isCompleted, c.completed) << c.what;
        EXPECT_EQ(read.due, c.due) << c.what;
        EXPECT_EQ(read.dueHasTime, c.dueHasTime) << c.what;
        EXPECT_EQ(read.modifiedAt, c.modified) << c.what;
    }
}

// Every row starts from a fresh parse of the same Berlin item, so no row sees another's edits. The
// second value of most writes is "x", yet the file's own UID must survive: fill does not take the
// UID from the write.
TEST(VdirReminderMapping, WritesTitleCompletionAndDueAndKeepsTheRest) {
    Date now = utc(2026, 12, 19, 9);
    struct Case {
        const char* what;
        ReminderWrite write;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // 08:30 UTC is the instant the file already holds as 09:30 Berlin time, so the first row must
    // leave that line and its TZID as they were. Only a different instant is rewritten, in UTC. In
    // the last row the completion is 08:00 while `now` is 09:00, which shows that COMPLETED comes
    // from the write and not from the clock.
    const std::vector<Case> cases = {
        {"the same due keeps its zone",
         {"t", "8F2C1E4A-0B7D-4C55-9E3A-1D2B3C4D5E6F", "New title", false, {}, utc(2026, 12, 20, 8, 30), true},
         {"SUMMARY:New title", "DUE;TZID=Europe/Berlin:20261220T093000"},
         {"STATUS:"}},
        {"a new time is written in UTC",
         {"t", "x", "Renew", false, {}, utc(2027, 3, 30, 7, 30), true},
         {"DUE:20270330T073000Z"},
         {"TZID=Europe/Berlin:2026"}},
        {"a day is a date",
         {"t", "x", "Renew", false, {}, *berlin().date(2026, 12, 24), false},
         {"DUE;VALUE=DATE:20261224"},
         {"DUE:"}},
        {"no due removes it", {"t", "x", "Renew", false, {}, {}, false}, {}, {"DUE"}},
        {"completing",
         {"t", "x", "Renew", true, utc(2026, 12, 19, 8), {}, false},
         {"STATUS:COMPLETED", "COMPLETED:20261219T080000Z", "PERCENT-COMPLETE:100"},
         {}},
    };
    for (const auto& c : cases) {
        auto document = ICalDocument::parse(fixtures::berlinTodo);
        ASSERT_TRUE(document);
        fill(document->master(ICAL_VTODO_COMPONENT), c.write, berlin(), now);
        std::string text = document->serialize();
        // These lines must be there after every write. The CRLF after FREQ=YEARLY pins the item's
        // own rule, since a time zone's rule goes on with ";BYMONTH=" and would match a shorter
        // search. LAST-MODIFIED is the exception to keeping: it takes the value of `now`.
        for (const auto& kept : {"BEGIN:VALARM", "TRIGGER;RELATED=START:-PT15M", "RRULE:FREQ=YEARLY\r\n",
                                 "X-APPLE-SORT-ORDER:42", "BEGIN:VTIMEZONE", "DESCRIPTION:Bring two photos",
                                 "UID:8F2C1E4A-0B7D-4C55-9E3A-1D2B3C4D5E6F", "LAST-MODIFIED:20261219T090000Z"})
            EXPECT_NE(text.find(kept), std::string::npos) << c.what << ": " << kept;
        for (const auto& want : c.present) EXPECT_NE(text.find(want), std::string::npos) << c.what << ": " << want;
        for (const auto& gone : c.absent) EXPECT_EQ(text.find(gone), std::string::npos) << c.what << ": " << gone;
        // What was written reads back as written.
        auto again = ICalDocument::parse(text);
        auto read = snapshot(again->master(ICAL_VTODO_COMPONENT), berlin());
        EXPECT_EQ(read.title, c.write.title) << c.what;
        EXPECT_EQ(read.isCompleted, c.write.isDone) << c.what;
        // Only the presence of the due is compared here; its exact value is already pinned by the
        // text in `present`.
        EXPECT_EQ(read.due.has_value(), c.write.due.has_value()) << c.what;
    }
}

// Reopening takes the STATUS line out altogether and does not write another status in its place.
// The write repeats the due day the file already has, which must stay a plain date.
TEST(VdirReminderMapping, UncompletingRemovesStatusCompletionAndPercent) {
    auto document = ICalDocument::parse(fixtures::completedDayTodo);
    ASSERT_TRUE(document);
    ReminderWrite reopen{"t", "done-1@example.org", "Water the plants", false, {}, *berlin().date(2026, 12, 5), false};
    fill(document->master(ICAL_VTODO_COMPONENT), reopen, berlin(), utc(2026, 12, 19, 9));
    std::string text = document->serialize();
    for (const char* gone : {"STATUS", "COMPLETED:", "PERCENT-COMPLETE"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
    EXPECT_NE(text.find("DUE;VALUE=DATE:20261205"), std::string::npos);
}

// Wraps property lines in a calendar with one item, series-1. Each line passed in must end with
// CRLF, because END:VTODO follows directly. The Berlin zone is included so that a
// TZID=Europe/Berlin in `lines` has its definition.
std::string todo(const std::string& lines) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Tasks//EN\r\n" + fixtures::berlinZone +
           "BEGIN:VTODO\r\nUID:series-1\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Water the plants\r\n" + lines +
           "END:VTODO\r\nEND:VCALENDAR\r\n";
}

// moveToNextOccurrence rewrites the item's dates in place and returns whether there was a next
// one. When it returns false, the dates must be left as they were.
TEST(VdirReminderMapping, ASeriesMovesOnToItsNextOccurrence) {
    struct Case {
        const char* what;
        std::string lines;
        bool moves;
        std::vector<std::string> present;
    };
    // The weekly day goes from 28 December to 4 January. From 22 to 29 March 2027 the UTC offset
    // grows by an hour, but 09:00 and 10:00 stay put because the step is taken in local time. In
    // the excluded case the 28th is used up and the 29th skipped, and both count: 5 - 2 leaves
    // COUNT=3 from the 30th on. With UNTIL on 30 December, the next weekly date, 4 January, falls
    // outside.
    const std::vector<Case> cases = {
        {"a weekly day", "DUE;VALUE=DATE:20261228\r\nRRULE:FREQ=WEEKLY\r\n", true, {"DUE;VALUE=DATE:20270104"}},
        {"start and due keep their wall-clock hours across a change of daylight time",
         "DTSTART;TZID=Europe/Berlin:20270322T090000\r\nDUE;TZID=Europe/Berlin:20270322T100000\r\n"
         "RRULE:FREQ=WEEKLY\r\n",
         true,
         {"DTSTART;TZID=Europe/Berlin:20270329T090000", "DUE;TZID=Europe/Berlin:20270329T100000"}},
        {"an excluded date is skipped and a count loses what was used up",
         "DUE:20261228T090000Z\r\nRRULE:FREQ=DAILY;COUNT=5\r\nEXDATE:20261229T090000Z\r\n",
         true,
         {"DUE:20261230T090000Z", "COUNT=3"}},
        {"the last occurrence of a count has no next",
         "DUE;VALUE=DATE:20261228\r\nRRULE:FREQ=WEEKLY;COUNT=1\r\n",
         false,
         {"DUE;VALUE=DATE:20261228"}},
        {"a rule past its end has no next",
         "DUE;VALUE=DATE:20261228\r\nRRULE:FREQ=WEEKLY;UNTIL=20261230\r\n",
         false,
         {"DUE;VALUE=DATE:20261228"}},
        {"a rule without a date to count from", "RRULE:FREQ=WEEKLY\r\n", false, {}},
    };
    // For the March row this lies before the due, and the series still moves one week on: the step
    // starts from the item's own date.
    Date now = utc(2026, 12, 28, 12);
    for (const auto& c : cases) {
        auto document = ICalDocument::parse(todo(c.lines + "STATUS:NEEDS-ACTION\r\n"));
        ASSERT_TRUE(document) << c.what;
        icalcomponent* item = document->master(ICAL_VTODO_COMPONENT);
        // True even for the rule without any date, so repeats() alone does not promise that a next
        // occurrence exists.
        EXPECT_TRUE(VdirReminderMapping::repeats(item)) << c.what;
        EXPECT_EQ(VdirReminderMapping::moveToNextOccurrence(item, now), c.moves) << c.what;
        std::string text = document->serialize();
        for (const auto& want : c.present) EXPECT_NE(text.find(want), std::string::npos) << c.what << ": " << want;
        // The rule stays in both outcomes; a series that has run out is not turned into a single
        // item here.
        EXPECT_NE(text.find("RRULE:FREQ="), std::string::npos) << c.what;
        EXPECT_FALSE(snapshot(ICalDocument::parse(text)->master(ICAL_VTODO_COMPONENT), berlin()).isCompleted) << c.what;
    }
}

// makeDoneOccurrence turns the component it is given into the finished copy: new UID, no weekly
// rule, and a RELATED-TO pointing back to the series. Since the series' own UID is gone
// afterwards, a caller that still needs the series has to keep it in another document.
TEST(VdirReminderMapping, TheDoneOccurrenceIsAnItemOfItsOwn) {
    auto document = ICalDocument::parse(todo("DUE;VALUE=DATE:20261228\r\nRRULE:FREQ=WEEKLY\r\n"));
    ReminderWrite done{"t",  "series-1", "Water the plants", true, utc(2026, 12, 28, 8), *berlin().date(2026, 12, 28),
                       false};
    VdirReminderMapping::makeDoneOccurrence(document->master(ICAL_VTODO_COMPONENT), "copy-1", done, berlin(),
                                            utc(2026, 12, 28, 9));
    std::string text = document->serialize();
    for (const char* want : {"UID:copy-1", "RELATED-TO:series-1", "STATUS:COMPLETED", "DUE;VALUE=DATE:20261228"})
        EXPECT_NE(text.find(want), std::string::npos) << want;
    EXPECT_EQ(text.find("RRULE:FREQ=WEEKLY"), std::string::npos);
    EXPECT_EQ(text.find("UID:series-1"), std::string::npos);
}

// Covers what fill does with DTSTART when the due changes, so that the start does not end up later
// than the due.
TEST(VdirReminderMapping, ANewDueNeverLeavesTheStartAfterIt) {
    struct Case {
        const char* what;
        std::string lines;
        ReminderWrite write;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // A day of December 2026 in the reader's calendar, for writes without a time.
    auto day = [](int d) { return *berlin().date(2026, 12, d); };
    // The lead is the old due minus the old start, here 22 - 20 = 2 days. A due on the 10th would
    // fall before the start, so the start goes to the 8th. A due that gains 08:00 UTC on the 22nd
    // gives 08:00 on the 20th, because both lines need the same value type. With no old due there
    // is no lead to keep, so a start left after the new due is dropped. That check looks for
    // "DTSTART:2026", since time zone blocks have DTSTART lines of their own.
    const std::vector<Case> cases = {
        {"a later due leaves an earlier start alone",
         "DTSTART;VALUE=DATE:20261220\r\nDUE;VALUE=DATE:20261222\r\n",
         {"t", "x", "T", false, {}, day(28), false},
         {"DTSTART;VALUE=DATE:20261220", "DUE;VALUE=DATE:20261228"},
         {}},
        {"an earlier due moves the start, keeping its lead",
         "DTSTART;VALUE=DATE:20261220\r\nDUE;VALUE=DATE:20261222\r\n",
         {"t", "x", "T", false, {}, day(10), false},
         {"DTSTART;VALUE=DATE:20261208", "DUE;VALUE=DATE:20261210"},
         {}},
        {"a due that gains a time gives the start one too",
         "DTSTART;VALUE=DATE:20261220\r\nDUE;VALUE=DATE:20261222\r\n",
         {"t", "x", "T", false, {}, utc(2026, 12, 22, 8), true},
         {"DTSTART:20261220T080000Z", "DUE:20261222T080000Z"},
         {"VALUE=DATE"}},
        {"without an old due the start is dropped",
         "DTSTART:20261220T090000Z\r\n",
         {"t", "x", "T", false, {}, utc(2026, 12, 10, 9), true},
         {"DUE:20261210T090000Z"},
         {"DTSTART:2026"}},
        {"no due at all keeps the start",
         "DTSTART:20261220T090000Z\r\nDUE:20261222T090000Z\r\n",
         {"t", "x", "T", false, {}, {}, false},
         {"DTSTART:20261220T090000Z"},
         {"DUE"}},
    };
    for (const auto& c : cases) {
        auto document = ICalDocument::parse(todo(c.lines));
        ASSERT_TRUE(document) << c.what;
        fill(document->master(ICAL_VTODO_COMPONENT), c.write, berlin(), utc(2026, 12, 19, 9));
        std::string text = document->serialize();
        for (const auto& want : c.present) EXPECT_NE(text.find(want), std::string::npos) << c.what << ": " << want;
        for (const auto& gone : c.absent) EXPECT_EQ(text.find(gone), std::string::npos) << c.what << ": " << gone;
    }
}

}  // namespace
}  // namespace brimlet
