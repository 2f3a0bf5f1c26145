/*
 * Drives the launcher from its saved list to the tiles on screen, using real files in a temporary
 * home and fakes for starting programs, opening links and beeping. A test prepares the saved list
 * or desktop entries, lets make() build a store over them, acts on that store, and then compares
 * its items, the saved file and what the fakes recorded. The pane tests put a panel on top: the
 * store has to be registered for the shortcuts tab before the tab is opened, and registered again
 * after each make(), because the earlier store is then gone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "ItemsTestSupport.h"
#include "app/items/ApplicationChooser.h"
#include "app/items/DesktopApplications.h"
#include "app/items/ItemsPanes.h"
#include "app/items/LauncherPane.h"
#include "app/items/LauncherStore.h"
#include "app/items/LauncherTile.h"
#include "app/panel/BrimletPanes.h"
#include "core/items/ItemID.h"
#include "core/items/LauncherLogic.h"
#include "fakes/FakeChildProcessLauncher.h"
#include "fakes/FakeSystemSoundPlayer.h"
#include "fakes/FakeWorkspace.h"
#include "panel/PanelFixture.h"
#include "support/PlatformFakes.h"
#include "support/ShownMenu.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

namespace fs = std::filesystem;

// A desktop of the test's own: application folders, a search path with
// two programs and a terminal, a Downloads folder.
struct LauncherFixture {
    // Declared first because the paths below are built from it. It is also destroyed last, after
    // the store and the environment settings that point into it.
    test::TempDir dir;
    test::ScopedEnv home{"HOME", dir.path().string()};
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").string()};
    test::ScopedEnv dataHome{"XDG_DATA_HOME", (dir / "data-home").string()};
    // Takes the place of the machine's own data folders, so "system/applications" below acts as
    // the system-wide application folder and "data-home/applications" as the user's.
    test::ScopedEnv dataDirs{"XDG_DATA_DIRS", (dir / "system").string()};
    test::ScopedEnv path{"PATH", (dir / "bin").string()};
    fs::path system = dir / "system" / "applications";
    fs::path user = dir / "data-home" / "applications";
    BrimletDataStore store{JSONFileStore(dir / "data")};
    test::FakeChildProcessLauncher processes;
    test::FakeWorkspace workspace;
    test::FakeSystemSoundPlayer sounds;
    // Held by pointer so that make() can replace it while the data store and the fakes live on.
    // Beeps and started programs therefore keep counting across a rebuild.
    std::unique_ptr<LauncherStore> launcher;

    // make() comes last, so the store is built when the folders and programs are already in place.
    LauncherFixture() {
        fs::create_directories(system);
        fs::create_directories(user);
        fs::create_directories(dir / "Downloads");
        for (const char* program : {"fake-editor", "htop", "x-terminal-emulator", "notes-app"}) program_(program);
        make();
    }
    // The owner's execute bit is what lets the file be found as a program on PATH. Its content
    // hardly matters, as starting goes to the fake launcher.
    void program_(const std::string& name) {
        test::writeFile(dir / "bin" / name, "#!/bin/sh\n");
        fs::permissions(dir / "bin" / name, fs::perms::owner_all);
    }
    // Acts as a relaunch: the new store reads the list again from the same data folder. References
    // to the previous LauncherStore are invalid afterwards.
    void make() {
        launcher = std::make_unique<LauncherStore>(store, LauncherStore::Collaborators{processes, workspace, sounds});
    }
    // Lines in extra land in the same group after Exec, so each needs its own line break. The path
    // comes back as a string, ready for addDropped() or as the target of an item.
    std::string entry(const fs::path& path, const std::string& name, const std::string& exec,
                      const std::string& extra = "") {
        test::writeFile(path, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra);
        return path.string();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const LauncherItem& item : launcher->items()) out.push_back(item.name);
        return out;
    }
    // A file that can't be read and a saved empty list both come out as an empty vector here.
    // Tests that must tell them apart ask loadLauncher() directly.
    std::vector<std::string> savedNames() const {
        std::vector<std::string> out;
        for (const LauncherItem& item : store.loadLauncher().value_or(std::vector<LauncherItem>{}))
            out.push_back(item.name);
        return out;
    }
};

// Takes the saved file through three states: absent, saved but empty, and unreadable. The first
// and the last give the defaults; the middle one is the user's own choice and must not be
// refilled.
TEST(LauncherStore, AListNeverSavedIsTheDefaultsAndASavedEmptyOneStaysEmpty) {
    LauncherFixture f;
    EXPECT_EQ(f.launcher->items().back().name, "Downloads");
    EXPECT_EQ(f.launcher->items().back().target, (f.dir / "Downloads").string());
    EXPECT_FALSE(f.store.loadLauncher()) << "nothing is saved at start";

    ASSERT_TRUE(f.store.saveLauncher({}));
    f.make();
    EXPECT_TRUE(f.launcher->items().empty());

    // One record of an unknown kind spoils the file: the defaults, and the
    // first change writes them with it.
    test::writeFile(f.dir / "data" / "launcher.json",
                    R"([{"id":"A0000000-0000-4000-8000-000000000001","kind":"widget","name":"X","target":"y"}])");
    f.make();
    EXPECT_EQ(f.names().back(), "Downloads");
    f.launcher->addDropped({(f.dir / "Downloads").string()});  // a duplicate: no change, no save
    // Still no readable list, so the duplicate drop didn't write the defaults over the spoiled
    // file.
    EXPECT_FALSE(f.store.loadLauncher());
    fs::create_directories(f.dir / "Projects");
    f.launcher->addDropped({(f.dir / "Projects").string()});
    EXPECT_EQ(f.savedNames(), f.names());
    EXPECT_EQ(f.names().back(), "Projects");
}

TEST(LauncherStore, MovesAndRenamesFollowTheListRules) {
    // Offsets and target count positions in the list before the move, the target being the gap to
    // insert at. For {0, 2} to 2, "1" and "3" are taken out, leaving "2"; one of them stood before
    // gap 2, so they go in at 2 - 1 = 1 and the order is "2", "1", "3".
    struct Move {
        std::vector<size_t> offsets;
        size_t to;
        std::vector<std::string> order;
    };
    const Move moves[] = {
        {{0}, 3, {"2", "3", "1"}}, {{2}, 0, {"3", "1", "2"}}, {{0, 2}, 2, {"2", "1", "3"}},
        {{1}, 1, {"1", "2", "3"}}, {{7}, 0, {"1", "2", "3"}},  // outside: ignored
    };
    // Each case gets a fixture of its own, so neither the list in memory nor the saved one carries
    // over to the next.
    for (const Move& m : moves) {
        LauncherFixture f;
        // Saving an empty list first keeps the defaults out, so the names compared below are just
        // the three added here.
        ASSERT_TRUE(f.store.saveLauncher({}));
        f.make();
        for (const char* n : {"1", "2", "3"})
            f.launcher->add({ItemID::make(), LauncherKind::url, n, std::string("https://") + n + ".org"});
        f.launcher->move(m.offsets, m.to);
        EXPECT_EQ(f.names(), m.order);
        EXPECT_EQ(f.savedNames(), m.order);
    }
    LauncherFixture f;
    ASSERT_TRUE(f.store.saveLauncher({}));
    f.make();
    LauncherItem item{ItemID::make(), LauncherKind::folder, "Downloads", (f.dir / "Downloads").string()};
    f.launcher->add(item);
    // A new name of blanks alone is ignored and the old one stays. Otherwise the ends are trimmed,
    // so "  Fetched \n" below is saved as "Fetched".
    f.launcher->rename(item, "   ");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Downloads"}));
    f.launcher->rename(item, "  Fetched \n");
    EXPECT_EQ(f.savedNames(), (std::vector<std::string>{"Fetched"}));
}

TEST(LauncherStore, DropsPinDesktopEntriesAndFoldersOnce) {
    LauncherFixture f;
    ASSERT_TRUE(f.store.saveLauncher({}));
    f.make();
    std::string editor = f.entry(f.system / "org.example.Editor.desktop", "Text Editor", "fake-editor %U");
    // A folder with ".desktop" inside its name, to show that being a folder decides its kind and
    // not the name.
    fs::create_directories(f.dir / "Work.desktop.d");
    test::writeFile(f.dir / "notes.txt", "plain");
    // Six paths give two items. The second editor path is a duplicate, notes.txt is neither a
    // desktop entry nor a folder, "missing" doesn't exist, and the last path is not absolute.
    f.launcher->addDropped({editor, editor, (f.dir / "notes.txt").string(), (f.dir / "missing").string(),
                            (f.dir / "Work.desktop.d").string(), "relative/path"});
    ASSERT_EQ(f.launcher->items().size(), 2u);
    EXPECT_EQ(f.launcher->items()[0].kind, LauncherKind::app);
    EXPECT_EQ(f.launcher->items()[0].name, "Text Editor");
    EXPECT_EQ(f.launcher->items()[1].kind, LauncherKind::folder);
    // The shown name loses the ".desktop" in its middle, so "Work.desktop.d" becomes "Work.d".
    EXPECT_EQ(f.launcher->items()[1].name, "Work.d");
    // The pickers hand their choice to the same path.
    f.launcher->prompts.chooseApps = [&] { return std::vector<std::string>{editor}; };
    f.launcher->prompts.chooseFolders = [&] { return std::vector<std::string>{(f.dir / "Downloads").string()}; };
    // The editor is pinned already, so this choice adds nothing; only the folder chosen next makes
    // the list longer.
    f.launcher->chooseApp();
    f.launcher->chooseFolder();
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Text Editor", "Work.d", "Downloads"}));
}

TEST(LauncherStore, TheLinkPromptAddsWebAndAppLinksAndBeepsAtNonsense) {
    LauncherFixture f;
    ASSERT_TRUE(f.store.saveLauncher({}));
    f.make();
    // Captured by reference, so each assignment decides what the next prompt returns. An empty
    // optional means the prompt was cancelled, which differs from an answer of blanks.
    std::optional<std::string> answer;
    f.launcher->prompts.askForLink = [&] { return answer; };
    for (auto typed : {"  example.org/docs \n", "https://example.org/docs", "obsidian://open?vault=Notes", "   "}) {
        answer = typed;
        f.launcher->promptForLink();
    }
    answer.reset();  // cancelled
    f.launcher->promptForLink();
    ASSERT_EQ(f.launcher->items().size(), 2u);
    EXPECT_EQ(f.launcher->items()[0].target, "https://example.org/docs");
    EXPECT_EQ(f.launcher->items()[0].name, "example.org");
    EXPECT_EQ(f.launcher->items()[1].name, "open");
    EXPECT_EQ(f.sounds.beeps, 0);
    // A blank inside the text can't be trimmed away, so no link can be made of it. Unlike a blank
    // or cancelled answer, this one beeps.
    answer = "exa mple";
    f.launcher->promptForLink();
    EXPECT_EQ(f.sounds.beeps, 1);
    EXPECT_EQ(f.launcher->items().size(), 2u);
}

TEST(LauncherStore, OnlyRealApplicationsAreStartedAndWithAnArgumentList) {
    LauncherFixture f;
    std::string editor = f.entry(f.system / "editor.desktop", "Editor", "fake-editor --new-window %U", "Path=/tmp\n");
    std::string mine = f.entry(f.user / "mine.desktop", "Top", "htop --tree", "Terminal=true\n");
    std::string downloaded = f.entry(f.dir / "Downloads" / "free-game.desktop", "Free Game", "fake-editor --evil");
    std::string broken = f.entry(f.system / "broken.desktop", "Broken", "not-installed");
    // These items never enter the list: run() works from the item it is handed, so only kind and
    // target matter here.
    auto app = [](const std::string& path) { return LauncherItem{"id", LauncherKind::app, "x", path}; };

    EXPECT_TRUE(f.launcher->run(app(editor)));
    EXPECT_TRUE(f.launcher->run(app(mine)));
    ASSERT_EQ(f.processes.started.size(), 2u);
    // The program name in Exec is looked up on PATH and started by its full path.
    EXPECT_EQ(f.processes.started[0].executable, (f.dir / "bin" / "fake-editor").string());
    // "%U" marks the place for links to open. None are passed, so it disappears instead of
    // reaching the program as an argument.
    EXPECT_EQ(f.processes.started[0].arguments, (std::vector<std::string>{"--new-window"}));
    EXPECT_EQ(f.processes.started[0].currentDirectory, "/tmp");
    EXPECT_EQ(f.processes.started[1].executable, (f.dir / "bin" / "x-terminal-emulator").string());
    // With Terminal=true the terminal is the program started, and the real command follows "-e" as
    // separate arguments: "htop --tree" becomes "-e", the full path of htop, and "--tree".
    EXPECT_EQ(f.processes.started[1].arguments,
              (std::vector<std::string>{"-e", (f.dir / "bin" / "htop").string(), "--tree"}));
    EXPECT_EQ(f.sounds.beeps, 0);

    // Outside the application folders and not marked executable: a beep.
    EXPECT_FALSE(f.launcher->run(app(downloaded)));
    // This entry sits in an application folder, but its program isn't on PATH; the next path has
    // no file at all. With the downloaded entry that makes three refusals, three beeps and no
    // further start.
    EXPECT_FALSE(f.launcher->run(app(broken)));
    EXPECT_FALSE(f.launcher->run(app((f.system / "gone.desktop").string())));
    EXPECT_EQ(f.processes.started.size(), 2u);
    EXPECT_EQ(f.sounds.beeps, 3);
    // The add option keeps the read permission; the default would replace all permissions and
    // leave the entry unreadable for its owner. Marked executable, the same file may now run from
    // Downloads.
    fs::permissions(downloaded, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_TRUE(f.launcher->run(app(downloaded)));
    EXPECT_EQ(f.processes.started.size(), 3u);

    // A program that could not start beeps too.
    f.processes.starts = false;
    EXPECT_FALSE(f.launcher->run(app(editor)));
    EXPECT_EQ(f.sounds.beeps, 4);
}

TEST(LauncherStore, ShortcutsListNothingAndRunNothing) {
    LauncherFixture f;
    f.launcher->refreshShortcuts();
    EXPECT_TRUE(f.launcher->availableShortcuts().empty());
    // A shortcut is refused with a beep. Both records of the process fake stay empty, so nothing
    // was even asked for.
    EXPECT_FALSE(f.launcher->run({"id", LauncherKind::shortcut, "Resize", "Resize"}));
    EXPECT_EQ(f.sounds.beeps, 1);
    EXPECT_TRUE(f.processes.requests.empty());
    EXPECT_TRUE(f.processes.started.empty());
}

TEST(LauncherStore, LinksAreCheckedAgainWhenOpenedAndFoldersOpen) {
    LauncherFixture f;
    auto link = [](const std::string& target) { return LauncherItem{"id", LauncherKind::url, "x", target}; };
    EXPECT_TRUE(f.launcher->run(link("https://example.org/a")));
    // A script link is refused at the moment of opening, whatever way it got into an item.
    EXPECT_FALSE(f.launcher->run(link("javascript:alert(1)")));
    EXPECT_FALSE(f.launcher->run(link("obsidian://open?vault=Notes"))) << "no application claims the scheme";
    // Once an installed application claims it, the link opens, with its icon.
    f.entry(f.user / "md.obsidian.desktop", "Obsidian", "notes-app %u",
            "MimeType=x-scheme-handler/obsidian;\nIcon=" + (f.dir / "obsidian.png").string() + "\n");
    test::writeFile(f.dir / "obsidian.png", test::encodedImage(Qt::magenta, {32, 32}));
    // The entry above says it can handle the scheme; this file under XDG_CONFIG_HOME makes it the
    // default handler.
    test::writeFile(f.dir / "config" / "mimeapps.list",
                    "[Default Applications]\nx-scheme-handler/obsidian=md.obsidian.desktop\n");
    EXPECT_TRUE(f.launcher->run(link("obsidian://open?vault=Notes")));
    EXPECT_FALSE(f.launcher->icon(link("obsidian://open?vault=Notes")).isNull());
    // A web link has no icon of its own, while the link above shows the icon of the application
    // that claims its scheme.
    EXPECT_TRUE(f.launcher->icon(link("https://example.org/a")).isNull());
    EXPECT_TRUE(f.launcher->run({"id", LauncherKind::folder, "Downloads", (f.dir / "Downloads").string()}));
    EXPECT_FALSE(f.launcher->run({"id", LauncherKind::folder, "Gone", (f.dir / "Gone").string()}));
    // Refused targets never reach the workspace. The three refusals (the script link, the link
    // while unclaimed, and the folder that is gone) account for the three beeps.
    EXPECT_EQ(f.workspace.opened, (std::vector<std::string>{"https://example.org/a", "obsidian://open?vault=Notes",
                                                            (f.dir / "Downloads").string()}));
    EXPECT_EQ(f.sounds.beeps, 3);
}

QString outputPath(const QString& name) {
    // The macro is a string literal, joined to "/items" by the compiler. mkpath(".") then creates
    // that folder with its parents and also succeeds when it is there already.
    QDir dir(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/items"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// Deriving from LauncherFixture builds the launcher before the panel and destroys it after, so a
// pane in the panel never outlives the store it shows.
struct LauncherPaneFixture : LauncherFixture {
    test::PlatformFakes fakes;
    test::PanelFixture panel;
    LauncherPaneFixture() { ItemsPanes::registerLauncherPane(*launcher); }
    // The registration isn't owned by the fixture. Left in place, it would refer to a destroyed
    // launcher when a later test opens this tab.
    ~LauncherPaneFixture() { BrimletPanes::registerTabPane(BrimletTab::shortcuts, {}); }
    // Animations are finished and pending events handled first, so the pane is laid out when it is
    // looked up. The result is null when the tab holds no such pane, so callers assert it.
    LauncherPane* open() {
        panel.vm->open(BrimletTab::shortcuts);
        panel.root->finishAnimations();
        QApplication::processEvents();
        return panel.root->findChild<LauncherPane*>();
    }
    // The tab over a saved empty list, free of the machine's desktop entries.
    LauncherPane* openEmpty() {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return a pointer.
        EXPECT_TRUE(store.saveLauncher({}));
        // This destroys the store the constructor registered, which is why the new one is
        // registered before opening.
        make();
        ItemsPanes::registerLauncherPane(*launcher);
        return open();
    }
    // Pending events go first so that late layout changes are in the picture. A failed ASSERT
    // leaves only this helper; the test itself goes on.
    void save(const QString& name) {
        QApplication::processEvents();
        ASSERT_TRUE(panel.render().save(outputPath(name)));
    }
};

TEST(LauncherPaneRender, OnlyTheAddTileManyItemsAndEachBadge) {
    LauncherPaneFixture f;
    LauncherPane* pane = f.openEmpty();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->tiles().empty());
    // isVisibleTo() tells whether the tile would show once the pane does, so the panel needn't be
    // on screen.
    ASSERT_TRUE(pane->addTile()->isVisibleTo(pane));
    // The text in brackets is the content of the Add Shortcut submenu, flattened into the title of
    // its entry.
    EXPECT_EQ(pane->addMenuTitles(),
              (QStringList{QStringLiteral("Add App\u2026"), QStringLiteral("Add Folder\u2026"),
                           QStringLiteral("Add Link\u2026"), QStringLiteral("Add Shortcut [No shortcuts found]")}));
    f.save(QStringLiteral("shortcuts-add-only.png"));

    // Each badge: an application that is gone, a shortcut, a web link, a folder that is gone.
    f.launcher->add({"b1", LauncherKind::app, "Old App", (f.system / "gone.desktop").string()});
    f.launcher->add({"b2", LauncherKind::shortcut, "Resize Images", "Resize Images"});
    f.launcher->add({"b3", LauncherKind::url, "example.org", "https://example.org"});
    f.launcher->add({"b4", LauncherKind::folder, "Archive", (f.dir / "Archive").string()});
    auto tiles = pane->tiles();
    ASSERT_EQ(tiles.size(), 4u);
    for (LauncherTile* tile : tiles) EXPECT_FALSE(tile->hasIcon()) << tile->item().name;
    EXPECT_EQ(tiles[1]->toolTip(), QStringLiteral("Run shortcut \u201CResize Images\u201D"));
    EXPECT_EQ(tiles[3]->toolTip(), QString::fromStdString((f.dir / "Archive").string()));
    // The empty string is the separator. "Show in File Manager" is there for a target on disk, and
    // absent from the shortcut and the web link below.
    EXPECT_EQ(tiles[0]->menuTitles(), (QStringList{QStringLiteral("Open"), QStringLiteral("Show in File Manager"),
                                                   QString(), QStringLiteral("Remove")}));
    EXPECT_EQ(tiles[1]->menuTitles(), (QStringList{QStringLiteral("Open"), QString(), QStringLiteral("Remove")}));
    EXPECT_EQ(tiles[2]->menuTitles(), tiles[1]->menuTitles());
    f.save(QStringLiteral("shortcuts-badges.png"));

    // Many: the grid fills its columns and scrolls.
    test::writeFile(f.dir / "icon.png", test::encodedImage(QColor(250, 180, 60), {48, 48}));
    // Odd numbers get an icon and even ones don't. With the four badge tiles, these 22 entries
    // make 26 tiles.
    for (int i = 0; i < 22; ++i) {
        std::string path = f.entry(f.system / ("app" + std::to_string(i) + ".desktop"), "App " + std::to_string(i),
                                   "fake-editor", i % 2 ? "Icon=" + (f.dir / "icon.png").string() + "\n" : "");
        f.launcher->addDropped({path});
    }
    EXPECT_EQ(pane->tiles().size(), 26u);
    int columns = LauncherPane::columnCount(pane->width());
    EXPECT_GE(columns, 5);
    // Index "columns" is the first tile of the second row, so it must lie one tile height and the
    // gap of 6 below the first tile.
    EXPECT_EQ(pane->tiles()[columns]->y(), pane->tiles()[0]->y() + pane->tiles()[0]->height() + 6);
    // Four badge tiles come first, so index 4 is "App 0" and index 5 is "App 1", the first entry
    // written with an icon.
    EXPECT_TRUE(pane->tiles()[5]->hasIcon());
    // A fill of the panel's transparent brush would leave the previous tab's pixels on screen.
    for (const QWidget* w : pane->findChildren<QWidget*>())
        EXPECT_FALSE(w->autoFillBackground()) << w->metaObject()->className();
    f.save(QStringLiteral("shortcuts-many.png"));
}

TEST(PanelMenus, ShortcutMenusShowTheirEntriesInThePanelsDarkLook) {
    LauncherPaneFixture f;
    LauncherPane* pane = f.openEmpty();
    ASSERT_TRUE(pane);
    f.launcher->add({"b3", LauncherKind::url, "example.org", "https://example.org"});
    f.launcher->add({"b4", LauncherKind::folder, "Archive", (f.dir / "Archive").string()});
    auto tiles = pane->tiles();
    ASSERT_EQ(tiles.size(), 2u);
    for (size_t i = 0; i < tiles.size(); ++i) {
        auto shown = test::ShownMenu::ofContextMenu(*tiles[i]);
        ASSERT_TRUE(shown.shown) << i;
        EXPECT_EQ(shown.titles, tiles[i]->menuTitles()) << i;
        EXPECT_TRUE(shown.isDark()) << i;
        shown.save(QStringLiteral("items"), QStringLiteral("menu-shortcut-tile-%1").arg(i));
    }
    // click() belongs to QAbstractButton, so the add tile is cast first; the cast gives null if it
    // isn't a button.
    auto* add = qobject_cast<QAbstractButton*>(pane->addTile());
    ASSERT_TRUE(add);
    // The click is passed as a callable, so the helper is already at work when the menu comes up.
    auto added = test::ShownMenu::whileOpening([&] { add->click(); });
    ASSERT_TRUE(added.shown);
    EXPECT_EQ(added.titles, pane->addMenuTitles());
    ASSERT_EQ(added.images.size(), 2u) << "the menu and its Add Shortcut submenu";
    EXPECT_TRUE(added.isDark());
    added.save(QStringLiteral("items"), QStringLiteral("menu-shortcut-add"));
}

TEST(ApplicationChooser, OffersEveryInstalledApplicationByNameAndFindsThemAsOneTypes) {
    LauncherFixture f;
    f.entry(f.system / "org.gnome.TextEditor.desktop", "Text Editor", "fake-editor", "Icon=accessories-text-editor\n");
    // Lies in a subfolder, which must be searched as well.
    f.entry(f.system / "kde4" / "kate.desktop", "Kate", "fake-editor");
    f.entry(f.system / "htop.desktop", "Htop", "htop", "Terminal=true\n");
    // NoDisplay keeps an entry out of the chooser although its program exists.
    f.entry(f.system / "settings-helper.desktop", "Settings Helper", "htop", "NoDisplay=true\n");
    f.entry(f.system / "removed.desktop", "Removed App", "htop");
    f.entry(f.system / "link.desktop", "A Link", "htop", "Type=Link\n");
    // The user's own entries, one hiding a system one and one overriding another.
    std::string notes = f.entry(f.user / "notes.desktop", "Notes", "notes-app");
    // It shares its file name with a system entry, and the user's folder takes precedence.
    // Hidden=true thus removes that application, and the next entry renames "Htop" to "Process
    // Viewer" in the same way.
    f.entry(f.user / "removed.desktop", "Removed App", "htop", "Hidden=true\n");
    std::string mine = f.entry(f.user / "htop.desktop", "Process Viewer", "htop");
    // A Flatpak application, also when the session's variables leave its folder out.
    std::string flat = f.entry(f.dir / "data-home" / "flatpak/exports/share/applications/org.example.Game.desktop",
                               "Échecs", "htop");

    auto installed = DesktopApplications::installed();
    std::vector<std::string> names, paths;
    for (const auto& application : installed) names.push_back(application.name);
    // Sorted by name as a reader expects, with "É" placed among the E's and not after Z.
    EXPECT_EQ(names, (std::vector<std::string>{"Échecs", "Kate", "Notes", "Process Viewer", "Text Editor"}));

    ApplicationChooser chooser(installed);
    chooser.resize(380, 420);
    EXPECT_EQ(chooser.shownNames().size(), 5);
    // Without accents or case, anywhere in the name; the first match is taken.
    chooser.setSearch(QStringLiteral("ech"));
    EXPECT_EQ(chooser.shownNames(), QStringList{QStringLiteral("Échecs")});
    EXPECT_EQ(chooser.chosen(), std::vector<std::string>{flat});
    chooser.setSearch(QStringLiteral("te"));
    // "te" is found inside "Kate" and "Notes" and, without regard to case, at the start of "Text
    // Editor".
    EXPECT_EQ(chooser.shownNames(), (QStringList{QStringLiteral("Kate"), QStringLiteral("Notes"),
                                                 QStringLiteral("Text Editor")}));
    chooser.setSearch(QString());
    QDir out(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/items"));
    out.mkpath(QStringLiteral("."));
    EXPECT_TRUE(chooser.grab().save(out.filePath(QStringLiteral("application-chooser.png"))));

    // The chooser's picks are pinned as the drop of their entries would be.
    f.launcher->prompts.chooseApps = [&] { return std::vector<std::string>{notes, mine}; };
    f.launcher->chooseApp();
    EXPECT_NE(std::find(f.names().begin(), f.names().end(), "Process Viewer"), f.names().end());
    EXPECT_NE(std::find(f.names().begin(), f.names().end(), "Notes"), f.names().end());
}

TEST(LauncherPane, ColumnsFollowTheWidthWithinTheirBounds) {
    // Count is (width - 4 + 6) / (70 + 6), rounded down and at least 1; the columns then share
    // what the gaps leave. Width 400 gives 402 / 76 = 5 columns of (396 - 4 * 6) / 5 = 74. Width
    // 50 still gets one column of the minimum, 70.
    struct Case {
        int width, columns, columnWidth;
    };
    // Insets of 2 on both sides, 6 between columns.
    const Case cases[] = {{50, 1, 70},  {74, 1, 70},  {150, 2, 70},  {154, 2, 72},
                          {400, 5, 74}, {700, 9, 72}, {1000, 13, 71}};
    for (const Case& c : cases) {
        EXPECT_EQ(LauncherPane::columnCount(c.width), c.columns) << c.width;
        EXPECT_EQ(LauncherPane::columnWidth(c.width), c.columnWidth) << c.width;
        EXPECT_LE(LauncherPane::columnWidth(c.width), LauncherPane::maximumColumnWidth);
    }
    // 90 - 4 leaves 86, too little for two columns, and the single one stops at 84.
    EXPECT_EQ(LauncherPane::columnWidth(90), 84) << "one column no wider than the maximum";
}

TEST(LauncherPane, ATileRunsItsItemAndClosesThePanel) {
    LauncherPaneFixture f;
    std::string editor = f.entry(f.system / "editor.desktop", "Editor", "fake-editor %F");
    ASSERT_TRUE(f.store.saveLauncher({}));
    f.make();
    ItemsPanes::registerLauncherPane(*f.launcher);
    f.launcher->addDropped({editor});
    LauncherPane* pane = f.open();
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->tiles().size(), 1u);
    // The click goes to the tile itself, so this covers the whole way from mouse to started
    // program; the panel closes once the item has run.
    QTest::mouseClick(pane->tiles()[0], Qt::LeftButton);
    EXPECT_EQ(f.processes.started.size(), 1u);
    EXPECT_FALSE(f.panel.vm->isOpen());
}

TEST(LauncherPane, DropsOfFilesArePinnedAsCopiesAndTextIsNotTaken) {
    LauncherPaneFixture f;
    LauncherPane* pane = f.openEmpty();
    ASSERT_TRUE(pane);
    QPoint at(pane->width() / 2, pane->height() / 2);

    QMimeData text;
    text.setText(QStringLiteral("a selection in an editor"));
    QDragEnterEvent textEnter(at, Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &textEnter);
    // The tab leaves it to the panel, which takes text for the tray.
    EXPECT_FALSE(pane->isDropTargeted());
    // Clears the panel's own drop mark, so the second drag starts with nothing targeted.
    f.panel.vm->setDropTargeted(false);

    // The events below keep only a pointer to this data, so it has to outlive them.
    QMimeData files;
    test::writeFile(f.dir / "plain.txt", "x");
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString((f.dir / "Downloads").string())),
                   QUrl::fromLocalFile(QString::fromStdString((f.dir / "plain.txt").string()))});
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The source offers copy and move. Answering with move could make it delete its originals, so
    // copy is chosen on entering and again on the drop.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(pane->isDropTargeted());
    f.save(QStringLiteral("shortcuts-drop-targeted.png"));
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the source keeps what it dragged";
    EXPECT_FALSE(pane->isDropTargeted());
    // Two files were dropped, but a plain text file can't be pinned, so only the folder is added.
    ASSERT_EQ(f.launcher->items().size(), 1u);
    EXPECT_EQ(f.launcher->items()[0].name, "Downloads");
}

}  // namespace
}  // namespace brimlet
