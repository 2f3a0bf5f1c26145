/*
 * Checks the screenshot watcher, the bookmark store and the Saved tab that shows both, over real
 * files in temporary folders and a fake browser, clipboard and workspace. File events arrive
 * through the Qt event loop, so most watcher checks wait until the list has the expected content
 * instead of reading it at once. The watcher must finish its first listing before a test adds
 * files, because what is there by then counts as known and isn't reported. The tab tests prepare
 * files, bookmarks and settings first and then open the tab; a rebuilt bookmark store has to be
 * registered again before that.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "ItemsTestSupport.h"
#include "app/items/BookmarkRow.h"
#include "app/items/BookmarkStore.h"
#include "app/items/ItemsPanes.h"
#include "app/items/SavedPane.h"
#include "app/items/ScreenshotTile.h"
#include "app/items/ScreenshotWatcher.h"
#include "app/panel/BrimletPanes.h"
#include "core/items/BookmarkLogic.h"
#include "fakes/FakeBrowserPageReader.h"
#include "fakes/FakePasteboard.h"
#include "fakes/FakeWorkspace.h"
#include "fakes/MemoryDefaultsStore.h"
#include "panel/PanelFixture.h"
#include "support/PlatformFakes.h"
#include "support/ShownMenu.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

namespace fs = std::filesystem;
constexpr int kWait = 10000;  // a generous bound: the event itself ends the wait

// Seconds start at 10, so the small numbers used here all give two digits and the names sort in
// the order of n: shotName(2) ends in "10-00-12.png".
std::string shotName(int n) {
    return "Screenshot from 2024-05-01 10-00-" + std::to_string(10 + n) + ".png";
}

// A watcher over a screenshot folder in a home of the test's own.
struct WatcherFixture {
    // First in the struct, so the paths and environment settings can be built from it, and the
    // folder goes last.
    test::TempDir dir;
    test::ScopedEnv home{"HOME", dir.path().string()};
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").string()};
    test::ScopedEnv dataHome{"XDG_DATA_HOME", (dir / "data-home").string()};
    fs::path pictures = dir / "Pictures";
    fs::path folder = pictures / "Screenshots";
    test::MemoryDefaultsStore defaults;
    test::FakeWorkspace workspace;
    test::FakePasteboard pasteboard;
    // Comes after the defaults and the fakes it is given, so they exist before it and outlive it.
    ScreenshotWatcher watcher{defaults, {workspace, pasteboard}};
    // Paths in the order they were reported, repeats included. Comparing the whole vector
    // therefore also shows that a file was reported just once.
    std::vector<std::string> reports;

    // The callback is set before start(), so even a report made during the first listing would be
    // recorded.
    WatcherFixture() {
        fs::create_directories(folder);
        watcher.onNewScreenshot = [this](const std::string& path) { reports.push_back(path); };
    }
    // Writes a real picture, so that a thumbnail can be made from it; the name alone decides
    // whether it counts as a screenshot.
    std::string write(const fs::path& path, QColor color = Qt::blue) {
        test::writeFile(path, test::encodedImage(color, {64, 40}));
        return path.string();
    }
    std::string shot(int n) { return write(folder / shotName(n)); }
    // The spy is connected before start(), and wait() then runs the event loop until the first
    // listing comes in. Without this wait, a file written next could be taken for one that was
    // there from the start.
    void start() {
        QSignalSpy listed(&watcher, &ScreenshotWatcher::listed);
        watcher.start();
        ASSERT_TRUE(listed.wait(kWait));
    }
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kWait); }
    // Compares the complete list in its order, newest first, so an extra or misplaced entry fails
    // as well as an absent one. On failure it takes the full kWait.
    bool shows(const std::vector<std::string>& paths) {
        return waitFor([&] { return watcher.shots() == paths; });
    }
};

TEST(ScreenshotWatcher, ShotsThereAtStartFillTheStripAndOnlyLaterOnesAreReported) {
    WatcherFixture f;
    std::string first = f.shot(1);
    std::string second = f.shot(2);
    // A picture in the right folder whose name isn't a screenshot's; it must stay out of the list
    // below.
    f.write(f.folder / "holiday.png");
    f.start();
    EXPECT_EQ(f.watcher.shots(), (std::vector<std::string>{second, first}));
    EXPECT_TRUE(f.reports.empty());

    // Written in place: reported once, when it is closed.
    std::string third = f.shot(3);
    ASSERT_TRUE(f.shows({third, second, first}));
    EXPECT_EQ(f.reports, (std::vector<std::string>{third}));

    // Moved in from elsewhere, as tools that write a temporary file do.
    std::string staged = f.write(f.dir / "staged.png");
    std::string moved = (f.folder / shotName(4)).string();
    // A rename brings in a finished file without any write in the watched folder, so the watcher
    // has to react to moves as well as to closed files.
    fs::rename(staged, moved);
    ASSERT_TRUE(f.shows({moved, third, second, first}));
    EXPECT_EQ(f.reports, (std::vector<std::string>{third, moved}));

    // Deleted and moved out outside the application: gone, nothing reported.
    fs::remove(moved);
    // Moving a file out has to count as its removal, just like the deletion before it.
    fs::rename(third, f.dir / "kept.png");
    ASSERT_TRUE(f.shows({second, first}));
    EXPECT_EQ(f.reports.size(), 2u);
}

TEST(ScreenshotWatcher, OnlyTheFortyNewestAreListed) {
    WatcherFixture f;
    std::vector<std::string> written;
    // The names run from Screenshot_100 to Screenshot_144, all with three digits, so their order
    // by name is also the order of writing.
    for (int i = 0; i < 45; ++i)
        written.push_back(f.write(f.folder / ("Screenshot_" + std::to_string(100 + i) + ".png")));
    f.start();
    ASSERT_EQ(f.watcher.shots().size(), 40u);
    EXPECT_EQ(f.watcher.shots().front(), written.back());
    // 45 files with room for 40 leave out the five oldest, written[0] to written[4].
    EXPECT_EQ(f.watcher.shots().back(), written[5]);
    // Deleting a listed one brings the next newest in from the folder.
    fs::remove(written.back());
    // With written[44] gone, the 40 newest are written[43] down to written[4]. The check for an
    // empty list guards back() while the list is being refreshed.
    ASSERT_TRUE(f.waitFor([&] { return !f.watcher.shots().empty() && f.watcher.shots().back() == written[4]; }));
    EXPECT_EQ(f.watcher.shots().size(), 40u);
    EXPECT_EQ(f.watcher.shots().front(), written[43]);
    // A new one pushes the oldest out.
    std::string newest = f.shot(1);
    ASSERT_TRUE(f.waitFor([&] { return f.watcher.shots().front() == newest; }));
    EXPECT_EQ(f.watcher.shots().size(), 40u);
    // The new shot and written[43] down to written[5] make 1 + 39 = 40, so written[4] drops out
    // again.
    EXPECT_EQ(f.watcher.shots().back(), written[5]);
    // written[4] came into the list later too, but it was in the folder at the start and so isn't
    // reported as new.
    EXPECT_EQ(f.reports, (std::vector<std::string>{newest}));
}

TEST(ScreenshotWatcher, AMissingFolderIsWatchedFromItsParentUntilItAppears) {
    WatcherFixture f;
    fs::remove_all(f.folder);
    std::string inPictures = f.write(f.pictures / "Screenshot_20240501_101112.png");
    f.start();
    // Tools that save in Pictures itself are listed meanwhile.
    EXPECT_EQ(f.watcher.shots(), (std::vector<std::string>{inPictures}));
    // The shot is written right after the folder is made, perhaps before the watcher has turned to
    // that folder. It must still be found and reported.
    fs::create_directories(f.folder);
    std::string first = f.shot(1);
    ASSERT_TRUE(f.shows({first, inPictures}));  // Pictures itself stays listed beside the new folder
    EXPECT_EQ(f.reports, (std::vector<std::string>{first}));
    // Opens the Screenshots folder, although shots from Pictures are listed as well.
    f.watcher.openFolder();
    EXPECT_EQ(f.workspace.opened, (std::vector<std::string>{f.folder.string()}));
}

TEST(ScreenshotWatcher, ShotsSavedInPicturesItselfAreListedBesideTheScreenshotsFolder) {
    WatcherFixture f;
    std::string inFolder = f.shot(1);
    // A minute older, as shots are: two writes a moment apart can share a time stamp.
    fs::last_write_time(inFolder, fs::last_write_time(inFolder) - std::chrono::minutes(1));
    f.start();
    // Tools that save in Pictures by default, with a Screenshots folder there.
    std::string inPictures = f.write(f.pictures / "2024-05-01_10-30.png");
    ASSERT_TRUE(f.shows({inPictures, inFolder}));
    EXPECT_EQ(f.reports, (std::vector<std::string>{inPictures}));
    f.write(f.pictures / "holiday.png");  // not a screenshot's name
    // The name rule holds inside the Screenshots folder too, not only in Pictures.
    f.write(f.pictures / "Screenshots" / "notes.png");
    // Nothing should happen here, and there is no condition to wait for. The fixed pause gives a
    // wrong event time to arrive before the list is compared.
    QTest::qWait(300);
    EXPECT_EQ(f.watcher.shots(), (std::vector<std::string>{inPictures, inFolder}));

    // A folder the user chose is the only one listed.
    WatcherFixture chosen;
    fs::create_directories(chosen.dir / "Shots");
    // Set before start(), so the first listing already follows it. The shot in Pictures below
    // would be listed without this setting.
    chosen.defaults.set(std::string(ScreenshotLogic::locationKey), JSONValue((chosen.dir / "Shots").string()));
    chosen.write(chosen.pictures / "Screenshot_20240501_101112.png");
    std::string mine = chosen.write(chosen.dir / "Shots" / shotName(1));
    chosen.start();
    EXPECT_EQ(chosen.watcher.shots(), (std::vector<std::string>{mine}));
}

TEST(ScreenshotWatcher, TrashingTakesTheTileAtOnceAndAFailedTrashBringsItBack) {
    WatcherFixture f;
    std::string first = f.shot(1);
    // A name of this run's own, so no earlier run's file can answer for it.
    const std::string secondName = "Screenshot_" + f.dir.path().filename().string() + ".png";
    std::string second = f.write(f.folder / secondName);
    f.start();

    // Into the trash of the test's own data folder.
    QSignalSpy finished(&f.watcher, &ScreenshotWatcher::trashFinished);
    f.watcher.trash(second);
    // Read without running the event loop in between: the tile goes when trash() is called and
    // doesn't wait for the move to finish.
    EXPECT_EQ(f.watcher.shots(), (std::vector<std::string>{first}));
    ASSERT_TRUE(finished.wait(kWait));
    // The second argument of the signal tells whether the move succeeded.
    EXPECT_TRUE(finished.takeFirst().at(1).toBool());
    EXPECT_FALSE(fs::exists(second));
    // Into the data folder's trash even when that folder did not exist yet
    // (Qt would otherwise move it under the working directory).
    EXPECT_TRUE(fs::exists(f.dir / "data-home" / "Trash" / "files" / secondName));
    EXPECT_FALSE(fs::exists(fs::current_path() / "files" / secondName));
    // The refresh that follows the move must not bring the trashed shot back.
    ASSERT_TRUE(f.shows({first}));
    EXPECT_TRUE(f.reports.empty()) << "the next newest was known already";

    // A move that fails sends no event of its own: the tile comes back.
    f.watcher.moveToTrash = [](const std::string&) { return false; };
    // The replaced moveToTrash leaves the file where it is. The list is emptied at once all the
    // same, and only the failure puts the shot back, without reporting it as new.
    f.watcher.trash(first);
    EXPECT_TRUE(f.watcher.shots().empty());
    ASSERT_TRUE(f.shows({first}));
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(f.reports.empty());
}

// Bookmarks over a fake browser in front.
struct BookmarkFixture {
    test::TempDir dir;
    BrimletDataStore store{JSONFileStore(dir / "data")};
    test::FakeBrowserPageReader reader;
    test::FakeWorkspace workspace;
    test::FakePasteboard pasteboard;
    std::unique_ptr<BookmarkStore> bookmarks;
    // The title with a flag that is true for a new bookmark and false when an existing one was
    // updated.
    std::vector<std::pair<std::string, bool>> saved;
    std::vector<std::string> failures;

    BookmarkFixture() { make(); }
    // The callbacks belong to the store object, so a rebuilt store needs them set again. The lists
    // they fill stay in the fixture and keep growing across rebuilds.
    void make() {
        bookmarks = std::make_unique<BookmarkStore>(store, BookmarkStore::Collaborators{reader, workspace, pasteboard});
        bookmarks->onSaved = [this](const Bookmark& b, bool isNew) { saved.emplace_back(b.title, isNew); };
        bookmarks->onFailure = [this](const std::string& message) { failures.push_back(message); };
    }
    // Some outcomes are known at once and others only after the read. wait() notices only signals
    // that arrive while it runs, so the count is checked first; otherwise an immediate failure
    // would wait out the full time and fail.
    void save(BrowserPage::Result answer) {
        reader.answer = std::move(answer);
        QSignalSpy finished(bookmarks.get(), &BookmarkStore::saveFinished);
        bookmarks->saveFrontmostPage();
        ASSERT_TRUE(finished.count() > 0 || finished.wait(kWait));
    }
};

TEST(BookmarkStore, SavesThePageInFrontAndReportsWhatTheFileHolds) {
    BookmarkFixture f;
    f.save(BrowserPage::Result::page("https://example.org/docs#intro", "Docs"));
    // The same page as before: the case of scheme and host, the closing slash and the "#intro"
    // part make no difference. The entry is updated with the new title and none is added.
    f.save(BrowserPage::Result::page("HTTPS://EXAMPLE.org/docs/", "Docs, again"));
    EXPECT_EQ(f.saved, (std::vector<std::pair<std::string, bool>>{{"Docs", true}, {"Docs, again", false}}));
    ASSERT_EQ(f.bookmarks->items().size(), 1u);
    // The list in memory must match the file after each save, so both are compared and not only
    // the count.
    EXPECT_EQ(f.store.loadBookmarks(), f.bookmarks->items());
    EXPECT_EQ(f.bookmarks->items()[0].sourceApp, "Google Chrome");
    EXPECT_EQ(f.reader.readApplications(), (std::vector<std::string>{"google-chrome", "google-chrome"}));
    EXPECT_TRUE(f.failures.empty());

    // A relaunch reads the same list.
    f.make();
    EXPECT_EQ(f.bookmarks->items().size(), 1u);
}

TEST(BookmarkStore, EveryFailureIsReportedAndChangesNothing) {
    BookmarkFixture f;
    // This page is read without trouble, but its address is not one that can be bookmarked, so the
    // failure comes after the read.
    f.save(BrowserPage::Result::page("chrome://newtab/", "New Tab"));
    f.save(BrowserPage::Result::denied());
    f.save(BrowserPage::Result::noPage());
    // Stays in front for the last save as well, since nothing resets it.
    f.reader.front = BrowserPageReader::FrontApplication{"org.gnome.TextEditor", "Text Editor", 7, "notes.txt"};
    f.save(BrowserPage::Result::page("https://example.org/", "Example"));
    // The text editor is still in front, yet the message is this one and not the one about no
    // browser. Being unavailable is therefore looked at before the front application.
    f.reader.unavailable = "Not here.";
    f.save(BrowserPage::Result::page("https://example.org/", "Example"));
    EXPECT_EQ(f.failures, (std::vector<std::string>{
                              std::string(BookmarkLogic::Messages::cannotBookmark),
                              BookmarkLogic::Messages::denied("Google Chrome"),
                              BookmarkLogic::Messages::noPage("Google Chrome"),
                              std::string(BookmarkLogic::Messages::noBrowser),
                              "Not here.",
                          }));
    // Five saves but three reads: the text editor and the unavailable reader both stop the save
    // before a page is asked for.
    EXPECT_EQ(f.reader.readApplications().size(), 3u) << "an application that is not a browser is never read";
    EXPECT_TRUE(f.saved.empty());
    EXPECT_TRUE(f.bookmarks->items().empty());
}

TEST(BookmarkStore, AFailedSaveIsReportedAsAFailureNotAsSaved) {
    BookmarkFixture f;
    // The data folder's place is taken by a file: nothing can be written, even as root.
    test::writeFile(f.dir / "blocked", "");
    BrimletDataStore blocked{JSONFileStore(f.dir / "blocked")};
    // A second store of its own, because only this one should write to the blocked place.
    BookmarkStore bookmarks(blocked, {f.reader, f.workspace, f.pasteboard});
    bool reportedSaved = false;
    std::vector<std::string> failures;
    bookmarks.onSaved = [&](const Bookmark&, bool) { reportedSaved = true; };
    bookmarks.onFailure = [&](const std::string& m) { failures.push_back(m); };
    // finish() is the step that follows a read. Calling it directly leaves the browser out, and
    // the outcome is there when it returns, so no wait is needed.
    bookmarks.finish(BrowserPage::Result::page("https://example.org/", "Example"), "Chromium");
    EXPECT_FALSE(reportedSaved);
    EXPECT_EQ(failures, (std::vector<std::string>{std::string(BookmarkLogic::Messages::saveFailed)}));
    // The page isn't kept in memory either, so the list never shows a bookmark that would be gone
    // after a relaunch.
    EXPECT_TRUE(bookmarks.items().empty());
}

TEST(BookmarkStore, OpeningChecksTheLinkAgainAndRemovingSaves) {
    BookmarkFixture f;
    const Date when = Date::fromSecondsSince1970(1'700'000'000);
    // Saved straight to the file, past the checks made when a page is added. This is how a script
    // link and an address with blanks around it get into the list.
    std::vector<Bookmark> stored = {
        {"A0000000-0000-4000-8000-000000000001", "javascript:alert(1)", "Script", std::nullopt, when},
        {"A0000000-0000-4000-8000-000000000002", " https://example.org/a ", "A", "Chromium", when},
        {"A0000000-0000-4000-8000-000000000003", "file:///home/me/notes.html", "Notes", std::nullopt, when},
    };
    ASSERT_TRUE(f.store.saveBookmarks(stored));
    f.make();
    for (const Bookmark& b : f.bookmarks->items()) f.bookmarks->open(b);
    // The script link is refused, the web link is trimmed before it is opened, and a link to a
    // local file is let through.
    EXPECT_EQ(f.workspace.opened, (std::vector<std::string>{"https://example.org/a", "file:///home/me/notes.html"}));

    f.bookmarks->copyLink(stored[1]);
    // Copying takes the address as it is stored, blanks included; only opening trims it.
    EXPECT_EQ(f.pasteboard.string(), " https://example.org/a ");

    // Created after make(), because a spy on the earlier store would watch a destroyed object.
    QSignalSpy changed(f.bookmarks.get(), &BookmarkStore::itemsChanged);
    f.bookmarks->remove(stored[0]);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.store.loadBookmarks(), (std::vector<Bookmark>{stored[1], stored[2]}));
    EXPECT_EQ(f.bookmarks->items(), f.store.loadBookmarks());
}

// A widget that fills its background with the panel's transparent brush
// leaves the previous tab's pixels on screen (Qt then paints nothing under it).
bool anyDescendantFills(const QWidget* pane) {
    // findChildren() goes down through all levels but leaves out the pane itself.
    for (const QWidget* w : pane->findChildren<QWidget*>())
        if (w->autoFillBackground()) return true;
    return false;
}

QString outputPath(const QString& name) {
    QDir dir(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/items"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// The Saved tab in a panel over the real services, with fake platforms.
struct SavedFixture {
    test::PlatformFakes fakes;
    WatcherFixture shots;
    test::PanelFixture panel;
    BookmarkFixture marks;

    SavedFixture() {
        // The tab gets references to this store and watcher, so it shows whatever the two fixtures
        // hold, and changes made through them reach it.
        ItemsPanes::registerSavedPane(*marks.bookmarks, shots.watcher, panel.prefs, nullptr);
        marks.bookmarks->onSaved = {};
    }
    // Clears a registration that would otherwise still refer to the fixture's store and watcher in
    // the next test.
    ~SavedFixture() { BrimletPanes::registerTabPane(BrimletTab::saved, {}); }
    SavedPane* open() {
        panel.vm->open(BrimletTab::saved);
        panel.root->finishAnimations();
        QApplication::processEvents();
        return panel.root->findChild<SavedPane*>();
    }
    void save(const QString& name) {
        QApplication::processEvents();
        ASSERT_TRUE(panel.render().save(outputPath(name)));
    }
    // The third value of each page is its age in seconds, so the table runs from newest to oldest.
    void addBookmarks() {
        const Date now = Date::now();
        const std::vector<std::tuple<const char*, const char*, double>> pages = {
            {"https://www.github.com/brimlet/brimlet/pulls", "Pull requests · brimlet", 60},
            {"https://news.ycombinator.com/item?id=1", "Show HN: A panel around the camera", 3600},
            {"https://developer.mozilla.org/en-US/docs/Web/CSS/grid", "CSS grid layout - MDN Web Docs", 7200},
            {"https://www.github.com/brimlet/brimlet/issues", "", 86400 * 2},
            {"https://9to5linux.com/gnome-47", "GNOME 47 released", 86400 * 5},
        };
        std::vector<Bookmark> list;
        // add() puts each page at the front, which leaves the newest one last; the reversal below
        // restores the order of the table. The page with an empty title is there to get its host
        // as a name.
        for (auto [url, title, ago] : pages)
            BookmarkLogic::add(url, title, std::string("Chromium"), list, now.adding(-ago));
        std::reverse(list.begin(), list.end());
        ASSERT_TRUE(marks.store.saveBookmarks(list));
        marks.make();
        // The registration made by the constructor refers to the store that make() has just
        // destroyed.
        ItemsPanes::registerSavedPane(*marks.bookmarks, shots.watcher, panel.prefs, nullptr);
    }
    // Call before the tab is first shown: it replaces the store the tab uses.
};

TEST(SavedPaneRender, BothModesEmpty) {
    SavedFixture f;
    SavedPane* pane = f.open();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->mode(), SavedPaneMode::bookmarks);
    EXPECT_TRUE(pane->isEmptyStateShown());
    EXPECT_TRUE(pane->isUseShortcutShown());
    // A count of zero is shown as no text at all, not as "0".
    EXPECT_EQ(pane->countText(SavedPaneMode::bookmarks), QString());
    f.save(QStringLiteral("saved-bookmarks-empty.png"));

    pane->setMode(SavedPaneMode::screenshots);
    EXPECT_TRUE(pane->isEmptyStateShown());
    f.save(QStringLiteral("saved-screenshots-empty.png"));
}

TEST(SavedPaneRender, BothModesFilled) {
    SavedFixture f;
    // Five bookmarks and six screenshots, there before the tab is built.
    const QColor colors[] = {QColor(90, 140, 230), QColor(230, 120, 90),  QColor(110, 200, 140),
                             QColor(200, 170, 80), QColor(160, 110, 220), QColor(80, 190, 210)};
    std::vector<std::string> written;
    // Later shots go in at the front, so the vector has the newest first, like the list of tiles
    // it is compared with.
    for (int i = 0; i < 6; ++i) written.insert(written.begin(), f.shots.write(f.shots.folder / shotName(i), colors[i]));
    f.shots.start();
    f.addBookmarks();
    f.panel.prefs.setHotkeyBookmark(KeyCombo{11, 0x800, "B"});
    // Stored before the tab is opened, because the pane takes its first mode from here.
    f.panel.prefs.defaults().set(SavedPane::modeKey, JSONValue(std::string("screenshots")));
    SavedPane* pane = f.open();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->mode(), SavedPaneMode::screenshots) << "the stored mode";
    EXPECT_EQ(pane->countText(SavedPaneMode::bookmarks), QStringLiteral("5"));
    EXPECT_EQ(pane->countText(SavedPaneMode::screenshots), QStringLiteral("6"));
    auto tiles = pane->screenshotTiles();
    ASSERT_EQ(tiles.size(), 6u);
    EXPECT_EQ(tiles[0]->path(), written[0]);
    // Pictures are loaded after the tiles appear. The tiles are fetched anew on each try, so the
    // check doesn't rest on pointers to tiles that a refresh may have replaced.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (ScreenshotTile* t : pane->screenshotTiles())
                if (!t->hasThumbnail()) return false;
            return true;
        },
        kWait));
    f.save(QStringLiteral("saved-screenshots.png"));

    pane->setMode(SavedPaneMode::bookmarks);
    auto rows = pane->bookmarkRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]->bookmark().title, "Pull requests · brimlet");
    EXPECT_EQ(rows[3]->bookmark().title, "github.com") << "a page without a title is named by its host";
    EXPECT_FALSE(anyDescendantFills(pane));
    // Shown because a shortcut was set above; without one the hint is empty.
    EXPECT_EQ(pane->hintText(), QStringLiteral("\u2325B saves the page in front"));
    f.save(QStringLiteral("saved-bookmarks.png"));
}

TEST(SavedPane, AShotWrittenTwiceGetsItsPictureAndTimesMoveOnWhileShown) {
    SavedFixture f;
    f.shots.start();
    f.panel.prefs.defaults().set(SavedPane::modeKey, JSONValue(std::string("screenshots")));
    SavedPane* pane = f.open();
    ASSERT_TRUE(pane);
    f.panel.root->show();  // the labels move on only while shown
    // Looks the tile up by path each time and gives null while there is none. Results shouldn't be
    // kept across a wait, as the pane may build its tiles anew.
    auto tileFor = [&](const std::string& path) -> ScreenshotTile* {
        for (ScreenshotTile* t : pane->screenshotTiles())
            if (t->path() == path) return t;
        return nullptr;
    };
    // Created empty and closed, then written and closed again.
    std::string path = (f.shots.folder / shotName(1)).string();
    test::writeFile(path, "");
    // The empty file already gets a tile, without a picture. The second write concerns a path that
    // is listed already, and it must still lead to a new try at the thumbnail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileFor(path) != nullptr; }, kWait));
    f.shots.write(path, Qt::red);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileFor(path) && tileFor(path)->hasThumbnail(); }, kWait));

    // The same by ImageMagick, which writes its file in two steps.
    if (fs::exists("/usr/bin/convert")) {
        std::string drawn = (f.shots.folder / shotName(2)).string();
        // execute() blocks until the program ends and returns its exit code. The event loop stands
        // still meanwhile, so the file events are handled in the wait that follows.
        ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/convert"),
                                    {QStringLiteral("-size"), QStringLiteral("64x40"), QStringLiteral("xc:orange"),
                                     QString::fromStdString(drawn)}),
                  0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tileFor(drawn) && tileFor(drawn)->hasThumbnail(); }, kWait));
    }

    // "N sec. ago" follows the clock while the tab is shown.
    QString before = tileFor(path)->timeLabel();
    // The label counts seconds, so within the 10 seconds of kWait it has to change at least once
    // if the clock is followed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tileFor(path)->timeLabel() != before; }, kWait)) << before.toStdString();
}

TEST(SavedPane, TheModeIsKeptAndAnUnknownStoredModeIsBookmarks) {
    SavedFixture f;
    // "tiles" is not a known mode and falls back to bookmarks, so a damaged setting still gives a
    // usable tab.
    for (const char* stored : {"screenshots", "bookmarks", "tiles"}) {
        f.panel.prefs.defaults().set(SavedPane::modeKey, JSONValue(std::string(stored)));
        EXPECT_EQ(SavedPane::storedMode(f.panel.prefs),
                  std::string(stored) == "screenshots" ? SavedPaneMode::screenshots : SavedPaneMode::bookmarks);
    }
    SavedPane* pane = f.open();
    ASSERT_TRUE(pane);
    pane->setMode(SavedPaneMode::screenshots);
    // The change is stored by setMode() itself; nothing has to be closed or saved first.
    EXPECT_EQ(f.panel.prefs.defaults().object(SavedPane::modeKey), JSONValue(std::string("screenshots")));
}

TEST(SavedPane, UseOptionBTurnsTheShortcutOnWhereBrowsersCanBeRead) {
    SavedFixture f;
    // With no reason for being unavailable, the reader counts as usable, which is what makes the
    // tab offer the shortcut.
    f.marks.reader.unavailable.reset();
    SavedPane* pane = f.open();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->hintText(), QString());
    ASSERT_TRUE(pane->isUseShortcutShown());
    // Found by its object name, so the test doesn't depend on the text of the button.
    auto* use = pane->findChild<QAbstractButton*>(QStringLiteral("useShortcut"));
    ASSERT_TRUE(use);
    use->click();
    // The pane may follow the changed setting only once events are handled, so the test waits for
    // the button to go before it reads the setting and the texts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->isUseShortcutShown(); }, kWait));
    EXPECT_EQ(f.panel.prefs.hotkeyBookmark(), (KeyCombo{11, 0x800, "B"}));
    EXPECT_EQ(pane->hintText(), QStringLiteral("\u2325B saves the page in front"));
    EXPECT_TRUE(pane->emptyMessage().startsWith(QStringLiteral("Press \u2325B in ")));
}

TEST(SavedPaneRender, WhereNoBrowserCanBeReadTheTabSaysSoAndOffersNoShortcut) {
    SavedFixture f;
    f.marks.reader.unavailable = "Browsers share the page in front only while accessibility is on.";
    // A shortcut is set although pages can't be read. It stays in the settings, but the hint must
    // call it unavailable and not promise a save.
    f.panel.prefs.setHotkeyBookmark(KeyCombo{11, 0x800, "B"});
    SavedPane* pane = f.open();
    ASSERT_TRUE(pane);
    EXPECT_FALSE(pane->isUseShortcutShown());
    // The reader's own reason is shown word for word in place of the usual invitation.
    EXPECT_EQ(pane->emptyMessage(), QString::fromStdString(*f.marks.reader.unavailable));
    EXPECT_TRUE(pane->hintText().startsWith(QStringLiteral("\u2325B is unavailable")))
        << pane->hintText().toStdString();
    f.save(QStringLiteral("saved-bookmarks-unavailable.png"));
}

TEST(SavedPaneRender, AccessibilityTurnedOnFromTheTabBindsTheShortcutAtOnce) {
    SavedFixture f;
    f.marks.reader.unavailable = "Browsers share the page in front only while accessibility is on.";
    f.marks.reader.turnOnOffered = true;
    // The first attempt is made to fail, so one test covers both the refusal and the later success
    // on the same button.
    f.marks.reader.turnOnSucceeds = false;
    f.panel.prefs.setHotkeyBookmark(KeyCombo{11, 0x800, "B"});
    SavedPane* pane = f.open();
    ASSERT_TRUE(pane);
    auto* turnOn = pane->findChild<QAbstractButton*>(QStringLiteral("turnOnReading"));
    ASSERT_TRUE(turnOn);
    EXPECT_EQ(turnOn->text(), QStringLiteral("Turn on accessibility for browsers\u2026"));
    f.save(QStringLiteral("saved-bookmarks-accessibility-off.png"));

    // A refusal is said, and the tab stays as it was.
    std::vector<std::string> failures;
    // Replaces the fixture's callback, so only failures from here on are collected, and in the
    // local list.
    f.marks.bookmarks->onFailure = [&](const std::string& message) { failures.push_back(message); };
    turnOn->click();
    EXPECT_EQ(failures, std::vector<std::string>{std::string(BookmarkLogic::Messages::turnOnFailed)});
    EXPECT_TRUE(pane->hintText().startsWith(QStringLiteral("\u2325B is unavailable")));

    f.marks.reader.turnOnSucceeds = true;
    turnOn->click();
    EXPECT_EQ(f.marks.reader.turnOnRequests, 2);
    // Searched for by name on every try, because success removes the button; the pointer in turnOn
    // must not be used after this.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->findChild<QAbstractButton*>(QStringLiteral("turnOnReading")); },
                                kWait));
    EXPECT_EQ(pane->hintText(), QStringLiteral("\u2325B saves the page in front"));
    EXPECT_TRUE(pane->emptyMessage().startsWith(QStringLiteral("Press \u2325B in Firefox")));
}

TEST(PanelMenus, ScreenshotAndBookmarkMenusShowTheirEntriesInThePanelsDarkLook) {
    SavedFixture f;
    // Built on its own, without a panel or a started watcher: the menu needs only the path and the
    // watcher it acts on.
    ScreenshotTile tile(f.shots.shot(1), f.shots.watcher, nullptr);
    // No layout gives this widget a size, so it is set by hand before the menu is opened on it.
    tile.resize(150, 100);
    auto shot = test::ShownMenu::ofContextMenu(tile);
    ASSERT_TRUE(shot.shown);
    EXPECT_EQ(shot.titles, tile.menuTitles());
    EXPECT_TRUE(shot.isDark());
    shot.save(QStringLiteral("items"), QStringLiteral("menu-screenshot-tile"));

    f.addBookmarks();
    ASSERT_FALSE(f.marks.bookmarks->items().empty());
    // Made only after addBookmarks(), which replaces the store; a row made earlier would refer to
    // the old one.
    BookmarkRow row(f.marks.bookmarks->items()[0], *f.marks.bookmarks);
    row.resize(400, 44);
    auto mark = test::ShownMenu::ofContextMenu(row);
    ASSERT_TRUE(mark.shown);
    EXPECT_EQ(mark.titles, BookmarkRow::menuTitles());
    EXPECT_TRUE(mark.isDark());
    mark.save(QStringLiteral("items"), QStringLiteral("menu-bookmark-row"));
}

TEST(BookmarkRow, HostsKeepTheirColourAndLetter) {
    EXPECT_EQ(BookmarkRow::color("github.com"), BookmarkRow::color("github.com"));
    EXPECT_NE(BookmarkRow::color("github.com"), BookmarkRow::color("gitlab.com"));
    // h = 'a' = 97 → hue 97/360.
    EXPECT_NEAR(BookmarkRow::color("a").hsvHueF(), 97.0 / 360.0, 0.01);
    // An empty host adds nothing up, so its hue is 0. Qt reports -1 for a colour without a hue,
    // and the comparison accepts that too.
    EXPECT_EQ(BookmarkRow::color("").hsvHueF() <= 0.0, true);
    // The first character is used as it is when it is a digit, and in upper case when it is a
    // letter; an empty host gives an empty string.
    EXPECT_EQ(BookmarkRow::letter("9to5linux.com"), QStringLiteral("9"));
    EXPECT_EQ(BookmarkRow::letter("example.org"), QStringLiteral("E"));
    EXPECT_EQ(BookmarkRow::letter(""), QString());
}

}  // namespace
}  // namespace brimlet
