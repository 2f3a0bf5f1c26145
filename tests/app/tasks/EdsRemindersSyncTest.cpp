// The reminders sync against a real Evolution Data Server: the task store
// and the sync as the application builds them, the store chosen by the
// setting, the lists made and changed by EDS's own clients.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "app/tasks/RemindersSync.h"
#include "app/tasks/TaskStore.h"
#include "core/settings/Preferences.h"
#include "core/storage/JSONValue.h"
#include "fakes/MemoryDefaultsStore.h"
#include "platform/linux/EdsReminderStore.h"
#include "platform/linux/SelectedReminderStore.h"
#include "support/EdsSession.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

namespace fs = std::filesystem;

// The task store, the sync and the direct store calls all get this fixed zone and locale, so a
// day-only due date such as 20261220 means the same day whatever the machine is set to.
Calendar berlin() {
    return Calendar("Europe/Berlin", "en_US");
}

// A plain, case-sensitive substring search. "UID:water-1" would also be found in "UID:water-10",
// so a caller that needs the whole line adds its "\r\n".
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Member order matters here: each member is built from ones above it, and destruction runs the
// other way, so the EDS session ends before its home directory goes and the sync goes before what
// it refers to.
struct EdsSyncFixture : ::testing::Test {
    PlatformFakes fakes;
    TempDir home, data;
    EdsSession eds{home.path()};
    // Shared by the preferences, the task store and the reminder store. It outlives restart(), and
    // with it the ID of the synced list.
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{defaults};
    std::unique_ptr<TaskStore> tasks;
    std::unique_ptr<SelectedReminderStore> store;
    std::unique_ptr<RemindersSync> sync;

    // A fatal failure here makes gtest skip the test body but still call TearDown(), where
    // resetting the empty pointers does nothing.
    void SetUp() override {
        ASSERT_TRUE(eds.running()) << eds.failure();
        // The folders' default place exists too: "automatic" must still pick EDS.
        fs::create_directories(home / ".calendars");
        prefs.setRemindersSync(true);
        restart();
    }
    void TearDown() override {
        sync.reset();
        store.reset();
    }
    // Imitates closing and reopening the application: the objects are new, while the data
    // directory and the defaults stay. The sync holds references to the store and the tasks, so it
    // must go first. Nothing runs afterwards until a test calls run() or sync->start().
    void restart() {
        sync.reset();
        store.reset();
        tasks = std::make_unique<TaskStore>(BrimletDataStore(JSONFileStore(data.path())), *defaults);
        tasks->calendar = [] { return berlin(); };
        store = std::make_unique<SelectedReminderStore>(*defaults);
        sync = std::make_unique<RemindersSync>(*tasks, prefs, *store);
        sync->calendar = [] { return berlin(); };
    }
    // Runs once and waits for the run (and any run it asked for) to end.
    void run() {
        // The spy must exist before syncNow(), or a run that ends inside that call would go
        // unseen.
        QSignalSpy finished(sync.get(), &RemindersSync::runFinished);
        sync->syncNow();
        // wait() returns only for a signal still to come, so the count is looked at first. A
        // failed assertion leaves just this helper, not the test, which is why tests check
        // synced() or the resulting tasks afterwards.
        ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
        // Each further finished run starts another two-second wait, so the loop ends only after
        // two quiet seconds. That is also the least time a successful call takes.
        while (finished.wait(2000)) {
        }
    }
    bool synced() const { return std::holds_alternative<RemindersSync::Synced>(sync->state()); }
    // Gives the first match, or null when there is none. Tests look a task up again after each run
    // instead of keeping the pointer, because a run may change the list it points into.
    const TaskItem* titled(std::string_view title) const {
        for (const auto& t : tasks->tasks())
            if (t.title == title) return &t;
        return nullptr;
    }
    // The line end makes this a match on the whole title: "Second" does not find "SUMMARY:Second
    // renamed". An empty result means there is no such reminder, which the tests use to check for
    // deletions.
    std::string todoText(ECalClient* client, const std::string& summary) {
        for (const auto& text : eds.todos(client))
            if (contains(text, "SUMMARY:" + summary + "\r\n")) return text;
        return {};
    }
    // Valid only once a list has been stored as the synced one, since neither the missing value
    // nor a non-string is checked for.
    std::string listID() const { return *defaults->object(RemindersSync::calendarIDKey)->asString(); }
};

