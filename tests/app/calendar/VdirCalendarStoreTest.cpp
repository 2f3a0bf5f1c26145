/*
 * Tests the store that reads calendars and tasks from a tree of iCalendar files. A test writes its
 * collections and items first, then asks a store for the events of a range or for the reminders
 * due before a date, and compares titles, times and ids. Expected times are built in Berlin time,
 * while many files give them in UTC or in another zone, so the conversion is tested along the way.
 * The helper for a single day opens a new store at each call; tests about reuse or completion keep
 * one store instead.
 */
#include <fcntl.h>
#include <unistd.h>


#include "CalendarFixture.h"
#include "platform/SystemLog.h"
#include "platform/linux/VdirCalendarStore.h"

namespace brimlet::test {
namespace {

const Calendar kBerlin{"Europe/Berlin", "en_US"};

// The result of date() is dereferenced, so the arguments have to form a real date and time.
Date at(int y, int m, int d, int h = 0, int mi = 0) {
    return *kBerlin.date(y, m, d, h, mi);
}

// Keeps the order of the events, so comparing titles also checks the sorting.
std::vector<std::string> titles(const std::vector<CalendarEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.title);
    return out;
}

struct VdirStore : ::testing::Test, VdirTree {
    // The end of the range is the next local midnight, found by calendar and not by adding 24
    // hours, because a day with a clock change has 23 or 25. The end isn't part of the range.
    std::vector<CalendarEvent> day(int y, int m, int d) {
        VdirCalendarStore store{VdirStoreRoot(root())};
        Date from = at(y, m, d);
        return store.events(from, *kBerlin.addingDays(1, from), kBerlin);
    }
};

TEST_F(VdirStore, ADayListsAllDayFirstWithColoursLocationsAndJoinLinksAndSkipsAMalformedFile) {
    // Carries an alpha part and capitals; the expected "#ff2d55" has lost both.
    collection("work", "Work", "#FF2D55ff");
    item("work", "standup", R"(BEGIN:VEVENT
UID:standup
SUMMARY:Standup
DTSTART;TZID=Europe/Berlin:20260601T093000
DTEND;TZID=Europe/Berlin:20260601T094500
DESCRIPTION:Join https://acme.zoom.us/j/123
END:VEVENT
)");
    item("work", "lunch", R"(BEGIN:VEVENT
UID:lunch
SUMMARY:Lunch
LOCATION:Canteen
DTSTART:20260601T100000Z
DTEND:20260601T110000Z
END:VEVENT
)");
    item("work", "holiday", R"(BEGIN:VEVENT
UID:holiday
SUMMARY:Whit Monday
DTSTART;VALUE=DATE:20260601
DTEND;VALUE=DATE:20260602
END:VEVENT
)");
    // Has neither a title nor an end. It is listed as "Untitled" and ends at the moment it starts,
    // 18:00 in Berlin.
    item("work", "untitled", "BEGIN:VEVENT\nUID:u\nDTSTART:20260601T160000Z\nEND:VEVENT\n");
    // An unfinished calendar, a file with no bytes and a symbolic link: none of the three may add
    // an event or keep the other files in the folder from being read.
    writeFile(root() / "work" / "broken.ics", "BEGIN:VCALENDAR\r\nthis is not iCalendar");
    writeFile(root() / "work" / "empty.ics", "");
    std::filesystem::create_symlink("/etc/passwd", root() / "work" / "link.ics");

    auto events = day(2026, 6, 1);
    EXPECT_EQ(titles(events), (std::vector<std::string>{"Whit Monday", "Standup", "Lunch", "Untitled"}));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(events[0].isAllDay);
    EXPECT_EQ(events[0].start, at(2026, 6, 1));
    EXPECT_EQ(events[0].end, at(2026, 6, 2));
    EXPECT_EQ(events[1].start, at(2026, 6, 1, 9, 30));
    EXPECT_EQ(events[1].joinURL, "https://acme.zoom.us/j/123");
    EXPECT_EQ(events[1].color, "#ff2d55");
    EXPECT_EQ(events[1].calendarName, "Work");
    // An id is the path below the root and the start in Unix seconds. 9:30 in Berlin is 07:30 UTC,
    // which gives 1780299000.
    EXPECT_EQ(events[1].id, "work/standup.ics|1780299000.0");
    EXPECT_EQ(events[2].location, "Canteen");
    // The file says 10:00 UTC, and Berlin is two hours ahead in June.
    EXPECT_EQ(events[2].start, at(2026, 6, 1, 12, 0));
    EXPECT_EQ(events[3].end, events[3].start);
}

TEST_F(VdirStore, RecurrencesExpandWithExdatesOverridesAndCancellations) {
    collection("home");
    // Weekly on Mondays at 08:00 Berlin; the 8th is excluded, the 15th moved
    // to 10:00 and renamed, the 22nd cancelled; an extra date on Wednesday the 3rd.
    item("home", "gym", R"(BEGIN:VEVENT
UID:gym
SUMMARY:Gym
DTSTART;TZID=Europe/Berlin:20260601T080000
DTEND;TZID=Europe/Berlin:20260601T090000
RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6
EXDATE;TZID=Europe/Berlin:20260608T080000
RDATE;TZID=Europe/Berlin:20260603T180000
END:VEVENT
BEGIN:VEVENT
UID:gym
RECURRENCE-ID;TZID=Europe/Berlin:20260615T080000
SUMMARY:Gym with Sam
DTSTART;TZID=Europe/Berlin:20260615T100000
DTEND;TZID=Europe/Berlin:20260615T110000
END:VEVENT
BEGIN:VEVENT
UID:gym
RECURRENCE-ID;TZID=Europe/Berlin:20260622T080000
STATUS:CANCELLED
DTSTART;TZID=Europe/Berlin:20260622T080000
END:VEVENT
)");
    // hour is compared only when the day has an event, so the 0 in the empty rows has no meaning.
    struct Case {
        int day;
        std::vector<std::string> titles;
        int hour;
    };
    // The six Mondays of the rule are 1, 8, 15, 22 and 29 June and 6 July. The excluded 8th and
    // the cancelled 22nd still use up their places; if they didn't, the series would reach 13
    // July, which is checked to be empty below. The extra date of the 3rd lies outside the rule
    // and keeps its own time, 18:00.
    for (const Case& c : {Case{1, {"Gym"}, 8}, Case{3, {"Gym"}, 18}, Case{8, {}, 0}, Case{15, {"Gym with Sam"}, 10},
                          Case{22, {}, 0}, Case{29, {"Gym"}, 8}}) {
        auto events = day(2026, 6, c.day);
        EXPECT_EQ(titles(events), c.titles) << c.day;
        if (!events.empty()) {
            EXPECT_EQ(events[0].start, at(2026, 6, c.day, c.hour)) << c.day;
        }
    }
    // Past the count: nothing on the 6th Monday after the last one.
    EXPECT_TRUE(day(2026, 7, 13).empty());
    // Each occurrence has its own id.
    EXPECT_NE(day(2026, 6, 1)[0].id, day(2026, 6, 29)[0].id);
}

TEST_F(VdirStore, AllDayEventsSpanWholeLocalDaysAcrossClockChanges) {
    collection("family");
    // Three days over the spring change (29 March, 23 hours) and one on the autumn day (25 October, 25 hours).
    item("family", "trip",
         "BEGIN:VEVENT\nUID:trip\nSUMMARY:Trip\nDTSTART;VALUE=DATE:20260328\n"
         "DTEND;VALUE=DATE:20260331\nEND:VEVENT\n");
    // Has no end; an all-day event then lasts for the one day it starts on.
    item("family", "fair", "BEGIN:VEVENT\nUID:fair\nSUMMARY:Fair\nDTSTART;VALUE=DATE:20261025\nEND:VEVENT\n");
    struct Case {
        int month, day;
        std::vector<std::string> titles;
    };
    // The end date isn't part of the event: the trip ends on the 31st and is listed on the 28th,
    // 29th and 30th only. The days on either side of both events are asked for as well, to catch
    // an event that spills over midnight.
    for (const Case& c : {Case{3, 27, {}}, Case{3, 28, {"Trip"}}, Case{3, 29, {"Trip"}}, Case{3, 30, {"Trip"}},
                          Case{3, 31, {}}, Case{10, 24, {}}, Case{10, 25, {"Fair"}}, Case{10, 26, {}}})
        EXPECT_EQ(titles(day(2026, c.month, c.day)), c.titles) << c.month << "-" << c.day;
    auto fair = day(2026, 10, 25);
    ASSERT_EQ(fair.size(), 1u);
    EXPECT_EQ(fair[0].end.secondsSince(fair[0].start), 25 * 3600);
    auto spring = day(2026, 3, 29);
    // The event comes back with its full length even though only its middle day was asked for.
    // Three days less the lost hour are 71 hours.
    EXPECT_EQ(spring[0].end.secondsSince(spring[0].start), (24 * 3 - 1) * 3600);
}

TEST_F(VdirStore, ANonOlsonZoneUsesTheFilesTimezoneAndFloatingTimesAreLocal) {
    collection("outlook");
    // The zone's name is a Windows one, so its offsets have to come from the VTIMEZONE block. 1
    // June lies between the last Sundays of March and October, which gives +0200, the same as
    // Berlin.
    item("outlook", "review", R"(BEGIN:VTIMEZONE
TZID:W. Europe Standard Time
BEGIN:STANDARD
DTSTART:16011028T030000
RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:16010325T020000
RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
END:DAYLIGHT
END:VTIMEZONE
BEGIN:VEVENT
UID:review
SUMMARY:Review
DTSTART;TZID=W. Europe Standard Time:20260601T140000
DTEND;TZID=W. Europe Standard Time:20260601T150000
END:VEVENT
)");
    // No zone and no Z: the time is read in the zone of the calendar passed to events().
    item("outlook", "floating",
         "BEGIN:VEVENT\nUID:f\nSUMMARY:Floating\nDTSTART:20260601T170000\n"
         "DTEND:20260601T173000\nEND:VEVENT\n");
    // Names a zone that the file doesn't define. The event is kept and its time read as local,
    // here 18:00, instead of being dropped.
    item("outlook", "unknown",
         "BEGIN:VEVENT\nUID:x\nSUMMARY:Unknown zone\nDTSTART;TZID=Mars/Olympus:20260601T180000\n"
         "END:VEVENT\n");
    auto events = day(2026, 6, 1);
    ASSERT_EQ(titles(events), (std::vector<std::string>{"Review", "Floating", "Unknown zone"}));
    EXPECT_EQ(events[0].start, at(2026, 6, 1, 14));
    EXPECT_EQ(events[1].start, at(2026, 6, 1, 17));
    EXPECT_EQ(events[2].start, at(2026, 6, 1, 18));
}

TEST_F(VdirStore, APathologicalRuleStaysWithinTheBudget) {
    collection("spam");
    // Two billion seconds are about 63 years, so the count doesn't end the rule before 2026. From
    // its start to 1 June 2026 lie 2,343 days, or some 202 million seconds to step through; the
    // rule by minutes still has about 3.4 million.
    item("spam", "seconds",
         "BEGIN:VEVENT\nUID:s\nSUMMARY:Every second\nDTSTART:20200101T000000Z\n"
         "RRULE:FREQ=SECONDLY;COUNT=2000000000\nEND:VEVENT\n");
    item("spam", "minutes",
         "BEGIN:VEVENT\nUID:m\nSUMMARY:Every minute\nDTSTART:20200101T000000Z\n"
         "RRULE:FREQ=MINUTELY\nEND:VEVENT\n");
    item("spam", "real", "BEGIN:VEVENT\nUID:r\nSUMMARY:Real\nDTSTART:20260601T120000Z\nEND:VEVENT\n");
    // Without the budget this call does not return (the test's time-out);
    // how fast it returns is bench_calendar_runaway's to say.
    auto events = day(2026, 6, 1);
    ICalendarItems::Budget budget;
    // Leaves room for the full allowance of one series and for the single event "Real". The two
    // runaway rules together may not go beyond that, and "Real" must still be found next to them.
    EXPECT_LE(events.size(), budget.occurrencesPerSeries + 1);
    EXPECT_NE(std::find_if(events.begin(), events.end(), [](const auto& e) { return e.title == "Real"; }),
              events.end());
}

// Rules that fall on leap days only each walk a few thousand minutes
// inside libical in June, within a series' steps; together they meet the
// range's steps, and those past it are skipped with one note, however many
// files there are, while a series that walks little is still shown.
TEST_F(VdirStore, SeriesThatSeldomFallShareTheRangesSteps) {
    collection("never");
    for (int i = 0; i < 6; ++i)
        item("never", "n" + std::to_string(i),
             "BEGIN:VEVENT\nUID:n" + std::to_string(i) +
                 "\nSUMMARY:Leap day\nDTSTART:20260101T000000Z\nRRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=29\nEND:VEVENT\n");
    // Even counted from 1 January its rule takes only 151 steps to reach 1 June, so it has to
    // appear whether or not the others use up the range's steps.
    item("never", "z", "BEGIN:VEVENT\nUID:z\nSUMMARY:Daily\nDTSTART:20260101T120000Z\nRRULE:FREQ=DAILY\nEND:VEVENT\n");
    std::vector<std::string> log;
    SystemLog::setSink([&](std::string_view line) { log.emplace_back(line); });
    // Builds a new store at each call, so no files parsed or steps spent earlier affect the next
    // one. Only the limit for the range is changed; the other limits keep their defaults.
    auto daily = [&](size_t stepsPerRange) {
        VdirCalendarStore store{VdirStoreRoot(root())};
        ICalendarItems::Budget budget;
        budget.stepsPerRange = stepsPerRange;
        store.setBudget(budget);
        Date from = at(2026, 6, 1);
        return titles(store.events(from, *kBerlin.addingDays(1, from), kBerlin));
    };
    // Six walks of about 7,200 minutes each (the day and its margins).
    EXPECT_EQ(daily(100'000), std::vector<std::string>{"Daily"});
    // Six walks of 7,200 make 43,200 steps, well under 100,000, so nothing is skipped and nothing
    // noted. With 20,000 the third walk goes over, at 21,600.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(daily(20'000), std::vector<std::string>{"Daily"});
    EXPECT_EQ(daily(20'000), std::vector<std::string>{"Daily"});
    // The sink writes to the local log, so it has to be removed before the test ends. It comes
    // before the ASSERT because a failing one returns at once.
    SystemLog::setSink({});
    // Two calls went over the limit, each with its own store, and still there is one note in all.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("too many steps"), std::string::npos);
}

TEST_F(VdirStore, CollectionsOneLevelBelowTheRootAreFoundAndFilesParseOnce) {
    collection("account/personal", "Personal", "#30d158");
    item("account/personal", "a", "BEGIN:VEVENT\nUID:a\nSUMMARY:A\nDTSTART:20260601T080000Z\nEND:VEVENT\n");
    // One store for the whole test, because the count of parsed files belongs to the store.
    VdirCalendarStore store{VdirStoreRoot(root())};
    Date from = at(2026, 6, 1);
    Date to = at(2026, 6, 2);
    auto events = store.events(from, to, kBerlin);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].calendarName, "Personal");
    EXPECT_EQ(events[0].color, "#30d158");
    EXPECT_EQ(events[0].id, "account/personal/a.ics|1780300800.0");
    // The result doesn't matter here. The second call over unchanged files must leave the count at
    // 1.
    store.events(from, to, kBerlin);
    EXPECT_EQ(store.parsedFiles(), 1u);
    // A rewrite with another size is parsed again.
    item("account/personal", "a", "BEGIN:VEVENT\nUID:a\nSUMMARY:A, moved\nDTSTART:20260601T090000Z\nEND:VEVENT\n");
    EXPECT_EQ(store.events(from, to, kBerlin)[0].title, "A, moved");
    EXPECT_EQ(store.parsedFiles(), 2u);
}

TEST_F(VdirStore, RemindersAreOpenAndDueBeforeTheEndOfTodayOverdueFirstUndatedLast) {
    collection("tasks", "Tasks", "#ff9f0a");
    collection("synced", "Synced");
    item("tasks", "anytime", "BEGIN:VTODO\nUID:u\nSUMMARY:Some day\nEND:VTODO\n");
    item("tasks", "today", "BEGIN:VTODO\nUID:t\nSUMMARY:Today 9\nDUE;TZID=Europe/Berlin:20260601T090000\nEND:VTODO\n");
    item("tasks", "overdue", "BEGIN:VTODO\nUID:o\nSUMMARY:Overdue\nDUE;VALUE=DATE:20260531\nEND:VTODO\n");
    item("tasks", "tomorrow", "BEGIN:VTODO\nUID:m\nSUMMARY:Tomorrow\nDUE;VALUE=DATE:20260602\nEND:VTODO\n");
    item("tasks", "done", "BEGIN:VTODO\nUID:d\nSUMMARY:Done\nDUE;VALUE=DATE:20260601\nSTATUS:COMPLETED\nEND:VTODO\n");
    item("tasks", "cancelled",
         "BEGIN:VTODO\nUID:c\nSUMMARY:Cancelled\nDUE;VALUE=DATE:20260601\nSTATUS:CANCELLED\nEND:VTODO\n");
    item("tasks", "untitled", "BEGIN:VTODO\nUID:n\nDUE;VALUE=DATE:20260601\nEND:VTODO\n");
    item("synced", "s", "BEGIN:VTODO\nUID:s\nSUMMARY:Synced\nDUE;VALUE=DATE:20260601\nEND:VTODO\n");
    VdirCalendarStore store{VdirStoreRoot(root())};
    // The first argument is the midnight that ends today, and it is exclusive: "Tomorrow" is due
    // exactly then and stays out. Done and cancelled tasks are left out too, which leaves five of
    // the eight.
    auto all = store.reminders(at(2026, 6, 2), std::nullopt, kBerlin);
    std::vector<std::string> names;
    for (const auto& r : all) names.push_back(r.title);
    // Equal due dates keep the folders' order.
    EXPECT_EQ(names, (std::vector<std::string>{"Overdue", "Synced", "Reminder", "Today 9", "Some day"}));
    // A reminder's id is the path alone, without the start time that an event's id carries.
    EXPECT_EQ(all[0].id, "tasks/overdue.ics");
    EXPECT_EQ(all[0].color, "#ff9f0a");
    EXPECT_FALSE(all.back().due);
    // The second argument names a folder to leave out, by its path and not by its display name
    // "Synced". One of the five reminders lives there.
    EXPECT_EQ(store.reminders(at(2026, 6, 2), std::string("synced"), kBerlin).size(), 4u);
}

TEST_F(VdirStore, CompletingRewritesOneFileKeepingTheRestAndNeverARepeatingOne) {
    collection("tasks");
    item("tasks", "call",
         "BEGIN:VTODO\nUID:call\nSUMMARY:Call Ana\nX-CUSTOM:keep me\nDUE;VALUE=DATE:20260601\n"
         "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nDESCRIPTION:Call\nEND:VALARM\nEND:VTODO\n");
    item("tasks", "water",
         "BEGIN:VTODO\nUID:water\nSUMMARY:Water plants\nDUE;VALUE=DATE:20260601\n"
         "RRULE:FREQ=WEEKLY\nEND:VTODO\n");
    VdirCalendarStore store{VdirStoreRoot(root())};
    Date now = at(2026, 6, 1, 10);
    // A repeating task is refused and its file left as it was, since marking the one VTODO would
    // end the whole series.
    EXPECT_EQ(store.complete("tasks/water.ics", now), CalendarStore::Completion::recurring);
    EXPECT_EQ(readFile(root() / "tasks/water.ics").find("COMPLETED"), std::string::npos);
    // Resolved as a path this would reach call.ics, but an id has to match as it is written, so a
    // path with ".." finds nothing.
    EXPECT_EQ(store.complete("tasks/../tasks/call.ics", now), CalendarStore::Completion::notFound);
    EXPECT_EQ(store.complete("tasks/call.ics", now), CalendarStore::Completion::completed);
    std::string text = readFile(root() / "tasks/call.ics");
    EXPECT_NE(text.find("STATUS:COMPLETED"), std::string::npos);
    // The completion time is written in UTC: 10:00 in Berlin is 08:00Z.
    EXPECT_NE(text.find("COMPLETED:20260601T080000Z"), std::string::npos);
    // The unknown property and the alarm have to survive, so the rewrite must carry over
    // everything in the file and not only the fields the store itself uses.
    EXPECT_NE(text.find("X-CUSTOM:keep me"), std::string::npos);
    EXPECT_NE(text.find("TRIGGER:-PT15M"), std::string::npos);
    // Only the repeating task is left. The same store is asked again, so it has to notice its own
    // rewrite of call.ics.
    EXPECT_EQ(store.reminders(at(2026, 6, 2), std::nullopt, kBerlin).size(), 1u);
    EXPECT_EQ(listFolder(root() / "tasks").size(), 2u) << "no temporary file is left behind";
}

}  // namespace
}  // namespace brimlet::test
