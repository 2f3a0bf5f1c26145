/*
 * Runs CalendarService against real .ics files in a temporary folder, with the clock held at a
 * chosen moment in Berlin. A test fills the folder, stores it as the root, then calls make() and
 * start(). Queries are answered later, so settle() runs the event loop before the lists are read.
 * Besides the lists, the tests check announcements, beeps, opened files and the text written back
 * to the folder.
 */
#include <QTest>
#include <fstream>
#include <thread>

#include "CalendarFixture.h"
#include "app/calendar/CalendarService.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletDateCoding.h"
#include "core/storage/JSONValue.h"
#include "fakes/MemoryDefaultsStore.h"
#include "platform/linux/VdirCalendarStore.h"
#include "support/PlatformFakes.h"

namespace brimlet::test {
namespace {

// A fixed zone and locale keep the expected days and minutes the same on a machine set to another
// zone.
const Calendar kBerlin{"Europe/Berlin", "en_US"};

// The folder tree is a base class, so it exists before the members and is removed after the
// service is gone.
struct CalendarServiceFixture : ::testing::Test, VdirTree {
    PlatformFakes fakes;
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{defaults};
    Date clock = *kBerlin.date(2026, 6, 1, 9, 27);
    // Declared after the settings and the clock, which it uses, so it is destroyed before them.
    std::unique_ptr<CalendarService> service;
    std::vector<std::tuple<std::string, int64_t, std::optional<std::string>>> announced;

