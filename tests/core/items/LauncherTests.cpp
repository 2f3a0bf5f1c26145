/*
 * These tests cover the launcher's list of pinned items and its storage. The list functions change
 * a vector in place and, apart from moving, report whether anything changed, while others build
 * items from typed links, dropped files or installed apps. Adding compares kind and target, so the
 * builders must produce the same target for the same thing or duplicates slip in. The storage test
 * checks that a list survives saving and loading, and that an unreadable file is not mistaken for
 * an empty list.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/items/LauncherItem.h"
#include "core/items/LauncherLogic.h"
#include "core/storage/BrimletDataStore.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

// The default target is derived from the id, so items with different ids don't count as duplicates
// unless a test passes a target itself.
LauncherItem item(std::string id, LauncherKind kind = LauncherKind::app, std::string target = "") {
    return {id, kind, "Item " + id, target.empty() ? "/t/" + id : target};
}

std::vector<std::string> ids(const std::vector<LauncherItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.id);
    return out;
}

// The id plays no part in the comparison. Targets differ by letter case, as "Downloads" and
// "downloads" can be two folders on Linux, and the same path under another kind is a new item.
TEST(LauncherLogic, AddSkipsTheSameKindAndTarget) {
    std::vector<LauncherItem> items = {item("1", LauncherKind::folder, "/home/me/Downloads")};
    EXPECT_FALSE(LauncherLogic::add(items, item("2", LauncherKind::folder, "/home/me/Downloads")));
    EXPECT_TRUE(LauncherLogic::add(items, item("3", LauncherKind::folder, "/home/me/downloads")));
    EXPECT_TRUE(LauncherLogic::add(items, item("4", LauncherKind::app, "/home/me/Downloads")));
    EXPECT_EQ(ids(items), (std::vector<std::string>{"1", "3", "4"}));
}

TEST(LauncherLogic, RemoveTakesEveryItemWithTheId) {
    std::vector<LauncherItem> items = {item("1"), item("2"), item("1", LauncherKind::url, "x://y")};
    EXPECT_TRUE(LauncherLogic::remove(items, "1"));
    EXPECT_EQ(ids(items), (std::vector<std::string>{"2"}));
    EXPECT_FALSE(LauncherLogic::remove(items, "9"));
}

// The destination is a gap in the list as it was before the move, so {0} to 2 gives 2, 1, 3 and
// {0} to 1 changes nothing. For {0, 2} to 1, taking out 1 and 3 leaves only 2; one moved item
// stood before the gap, so both go in at 0, giving 1, 3, 2. Moved items keep their list order
// whatever the order of the offsets. A destination past the end means the end, and an offset out
// of range is ignored.
TEST(LauncherLogic, MovesFollowTheListReorderingConvention) {
    struct Case {
        std::vector<size_t> offsets;
        size_t to;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {{0}, 3, {"2", "3", "1"}},    {{2}, 0, {"3", "1", "2"}},  {{0}, 1, {"1", "2", "3"}},
        {{0}, 2, {"2", "1", "3"}},    {{1}, 1, {"1", "2", "3"}},  {{0, 2}, 1, {"1", "3", "2"}},
        {{2, 0}, 3, {"2", "1", "3"}}, {{1}, 99, {"1", "3", "2"}}, {{7}, 0, {"1", "2", "3"}},
        {{}, 0, {"1", "2", "3"}},
    };
    for (const auto& c : cases) {
        std::vector<LauncherItem> items = {item("1"), item("2"), item("3")};
        LauncherLogic::move(items, c.offsets, c.to);
        EXPECT_EQ(ids(items), c.order) << "to " << c.to;
    }
}

// A name that is blank after trimming is rejected and the old one stays. Renaming leaves the
// target alone, so duplicate detection still works afterwards.
TEST(LauncherLogic, RenameTrimsAndNeverEmpties) {
    std::vector<LauncherItem> items = {item("1"), item("2")};
    EXPECT_FALSE(LauncherLogic::rename(items, "1", "  \n "));
    EXPECT_EQ(items[0].name, "Item 1");
    EXPECT_TRUE(LauncherLogic::rename(items, "2", "  Mail \n"));
    EXPECT_EQ(items[1].name, "Mail");
    EXPECT_EQ(items[1].target, "/t/2");
    EXPECT_FALSE(LauncherLogic::rename(items, "3", "x"));
}

TEST(LauncherLogic, DefaultsAreTheInstalledAppsThenDownloads) {
    // Two file managers are installed, but only one "Files" item is expected, with Nautilus taking
    // precedence over Dolphin.
    std::set<std::string> installed = {
        "/usr/share/applications/org.kde.dolphin.desktop", "/usr/share/applications/org.gnome.Nautilus.desktop",
        "/usr/share/applications/org.gnome.Calculator.desktop", "/usr/share/applications/systemsettings.desktop"};
    auto exists = [&](const std::string& path) { return installed.contains(path); };
    auto items = LauncherLogic::defaultItems(exists, std::string("/home/me/Downloads"));
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& i : items) got.emplace_back(i.name, i.target);
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Files", "/usr/share/applications/org.gnome.Nautilus.desktop"},
        {"Calculator", "/usr/share/applications/org.gnome.Calculator.desktop"},
        {"System Settings", "/usr/share/applications/systemsettings.desktop"},
        {"Downloads", "/home/me/Downloads"},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(items[3].kind, LauncherKind::folder);
    EXPECT_EQ(items[0].kind, LauncherKind::app);
    // Every call makes new ids.
    auto again = LauncherLogic::defaultItems(exists, std::string("/home/me/Downloads"));
    std::set<std::string> allIDs;
    for (const auto& i : items) allIDs.insert(i.id);
    for (const auto& i : again) allIDs.insert(i.id);
    // Two calls with four items each must give eight different ids; a shared id would make
    // removing one item take the other too.
    EXPECT_EQ(allIDs.size(), 8u);

    EXPECT_TRUE(LauncherLogic::defaultItems([](const std::string&) { return false; }, std::nullopt).empty());
}

TEST(LauncherLogic, DownloadsFolderFromTheUserDirectories) {
    // The returned check owns its set by moving it in, so it stays valid after the argument is
    // gone.
    auto folders = [](std::set<std::string> dirs) {
        return [dirs = std::move(dirs)](const std::string& p) { return dirs.contains(p); };
    };
    const char* file =
        "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n";
    // A configured folder is accepted even though the check knows of no folders; existence only
    // matters for the fallback.
    EXPECT_EQ(LauncherLogic::downloadsFolder(file, "/home/me", folders({})), "/home/me/Téléchargements");
    EXPECT_EQ(LauncherLogic::downloadsFolder("XDG_DOWNLOAD_DIR=\"/data/dl/\"", "/home/me", folders({})), "/data/dl");
    // A value that is just the home folder yields nothing, and ~/Downloads isn't used instead even
    // though it exists.
    EXPECT_EQ(
        LauncherLogic::downloadsFolder("XDG_DOWNLOAD_DIR=\"$HOME/\"", "/home/me", folders({"/home/me/Downloads"})),
        std::nullopt);
    EXPECT_EQ(LauncherLogic::downloadsFolder(std::nullopt, "/home/me/", folders({"/home/me/Downloads"})),
              "/home/me/Downloads");
    EXPECT_EQ(LauncherLogic::downloadsFolder("XDG_MUSIC_DIR=\"$HOME/Music\"", "/home/me", folders({})), std::nullopt);
    // A relative value is treated like no setting at all, so the existing ~/Downloads is used.
    EXPECT_EQ(LauncherLogic::downloadsFolder("XDG_DOWNLOAD_DIR=relative", "/home/me", folders({"/home/me/Downloads"})),
              "/home/me/Downloads");
}

TEST(LauncherLogic, ShortcutListingIsSplitAndSorted) {
    // The sort order depends on the locale, so it is fixed here to keep results the same on every
    // machine.
    test::ScopedEnv locale("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(LauncherLogic::shortcutNames("Zeta\r\nalpha\n\nBeta"),
              (std::vector<std::string>{"alpha", "Beta", "Zeta"}));
    // Besides \n, a line also ends at a carriage return, vertical tab, form feed, U+0085, U+2028
    // and U+2029. The last three take several bytes in UTF-8, so splitting byte by byte would not
    // find them.
    EXPECT_EQ(LauncherLogic::shortcutNames("b\rc\va\fd\u0085f\u2028e\u2029"),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    // Lines are not trimmed; equal names keep their listing order.
    EXPECT_EQ(LauncherLogic::shortcutNames("  \nnote\nNote\nNOTE"),
              (std::vector<std::string>{"  ", "note", "Note", "NOTE"}));
    // É sorts as a form of E, so the third letter decides: "ech" comes before "écl". Comparing
    // bytes would put Éclair last.
    EXPECT_EQ(LauncherLogic::shortcutNames("Zoom\nÉclair\necho"), (std::vector<std::string>{"echo", "Éclair", "Zoom"}));
    EXPECT_TRUE(LauncherLogic::shortcutNames("\n\r\n").empty());
}

TEST(LauncherLogic, ShortcutNamesSortInTheUsersLanguage) {
    // The same listing is sorted under two locales. German files Ä with A and Ö with O, while
    // Swedish treats them as separate letters after Z.
    const std::string listing = "Öffnen\nZoom\nalpha\nÄrger";
    {
        test::ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
        EXPECT_EQ(LauncherLogic::shortcutNames(listing),
                  (std::vector<std::string>{"alpha", "Ärger", "Öffnen", "Zoom"}));
    }
    {
        test::ScopedEnv locale("LC_ALL", "sv_SE.UTF-8");
        EXPECT_EQ(LauncherLogic::shortcutNames(listing),
                  (std::vector<std::string>{"alpha", "Zoom", "Ärger", "Öffnen"}));
    }
    {
        test::ScopedEnv locale("LC_ALL", "C");
        // The root order, not bytes; equal names keep their listing order.
        EXPECT_EQ(LauncherLogic::shortcutNames("beta\nAlpha\nalpha"),
                  (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    }
}

TEST(LauncherLogic, TypedLinksBecomeLinkItems) {
    struct Case {
        std::string entered;
        std::string target;
        std::string name;
    };
    const Case cases[] = {
        {"  example.org/docs  ", "https://example.org/docs", "example.org"},
        {"obsidian://open?vault=Notes", "obsidian://open?vault=Notes", "open"},
        {"raycast://", "raycast://", "raycast://"},
        {"https://example.org", "https://example.org", "example.org"},
    };
    for (const auto& c : cases) {
        auto made = LauncherLogic::linkItem(c.entered);
        ASSERT_TRUE(made) << c.entered;
        EXPECT_EQ(made->kind, LauncherKind::url);
        EXPECT_EQ(made->target, c.target);
        EXPECT_EQ(made->name, c.name);
    }
    EXPECT_EQ(LauncherLogic::linkItem("  \n").error(), LauncherLogic::LinkEntryError::empty);
    EXPECT_EQ(LauncherLogic::linkItem("my site.org").error(), LauncherLogic::LinkEntryError::unparsable);

    // Entering the full link of a pinned bare host adds nothing.
    std::vector<LauncherItem> items;
    EXPECT_TRUE(LauncherLogic::add(items, *LauncherLogic::linkItem(" example.org ")));
    EXPECT_FALSE(LauncherLogic::add(items, *LauncherLogic::linkItem("https://example.org")));
}

TEST(LauncherLogic, DroppedFilesBecomeAppsOrFolders) {
    auto app = LauncherLogic::droppedItem("/usr/share/applications/org.gnome.Calculator.desktop", "Calculator", false);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->kind, LauncherKind::app);
    EXPECT_EQ(app->name, "Calculator");
    // The folder flag decides the kind, whatever the name contains. The expected name also shows
    // that ".desktop" is taken out in the middle, not only at the end.
    auto folder = LauncherLogic::droppedItem("/home/me/my.desktop.files", "my.desktop.files", true);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->kind, LauncherKind::folder);
    EXPECT_EQ(folder->name, "my.files");
    EXPECT_FALSE(LauncherLogic::droppedItem("/home/me/notes.txt", "notes.txt", false));

    std::vector<LauncherItem> items;
    EXPECT_TRUE(LauncherLogic::add(items, *LauncherLogic::droppedItem("/home/me/Projects", "Projects", true)));
    EXPECT_FALSE(LauncherLogic::add(items, *LauncherLogic::droppedItem("/home/me/Projects", "Projects", true)));
}

// Loading returns nothing when there is no usable list and an empty vector when the user saved one
// with no items. Callers must keep these apart, or a list emptied on purpose would look like one
// never saved.
TEST(LauncherFile, NeverSavedDiffersFromSavedEmpty) {
    test::TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    EXPECT_FALSE(store.loadLauncher());  // missing

    ASSERT_TRUE(store.saveLauncher({}));
    auto empty = store.loadLauncher();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    // One bad item fails the whole load. The cases are an empty file, an unknown kind, an item
    // without a target, and an object where an array is expected.
    const char* unreadable[] = {
        "",
        R"([{"id": "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", "kind": "widget", "name": "x", "target": "y"}])",
        R"([{"id": "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", "kind": "app", "name": "x"}])",
        R"({"items": []})",
    };
    for (const char* text : unreadable) {
        test::writeFile(dir / "launcher.json", text);
        EXPECT_FALSE(store.loadLauncher()) << text;
    }

    test::writeFile(dir / "launcher.json", R"([{"id": "0f8e2b3c-1d2e-4f50-8a9b-0c1d2e3f4a5b", "kind": "url",
        "name": "Docs", "target": "https://example.org/docs", "color": "red"}])");
    auto loaded = store.loadLauncher();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 1u);
    // The lowercase id in the file comes back in uppercase, and the unknown "color" key doesn't
    // make the item invalid.
    EXPECT_EQ((*loaded)[0], (LauncherItem{"0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", LauncherKind::url, "Docs",
                                          "https://example.org/docs"}));
    // Saving writes only the known fields, so unknown keys are lost after one load and save.
    ASSERT_TRUE(store.saveLauncher(*loaded));
    EXPECT_EQ(test::readFile(dir / "launcher.json").find("color"), std::string::npos);
}

}  // namespace
}  // namespace brimlet