TEST_F(EdsSyncFixture, TheListIsMadeInEdsAndBothSidesMeetWithoutDuplicates) {
    tasks->add("Buy stamps");
    run();
    ASSERT_TRUE(synced()) << sync->statusText();
    EXPECT_EQ(store->backend(), "eds");
    // Made once, as a local task list, and adopted.
    auto made = eds.taskLists("BrimletBrimlet");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(listID(), made[0]);
    EXPECT_TRUE(sync->listIsLocal());
    ECalClient* client = eds.connectTasks(made[0]);
    ASSERT_NE(client, nullptr);
    std::string stamps = todoText(client, "Buy stamps");
    ASSERT_FALSE(stamps.empty());
    // The link between the two sides: the task's reminderID is the UID of its VTODO.
    EXPECT_TRUE(contains(stamps, "UID:" + *titled("Buy stamps")->reminderID));

    // Another program's reminder comes in; a second run changes nothing.
    eds.create(client, "BEGIN:VTODO\nUID:phone-1\nSUMMARY:Pick up the parcel\nDUE;VALUE=DATE:20261220\nEND:VTODO\n");
    run();
    ASSERT_TRUE(titled("Pick up the parcel"));
    EXPECT_EQ(titled("Pick up the parcel")->reminderID, "phone-1");
    // Whole texts are compared, not just titles, so even a needless rewrite that only touched a
    // time stamp would show up.
    auto before = eds.todos(client);
    auto tasksBefore = tasks->tasks();
    run();
    EXPECT_EQ(eds.todos(client), before);
    EXPECT_EQ(tasks->tasks(), tasksBefore);
    restart();
    run();
    EXPECT_EQ(eds.todos(client), before);
    EXPECT_EQ(eds.taskLists("BrimletBrimlet").size(), 1u);

    // Completed here, or deleted here: EDS follows both.
    tasks->toggle(*titled("Buy stamps"));
    tasks->remove(*titled("Pick up the parcel"));
    run();
    EXPECT_TRUE(contains(todoText(client, "Buy stamps"), "STATUS:COMPLETED"));
    EXPECT_TRUE(todoText(client, "Pick up the parcel").empty());
    // A removed task's reminder ID is remembered until the deletion has reached EDS; empty means
    // nothing is left to delete.
    EXPECT_TRUE(tasks->deletedReminderIDs().empty());
    g_object_unref(client);
}