    // Can be called again within a test: the new service replaces the old one but shares the
    // settings and the clock. The clock is read through the fixture, so later changes to it reach
    // a running service.
    void make(CalendarService::StoreFactory factory = {}) {
        service = std::make_unique<CalendarService>(
            prefs, [this] { return clock; }, std::move(factory), kBerlin);
        service->onEventSoon = [this](const std::string& title, int64_t minutes,
                                      const std::optional<std::string>& url) {
            announced.emplace_back(title, minutes, url);
        };
    }
    // Puts the folder straight into the settings, as if it had been chosen in an earlier run. The
    // tests call it before make() and start().
    void useRoot() { defaults->set(CalendarService::rootKey, JSONValue(root().string())); }
    bool settle() {
        // Waiting this way processes events, which a plain sleep would not. It gives false if the
        // service is still busy after 20 seconds, hence the ASSERT_TRUE around the calls.
        return QTest::qWaitFor([&] { return !service->isBusy(); }, 20000);
    }
    std::vector<std::string> titles(const std::vector<CalendarEvent>& events) {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.title);
        return out;
    }
    // Seen from 09:27, the standup is three minutes ahead, the review is in the afternoon and the
    // holiday has no time at all. Of the tasks, the call has been overdue since 08:00, while the
    // plants are due on the date alone and repeat weekly. Tests rely on these differences and on
    // the order they give.
    void meetingDay() {
        collection("work", "Work", "#0a84ff");
        item("work", "standup",
             "BEGIN:VEVENT\nUID:standup\nSUMMARY:Standup\n"
             "DTSTART;TZID=Europe/Berlin:20260601T093000\nDTEND;TZID=Europe/Berlin:20260601T094500\n"
             "LOCATION:https://meet.google.com/abc-defg-hij\nEND:VEVENT\n");
        item("work", "review",
             "BEGIN:VEVENT\nUID:review\nSUMMARY:Review\n"
             "DTSTART;TZID=Europe/Berlin:20260601T150000\nDTEND;TZID=Europe/Berlin:20260601T160000\n"
             "END:VEVENT\n");
        item("work", "holiday", "BEGIN:VEVENT\nUID:h\nSUMMARY:Holiday\nDTSTART;VALUE=DATE:20260601\nEND:VEVENT\n");
        collection("tasks", "Tasks");
        item("tasks", "call",
             "BEGIN:VTODO\nUID:call\nSUMMARY:Call Ana\nDUE;TZID=Europe/Berlin:20260601T080000\n"
             "END:VTODO\n");
        item("tasks", "water",
             "BEGIN:VTODO\nUID:water\nSUMMARY:Water plants\nDUE;VALUE=DATE:20260601\n"
             "RRULE:FREQ=WEEKLY\nEND:VTODO\n");
    }
};

TEST_F(CalendarServiceFixture, AccessFollowsTheFolderAndTheListsFillOnceItIsChosen) {
    make();
    EXPECT_EQ(service->access(), CalendarService::Access::notDetermined);  // no setting, no ~/.calendars
    service->start();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(service->events().empty());

    meetingDay();
    // Stands in for the folder dialog, so requestAccess() gets an answer without a window.
    service->chooseFolder = [this] { return std::optional(root()); };
    service->requestAccess();
    EXPECT_EQ(service->access(), CalendarService::Access::granted);
    ASSERT_TRUE(settle());
    EXPECT_EQ(titles(service->events()), (std::vector<std::string>{"Holiday", "Standup", "Review"}));
    // The all-day holiday belongs to the day's list but not to the upcoming meetings.
    EXPECT_EQ(titles(service->upcoming()), (std::vector<std::string>{"Standup", "Review"}));
    ASSERT_EQ(service->reminders().size(), 2u);
    EXPECT_EQ(service->upcoming()[0].joinURL, "https://meet.google.com/abc-defg-hij");

    prefs.setCalendarShowAllDay(false);
    // Selects the same day again after the setting changed; the list that follows must leave out
    // the holiday.
    service->setSelectedDate(clock);
    ASSERT_TRUE(settle());
    EXPECT_EQ(titles(service->events()), (std::vector<std::string>{"Standup", "Review"}));

    // A root that is no folder is refused, and nothing is listed.
    writeFile(folder / "not-a-folder", "x");
    service->chooseRoot(folder / "not-a-folder");
    EXPECT_EQ(service->access(), CalendarService::Access::denied);
    ASSERT_TRUE(settle());
    // The three lists were filled from the earlier root, so this also shows that its entries don't
    // linger.
    EXPECT_TRUE(service->events().empty());
    EXPECT_TRUE(service->upcoming().empty());
    EXPECT_TRUE(service->reminders().empty());
}

TEST_F(CalendarServiceFixture, AMeetingIsAnnouncedOnceWithItsJoinLink) {
    meetingDay();
    useRoot();
    make();
    service->start();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(announced.empty()) << "start itself announces nothing";
    for (int i = 0; i < 3; ++i) {  // 09:27, 09:27:30, 09:28: the standup is within five minutes from the first
        service->tick();
        ASSERT_TRUE(settle());
        clock = clock.adding(30);
    }
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(std::get<0>(announced[0]), "Standup");
    // Three minutes is 09:30 less 09:27, so the announcement came from the first tick. The two
    // later ticks, at 2.5 and 2 minutes ahead, added nothing.
    EXPECT_EQ(std::get<1>(announced[0]), 3);
    EXPECT_EQ(std::get<2>(announced[0]), "https://meet.google.com/abc-defg-hij");
}

TEST_F(CalendarServiceFixture, OpeningAnEventNeverOpensItsFile) {
    meetingDay();
    useRoot();
    make();
    service->start();
    ASSERT_TRUE(settle());
    // Fixes the order that index 2 below depends on: the review, which unlike the standup has no
    // join link that could be opened instead.
    ASSERT_EQ(titles(service->events()), (std::vector<std::string>{"Holiday", "Standup", "Review"}));
    // The desktop's handler for .ics files imports them: the event would be doubled.
    service->open(service->events()[2]);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(fakes.workspace->opened.empty()) << testing::PrintToString(fakes.workspace->opened);
}

TEST_F(CalendarServiceFixture, ChangesToTheFoldersShowWithoutAReload) {
    meetingDay();
    useRoot();
    make();
    service->start();
    ASSERT_TRUE(settle());
    ASSERT_EQ(service->events().size(), 3u);

    // A new file renamed into place, as sync tools write.
    writeFile(root() / "work" / ".tmp-new", ics("BEGIN:VEVENT\nUID:new\nSUMMARY:Planning\n"
                                                "DTSTART;TZID=Europe/Berlin:20260601T170000\nEND:VEVENT\n"));
    // The temporary name doesn't end in .ics; the rename gives the file its final name with its
    // content already complete.
    std::filesystem::rename(root() / "work" / ".tmp-new", root() / "work" / "new.ics");
    // Waits for the result instead of calling settle(): until the notice of the change arrives the
    // service may not be busy, and settle() could return before anything was read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->events().size() == 4; }, 20000));

    // A rewrite in place, which leaves the folder's own time alone.
    {
        // The block ends the stream's life, so the whole text is in the file before the wait
        // starts.
        std::ofstream out(root() / "work" / "review.ics", std::ios::trunc);
        out << ics(
            "BEGIN:VEVENT\nUID:review\nSUMMARY:Review, moved\nDTSTART;TZID=Europe/Berlin:20260601T160000\n"
            "END:VEVENT\n");
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto t = titles(service->events());
            return std::find(t.begin(), t.end(), "Review, moved") != t.end();
        },
        20000));

    // A new collection, and a removed file.
    collection("family", "Family");
    // This folder did not exist when the service started, so its event appears only if new
    // collections are noticed too.
    item("family", "dinner",
         "BEGIN:VEVENT\nUID:d\nSUMMARY:Dinner\nDTSTART;TZID=Europe/Berlin:20260601T190000\n"
         "END:VEVENT\n");
    std::filesystem::remove(root() / "work" / "standup.ics");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto t = titles(service->events());
            // All-day first, then by start: 16:00, 17:00, 19:00. The missing standup shows that
            // the removal was seen.
            return t == std::vector<std::string>{"Holiday", "Review, moved", "Planning", "Dinner"};
        },
        20000))
        << testing::PrintToString(titles(service->events()));
}

