/*
 * Checks how calendar events are announced, ordered, identified and searched for a link to join.
 * Event times are offsets from one constant instant, which is also passed in as the current time,
 * so the results do not depend on when the tests run. The caller owns the set of announced ids and
 * hands the same set to successive calls, which is how a repeat is held back.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "core/calendar/CalendarEvent.h"
#include "core/calendar/CalendarRules.h"
#include "core/calendar/MeetingLinks.h"

namespace brimlet {
namespace {

const Date kNow = Date::fromSecondsSince1970(1'780'000'000);

// The id is built from the item and the start, so the same item at another offset gets another id.
// The fixed length of 1800 seconds decides which events have ended.
CalendarEvent event(std::string item, double startsIn, bool allDay = false) {
    CalendarEvent e;
    e.start = kNow.adding(startsIn);
    e.end = e.start.adding(1800);
    e.id = CalendarEvent::makeID(item, e.start);
    e.title = item;
    e.isAllDay = allDay;
    return e;
}

TEST(CalendarRules, AMeetingIsAnnouncedInsideTheWindowWithItsMinutesRoundedUp) {
    struct Case {
        double lead;
        std::optional<int64_t> minutes;  // none: not announced
    };
    // The window opens 300 seconds before the start, inclusive, and closes 30 seconds after it,
    // exclusive. Minutes are rounded up: 240.5 / 60 is just over 4 and gives 5, half a second
    // gives 1, and a meeting that has already begun gives 0.
    for (Case c : {Case{301, std::nullopt}, Case{300, 5}, Case{240.5, 5}, Case{240, 4}, Case{61, 2}, Case{60, 1},
                   Case{0.5, 1}, Case{0, 0}, Case{-10, 0}, Case{-29, 0}, Case{-30, std::nullopt}}) {
        std::set<std::string> announced;
        auto due = CalendarRules::announcements({event("standup", c.lead)}, kNow, announced);
        ASSERT_EQ(due.size(), c.minutes ? 1u : 0u) << c.lead;
        if (c.minutes) {
            EXPECT_EQ(due[0].minutes, *c.minutes) << c.lead;
        }
    }
}

TEST(CalendarRules, EachOccurrenceIsAnnouncedOnce) {
    std::set<std::string> announced;
    auto first = event("weekly", 120);
    auto moved = event("weekly", 200);  // the same item at another start: a new id
    auto other = event("review", 100);
    EXPECT_EQ(CalendarRules::announcements({first, other}, kNow, announced).size(), 2u);
    // Thirty seconds on, the leads are 90 and 70 seconds, still inside the window, so it is the
    // remembered ids that keep this result empty.
    EXPECT_TRUE(CalendarRules::announcements({first, other}, kNow.adding(30), announced).empty());
    auto again = CalendarRules::announcements({first, moved}, kNow.adding(60), announced);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].id, moved.id);
}

TEST(CalendarRules, OrderPutsAllDayFirstAndKeepsTiesAndUpcomingDropsAllDayAndEnded) {
    // "b" and "a" share a start and must keep the order given here, so neither a sort by title nor
    // an unstable sort will do. "holiday" starts after "early" but still goes first because it is
    // all-day.
    std::vector<CalendarEvent> events = {event("b", 600), event("a", 600), event("holiday", -3600, true),
                                         event("early", -7200)};
    CalendarRules::sortEvents(events);
    std::vector<std::string> titles;
    for (const auto& e : events) titles.push_back(e.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"holiday", "early", "b", "a"}));
    auto coming = CalendarRules::upcoming(events, kNow);
    ASSERT_EQ(coming.size(), 2u);  // "early" ended, the holiday is all-day
    EXPECT_EQ(coming[0].title, "b");

    std::vector<ReminderItem> reminders = {{"u", "undated", std::nullopt, "", ""},
                                           {"t", "today 9", kNow, "", ""},
                                           {"y", "yesterday", kNow.adding(-86400), "", ""}};
    // Due dates ascend and an item without one goes last, giving y, t, u.
    CalendarRules::sortReminders(reminders);
    EXPECT_EQ(reminders[0].id, "y");
    EXPECT_EQ(reminders[2].id, "u");
}

TEST(CalendarRules, EventIDsWriteSecondsInPlainDecimalWhateverTheLocale) {
    // When the locale is not installed, setlocale returns null and changes nothing, and the checks
    // run under the current locale.
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // a comma locale, when installed
    EXPECT_EQ(CalendarEvent::makeID("work/a.ics", Date::fromSecondsSince1970(1'700'000'000)),
              "work/a.ics|1700000000.0");
    EXPECT_EQ(CalendarEvent::makeID("x", Date::fromSecondsSince1970(1.5)), "x|1.5");
    // The locale belongs to the whole process, so it is put back for later tests. The checks above
    // use EXPECT, which lets a failure carry on to this line.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(CalendarEvent::itemID("||work/a.ics|1700000000.0"), "work/a.ics");
    EXPECT_EQ(CalendarEvent::itemID("|"), "");
}

TEST(MeetingLinks, TheFirstMeetingHostWinsByFieldThenByTextOrder) {
    struct Case {
        const char* name;
        std::optional<std::string> url, location, notes;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"location beats notes", std::nullopt, "https://acme.zoom.us/j/123?pwd=x",
         "Join: https://teams.microsoft.com/l/meetup-join/abc", "https://acme.zoom.us/j/123?pwd=x"},
        {"web page passed over", std::nullopt, std::nullopt,
         "Agenda at https://example.com/doc, then https://acme.webex.com/meet/bob.", "https://acme.webex.com/meet/bob"},
        {"capital host", std::nullopt, std::nullopt, "<HTTPS://MEET.GOOGLE.COM/abc-defg-hij>",
         "HTTPS://MEET.GOOGLE.COM/abc-defg-hij"},
        {"letters without a point", std::nullopt, std::nullopt, "https://notzoom.us/j/1", std::nullopt},
        {"url field first", "https://meet.jit.si/Room", "https://zoom.us/j/9", std::nullopt,
         "https://meet.jit.si/Room"},
        {"bare host", std::nullopt, "zoom.us/j/555 (Room 2)", std::nullopt, "https://zoom.us/j/555"},
        {"user part is not the host", std::nullopt, std::nullopt, "https://zoom.us@evil.example/j/1", std::nullopt},
        {"other schemes never open", std::nullopt, std::nullopt,
         "zoommtg://zoom.us/join?confno=1 javascript://zoom.us/%0aalert(1) file://zoom.us/etc", std::nullopt},
        {"specific host only", std::nullopt, std::nullopt, "https://slack.com/huddle https://app.slack.com/huddle/T1",
         "https://app.slack.com/huddle/T1"},
        {"port", std::nullopt, std::nullopt, "http://whereby.com:443/room", "http://whereby.com:443/room"},
    };
    for (const Case& c : cases) EXPECT_EQ(MeetingLinks::joinURL(c.url, c.location, c.notes), c.expected) << c.name;
}

}  // namespace
}  // namespace brimlet
