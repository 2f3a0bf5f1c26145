/*
 * Checks the sample data made for snapshots: focus sessions, tasks, and the full set of files that
 * seeding writes. The generators take the current time and a calendar as arguments, so the tests
 * pass a fixed zone and a fixed noon and get the same result on any machine. That day is an hour
 * short, which exposes dates worked out by adding 24 hours. The seeding test then reads everything
 * back through the data store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/snapshot/SnapshotSamples.h"
#include "support/TestSupport.h"

using namespace brimlet;

namespace {

Calendar lisbon() {
    return Calendar("Europe/Lisbon", "en_GB");
}

// Noon on the day the clocks go forward (01:00 becomes 02:00).
Date springForwardNoon() {
    // Noon lies well after the skipped hour, so this date exists and can be dereferenced.
    return *lisbon().date(2026, 3, 29, 12, 0, 0);
}

}  // namespace

TEST(SnapshotSamples, FocusHistoryHoldsThirteenSessionsOverTheLastSevenDays) {
    Calendar calendar = lisbon();
    Date now = springForwardNoon();
    auto sessions = SnapshotSamples::focusSessions(now, calendar);
    ASSERT_EQ(sessions.size(), 13u);
    EXPECT_EQ(std::count_if(sessions.begin(), sessions.end(), [](const auto& s) { return s.label == "Deep work"; }), 7);
    std::set<std::string> ids;
    // Index 0 is today and 6 is six days ago; the expected counts 1, 2, 3, 1, 2, 3, 1 add up to
    // the thirteen sessions.
    std::vector<int> perDay(7, 0);
    for (const FocusSession& s : sessions) {
        ids.insert(s.id);
        EXPECT_TRUE(s.completed);
        EXPECT_EQ(s.mode, FocusMode::countdown);
        // Lengths are in seconds: 20, 25 or 30 minutes.
        EXPECT_TRUE(s.duration == 1200 || s.duration == 1500 || s.duration == 1800) << s.duration;
        EXPECT_DOUBLE_EQ(s.endedAt.secondsSince1970() - s.startedAt.secondsSince1970(), s.duration);
        int64_t daysAgo = calendar.daysBetween(s.startedAt, now);
        // These two have to stop the test, because the value is used as an index: -1 cast to
        // size_t would point far outside perDay.
        ASSERT_GE(daysAgo, 0);
        ASSERT_LE(daysAgo, 6);
        ++perDay[static_cast<size_t>(daysAgo)];
    }
    EXPECT_EQ(ids.size(), 13u) << "every session has its own id";
    EXPECT_EQ(perDay, (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
}

TEST(SnapshotSamples, TasksArePlannedAroundTodayInTheUsersCalendar) {
    Calendar calendar = lisbon();
    Date now = springForwardNoon();
    Date today = calendar.startOfDay(now);
    auto tasks = SnapshotSamples::tasks(now, calendar);
    ASSERT_EQ(tasks.size(), 11u);
    auto find = [&](std::string_view title) {
        // The title must match a sample exactly, as the result is dereferenced directly; renaming
        // a sample means changing it here too.
        return *std::find_if(tasks.begin(), tasks.end(), [&](const TaskItem& t) { return t.title == title; });
    };
    EXPECT_EQ(std::count_if(tasks.begin(), tasks.end(), [](const TaskItem& t) { return t.isDone; }), 1);
    EXPECT_TRUE(find("Water the plants").isDone);
    EXPECT_EQ(find("Reply to Mira about the launch date").day, calendar.addingDays(-1, today));
    EXPECT_EQ(find("Stand-up notes").day, today);
    // Wall-clock times on the following days, whatever the clock change did.
    auto wallClock = [&](std::optional<Date> date) {
        // Compares the day offset and clock time, not elapsed seconds. Today has 23 hours, so
        // midnight plus 24 hours would be 01:00 tomorrow.
        auto c = calendar.components(*date);
        return std::tuple{calendar.daysBetween(today, *date), c.hour, c.minute};
    };
    EXPECT_EQ(wallClock(find("Book flights for the team offsite and check the hotel is close to the venue").deadline),
              std::tuple(1, 23, 59));
    EXPECT_EQ(wallClock(find("Dentist").remindAt), std::tuple(1, 10, 30));
    EXPECT_EQ(wallClock(find("Send the invoice").deadline), std::tuple(3, 17, 30));
    EXPECT_EQ(find("Pay rent").repeatRule, TaskRepeat::monthly);
    EXPECT_FALSE(find("Read the design doc").day);
    EXPECT_FALSE(find("Read the design doc").remindAt);
}

TEST(SnapshotSamples, SeedingWritesEveryFileAndTheTraysSampleFiles) {
    test::TempDir folder;
    BrimletDataStore store{JSONFileStore(folder.path())};
    SnapshotSamples::seed(store, springForwardNoon(), lisbon());
    EXPECT_EQ(store.loadTasks().size(), 11u);
    EXPECT_EQ(store.loadBookmarks().size(), 3u);
    EXPECT_EQ(store.loadNotes(),
              "Ideas\n- Try the new brimlet layout\n- Write the release notes\n\nGroceries: oat milk, coffee, lemons");
    EXPECT_EQ(store.loadFocusSessions().size(), 13u);
    auto clipboard = store.loadClipboard();
    // Guards the index 3 used below.
    ASSERT_EQ(clipboard.size(), 4u);
    EXPECT_TRUE(clipboard[3].isPinned);
    // The size is in bytes, not characters.
    EXPECT_EQ(clipboard[3].text->size(), 70u);
    auto tray = store.loadTray();
    ASSERT_EQ(tray.size(), 5u);
    // The first three entries are files, so each path must lead to a real file inside the seeded
    // folder. The last two are a link and plain text.
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(tray[i].path);
        EXPECT_EQ(test::readFile(*tray[i].path), "sample");
        EXPECT_EQ(std::filesystem::path(*tray[i].path).parent_path(), folder / "SampleFiles");
    }
    EXPECT_EQ(tray[3].kind, TrayItemKind::url);
    EXPECT_EQ(tray[4].text, "Remember to send the slides");
    auto pinned = store.loadLauncher();
    // An empty optional would make the accesses below invalid, so the test stops here.
    ASSERT_TRUE(pinned);
    ASSERT_EQ(pinned->size(), 4u);
    EXPECT_EQ((*pinned)[0].target, (folder / "SampleFiles").string()) << "a folder that exists";
    EXPECT_EQ((*pinned)[3].kind, LauncherKind::shortcut);
}