TEST_F(CalendarServiceFixture, CompletingRemovesTheReminderAndARepeatingOneBeepsInstead) {
    meetingDay();
    useRoot();
    make();
    service->start();
    ASSERT_TRUE(settle());
    ASSERT_EQ(service->reminders().size(), 2u);
    // A copy, because the service's list may be replaced once the completion is answered.
    ReminderItem water = service->reminders()[0];  // due at midnight, before the call at 8
    ASSERT_EQ(water.title, "Water plants");
    service->complete(water);
    ASSERT_TRUE(settle());
    // The weekly task is refused with one beep and both reminders stay.
    EXPECT_EQ(fakes.sounds->beeps, 1);
    EXPECT_EQ(service->reminders().size(), 2u);

    service->complete(service->reminders()[1]);
    ASSERT_TRUE(settle());
    ASSERT_EQ(service->reminders().size(), 1u);
    EXPECT_EQ(service->reminders()[0].title, "Water plants");
    // The completion must reach the file, not just the list on screen.
    EXPECT_NE(readFile(root() / "tasks/call.ics").find("STATUS:COMPLETED"), std::string::npos);
}

TEST_F(CalendarServiceFixture, OverlappingCompletionsEachRemoveTheirOwnReminder) {
    meetingDay();
    item("tasks", "milk",
         "BEGIN:VTODO\nUID:milk\nSUMMARY:Buy milk\nDUE;TZID=Europe/Berlin:20260601T120000\nEND:VTODO\n");
    useRoot();
    make();
    service->start();
    ASSERT_TRUE(settle());
    ASSERT_EQ(service->reminders().size(), 3u);
    // Both asked before either answer is back, with a reload on its way between them.
    service->complete(service->reminders()[1]);  // the call at 8
    service->reloadReminders();
    // Index 2 is still the milk, because no events have run since the first request and the list
    // keeps its three entries. Had the call's removal been applied already, the list would end at
    // index 1.
    service->complete(service->reminders()[2]);  // the milk at 12
    ASSERT_TRUE(settle());
    // The answer to the reload in between must not bring back either completed task.
    ASSERT_EQ(service->reminders().size(), 1u);
    EXPECT_EQ(service->reminders()[0].title, "Water plants");
    EXPECT_EQ(fakes.sounds->beeps, 0);
    for (const char* file : {"tasks/call.ics", "tasks/milk.ics"})
        EXPECT_NE(readFile(root() / file).find("STATUS:COMPLETED"), std::string::npos) << file;
}

