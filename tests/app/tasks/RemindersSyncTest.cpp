#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QThread>
#include <filesystem>

#include "app/tasks/RemindersSync.h"
#include "app/tasks/TaskStore.h"
#include "core/settings/Preferences.h"
#include "core/storage/JSONValue.h"
#include "fakes/FakeVdirFileOperations.h"
#include "fakes/MemoryDefaultsStore.h"
#include "platform/linux/vdir/VdirReminderStore.h"
#include "support/FakeLogind.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"
#include "support/VdirFixtures.h"

namespace brimlet {
namespace {

namespace fs = std::filesystem;
namespace fixtures = test::VdirFixtures;
using test::TempDir;
using test::writeFile;

Calendar berlin() {
    return Calendar("Europe/Berlin", "en_US");
}

// A real vdir (one account folder holding the list) synced with a real task
// store; only the file operations can be made to fail.
struct SyncFixture : ::testing::Test {
    test::PlatformFakes fakes;
    TempDir data, root;
    fs::path list = root / "account/tasks";
    std::shared_ptr<test::MemoryDefaultsStore> defaults = std::make_shared<test::MemoryDefaultsStore>();
    Preferences prefs{defaults};
    test::FakeVdirFileOperations files;
    std::unique_ptr<TaskStore> tasks;
    std::unique_ptr<VdirReminderStore> store;
    std::unique_ptr<RemindersSync> sync;

