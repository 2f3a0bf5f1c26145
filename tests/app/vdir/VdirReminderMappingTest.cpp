#include <gtest/gtest.h>

#include "platform/linux/vdir/ICalDocument.h"
#include "platform/linux/vdir/VdirReminderMapping.h"
#include "support/VdirFixtures.h"

namespace brimlet {
namespace {

namespace fixtures = test::VdirFixtures;
using VdirReminderMapping::fill;
using VdirReminderMapping::snapshot;

Calendar berlin() {
    return Calendar("Europe/Berlin", "en_US");
}
Date utc(int year, int month, int day, int hour, int minute = 0) {
    return *Calendar("UTC", "en_US").date(year, month, day, hour, minute);
}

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
        ASSERT_TRUE(document) << c.what;
        auto read = snapshot(document->master(ICAL_VTODO_COMPONENT), berlin());
        EXPECT_EQ(read.title, c.title) << c.what;
        EXPECT_EQ(read.isCompleted, c.completed) << c.what;
        EXPECT_EQ(read.due, c.due) << c.what;
        EXPECT_EQ(read.dueHasTime, c.dueHasTime) << c.what;
        EXPECT_EQ(read.modifiedAt, c.modified) << c.what;
    }
}

TEST(VdirReminderMapping, WritesTitleCompletionAndDueAndKeepsTheRest) {
    Date now = utc(2026, 12, 19, 9);
    struct Case {
        const char* what;
        ReminderWrite write;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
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
        EXPECT_EQ(read.due.has_value(), c.write.due.has_value()) << c.what;
    }
}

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

}  // namespace
}  // namespace brimlet