// A store whose answers take as long as the test says, to overlap queries.
class SlowStore final : public CalendarStore {
public:
    explicit SlowStore(const VdirStoreRoot& root) : real_(root) {}
    std::vector<CalendarEvent> events(Date from, Date to, const Calendar& calendar) override {
        // Delays only a short query starting on the 1st of a month. One day from midnight on 1
        // June is 86,400 seconds, below the limit of 108,000, and even a 25-hour day would fit;
        // longer ranges pass at once.
        if (to.secondsSince(from) < 30 * 3600 && calendar.components(from).day == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return real_.events(from, to, calendar);
    }
    std::vector<ReminderItem> reminders(Date d, const std::optional<std::string>& h, const Calendar& c) override {
        return real_.reminders(d, h, c);
    }
    Completion complete(const std::string& id, Date now) override { return real_.complete(id, now); }
    std::vector<std::filesystem::path> watchedFolders() override { return real_.watchedFolders(); }

private:
    VdirCalendarStore real_;
};

TEST_F(CalendarServiceFixture, DaysOfAClockChangeEndAtTheNextMidnight) {
    // 25 October 2026 has 25 hours in Berlin, 28 March 2027 has 23.
    collection("work", "Work");
    item("work", "late",
         "BEGIN:VEVENT\nUID:late\nSUMMARY:Late call\nDTSTART;TZID=Europe/Berlin:20261025T233000\n"
         "DTEND;TZID=Europe/Berlin:20261025T234500\nEND:VEVENT\n");
    item("work", "early",
         "BEGIN:VEVENT\nUID:early\nSUMMARY:Early train\nDTSTART;TZID=Europe/Berlin:20270329T003000\n"
         "DTEND;TZID=Europe/Berlin:20270329T010000\nEND:VEVENT\n");
    collection("tasks", "Tasks");
    item("tasks", "bins",
         "BEGIN:VTODO\nUID:bins\nSUMMARY:Bins out\nDUE;TZID=Europe/Berlin:20261025T233000\nEND:VTODO\n");
    item("tasks", "pack", "BEGIN:VTODO\nUID:pack\nSUMMARY:Pack\nDUE;TZID=Europe/Berlin:20270329T003000\nEND:VTODO\n");
    useRoot();
    struct Case {
        Date now;
        std::vector<std::string> events;
        std::vector<std::string> reminders;
    };
    // Adding a flat 24 hours to midnight would fail both cases. On 25 October it would end the day
    // at 23:00 and lose the call at 23:30; on 28 March it would run until 01:00 on the 29th and
    // wrongly take in the train at 00:30.
    const Case cases[] = {
        {*kBerlin.date(2026, 10, 25, 10), {"Late call"}, {"Bins out"}},
        {*kBerlin.date(2027, 3, 28, 10), {}, {"Bins out"}},  // overdue since October; the 29th is not today
    };
    for (const auto& c : cases) {
        clock = c.now;
        // A fresh service for each case, started after the clock is set, so no list is carried
        // over from the previous date.
        make();
        service->start();
        ASSERT_TRUE(settle());
        EXPECT_EQ(titles(service->events()), c.events) << BrimletDateCoding::string(c.now);
        std::vector<std::string> reminders;
        for (const auto& r : service->reminders()) reminders.push_back(r.title);
        EXPECT_EQ(reminders, c.reminders) << BrimletDateCoding::string(c.now);
    }
}

TEST_F(CalendarServiceFixture, OnlyTheNewestDayIsApplied) {
    meetingDay();
    item("work", "tuesday",
         "BEGIN:VEVENT\nUID:t\nSUMMARY:Tuesday\nDTSTART;TZID=Europe/Berlin:20260602T100000\n"
         "END:VEVENT\n");
    useRoot();
    make([](const VdirStoreRoot& root) { return std::make_unique<SlowStore>(root); });
    std::vector<std::vector<std::string>> shown;
    // Keeps the titles at each change, since the final list alone could not reveal an older day
    // shown for a moment.
    QObject::connect(service.get(), &CalendarService::changed, [&] { shown.push_back(titles(service->events())); });
    // No events run between the two calls, so the second day is requested before the first one's
    // answer can be applied. That answer, held up by 400 ms, must then be dropped.
    service->setSelectedDate(clock);                // the 1st: slow
    service->setSelectedDate(clock.adding(86400));  // the 2nd: quick, asked later
    ASSERT_TRUE(settle());
    EXPECT_EQ(titles(service->events()), std::vector<std::string>{"Tuesday"});
    // The standup takes place only on the 1st, so its title in a recorded list would mean the
    // older answer was applied.
    for (const auto& list : shown)
        EXPECT_EQ(std::count(list.begin(), list.end(), "Standup"), 0) << "the older day flashed";
}

}  // namespace
}  // namespace brimlet::test
