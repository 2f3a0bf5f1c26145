// The calendar service over a real Evolution Data Server on a bus of the
// test's own (support/EdsSession).
#include <gtest/gtest.h>

#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "app/calendar/CalendarService.h"
#include "core/settings/Preferences.h"
#include "core/storage/JSONValue.h"
#include "fakes/FakeSystemSoundPlayer.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/EdsSession.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

// Given to the service explicitly, so the expected times and texts don't depend on the zone and
// language of the machine.
const Calendar kBerlin{"Europe/Berlin", "en_US"};

// The tests add sources and objects through eds, as another program would, and then look at what
// the service makes of them. The order of the members matters: eds needs home's path, and prefs
// needs defaults.
struct EdsFixture : ::testing::Test {
    PlatformFakes fakes;
    TempDir home;
    EdsSession eds{home.path()};
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{defaults};
    // Three minutes before the 9:30 standup, near enough for it to be announced as about to start.
    Date clock = *kBerlin.date(2026, 6, 1, 9, 27);
    std::unique_ptr<CalendarService> service;
    std::vector<std::string> announced;

    void SetUp() override { ASSERT_TRUE(eds.running()) << eds.failure(); }
    // The service goes first because its callback appends to announced, which is declared after it
    // and would otherwise be destroyed before it. The server is still running at this point.
    void TearDown() override { service.reset(); }

    ESource* addSource(const char* name, const char* extension, const char* color) {
        return eds.addSource(name, extension, color);
    }
    ECalClient* connect(ESource* source, ECalClientSourceType type) { return eds.connect(source, type); }
    std::string create(ECalClient* client, const std::string& ics) { return eds.create(client, ics); }
    ICalComponent* fetch(ECalClient* client, const std::string& uid) { return eds.fetch(client, uid); }
    // Kept out of SetUp() so that a test can fill the server first. The service is built and its
    // announcements are recorded, but the test itself calls start().
    void make() {
        service = std::make_unique<CalendarService>(
            prefs, [this] { return clock; }, CalendarService::StoreFactory{}, kBerlin);
        service->onEventSoon = [this](const std::string& title, int64_t, const std::optional<std::string>& url) {
            // An event without a link is recorded with "-", so a missing link shows up in the
            // compared text.
            announced.push_back(title + " " + url.value_or("-"));
        };
    }
    // Changes arrive through the event loop, which qWaitFor keeps running between checks; a plain
    // sleep would hold them back. It gives up after 20 seconds and returns false.
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 20000); }
    // events() covers the selected day, so the same title can be found on one date and not on
    // another.
    bool hasEvent(const std::string& title) {
        for (const auto& e : service->events())
            if (e.title == title) return true;
        return false;
    }
    bool hasReminder(const std::string& title) {
        for (const auto& r : service->reminders())
            if (r.title == title) return true;
        return false;
    }
};

// Thirty daily starts from 25 May end on 23 June (25 May plus 29 days). The excluded 2 June still
// uses up one of the thirty, so the end doesn't move to the 24th.
constexpr const char* kStandup =
    "BEGIN:VEVENT\nUID:standup-1\nSUMMARY:Standup\n"
    "DTSTART;TZID=Europe/Berlin:20260525T093000\nDTEND;TZID=Europe/Berlin:20260525T094500\n"
    "RRULE:FREQ=DAILY;COUNT=30\nEXDATE;TZID=Europe/Berlin:20260602T093000\n"
    "DESCRIPTION:Join: https://meet.google.com/abc-defg-hij\nEND:VEVENT\n";

