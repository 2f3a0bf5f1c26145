/*
 * Drives TaskStore against a real tasks.json in a temporary folder, with settings held in memory
 * and platform effects such as haptics and beeps recorded by fakes. Further BrimletDataStore
 * objects over the same folder play another process, so a test can compare what the store shows,
 * what the file holds and what was announced. Failures come from a hook on single file steps, from
 * a small disk that can be filled, or from a lock the test holds. Where a save is put off, the
 * test runs the Qt event loop until the store reports no unsaved changes.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include "app/tasks/TaskStore.h"
#include "core/storage/BrimletCommand.h"
#include "core/storage/BrimletDateCoding.h"
#include "core/storage/FileIO.h"
#include "core/tasks/TaskListLogic.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

using test::TempDir;

// Saturday 19 December 2026, 10:00 in Berlin.
Calendar berlin() {
    return Calendar("Europe/Berlin", "en_US");
}
// Takes a wall-clock time in December 2026, when Berlin is one hour ahead of UTC, so at(19, 10) is
// 09:00 UTC. The result is dereferenced unchecked, so the arguments must form a valid day and
// time.
Date at(int day, int hour, int minute = 0) {
    return *berlin().date(2026, 12, day, hour, minute);
}

// Members are built in the order they are declared: the fakes stand before anything that may use
// them, and the folder exists before the data store takes its path. Stores made by a test are
// locals of its body, so they go before the members they refer to.
struct TaskStoreFixture : ::testing::Test {
    test::PlatformFakes fakes;
    TempDir folder;
    BrimletDataStore data{JSONFileStore(folder.path())};
    test::MemoryDefaultsStore defaults;
    // Read through the clock of each store from makeStore, so assigning it moves time for stores
    // that already exist.
    Date now = at(19, 10);

    // The clock and calendar are replaced only after the constructor has run, so nothing done
    // during construction can see `now`. Tests that depend on the stored reminder check therefore
    // write it relative to real time first. The clock captures the fixture, which must outlive the
    // store.
    std::unique_ptr<TaskStore> makeStore() {
        auto store = std::make_unique<TaskStore>(data, defaults);
        store->clock = [this] { return now; };
        store->calendar = [] { return berlin(); };
        return store;
    }
    // Each call makes a new UUID, so two tasks with the same title are still different tasks to
    // the store. The day is midnight of 19 December, which is today on the fixture's clock.
    TaskItem task(std::string title, std::optional<std::string> reminderID = {}, bool done = false) {
        TaskItem item(makeUUIDString(), std::move(title), done, at(18, 9));
        item.reminderID = std::move(reminderID);
        item.day = at(19, 0);
        return item;
    }
    // Equal stamps before and after a call show that the file was not rewritten. Comparing
    // contents could not show it, since saving the same list again leaves the same contents.
    std::optional<FileIO::FileStamp> stamp() { return FileIO::stampOf(folder / "tasks.json"); }
};

// Four calls that each end with the list as it was: two name a task whose id is not in the list,
// one renames to the same title, and one moves a task to where it stands.
TEST_F(TaskStoreFixture, ABodyThatChangesNothingPublishesSavesAndAnnouncesNothing) {
    ASSERT_TRUE(data.saveTasks({task("Water the plants")}));
    auto store = makeStore();
    int changes = 0;
    store->onChange = [&] { ++changes; };
    QSignalSpy published(store.get(), &TaskStore::tasksChanged);
    auto before = stamp();
    TaskItem stranger = task("Not in the list");
    store->toggle(stranger);
    store->rename(store->tasks()[0], "Water the plants");
    // Position 1 is the end of a one-task list, where task 0 already is.
    store->reorder(store->tasks(), {0}, 1);
    store->remove(stranger);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(stamp(), before);
    EXPECT_TRUE(fakes.haptics->performed.empty());
}

TEST_F(TaskStoreFixture, AChangeIsPublishedSavedAndAnnouncedOnce) {
    auto store = makeStore();
    int changes = 0;
    store->onChange = [&] { ++changes; };
    QSignalSpy published(store.get(), &TaskStore::tasksChanged);
    auto added = store->add("Water the plants");
    ASSERT_TRUE(added);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(published.count(), 1);
    // The save has happened by the time add returns; no event loop runs in between.
    EXPECT_EQ(data.loadTasks(), store->tasks());
    store->toggle(*added);
    EXPECT_TRUE(store->tasks()[0].isDone);
    EXPECT_EQ(fakes.haptics->performed.size(), 1u);
    store->toggle(store->tasks()[0]);
    EXPECT_EQ(fakes.haptics->performed.size(), 1u);  // un-completing plays nothing
    // One each for the add, the completion and the un-completion: the last one plays no haptic but
    // is still announced.
    EXPECT_EQ(changes, 3);
}

// A day found in the text wins over the default day, and the default is used only when the text
// gives none.
TEST_F(TaskStoreFixture, AddingChoosesTheDayFromTheTextThenTheDefault) {
    Date monday = at(21, 0);
    struct Case {
        const char* typed;
        std::optional<Date> defaultDay;
        std::string title;
        std::optional<Date> day;
        bool hasReminder;
    };
    // Today is Saturday the 19th. "tomorrow" gives the 20th although Monday the 21st is the
    // default, and a time alone gives today with a reminder. A text that is nothing but a day word
    // stays the title and sets no day, since taking it out would leave the title empty. A daily
    // repeat without a default day starts today.
    const std::vector<Case> cases = {
        {"call Mira tomorrow", monday, "call Mira", at(20, 0), false},
        {"call Mira", monday, "call Mira", monday, false},
        {"call Mira", std::nullopt, "call Mira", std::nullopt, false},
        {"tomorrow", std::nullopt, "tomorrow", std::nullopt, false},
        {"call Mira at 15:00", monday, "call Mira", at(19, 0), true},
        {"stretch every day", std::nullopt, "stretch", at(19, 0), false},
    };
    for (const auto& c : cases) {
        auto store = makeStore();
        auto added = store->add(c.typed, c.defaultDay);
        ASSERT_TRUE(added) << c.typed;
        EXPECT_EQ(added->title, c.title) << c.typed;
        EXPECT_EQ(added->day, c.day) << c.typed;
        EXPECT_EQ(added->remindAt.has_value(), c.hasReminder) << c.typed;
        store->clearCompleted();
        // Takes the case's task out of the file again, so the next case's store does not start
        // with it.
        store->remove(*added);
    }
    auto store = makeStore();
    // Text of only spaces and line breaks adds no task, and the empty result tells the caller so.
    EXPECT_FALSE(store->add("   \n "));
}

// The queue names reminders whose task was removed here. It is written to the defaults as well as
// held in memory, so it is there at the next start.
TEST_F(TaskStoreFixture, RemovingQueuesTheReminderOfTheCurrentRecord) {
    TaskItem linked = task("Linked", "uid-b");
    TaskItem done = task("Done", "uid-a", true);
    TaskItem plain = task("Plain");
    ASSERT_TRUE(data.saveTasks({linked, done, plain}));
    auto store = makeStore();

    TaskItem stale = linked;
    stale.reminderID.reset();  // a copy shown before the sync linked it
    // The copy carries no reminder id, so "uid-b" can only come from the store's own record, found
    // by the task's id. Reading the id from the argument would leave that reminder out of the
    // queue.
    store->remove(stale);
    store->remove(done);
    store->remove(plain);
    EXPECT_TRUE(store->tasks().empty());
    // "uid-a" is not queued because its task was already done, and the plain task has no reminder
    // to queue.
    EXPECT_EQ(store->deletedReminderIDs(), (std::set<std::string>{"uid-b"}));
    EXPECT_EQ(*defaults.object(TaskStore::deletedReminderIDsKey), JSONValue::array({"uid-b"}));
}

TEST_F(TaskStoreFixture, ReorderMovesByOffsetsAndIgnoresOffsetsOutsideTheList) {
    ASSERT_TRUE(data.saveTasks({task("A"), task("B"), task("C")}));
    auto store = makeStore();
    auto titles = [&] {
        std::string out;
        for (const auto& t : store->tasks()) out += t.title;
        return out;
    };
    store->reorder(store->tasks(), {2}, 0);
    EXPECT_EQ(titles(), "CAB");
    // From "CAB", offset 0 is C and position 3 is the end, which gives "ABC". Offset 7 is dropped
    // without cancelling the move of the valid one.
    store->reorder(store->tasks(), {0, 7}, 3);
    EXPECT_EQ(titles(), "ABC");
    store->reorder(store->tasks(), {9}, 0);
    EXPECT_EQ(titles(), "ABC");
}

TEST_F(TaskStoreFixture, StartUpRestoresTheBookkeepingAndMigratesOnce) {
    // The number and the null are skipped on reading, leaving "a" and "b": one bad entry does not
    // cost the others.
    defaults.set(TaskStore::deletedReminderIDsKey, JSONValue::array({"b", 3.0, "a", nullptr}));
    // The store's clock counts whole milliseconds.
    Date before = TaskStore::currentTime();
    // Twenty hours back is further than the store looks: it starts from twelve hours ago instead,
    // as the bounds below check.
    defaults.set(TaskStore::lastReminderCheckKey, JSONValue(BrimletDateCoding::string(before.adding(-20 * 3600))));
    TaskItem legacy("6F0E3A4C-2B1D-4E5F-8A9B-0C1D2E3F4A5B", "Old", false, at(1, 9));
    // A task with neither a day nor a modification time is what the migration looks for here; the
    // store must give it a day and save the list.
    legacy.modifiedAt.reset();
    ASSERT_TRUE(data.saveTasks({legacy}));
    auto aged = stamp();

    // Built directly, not through makeStore, because the constructor works on the real clock. The
    // times taken before and after it bracket the moment it used, so the check needs no exact
    // value.
    TaskStore store(data, defaults);
    Date after = Date::now();
    EXPECT_EQ(store.deletedReminderIDs(), (std::set<std::string>{"a", "b"}));
    EXPECT_GE(store.lastReminderCheck(), before.adding(-12 * 3600));
    EXPECT_LE(store.lastReminderCheck(), after.adding(-12 * 3600));
    ASSERT_EQ(store.tasks().size(), 1u);
    EXPECT_TRUE(store.tasks()[0].day.has_value());
    EXPECT_NE(stamp(), aged);  // rewritten once
    EXPECT_EQ(data.loadTasks(), store.tasks());

    auto migrated = stamp();
    // Three hours is inside the twelve-hour limit, so this time the stored check is taken
    // unchanged.
    defaults.set(TaskStore::lastReminderCheckKey, JSONValue(BrimletDateCoding::string(before.adding(-3 * 3600))));
    TaskStore again(data, defaults);
    EXPECT_EQ(stamp(), migrated);  // nothing to migrate: not rewritten
    EXPECT_EQ(BrimletDateCoding::string(again.lastReminderCheck()),
              BrimletDateCoding::string(before.adding(-3 * 3600)));
}

// A reminder fires when its time falls between the last check and the current one. Moving `now` to
// 10:20 passes 10:05 and 10:10 but not 11:00, and at 10:40 the first two lie before the last
// check, so they stay silent.
TEST_F(TaskStoreFixture, DueRemindersFireOnceInListOrder) {
    TaskItem first = task("First");
    first.remindAt = at(19, 10, 5);
    TaskItem second = task("Second");
    second.remindAt = at(19, 10, 10);
    TaskItem later = task("Later");
    later.remindAt = at(19, 11);
    ASSERT_TRUE(data.saveTasks({first, second, later}));
    defaults.set(TaskStore::lastReminderCheckKey, JSONValue(BrimletDateCoding::string(Date::now())));
    auto store = makeStore();
    std::vector<std::string> fired;
    store->onReminderDue = [&](const TaskItem& t) { fired.push_back(t.title); };
    // Taken after the store was built, so that anything the start itself wrote does not count as
    // written by the check.
    const auto storedAtLaunch = defaults.object(TaskStore::lastReminderCheckKey);
    store->checkReminders();  // at 10:00
    EXPECT_EQ(defaults.object(TaskStore::lastReminderCheckKey), storedAtLaunch) << "nothing due: nothing written";
    now = at(19, 10, 20);
    store->checkReminders();
    // A check that fired something stores its time at once, so a restart after it would not fire
    // the same reminders again.
    EXPECT_EQ(*defaults.object(TaskStore::lastReminderCheckKey), JSONValue(BrimletDateCoding::string(now)));
    now = at(19, 10, 40);
    store->checkReminders();
    EXPECT_EQ(fired, (std::vector<std::string>{"First", "Second"}));
    // The check at 10:40 fired nothing; this call stores its time even so.
    store->saveReminderCheck();  // at quit
    EXPECT_EQ(*defaults.object(TaskStore::lastReminderCheckKey), JSONValue(BrimletDateCoding::string(now)));
}

TEST_F(TaskStoreFixture, TheReminderTimerRunsOnlyWhileAReminderIsToCome) {
    ASSERT_TRUE(data.saveTasks({task("No reminder")}));
    defaults.set(TaskStore::lastReminderCheckKey, JSONValue(BrimletDateCoding::string(Date::now())));
    auto store = makeStore();
    store->startReminderChecks();  // at 10:00
    EXPECT_FALSE(store->checksRemindersOnTimer()) << "nothing to remind of: the idle application sleeps";

    TaskItem later = task("Later");
    later.remindAt = at(19, 10, 30);
    // The reminder arrives through the file, not through a call on the store, so it is the reload
    // that must start the timer.
    BrimletDataStore other{JSONFileStore(folder.path())};
    ASSERT_TRUE(other.saveTasks({task("No reminder"), later}));
    store->reloadFromDisk();
    EXPECT_TRUE(store->checksRemindersOnTimer()) << "a reminder to come starts the checks";

    std::vector<std::string> fired;
    store->onReminderDue = [&](const TaskItem& t) { fired.push_back(t.title); };
    // Past 10:30, so the only reminder is due. With none left ahead the timer has nothing to wait
    // for.
    now = at(19, 10, 45);
    store->checkReminders();
    EXPECT_EQ(fired, (std::vector<std::string>{"Later"}));
    EXPECT_FALSE(store->checksRemindersOnTimer()) << "the last reminder fired: the checks stop";
}

// A task deleted elsewhere never passes through the store's remove, so the store has to compare
// its old list with the one it reads and queue the reminders of open tasks that are gone.
TEST_F(TaskStoreFixture, ALinkedOpenTaskAnotherProcessDeletedQueuesItsReminder) {
    // Each way a list read from the file replaces the store's.
    const std::vector<std::pair<const char*, std::function<void(TaskStore&)>>> reads = {
        {"reload", [](TaskStore& store) { store.reloadFromDisk(); }},
        {"refresh before a sync", [](TaskStore& store) { store.refreshIfFileChanged(); }},
        {"a change made on the fresh list", [](TaskStore& store) { store.add("Typed in the panel"); }},
    };
    for (const auto& [what, read] : reads) {
        // The defaults outlive each pass. Without this, the "uid-open" queued by one way of
        // reading would be loaded by the next store and satisfy the checks by itself.
        defaults.remove(TaskStore::deletedReminderIDsKey);
        TaskItem open = task("Open", "uid-open");
        TaskItem done = task("Done", "uid-done", true);
        TaskItem kept = task("Kept", "uid-kept");
        ASSERT_TRUE(data.saveTasks({open, done, kept, task("Plain")}));
        auto store = makeStore();
        // The MCP server deletes all but one.
        BrimletDataStore other{JSONFileStore(folder.path())};
        // Of the three tasks that go, only the open linked one is queued: "uid-done" was completed
        // and the plain one has no reminder. "uid-kept" is still in the list.
        ASSERT_TRUE(other.saveTasks({kept}));
        read(*store);
        EXPECT_EQ(store->deletedReminderIDs(), (std::set<std::string>{"uid-open"})) << what;
        EXPECT_EQ(*defaults.object(TaskStore::deletedReminderIDsKey), JSONValue::array({"uid-open"})) << what;
    }
}

TEST_F(TaskStoreFixture, AChangeNeverSavesOverAFileAnotherProcessWrote) {
    ASSERT_TRUE(data.saveTasks({task("Mine")}));
    auto store = makeStore();
    // Another process (the MCP server) adds a task behind the store's back.
    BrimletDataStore other{JSONFileStore(folder.path())};
    auto onDisk = other.loadTasks();
    onDisk.push_back(task("From the server"));
    ASSERT_TRUE(other.saveTasks(onDisk));

    // The store reads the changed file before it applies the add, so the new task lands after the
    // one from the other process. Adding to the list in memory and saving that would erase "From
    // the server".
    store->add("Typed in the panel");
    std::vector<std::string> titles;
    for (const auto& t : data.loadTasks()) titles.push_back(t.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Mine", "From the server", "Typed in the panel"}));
    EXPECT_EQ(store->tasks(), data.loadTasks());
}

// Keeps order and duplicates, so comparing the result also checks positions.
std::vector<std::string> titlesOf(const std::vector<TaskItem>& tasks) {
    std::vector<std::string> titles;
    for (const auto& t : tasks) titles.push_back(t.title);
    return titles;
}

// Another process saving over and over while the panel reloads and adds: a
// reload that read one version and noted the next as read would let the
// panel's next save drop the other process's task.
TEST_F(TaskStoreFixture, ReloadsRacingAnotherWriterNeverDropItsTasks) {
    auto store = makeStore();
    constexpr int written = 150;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        BrimletDataStore other{JSONFileStore(folder.path())};
        for (int i = 0; i < written; ++i) {
            // Held from the load to the save. Without it a task the panel saved between the two
            // would be overwritten by this older list, and the test would blame the store for a
            // loss of its own making.
            auto held = other.files().lock(BrimletFile::tasks);
            if (!held) {
                ADD_FAILURE() << "the lock was refused";
                break;
            }
            auto onDisk = other.loadTasks();
            onDisk.push_back(task("server " + std::to_string(i)));
            // Passes the lock already held, so the save belongs to the same locked stretch as the
            // load.
            EXPECT_TRUE(other.files().save(onDisk, BrimletFile::tasks, *held));
        }
        // Also reached after a refused lock, so the loop on the main thread ends in either case.
        done = true;
    });
    std::set<std::string> expected;
    // A change right after each reload, when the noted version matters.
    for (int k = 0; !done; ++k) {
        // Only a refresh that found a changed file is followed by an add. The pass number keeps
        // the titles distinct, which the set below relies on.
        if (store->refreshIfFileChanged()) {
            std::string title = "panel " + std::to_string(k);
            store->add(title);
            expected.insert(title);
        }
        // Lets the store's delayed work run, such as saving a change that met the writer's lock.
        QCoreApplication::processEvents();
    }
    // Joined first, so that nobody else wants the lock while the last unsaved changes get through.
    writer.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store->hasUnsavedChanges(); }, 30000));
    for (int i = 0; i < written; ++i) expected.insert("server " + std::to_string(i));
    auto onDisk = titlesOf(data.loadTasks());
    EXPECT_EQ(std::set<std::string>(onDisk.begin(), onDisk.end()), expected);
    // Equal sets show that no task was lost; equal sizes show that none was saved twice, which a
    // set would hide.
    EXPECT_EQ(onDisk.size(), expected.size());
}

// Fails the given step of every read or write of tasks.json with an errno
// while it lives, through the storage layer's own injection point.
struct InjectedFault {
    // The hook is shared by the whole process and asked at each file step. Returning 0 lets the
    // step go on, so other steps and files with other names work as usual. The values are captured
    // by copy, so the hook does not depend on this object's members.
    InjectedFault(FileIO::Step step, int error) {
        FileIO::setFaultHook([step, error](FileIO::Step at, const std::filesystem::path& path) {
            return at == step && path.filename() == "tasks.json" ? error : 0;
        });
    }
    // Puts in an empty hook, also when a failed ASSERT leaves the scope early. An earlier hook is
    // not restored, so two of these must not overlap.
    ~InjectedFault() { FileIO::setFaultHook({}); }
};

// Whatever stops a save (a full quota, a disk failing at the flush or the
// rename, descriptors run out mid-session), the change stays shown, is said
// to be unsaved with the system's reason, and is saved once it can be.
TEST_F(TaskStoreFixture, EverySaveFailureKeepsTheChangeAndSaysWhy) {
    struct Case {
        FileIO::Step step;
        int error;
    };
    // Each step of a save is hit with an error it can meet in practice. Reading is not disturbed,
    // so the file can still be checked while the fault is in place.
    for (const Case& c : {Case{FileIO::Step::write, EDQUOT}, Case{FileIO::Step::sync, EIO},
                          Case{FileIO::Step::rename, EIO}, Case{FileIO::Step::create, EMFILE}}) {
        const std::string reason = std::strerror(c.error);
        ASSERT_TRUE(data.saveTasks({task("Kept")}));
        auto store = makeStore();
        // The fakes serve every pass, so the count is compared with its value at the start of this
        // one.
        int beeps = fakes.sounds->beeps;
        {
            InjectedFault fault(c.step, c.error);
            ASSERT_TRUE(store->add("Typed while saving fails")) << reason;
            EXPECT_TRUE(store->hasUnsavedChanges()) << reason;
            EXPECT_NE(store->saveProblem().find(reason), std::string::npos) << store->saveProblem();
            EXPECT_EQ(fakes.sounds->beeps, beeps + 1) << reason;
            EXPECT_EQ(titlesOf(data.loadTasks()), (std::vector<std::string>{"Kept"})) << reason;
            EXPECT_EQ(titlesOf(store->tasks()), (std::vector<std::string>{"Kept", "Typed while saving fails"}));
            // A save that fails halfway must not leave its temporary file behind.
            EXPECT_TRUE(test::namesStartingWith(folder.path(), ".tasks.json.tmp-").empty()) << reason;
        }
        // The fault is gone with its scope, so this save goes through and clears both the unsaved
        // mark and the reason.
        store->saveNow();
        EXPECT_FALSE(store->hasUnsavedChanges()) << reason;
        EXPECT_EQ(store->saveProblem(), "") << reason;
        EXPECT_EQ(titlesOf(data.loadTasks()), (std::vector<std::string>{"Kept", "Typed while saving fails"})) << reason;
    }
}

// A read that fails mid-session (descriptors run out, the disk fails) is
// not an unreadable file: nothing is moved aside or written over, the list
// shown stays, and the next change, once the file reads, keeps the file's.
TEST_F(TaskStoreFixture, AReadThatFailsMidSessionLosesNothing) {
    for (auto step : {FileIO::Step::open, FileIO::Step::read}) {
        for (int error : {EMFILE, EIO}) {
            ASSERT_TRUE(data.saveTasks({task("Kept")}));
            auto store = makeStore();
            BrimletDataStore other{JSONFileStore(folder.path())};
            // This "Kept" has a new id, so to the store its own "Kept" was deleted elsewhere and
            // another added. The final list therefore holds the title once.
            ASSERT_TRUE(other.saveTasks({task("Kept"), task("From the server")}));
            {
                InjectedFault fault(step, error);
                store->reloadFromDisk();
                // With the file unreadable the store cannot know what it would write over, so the
                // task is only held in memory.
                store->add("Typed while reads fail");
                EXPECT_TRUE(test::namesStartingWith(folder.path(), "tasks.json.unreadable").empty()) << error;
            }
            auto onDisk = data.loadTasks();
            // No event loop has run since the fault ended, so no retry can have saved yet: the
            // file is just as the other process left it.
            EXPECT_EQ(titlesOf(onDisk), (std::vector<std::string>{"Kept", "From the server"})) << error;
            EXPECT_NE(std::find_if(store->tasks().begin(), store->tasks().end(),
                                   [](const TaskItem& t) { return t.title == "Typed while reads fail"; }),
                      store->tasks().end())
                << error;
            // Now the file can be read, and the held task is added after the file's two.
            store->saveNow();
            EXPECT_EQ(titlesOf(data.loadTasks()),
                      (std::vector<std::string>{"Kept", "From the server", "Typed while reads fail"}))
                << error;
            // Copies of an unsaved list, if there are some, are removed so that they do not pile
            // up from one pass to the next.
            for (const auto& name : test::namesStartingWith(folder.path(), "tasks.json.unsaved-"))
                std::filesystem::remove(folder / name);
        }
    }
}

// A data folder on a small disk of its own, to fill.
struct SmallDiskFixture : ::testing::Test {
    test::PlatformFakes fakes;
    test::SmallDisk disk{256 * 1024};
    BrimletDataStore data{JSONFileStore(disk.path())};
    test::MemoryDefaultsStore defaults;
    // The mount has been tried by the time this runs, as the members are already built. Skipping
    // here keeps the test body from running at all.
    void SetUp() override {
        if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small file system here";
    }
};

// A full disk: the changes stay shown, are said to be unsaved (one beep),
// survive a reload after another process's change, and reach the file, with
// that process's change, once there is room again.
TEST_F(SmallDiskFixture, AFailedSaveKeepsTheChangeSaysSoAndSavesItWhenItCan) {
    ASSERT_TRUE(data.saveTasks({TaskItem(makeUUIDString(), "Kept", false, Date::now())}));
    TaskStore store(data, defaults);
    QSignalSpy stateChanges(&store, &TaskStore::saveStateChanged);

    disk.fill();
    auto added = store.add("Typed on a full disk");
    ASSERT_TRUE(added);
    store.toggle(store.tasks()[0]);
    EXPECT_TRUE(store.hasUnsavedChanges());
    EXPECT_NE(store.saveProblem().find("No space left"), std::string::npos) << store.saveProblem();
    // Two changes failed to save, but only the first beeps: the user is told once, not at each
    // attempt.
    EXPECT_EQ(fakes.sounds->beeps, 1);
    EXPECT_GE(stateChanges.count(), 1);
    EXPECT_EQ(titlesOf(data.loadTasks()), (std::vector<std::string>{"Kept"}));

    // Another process frees room and saves a change of its own: the reload
    // the command channel asks for keeps ours over it and saves both.
    disk.empty();
    BrimletDataStore other{JSONFileStore(disk.path())};
    auto theirs = other.loadTasks();
    theirs.push_back(TaskItem(makeUUIDString(), "From the server", false, Date::now()));
    ASSERT_TRUE(other.saveTasks(theirs));
    store.reloadFromDisk();
    EXPECT_FALSE(store.hasUnsavedChanges());
    EXPECT_EQ(store.saveProblem(), "");
    auto saved = data.loadTasks();
    // The file's tasks come first and the unsaved one after them. The toggle made on the full disk
    // is laid over the file's "Kept", as the next check shows.
    EXPECT_EQ(titlesOf(saved), (std::vector<std::string>{"Kept", "From the server", "Typed on a full disk"}));
    EXPECT_TRUE(saved[0].isDone);
    EXPECT_EQ(saved, store.tasks());
}

TEST_F(SmallDiskFixture, ARetryAloneSavesAndDiscardingGivesTheFilesListBack) {
    TaskStore store(data, defaults);
    disk.fill();
    store.add("Saved by the retry");
    ASSERT_TRUE(store.hasUnsavedChanges());
    disk.empty();
    // Nothing here asks for a save, so only the store's own retry, run by the event loop, can
    // clear the mark.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store.hasUnsavedChanges(); }, 20000));
    EXPECT_EQ(titlesOf(data.loadTasks()), (std::vector<std::string>{"Saved by the retry"}));

    disk.fill();
    store.add("Let go");
    ASSERT_TRUE(store.hasUnsavedChanges());
    // Drops the change and shows the file's list again, so "Let go" must not turn up in anything
    // saved later.
    store.discardUnsavedChanges();
    EXPECT_FALSE(store.hasUnsavedChanges());
    EXPECT_EQ(titlesOf(store.tasks()), (std::vector<std::string>{"Saved by the retry"}));

    // At quit an unsaved list (here: another process keeps the lock) is
    // written beside the file.
    store.add("At quit");
    disk.empty();
    auto held = FileLock::acquire(disk / "tasks.json");
    ASSERT_TRUE(held);
    store.saveBeforeQuit();
    held->release();
    auto beside = test::namesStartingWith(disk.path(), "tasks.json.unsaved-");
    ASSERT_EQ(beside.size(), 1u);
    // The copy is in the same form as tasks.json and holds the whole list, not just the unsaved
    // change, so it can be loaded like the file.
    auto kept = data.files().load<std::vector<TaskItem>>(beside[0]);
    ASSERT_TRUE(kept);
    EXPECT_EQ(titlesOf(*kept), (std::vector<std::string>{"Saved by the retry", "At quit"}));
}

// Another process holding the lock never blocks the main thread: the change
// shows at once, says nothing, and is saved when the lock frees.
TEST_F(TaskStoreFixture, AHeldLockDelaysTheSaveWithoutBlocking) {
    ASSERT_TRUE(data.saveTasks({task("Mine")}));
    auto store = makeStore();
    int changes = 0;
    store->onChange = [&] { ++changes; };
    auto held = FileLock::acquire(folder / "tasks.json");
    ASSERT_TRUE(held);
    auto started = std::chrono::steady_clock::now();
    store->add("While locked");
    store->toggle(store->tasks()[0]);
    // Far below the lock's wait of five seconds, even on a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, FileLock::defaultWait / 2);
    EXPECT_EQ(titlesOf(store->tasks()), (std::vector<std::string>{"Mine", "While locked"}));
    EXPECT_TRUE(store->hasUnsavedChanges());
    // Waiting for a lock is not a failure: the changes count as unsaved, but no reason is given
    // and nothing beeps.
    EXPECT_EQ(store->saveProblem(), "");
    EXPECT_EQ(fakes.sounds->beeps, 0);
    // The announcement waits for the save, unlike the list, which shows the changes at once.
    EXPECT_EQ(changes, 0);
    // The holder changes the file before letting go: both survive.
    BrimletDataStore other{JSONFileStore(folder.path())};
    auto theirs = other.loadTasks();
    theirs.push_back(task("Theirs"));
    // Saves with the test's own lock, since a save that took the lock for itself would wait on the
    // one held here.
    ASSERT_TRUE(other.files().save(theirs, "tasks.json", *held));
    held->release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store->hasUnsavedChanges(); }, 20000));
    auto saved = data.loadTasks();
    EXPECT_EQ(titlesOf(saved), (std::vector<std::string>{"Mine", "Theirs", "While locked"}));
    EXPECT_TRUE(saved[0].isDone);
    // The add and the toggle went out in one save, so they are announced together.
    EXPECT_EQ(changes, 1);
}

// The store encodes only the tasks that changed since its last save; the
// file must still be, byte for byte, what encoding the whole list writes.
TEST_F(TaskStoreFixture, EverySaveWritesTheWholeListAsTheFileStoreWould) {
    // Quotes, slashes, line breaks and characters outside ASCII are where two ways of writing JSON
    // are most likely to differ.
    TaskItem odd = task("Quotes \" and a slash / and a\nbreak, caf\u00e9 \U0001F600");
    odd.repeatRule = TaskRepeat::weekly;
    ASSERT_TRUE(data.saveTasks({task("First"), odd, task("Third", "uid-3"), task("Fourth", {}, true)}));
    auto store = makeStore();
    // A second folder where the full list is encoded afresh after each step, as the measure for
    // the store's own file.
    TempDir reference;
    BrimletDataStore whole{JSONFileStore(reference.path())};
    BrimletDataStore other{JSONFileStore(folder.path())};
    auto expectWholeList = [&](const char* step) {
        ASSERT_TRUE(whole.saveTasks(store->tasks()));
        EXPECT_EQ(test::readFile(folder / "tasks.json"), test::readFile(reference / "tasks.json")) << step;
        EXPECT_EQ(data.loadTasks(), store->tasks()) << step;
    };
    // Run in this order on one store, so each step starts from the list and the encodings the last
    // one left. A kept encoding that goes stale shows up in that step or a later one.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"rename one", [&] { store->rename(store->tasks()[1], "Quotes renamed / again"); }},
        {"add in front", [&] { store->add("Added"); }},
        {"toggle the last", [&] { store->toggle(store->tasks().back()); }},
        {"reorder",
         [&] {
             // Moves two tasks that are not neighbours, so kept encodings must follow their tasks
             // and not their positions.
             store->reorder(store->tasks(), {0, 2}, 4);
         }},
        {"remove one", [&] { store->remove(store->tasks()[1]); }},
        {"another process edits, then a change",
         [&] {
             auto onDisk = other.loadTasks();
             onDisk.front().title = "Edited by the server";
             onDisk.push_back(task("From the server"));
             ASSERT_TRUE(other.saveTasks(onDisk));
             // Renames the last task of the store's own list, which does not know the other
             // process's edits yet. The first task was changed elsewhere, so its kept encoding may
             // no longer be used.
             store->rename(store->tasks().back(), "Renamed here");
         }},
        {"a sync result",
         [&] {
             auto synced = store->tasks();
             synced[0].reminderID = "uid-new";
             store->applySync(synced, {});
         }},
        {"clear completed", [&] { store->clearCompleted(); }},
        {"unlink", [&] { store->unlinkReminders(); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        expectWholeList(name);
    }
    EXPECT_NE(store->tasks().front().title, "First");  // the steps did change the list
}

TEST_F(TaskStoreFixture, ReloadAndSyncResultsNeverAnnounceWhatIsUnchanged) {
    TaskItem linked = task("Linked", "uid-1");
    ASSERT_TRUE(data.saveTasks({linked}));
    defaults.set(TaskStore::deletedReminderIDsKey, JSONValue::array({"gone"}));
    auto store = makeStore();
    int changes = 0;
    store->onChange = [&] { ++changes; };
    auto before = stamp();

    store->reloadFromDisk();
    EXPECT_EQ(changes, 0);
    // The reload also checks reminders, which moves the last check to the fixture's clock.
    EXPECT_EQ(store->lastReminderCheck(), now);

    // An unchanged list is not written, and since no deletion is reported as done, "gone" stays
    // queued.
    store->applySync(store->tasks(), {});
    EXPECT_EQ(stamp(), before);
    EXPECT_EQ(store->deletedReminderIDs(), (std::set<std::string>{"gone"}));

    auto synced = store->tasks();
    synced[0].title = "Renamed remotely";
    // The second argument names the reminders whose deletion is done; they leave the queue.
    store->applySync(synced, {"gone"});
    EXPECT_EQ(data.loadTasks()[0].title, "Renamed remotely");
    EXPECT_TRUE(store->deletedReminderIDs().empty());
    // The new title was saved, yet onChange stays silent: it reports changes made through the
    // store, not results handed back by a sync.
    EXPECT_EQ(changes, 0);

    // Another process adds a task before the sync is switched off: unlinking keeps it.
    BrimletDataStore other{JSONFileStore(folder.path())};
    auto onDisk = other.loadTasks();
    onDisk.push_back(task("From the server", "uid-2"));
    ASSERT_TRUE(other.saveTasks(onDisk));
    store->unlinkReminders();
    ASSERT_EQ(data.loadTasks().size(), 2u);
    // Both links are cleared, including "uid-2", which the store had not read before the call.
    for (const auto& t : data.loadTasks()) EXPECT_FALSE(t.reminderID) << t.title;
    EXPECT_EQ(store->tasks(), data.loadTasks());
    auto unlinked = stamp();
    store->unlinkReminders();  // nothing linked: the file stays
    EXPECT_EQ(stamp(), unlinked);
    EXPECT_EQ(changes, 0);
}

TEST_F(TaskStoreFixture, ASyncResultNeverSavesOverAListAnotherProcessWrote) {
    TaskItem mine = task("Mine");
    ASSERT_TRUE(data.saveTasks({mine}));
    auto store = makeStore();
    // The sync read the list, then an MCP server added a task before the result came back.
    auto synced = store->tasks();
    // Changes a copy of the list as it was before the server's add, so the result knows nothing of
    // the new task. Its absence there must not be taken for a deletion.
    synced[0].reminderID = "made-by-the-sync";
    BrimletDataStore server{JSONFileStore(folder.path())};
    ASSERT_TRUE(server.changeTasks([&](std::vector<TaskItem>& list) {
        list.push_back(task("From the assistant"));
        return true;
    }));
    store->applySync(synced, {});
    auto onDisk = data.loadTasks();
    ASSERT_EQ(onDisk.size(), 2u);
    EXPECT_EQ(onDisk[1].title, "From the assistant");
    // The link the sync made is kept, so the reminder is not imported again.
    EXPECT_EQ(onDisk[0].reminderID, "made-by-the-sync");
    EXPECT_EQ(store->tasks(), onDisk);
}

// The day is 19 December by the store's clock, not by the real date. The completion at 08:00 on
// the 19th counts and the one on the 18th does not, which gives 1.
TEST_F(TaskStoreFixture, PlannerQueriesUseTheStoresClock) {
    TaskItem open = task("Open");
    TaskItem doneToday = task("Done today", {}, true);
    doneToday.completedAt = at(19, 8);
    TaskItem doneYesterday = task("Done yesterday", {}, true);
    doneYesterday.completedAt = at(18, 8);
    ASSERT_TRUE(data.saveTasks({open, doneToday, doneYesterday}));
    auto store = makeStore();
    ASSERT_EQ(store->openToday().size(), 1u);
    EXPECT_EQ(store->openToday()[0].title, "Open");
    EXPECT_EQ(store->completedToday(), 1);
}

}  // namespace
}  // namespace brimlet