    void SetUp() override {
        writeFile(list / "displayname", "BrimletBrimlet");
        writeFile(list / "berlin.ics", fixtures::berlinTodo);
        writeFile(list / "done.ics", fixtures::completedDayTodo);
        writeFile(list / "utc.ics", fixtures::utcUntitledTodo);
        writeFile(list / "f1.ics", fixtures::floatingTodo);
        writeFile(list / "f2.ics", fixtures::duplicateOfFloating);
        writeFile(list / "nouid.ics", fixtures::noUIDTodo);
        writeFile(list / "event.ics", fixtures::eventOnly);
        BrimletDataStore files{JSONFileStore(data.path())};
        TaskItem milk(makeUUIDString(), "Buy milk", false, Date::now());
        ASSERT_TRUE(files.saveTasks({milk}));
        prefs.setRemindersSync(true);
        restart();
    }
    void restart() {
        sync.reset();
        store.reset();
        tasks = std::make_unique<TaskStore>(BrimletDataStore(JSONFileStore(data.path())), *defaults);
        tasks->calendar = [] { return berlin(); };
        store = std::make_unique<VdirReminderStore>(VdirStoreRoot(root.path()), files);
        sync = std::make_unique<RemindersSync>(*tasks, prefs, *store);
        sync->calendar = [] { return berlin(); };
    }
    // Runs once and waits for the run (and any run it asked for) to end.
    void run() {
        QSignalSpy finished(sync.get(), &RemindersSync::runFinished);
        sync->syncNow();
        ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
        // A run that was asked again (a conflict, a change meanwhile) follows 0.5 s later.
        while (finished.wait(1500)) {
        }
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& t : tasks->tasks()) out.push_back(t.title);
        return out;
    }
    const TaskItem* titled(std::string_view title) const {
        for (const auto& t : tasks->tasks())
            if (t.title == title) return &t;
        return nullptr;
    }
    std::vector<std::string> listFiles() const {
        std::vector<std::string> names;
        auto listing = VdirListing::of(list);
        for (const auto& e : listing->entries) names.push_back(e.name);
        return names;
    }
    std::string fileOf(const TaskItem& task) const {
        auto listing = VdirListing::of(list);
        for (const auto& e : listing->entries) {
            std::string text = test::readFile(list / e.name);
            if (text.find("UID:" + *task.reminderID + "\r\n") != std::string::npos) return text;
        }
        return {};
    }
};

const char* passport = "Renew the passport before the trip to the mountains with the whole family";

TEST_F(SyncFixture, RoundTripImportsExportsAndThenChangesNothing) {
    run();
    ASSERT_TRUE(std::holds_alternative<RemindersSync::Synced>(sync->state())) << sync->statusText();
    auto imported = titles();
    std::sort(imported.begin(), imported.end());
    EXPECT_EQ(imported, (std::vector<std::string>{"Buy milk", "Call Mira", passport, "Untitled"}));
    EXPECT_EQ(sync->openReminders(), 3);  // not the completed one, the copy, the one without UID or the VEVENT
    EXPECT_EQ(sync->listAccount(), "account");
    EXPECT_EQ(*defaults->object(RemindersSync::calendarIDKey), JSONValue("account/tasks"));
    const TaskItem* milk = titled("Buy milk");
    ASSERT_TRUE(milk && milk->reminderID);
    EXPECT_TRUE(fs::exists(list / (*milk->reminderID + ".ics")));
    EXPECT_NE(fileOf(*milk).find("SUMMARY:Buy milk"), std::string::npos);
    EXPECT_EQ(titled(passport)->remindAt, *berlin().date(2026, 12, 20, 9, 30));

    // The same run again changes nothing, on either side.
    auto listing = *VdirListing::of(list);
    auto before = tasks->tasks();
    int writes = files.writes;
    run();
    EXPECT_EQ(*VdirListing::of(list), listing);
    EXPECT_EQ(tasks->tasks(), before);
    EXPECT_EQ(files.writes, writes);

    // And survives a restart of the application.
    restart();
    run();
    EXPECT_EQ(tasks->tasks(), before);
    EXPECT_EQ(*VdirListing::of(list), listing);
}

TEST_F(SyncFixture, LocalEditsReachTheFilesAndKeepWhatWeDoNotOwn) {
    run();
    const TaskItem* renew = titled(passport);
    ASSERT_TRUE(renew);
    tasks->rename(*renew, "Renew the passport");
    tasks->toggle(*titled("Renew the passport"));
    run();
    std::string text = fileOf(*titled("Renew the passport"));
    for (const char* kept : {"SUMMARY:Renew the passport\r\n", "STATUS:COMPLETED", "PERCENT-COMPLETE:100",
                             "BEGIN:VALARM", "RRULE:FREQ=YEARLY", "X-APPLE-SORT-ORDER:42", "BEGIN:VTIMEZONE",
                             "DESCRIPTION:Bring two photos", "DUE;TZID=Europe/Berlin:20261220T093000"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;

    tasks->toggle(*titled("Renew the passport"));
    run();
    text = fileOf(*titled("Renew the passport"));
    EXPECT_EQ(text.find("STATUS:COMPLETED"), std::string::npos);
    EXPECT_EQ(text.find("PERCENT-COMPLETE"), std::string::npos);

    std::string milkID = *titled("Buy milk")->reminderID;
    tasks->remove(*titled("Buy milk"));
    run();
    EXPECT_FALSE(fs::exists(list / (milkID + ".ics")));
    EXPECT_TRUE(tasks->deletedReminderIDs().empty());
}

TEST_F(SyncFixture, APartialReadNeverDeletesTasks) {
    run();
    auto before = tasks->tasks();
    // The file of a linked reminder can't be read (unparseable after a bad
    // write): the run fails instead of dropping the passport task.
    writeFile(list / "berlin.ics", "BEGIN:VCALENDAR\r\ngarbage");
    writeFile(list / "zz-junk.ics", "not a calendar");
    run();
    EXPECT_TRUE(std::holds_alternative<RemindersSync::Failed>(sync->state()));
    EXPECT_EQ(tasks->tasks(), before);
    fs::remove(list / "zz-junk.ics");
    writeFile(list / "berlin.ics", fixtures::berlinTodo);
    run();
    EXPECT_TRUE(std::holds_alternative<RemindersSync::Synced>(sync->state())) << sync->statusText();
    EXPECT_EQ(tasks->tasks().size(), before.size());
}

TEST_F(SyncFixture, ARenamedListIsAdoptedWithoutDuplicatingAnything) {
    run();
    auto before = tasks->tasks();
    size_t fileCount = listFiles().size();
    fs::rename(list, root / "account/renamed");
    list = root / "account/renamed";
    run();
    EXPECT_EQ(*defaults->object(RemindersSync::calendarIDKey), JSONValue("account/renamed"));
    EXPECT_EQ(tasks->tasks().size(), before.size());
    EXPECT_EQ(listFiles().size(), fileCount);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(tasks->tasks()[i].reminderID, before[i].reminderID);

    // An unmounted root is "unavailable": no list is made anywhere.
    fs::rename(root.path(), root.path().string() + "-away");
    run();
    EXPECT_TRUE(std::holds_alternative<RemindersSync::Failed>(sync->state()));
    EXPECT_FALSE(fs::exists(root.path()));
    fs::rename(root.path().string() + "-away", root.path());
}

TEST_F(SyncFixture, APeersEditAfterTheFetchIsNeverOverwritten) {
    run();
    tasks->rename(*titled(passport), "Local title");
    // Another program rewrites the reminder between our fetch and our commit.
    bool peerWrote = false;
    files.beforeStamp = [&](std::string_view) {
        if (peerWrote) return;
        peerWrote = true;
        std::string text = fixtures::berlinTodo;
        auto at = text.find("LAST-MODIFIED:20261201T080000Z");
        text.replace(at, 30, "LAST-MODIFIED:20300101T000000Z");
        at = text.find("SUMMARY:");
        text.insert(at + 8, "Peer ");
        writeFile(list / "berlin.ics", text);
    };
    run();
    EXPECT_TRUE(peerWrote);
    std::string text = test::readFile(list / "berlin.ics");
    EXPECT_NE(text.find("SUMMARY:Peer Renew"), std::string::npos);
    EXPECT_EQ(text.find("Local title"), std::string::npos);
    // The newer edit won on our side too, after the run that followed the conflict.
    EXPECT_TRUE(titled(std::string("Peer ") + passport));
}

TEST_F(SyncFixture, ACommitThatFailsMidwayLeavesNothingToImportTwice) {
    tasks->add("Second local task");
    files.writesBeforeFailure = 1;  // the second new file fails
    run();
    EXPECT_TRUE(std::holds_alternative<RemindersSync::Failed>(sync->state()));
    EXPECT_EQ(listFiles().size(), 7u);  // the first new file was taken back
    for (const auto& t : tasks->tasks()) EXPECT_FALSE(t.reminderID) << t.title;
    run();
    ASSERT_TRUE(std::holds_alternative<RemindersSync::Synced>(sync->state())) << sync->statusText();
    EXPECT_EQ(listFiles().size(), 9u);
    EXPECT_EQ(tasks->tasks().size(), 5u);  // two local, three imported: nothing twice
}

TEST_F(SyncFixture, AReplacedListGetsEveryTaskAndDeletesNone) {
    run();
    ASSERT_TRUE(std::holds_alternative<RemindersSync::Synced>(sync->state())) << sync->statusText();
    auto before = titles();
    std::sort(before.begin(), before.end());
    // The user deletes the synced list; another one with the same title holds other reminders.
    fs::remove_all(list);
    list = root / "account/replacement";
    writeFile(list / "displayname", "BrimletBrimlet");
    std::string other = fixtures::floatingTodo;
    other.replace(other.find("floating-1@example.org"), 22, "replacement-1@example.org");
    other.replace(other.find("Call Mira"), 9, "Book the train");
    writeFile(list / "other.ics", other);
    run();
    ASSERT_TRUE(std::holds_alternative<RemindersSync::Synced>(sync->state())) << sync->statusText();
    EXPECT_EQ(*defaults->object(RemindersSync::calendarIDKey), JSONValue("account/replacement"));
    auto after = titles();
    std::sort(after.begin(), after.end());
    auto expected = before;
    expected.push_back("Book the train");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
    // Every open task has its reminder in the new list.
    for (const auto& t : tasks->tasks()) {
        ASSERT_TRUE(t.reminderID) << t.title;
        EXPECT_NE(fileOf(t), "") << t.title;
    }
    // And the run after it keeps them all.
    run();
    EXPECT_EQ(tasks->tasks().size(), expected.size());
}

TEST_F(SyncFixture, ATaskAnotherProcessAddsDuringASyncIsKept) {
    run();
    tasks->rename(*titled(passport), "Local title");
    // An MCP server adds a task while the run commits its reminder changes.
    bool added = false;
    files.beforeStamp = [&](std::string_view) {
        if (added) return;
        added = true;
        BrimletDataStore server{JSONFileStore(data.path())};
        ASSERT_TRUE(server.changeTasks([](std::vector<TaskItem>& list) {
            list.emplace_back(makeUUIDString(), "Added by the assistant", false, Date::now());
            return true;
        }));
    };
    run();
    ASSERT_TRUE(added);
    EXPECT_TRUE(titled("Added by the assistant"));
    EXPECT_TRUE(titled("Local title"));
    auto onDisk = BrimletDataStore(JSONFileStore(data.path())).loadTasks();
    EXPECT_TRUE(std::any_of(onDisk.begin(), onDisk.end(),
                            [](const TaskItem& t) { return t.title == "Added by the assistant"; }));
    EXPECT_NE(fileOf(*titled("Local title")).find("SUMMARY:Local title"), std::string::npos);
    // The next run gives it a reminder like any other task.
    run();
    ASSERT_TRUE(titled("Added by the assistant"));
    ASSERT_TRUE(titled("Added by the assistant")->reminderID);
    EXPECT_NE(fileOf(*titled("Added by the assistant")).find("SUMMARY:Added by the assistant"), std::string::npos);
}

TEST_F(SyncFixture, AnEditDuringTheFetchIsNeitherLostNorMergedStale) {
    run();
    // The user renames a task while the list is being read.
    bool renamed = false;
    files.afterRead = [&](std::string_view) {
        if (renamed) return;
        renamed = true;
        auto rename = [&] { tasks->rename(*titled(passport), "Renamed during the read"); };
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            rename();
        else
            QMetaObject::invokeMethod(QCoreApplication::instance(), rename, Qt::BlockingQueuedConnection);
    };
    run();
    ASSERT_TRUE(renamed);
    ASSERT_TRUE(titled("Renamed during the read"));
    EXPECT_FALSE(titled(passport));
    // The run that followed wrote the new title out.
    EXPECT_NE(fileOf(*titled("Renamed during the read")).find("SUMMARY:Renamed during the read"), std::string::npos);
    EXPECT_TRUE(std::holds_alternative<RemindersSync::Synced>(sync->state())) << sync->statusText();
}

// logind on a private system bus: only its own PrepareForSleep(false) syncs.
TEST_F(SyncFixture, WakingFromSleepSyncsAndOnlyLogindCanSayItWoke) {
    if (!test::ensurePrivateSystemBus()) GTEST_SKIP() << "no dbus-daemon";
    test::FakeLogind logind;
    ASSERT_TRUE(logind.isRegistered());
    QSignalSpy finished(sync.get(), &RemindersSync::runFinished);
    sync->start();  // the sync is on: it runs once at once
    ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    while (finished.wait(1500)) {
    }
    ASSERT_TRUE(std::holds_alternative<RemindersSync::Synced>(sync->state())) << sync->statusText();
    sync->wakeDelay = 0.1;
    finished.clear();

    // Going to sleep, or another client claiming the machine woke, syncs nothing.
    logind.sendPrepareForSleep(true);
    QDBusConnection impostor =
        QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("impostor-logind"));
    ASSERT_TRUE(impostor.isConnected());
    QDBusMessage claim =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    claim << false;
    ASSERT_TRUE(impostor.send(claim));
    EXPECT_FALSE(finished.wait(2000));

    logind.sendPrepareForSleep(false);
    ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    EXPECT_TRUE(std::holds_alternative<RemindersSync::Synced>(sync->state())) << sync->statusText();
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor-logind"));
}

TEST_F(SyncFixture, ATaskAnotherProcessDeletedTakesItsReminderAlong) {
    run();
    const TaskItem* milk = titled("Buy milk");
    ASSERT_TRUE(milk && milk->reminderID);
    fs::path file = list / (*milk->reminderID + ".ics");
    ASSERT_TRUE(fs::exists(file));
    // The MCP server deletes it from tasks.json; the application reads the file again.
    BrimletDataStore other{JSONFileStore(data.path())};
    auto onDisk = other.loadTasks();
    std::erase_if(onDisk, [](const TaskItem& t) { return t.title == "Buy milk"; });
    ASSERT_TRUE(other.saveTasks(onDisk));
    tasks->reloadFromDisk();
    run();
    ASSERT_TRUE(std::holds_alternative<RemindersSync::Synced>(sync->state())) << sync->statusText();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(titled("Buy milk"));
    EXPECT_TRUE(tasks->deletedReminderIDs().empty());
}

// What todoman, another client reading the same folders, lists: every item,
// done ones too. Nothing when todoman could not run.
struct TodomanItem {
    std::string summary;
    std::optional<double> due;  // seconds since 1970
    bool completed = false;
    std::string list;
};

// `pattern`: the glob of list folders todoman reads.
std::optional<std::vector<TodomanItem>> todomanList(const fs::path& pattern) {
    TempDir home;
    writeFile(home / ".config/todoman/config.py", "path = \"" + pattern.string() +
                                                      "\"\ndate_format = \"%Y-%m-%d\"\n"
                                                      "time_format = \"%H:%M\"\n");
    auto result = test::runProcess("/usr/bin/todoman", {"--porcelain", "list", "--status", "ANY"}, {},
                                   {{"HOME", home.path().string()},
                                    {"XDG_CONFIG_HOME", std::nullopt},
                                    {"XDG_CACHE_HOME", (home / "cache").string()},
                                    {"XDG_DATA_HOME", (home / "data").string()},
                                    {"TZ", "Europe/Berlin"}});
    if (result.status != 0) {
        ADD_FAILURE() << "todoman (" << result.status << "): " << result.err << result.out;
        return std::nullopt;
    }
    auto parsed = JSONValue::parse(result.out);
    if (!parsed || !parsed->asArray()) return std::nullopt;
    std::vector<TodomanItem> items;
    for (const auto& entry : *parsed->asArray()) {
        TodomanItem item;
        if (auto* summary = entry["summary"]; summary && summary->asString()) item.summary = *summary->asString();
        if (auto* due = entry["due"]; due && due->asNumber()) item.due = *due->asNumber();
        if (auto* done = entry["completed"]; done && done->asBool()) item.completed = *done->asBool();
        if (auto* list = entry["list"]; list && list->asString()) item.list = *list->asString();
        items.push_back(item);
    }
    return items;
}

const std::string weeklyTodo =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Tasks//EN\r\nBEGIN:VTODO\r\n"
    "UID:weekly-1@example.org\r\nDTSTAMP:20261201T080000Z\r\nLAST-MODIFIED:20261201T080000Z\r\n"
    "SUMMARY:Take out the bins\r\nDUE;VALUE=DATE:20261228\r\nRRULE:FREQ=WEEKLY\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";

TEST_F(SyncFixture, TickingOffARepeatingReminderCompletesOnlyThatOccurrence) {
    writeFile(list / "weekly.ics", weeklyTodo);
    run();
    const TaskItem* bins = titled("Take out the bins");
    ASSERT_TRUE(bins);
    ASSERT_EQ(bins->day, *berlin().date(2026, 12, 28));
    std::string binsID = bins->id;
    tasks->toggle(*bins);
    run();
    ASSERT_TRUE(std::holds_alternative<RemindersSync::Synced>(sync->state())) << sync->statusText();

    // The series is still open, a week on; the ticked occurrence is kept done.
    EXPECT_NE(test::readFile(list / "weekly.ics").find("DUE;VALUE=DATE:20270104"), std::string::npos);
    auto seen = todomanList(root / "*/*");
    ASSERT_TRUE(seen);
    std::vector<std::pair<double, bool>> bins2;
    for (const auto& item : *seen)
        if (item.summary == "Take out the bins") bins2.push_back({item.due.value_or(0), item.completed});
    std::sort(bins2.begin(), bins2.end());
    EXPECT_EQ(bins2, (std::vector<std::pair<double, bool>>{{berlin().date(2026, 12, 28)->secondsSince1970(), true},
                                                           {berlin().date(2027, 1, 4)->secondsSince1970(), false}}));

    // Here the ticked task stays done and the next occurrence is the next task.
    std::vector<std::pair<bool, std::optional<Date>>> here;
    for (const auto& t : tasks->tasks())
        if (t.title == "Take out the bins") here.push_back({t.isDone, t.day});
    std::sort(here.begin(), here.end());
    EXPECT_EQ(here, (std::vector<std::pair<bool, std::optional<Date>>>{{false, berlin().date(2027, 1, 4)},
                                                                       {true, berlin().date(2026, 12, 28)}}));
    EXPECT_TRUE(tasks->task(binsID)->isDone);

    // A further run changes nothing on either side.
    auto listing = *VdirListing::of(list);
    auto before = tasks->tasks();
    run();
    EXPECT_EQ(*VdirListing::of(list), listing);
    EXPECT_EQ(tasks->tasks(), before);
}

TEST_F(SyncFixture, AListThatCannotBeWrittenIsPassedOverForANewOne) {
    // Another "BrimletBrimlet" that sorts first, marked read-only as a shared list is.
    fs::path shared = root / "aaa-shared";
    writeFile(shared / "displayname", "BrimletBrimlet");
    writeFile(shared / "theirs.ics", fixtures::completedDayTodo);
    fs::rename(list, root / "account/other");  // ours is not named that way any more
    writeFile(root / "account/other/displayname", "Other");
    list = root / "account/other";
    fs::permissions(shared, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    run();
    fs::permissions(shared, fs::perms::owner_write, fs::perm_options::add);  // so the folder can be cleaned up
    ASSERT_TRUE(std::holds_alternative<RemindersSync::Synced>(sync->state())) << sync->statusText();
    auto stored = defaults->object(RemindersSync::calendarIDKey);
    ASSERT_TRUE(stored && stored->asString());
    EXPECT_NE(*stored->asString(), "aaa-shared");
    EXPECT_EQ(test::listFolder(shared), (std::vector<std::string>{"displayname", "theirs.ics"}));

    // todoman refuses two lists of one name, so it reads the new one alone.
    std::string made = *stored->asString();
    auto seen = todomanList(root / made);
    ASSERT_TRUE(seen);
    std::vector<std::string> seenTitles;
    for (const auto& item : *seen)
        if (item.list == "BrimletBrimlet" && !item.completed) seenTitles.push_back(item.summary);
    std::sort(seenTitles.begin(), seenTitles.end());
    EXPECT_EQ(seenTitles, (std::vector<std::string>{"Buy milk"}));

    // A stored list that became read-only since is left the same way.
    fs::permissions(root / made, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    run();
    fs::permissions(root / made, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(std::holds_alternative<RemindersSync::Synced>(sync->state())) << sync->statusText();
    EXPECT_NE(*defaults->object(RemindersSync::calendarIDKey)->asString(), made);
}

}  // namespace
}  // namespace brimlet