TEST_F(EdsFixture, TheRegistrysCalendarsReachTheServiceWithRepeatsExpandedAndChangesSeen) {
    ESource* work = addSource("Work", E_SOURCE_EXTENSION_CALENDAR, "#33AA55");
    ECalClient* client = connect(work, E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
    ASSERT_NE(client, nullptr);
    create(client, kStandup);
    create(client,
           "BEGIN:VEVENT\nUID:holiday-1\nSUMMARY:Holiday\nDTSTART;VALUE=DATE:20260601\n"
           "DTEND;VALUE=DATE:20260602\nEND:VEVENT\n");

    make();  // "calendars.source" unset: automatic, and the registry runs
    service->start();
    // Waits for the list of the day and for upcoming() as well, since the checks below index into
    // both.
    ASSERT_TRUE(waitFor([&] {
        return service->access() == CalendarService::Access::granted && hasEvent("Standup") &&
               !service->upcoming().empty();
    }));
    EXPECT_TRUE(service->usesDesktopStore());
    // The all-day event comes first, then the timed one. The standup is the occurrence of 1 June,
    // not the series' own start on 25 May.
    ASSERT_EQ(service->events().size(), 2u);
    const CalendarEvent& allDay = service->events()[0];
    EXPECT_EQ(allDay.title, "Holiday");
    EXPECT_TRUE(allDay.isAllDay);
    EXPECT_EQ(allDay.start, *kBerlin.date(2026, 6, 1, 0, 0));
    const CalendarEvent& standup = service->events()[1];
    EXPECT_EQ(standup.start, *kBerlin.date(2026, 6, 1, 9, 30));
    EXPECT_EQ(standup.end, *kBerlin.date(2026, 6, 1, 9, 45));
    EXPECT_EQ(standup.joinURL, "https://meet.google.com/abc-defg-hij");
    EXPECT_EQ(standup.calendarName, "Work");
    // The source was given "#33AA55"; the service reports colours in lower case.
    EXPECT_EQ(standup.color, "#33aa55");
    ASSERT_FALSE(service->upcoming().empty());
    EXPECT_EQ(service->upcoming()[0].title, "Standup");

    // The excluded day has no occurrence; the series' last one falls on 23 June.
    service->setSelectedDate(*kBerlin.date(2026, 6, 2, 12, 0));
    // A missing title can't be waited for by name, so the wait is for loading to end, and only
    // then is the absence checked.
    ASSERT_TRUE(waitFor([&] { return !service->isBusy(); }));
    EXPECT_FALSE(hasEvent("Standup"));
    service->setSelectedDate(*kBerlin.date(2026, 6, 23, 12, 0));
    ASSERT_TRUE(waitFor([&] { return !service->isBusy() && hasEvent("Standup"); }));
    service->setSelectedDate(*kBerlin.date(2026, 6, 24, 12, 0));
    ASSERT_TRUE(waitFor([&] { return !service->isBusy(); }));
    EXPECT_FALSE(hasEvent("Standup"));

    // Written by another program: the view's signal brings it, no folder is watched.
    service->setSelectedDate(*kBerlin.date(2026, 6, 1, 12, 0));
    // Review is on 1 June, so that day has to be selected again before hasEvent() can find it.
    create(client,
           "BEGIN:VEVENT\nUID:review-1\nSUMMARY:Review\nDTSTART;TZID=Europe/Berlin:20260601T150000\n"
           "DTEND;TZID=Europe/Berlin:20260601T160000\nEND:VEVENT\n");
    ASSERT_TRUE(waitFor([&] { return hasEvent("Review"); }));

    // The meeting about to start is announced with its link.
    clock = *kBerlin.date(2026, 6, 1, 9, 27);
    // At 9:27 the standup is three minutes away. The service is told to look at the clock here
    // instead of the test waiting for a timer.
    service->tick();
    ASSERT_TRUE(waitFor([&] { return !announced.empty(); }));
    EXPECT_EQ(announced[0], "Standup https://meet.google.com/abc-defg-hij");
    g_object_unref(client);
    g_object_unref(work);
}

TEST_F(EdsFixture, RemindersComeFromTaskListsAndCompletingOneWritesOnlyThatOne) {
    ESource* list = addSource("Errands", E_SOURCE_EXTENSION_TASK_LIST, "#ff9f0a");
    ECalClient* client = connect(list, E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_NE(client, nullptr);
    // create() returns the uid under which fetch() later reads the object back. The task was due
    // at 8:00 and is overdue at 9:27, yet it must still be listed.
    std::string call = create(client,
                              "BEGIN:VTODO\nUID:call-1\nSUMMARY:Call Ana\n"
                              "DUE;TZID=Europe/Berlin:20260601T080000\nEND:VTODO\n");
    std::string water = create(client,
                               "BEGIN:VTODO\nUID:water-1\nSUMMARY:Water plants\nDUE;VALUE=DATE:20260601\n"
                               "RRULE:FREQ=WEEKLY\nEND:VTODO\n");
    create(client, "BEGIN:VTODO\nUID:later-1\nSUMMARY:Later\nDUE;VALUE=DATE:20260610\nEND:VTODO\n");
    create(client, "BEGIN:VTODO\nUID:done-1\nSUMMARY:Done\nDUE;VALUE=DATE:20260601\nSTATUS:COMPLETED\nEND:VTODO\n");

    make();
    service->start();
    ASSERT_TRUE(waitFor([&] { return hasReminder("Call Ana") && hasReminder("Water plants"); }));
    EXPECT_EQ(service->reminders().size(), 2u);  // neither the later one nor the done one
    EXPECT_EQ(service->reminders()[0].listName, "Errands");

    ReminderItem toCall, toWater;
    // Both operands are variables of one type, so the conditional names the variable to assign to.
    // The copies stay valid when completing a reminder replaces the service's list.
    for (const auto& r : service->reminders()) (r.title == "Call Ana" ? toCall : toWater) = r;
    service->complete(toCall);
    ASSERT_TRUE(waitFor([&] { return !service->isBusy() && !hasReminder("Call Ana"); }));
    // Read back from the server through the test's own client, which shows that the change was
    // written and not merely hidden in the service's list.
    ICalComponent* written = fetch(client, call);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(i_cal_component_get_status(written), I_CAL_STATUS_COMPLETED);
    g_object_unref(written);

    // A repeating reminder is never completed as a whole series: it beeps.
    int beeps = fakes.sounds->beeps;
    service->complete(toWater);
    ASSERT_TRUE(waitFor([&] { return fakes.sounds->beeps > beeps; }));
    ICalComponent* series = fetch(client, water);
    ASSERT_NE(series, nullptr);
    EXPECT_NE(i_cal_component_get_status(series), I_CAL_STATUS_COMPLETED);
    g_object_unref(series);
    EXPECT_TRUE(hasReminder("Water plants"));

    // A reminder added in another program arrives through the view.
    create(client, "BEGIN:VTODO\nUID:post-1\nSUMMARY:Post letter\nDUE;VALUE=DATE:20260601\nEND:VTODO\n");
    ASSERT_TRUE(waitFor([&] { return hasReminder("Post letter"); }));

    // Ticked off in another program: it leaves the list.
    ICalComponent* post = fetch(client, "post-1");
    ASSERT_NE(post, nullptr);
    // Changes only the fetched copy; the server, and with it the service, learns of it from the
    // modify call below.
    i_cal_component_set_status(post, I_CAL_STATUS_COMPLETED);
    GError* error = nullptr;
    EXPECT_TRUE(
        e_cal_client_modify_object_sync(client, post, E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE, nullptr, &error));
    // Does nothing when error is still null, so it serves both outcomes of the call.
    g_clear_error(&error);
    g_object_unref(post);
    EXPECT_TRUE(waitFor([&] { return !hasReminder("Post letter"); }));
    g_object_unref(client);
    g_object_unref(list);
}

// No registry on the bus (none running, none to start): "automatic" stays
// on the folders, and "eds" says it can't read the calendars rather than
// showing an empty day.
TEST(EdsAbsentTest, AutomaticKeepsTheFoldersAndForcedSaysItCannotRead) {
    PlatformFakes fakes;
    TempDir home, services;
    // Points the home folder at a temporary one, so the user's own calendars and settings there
    // play no part.
    ScopedEnv homeEnv{"HOME", home.path().string()};
    PrivateSessionBus bus("DBUS_SESSION_BUS_ADDRESS", services.path());
    ASSERT_TRUE(bus.running());
    // Declared after bus and so destroyed before it: SIGTERM is already ignored when the bus goes
    // away. GIO raises that signal when a connection set to exit on close loses its bus, which
    // would end the test program.
    struct IgnoreBusLoss {  // see EdsSession's destructor
        ~IgnoreBusLoss() { std::signal(SIGTERM, SIG_IGN); }
    } ignoreBusLoss;
    auto defaults = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{defaults};
    // The folder is empty but exists, which is enough for the folder store to report granted.
    std::filesystem::create_directories(home.path() / "calendars");
    defaults->set(CalendarService::rootKey, JSONValue((home.path() / "calendars").string()));
    for (const char* source : {"automatic", "eds"}) {
        SCOPED_TRACE(source);
        // Set before the service is built, and each source gets a service of its own, so nothing
        // carries over from the first round to the second.
        defaults->set(CalendarService::sourceKey, JSONValue(std::string(source)));
        CalendarService service(prefs, {}, {}, kBerlin);
        service.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isBusy(); }, 20000));
        bool forced = std::string(source) == "eds";
        // "eds" keeps the desktop store although it can't be reached and reports denied;
        // "automatic" falls back to the folders and reports granted.
        EXPECT_EQ(service.usesDesktopStore(), forced);
        EXPECT_EQ(service.access(), forced ? CalendarService::Access::denied : CalendarService::Access::granted);
    }
}

}  // namespace
}  // namespace brimlet::test