TEST_F(EdsSyncFixture, ACompletionMadeInEdsComesBackAsDoneWithoutAskingForARun) {
    // The list bears the application's list name before the first sync, so it is adopted rather
    // than a new one made.
    ESource* list = eds.addSource("BrimletBrimlet", E_SOURCE_EXTENSION_TASK_LIST, "#ffcc00");
    ECalClient* client = eds.connect(list, E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_NE(client, nullptr);
    std::string uid = eds.create(client, "BEGIN:VTODO\nUID:call-1\nSUMMARY:Call Ana\nEND:VTODO\n");
    sync->start();  // the store's change signal is what brings the next run
    ASSERT_TRUE(QTest::qWaitFor([&] { return titled("Call Ana") != nullptr; }, 20000)) << sync->statusText();
    ASSERT_FALSE(titled("Call Ana")->isDone);

    // Ticked off in another client, as a task application writes it, a
    // second later (on a tie of whole seconds the merge keeps the task's side).
    QTest::qWait(1100);
    // The stored component is edited and sent back, so its UID and other properties stay and EDS
    // sees a change to the same item.
    ICalComponent* todo = eds.fetch(client, uid);
    ASSERT_NE(todo, nullptr);
    i_cal_component_set_status(todo, I_CAL_STATUS_COMPLETED);
    ICalTime* now = i_cal_time_new_current_with_zone(i_cal_timezone_get_utc_timezone());
    // The component takes over each property, but the time is only copied into them, so it is
    // still released here.
    i_cal_component_take_property(todo, i_cal_property_new_completed(now));
    i_cal_component_take_property(todo, i_cal_property_new_lastmodified(now));
    g_object_unref(now);
    GError* error = nullptr;
    ASSERT_TRUE(
        e_cal_client_modify_object_sync(client, todo, E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE, nullptr, &error));
    g_object_unref(todo);
    // No run() here: it would hide a change signal that never came.
    EXPECT_TRUE(QTest::qWaitFor([&] { return titled("Call Ana") && titled("Call Ana")->isDone; }, 20000));
    g_object_unref(client);
    g_object_unref(list);
}

TEST_F(EdsSyncFixture, TickingOffARepeatingReminderCompletesOneOccurrenceAndMovesTheSeriesOn) {
    ESource* list = eds.addSource("BrimletBrimlet", E_SOURCE_EXTENSION_TASK_LIST, "#ffcc00");
    ECalClient* client = eds.connect(list, E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_NE(client, nullptr);
    eds.create(client,
               "BEGIN:VTODO\nUID:water-1\nSUMMARY:Water plants\nDTSTART;VALUE=DATE:20261214\n"
               "DUE;VALUE=DATE:20261214\nRRULE:FREQ=WEEKLY\nEND:VTODO\n");
    run();
    ASSERT_TRUE(titled("Water plants")) << sync->statusText();
    tasks->toggle(*titled("Water plants"));
    run();
    ASSERT_TRUE(synced()) << sync->statusText();
    auto todos = eds.todos(client);
    ASSERT_EQ(todos.size(), 2u);
    std::string series = todoText(client, "Water plants");
    for (const auto& text : todos) {
        // The finished occurrence has a UID of its own and names the series only in RELATED-TO,
        // which this text does not match, so it falls to the other branch.
        if (contains(text, "UID:water-1\r\n")) {
            // Still a series, open, at its next week.
            EXPECT_TRUE(contains(text, "RRULE:FREQ=WEEKLY"));
            EXPECT_FALSE(contains(text, "STATUS:COMPLETED"));
            EXPECT_TRUE(contains(text, "DUE;VALUE=DATE:20261221"));
        } else {
            // The done occurrence, an item of its own tied to the series.
            EXPECT_TRUE(contains(text, "STATUS:COMPLETED"));
            EXPECT_FALSE(contains(text, "RRULE"));
            EXPECT_TRUE(contains(text, "RELATED-TO:water-1"));
        }
    }
    g_object_unref(client);
    g_object_unref(list);
}

TEST_F(EdsSyncFixture, AReadOnlyListIsNeverWrittenAndAWritableOneIsMadeBesideIt) {
    // EDS itself refuses to write this one: its file is fixed by the source.
    fs::path file = home / "read-only.ics";
    writeFile(file,
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\nUID:fixed-1\r\n"
              "SUMMARY:From the shared list\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    std::string fixed = readFile(file);
    // Passing the file makes it the list's storage, so comparing its bytes later proves that
    // nothing was written.
    ESource* list = eds.addSource("BrimletBrimlet", E_SOURCE_EXTENSION_TASK_LIST, "#ffcc00", file);
    std::string readOnlyID = e_source_get_uid(list);
    // Even when it was the synced list before it turned read-only.
    defaults->set(RemindersSync::calendarIDKey, JSONValue(readOnlyID));
    tasks->add("Buy stamps");
    sync->start();
    // Waits for the link as well as the state, so the checks below do not run between making the
    // new list and writing the task to it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return titled("Buy stamps") && titled("Buy stamps")->reminderID && synced(); }, 30000))
        << sync->statusText();
    EXPECT_EQ(readFile(file), fixed);
    EXPECT_NE(listID(), readOnlyID);
    auto lists = eds.taskLists("BrimletBrimlet");
    EXPECT_EQ(lists.size(), 2u);
    // Both lists now have the same name, so only the stored ID tells the writable one apart.
    ECalClient* client = eds.connectTasks(listID());
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(todoText(client, "Buy stamps").empty());
    EXPECT_EQ(titled("From the shared list"), nullptr);
    g_object_unref(client);
    g_object_unref(list);
}

TEST_F(EdsSyncFixture, APeersEditAfterTheFetchStopsTheWholeBatch) {
    ESource* list = eds.addSource("Errands", E_SOURCE_EXTENSION_TASK_LIST, "#ffcc00");
    ECalClient* client = eds.connect(list, E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    ASSERT_NE(client, nullptr);
    eds.create(client, "BEGIN:VTODO\nUID:a-1\nSUMMARY:First\nEND:VTODO\n");
    eds.create(client, "BEGIN:VTODO\nUID:b-1\nSUMMARY:Second\nEND:VTODO\n");
    // Used without the sync, so the test decides what happens between a fetch and a commit.
    EdsReminderStore direct;
    ASSERT_TRUE(direct.isAvailable());
    std::string id = e_source_get_uid(list);
    // The store's answer: how many reminders, or why none.
    auto fetch = [&]() -> std::pair<size_t, std::string> {
        bool answered = false;
        std::pair<size_t, std::string> out;
        direct.fetch(id, berlin(), [&](const ReminderStore::FetchResult& result) {
            answered = true;
            // The error text separates the cases: two reminders give {2, ""}, an empty list {0,
            // ""}, and a failure {0, message}.
            out = result ? std::pair<size_t, std::string>{result->size(), ""} : std::pair{size_t(0), result.error()};
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
        return out;
    };
    // More than a check: the commit below is measured against what this fetch saw.
    EXPECT_EQ(fetch(), (std::pair<size_t, std::string>{2, ""}));

    // Another program renames the second one after the fetch.
    ICalComponent* second = eds.fetch(client, "b-1");
    i_cal_component_set_summary(second, "Second renamed");
    ASSERT_TRUE(e_cal_client_modify_object_sync(client, second, E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                                nullptr));
    g_object_unref(second);
    auto before = eds.todos(client);

    // A write without a reminder ID creates, one with an ID updates. The outdated b-1 comes last
    // on purpose: a store that checked each write only on reaching it would already have made "New
    // one" and changed a-1.
    std::vector<ReminderWrite> writes;
    writes.push_back({"t-new", std::nullopt, "New one", false, {}, {}, false});
    writes.push_back({"t-a", std::string("a-1"), "First done", true, {}, {}, false});
    writes.push_back({"t-b", std::string("b-1"), "Second mine", false, {}, {}, false});
    // Two layers: the outer optional says whether an answer came, the inner result whether the
    // commit succeeded.
    std::optional<ReminderStore::CommitResult> committed;
    direct.commit(id, writes, {}, berlin(), Date::now(),
                  [&](ReminderStore::CommitResult result) { committed = std::move(result); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return committed.has_value(); }, 20000));
    ASSERT_FALSE(committed->has_value());
    EXPECT_TRUE(committed->error().conflict);
    EXPECT_EQ(eds.todos(client), before);  // neither the creation nor the first update landed

    // Fetched again, the same batch lands whole.
    EXPECT_EQ(fetch().first, 2u);
    // Without this the wait below would end at once on the earlier answer.
    committed.reset();
    // b-1 is now both updated and deleted in one batch, and the deletion must win: neither of its
    // titles may remain.
    direct.commit(id, writes, {"b-1"}, berlin(), Date::now(),
                  [&](ReminderStore::CommitResult result) { committed = std::move(result); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return committed.has_value(); }, 20000));
    ASSERT_TRUE(committed->has_value()) << committed->error().message;
    // The answer is keyed by the first field of the write, which lets a caller tie a new reminder
    // to its task.
    ASSERT_EQ((*committed)->count("t-new"), 1u);
    EXPECT_FALSE(todoText(client, "New one").empty());
    EXPECT_TRUE(contains(todoText(client, "First done"), "STATUS:COMPLETED"));
    EXPECT_TRUE(todoText(client, "Second mine").empty());
    EXPECT_TRUE(todoText(client, "Second renamed").empty());  // deleted
    g_object_unref(client);
    g_object_unref(list);
}

TEST_F(EdsSyncFixture, TheFoldersSettingKeepsTheSyncOnTheFoldersWithEdsRunning) {
    // Set after SetUp() has built the store, so this also shows that the choice of backend is not
    // fixed at construction.
    defaults->set("calendars.source", JSONValue(std::string("vdir")));
    defaults->set("calendars.root", JSONValue((home / ".calendars").string()));
    tasks->add("Buy stamps");
    run();
    ASSERT_TRUE(synced()) << sync->statusText();
    EXPECT_EQ(store->backend(), "vdir");
    EXPECT_TRUE(eds.taskLists("BrimletBrimlet").empty());

    // Switched at run time: the next run goes to EDS and takes the task along.
    defaults->set("calendars.source", JSONValue(std::string("automatic")));
    // The task has already been synced to the folders, and its reminder is missing from EDS. That
    // must lead to a new reminder there, not to the task being taken for deleted or doubled, hence
    // the count of one below.
    run();
    ASSERT_TRUE(synced()) << sync->statusText();
    EXPECT_EQ(store->backend(), "eds");
    auto made = eds.taskLists("BrimletBrimlet");
    ASSERT_EQ(made.size(), 1u);
    ECalClient* client = eds.connectTasks(made[0]);
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(todoText(client, "Buy stamps").empty());
    EXPECT_EQ(tasks->tasks().size(), 1u);
    g_object_unref(client);
}

}  // namespace
}  // namespace brimlet::test
