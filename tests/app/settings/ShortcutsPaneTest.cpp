/*
 * Drives the shortcuts settings pane through its real buttons, drags and key presses, and checks
 * edits both in the rows on screen and in the launcher file read back from disk. The fixture
 * empties the launcher and replaces its folder and link prompts before it builds the pane, so a
 * click finds its answer ready. Tests act, let the event loop turn with settle() where needed,
 * then compare rowNames() with savedNames(). The last test builds a second pane from an
 * environment that lacks the launcher.
 */
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <filesystem>

#include "SettingsFixture.h"
#include "app/items/BookmarkStore.h"
#include "app/items/LauncherStore.h"
#include "app/items/ScreenshotWatcher.h"
#include "app/settings/ShortcutsSettings.h"
#include "fakes/FakeSystemSoundPlayer.h"

namespace brimlet::test {
namespace {

namespace fs = std::filesystem;

// The pane over the container's launcher, its list emptied first (the
// defaults depend on this machine's applications), with the pickers answered
// by the test.
struct ShortcutsPane : SettingsFixture {
    LauncherStore& launcher = *services.launcher;
    std::vector<std::string> chosenFolders;
    std::optional<std::string> typedLink;
    std::unique_ptr<QWidget> view;
    ShortcutsSettings* shortcuts = nullptr;

    void SetUp() override {
        // Walks a copy, because remove() changes the list that items() reports.
        for (LauncherItem item : std::vector(launcher.items())) launcher.remove(item);
        // Both prompts read the fixture's fields when they are called, so a test sets its answer
        // after SetUp, just before the click.
        launcher.prompts.chooseFolders = [this] { return chosenFolders; };
        launcher.prompts.askForLink = [this] { return typedLink; };
        view = pane(SettingsPane::shortcuts);
        // The same object as `view`, which owns it; this pointer is valid only while `view` lives.
        shortcuts = qobject_cast<ShortcutsSettings*>(view.get());
        ASSERT_TRUE(shortcuts);
    }
    // Creates missing parents too, so the name may be a nested path.
    fs::path folder_(const std::string& name) {
        fs::path path = folder / name;
        fs::create_directories(path);
        return path;
    }
    // The names in launcher.json, read back from the file.
    std::vector<std::string> savedNames() const {
        std::vector<std::string> names;
        // A second store on the same folder sees only what was written to disk, not what the
        // launcher holds in memory. When nothing can be loaded, the result is an empty list.
        BrimletDataStore reread{JSONFileStore(folder / "data")};
        for (const LauncherItem& item : reread.loadLauncher().value_or(std::vector<LauncherItem>{}))
            names.push_back(item.name);
        return names;
    }
    // The list as the pane shows it.
    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        SettingsReorderList* list = shortcuts->itemList();
        for (int i = 0; i < list->count(); ++i)
            names.push_back(list->itemWidget(list->item(i))->findChild<QLabel*>("name")->text().toStdString());
        return names;
    }
    QWidget* row(int index) const { return shortcuts->itemList()->itemWidget(shortcuts->itemList()->item(index)); }
    QPushButton* button(const char* name) const { return view->findChild<QPushButton*>(name); }
    // The second pass gives work that was put off during the first one a chance to run.
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(ShortcutsPane, EveryControlEditsTheLauncherAndTheFileFollows) {
    EXPECT_TRUE(rowNames().empty());
    EXPECT_GE(shortcuts->itemList()->height(), 220) << "an empty list keeps its height";

    chosenFolders = {folder_("Projects").string(), folder_("Music").string()};
    click(button("addFolder"));
    settle();
    // The link is typed without a scheme or a title, and the item is named after its host:
    // "example.com/docs" becomes "example.com".
    typedLink = "example.com/docs";
    click(button("addLink"));
    settle();
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"Projects", "Music", "example.com"}));
    EXPECT_EQ(rowNames(), savedNames());

    // Dragging the first of three rows below the last one moves it to the end.
    dragRow(shortcuts->itemList(), row(0)->findChild<QLabel*>("name"), 3);
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"Music", "example.com", "Projects"}));
    EXPECT_EQ(rowNames(), savedNames());
    // Position 0 is above the first row, so "Projects" goes from index 2 back to the top. This
    // drag starts on the target label and the one before it on the name label, so a row has to be
    // draggable by either.
    dragRow(shortcuts->itemList(), row(2)->findChild<QLabel*>("target"), 0);
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"Projects", "Music", "example.com"}));

    // A row's remove button acts at once.
    click(row(1)->findChild<QPushButton*>("remove"));
    settle();
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"Projects", "example.com"}));
    EXPECT_EQ(rowNames(), savedNames());

    // A change made from the tab shows in the pane.
    launcher.addDropped({folder_("Photos").string()});
    settle();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Projects", "example.com", "Photos"}));

    // No shortcut tool on this desktop: the menu says so and adds nothing.
    QList<QAction*> entries = shortcuts->shortcutMenu()->actions();
    // Stops the test here if the count is wrong, since the next lines index the first entry.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->text(), "No shortcuts found");
    EXPECT_FALSE(entries[0]->isEnabled());

    // Restore Defaults: the installed defaults, with new ids, at once.
    click(button("restoreDefaults"));
    settle();
    // The expected names are computed at run time, because the defaults differ between machines.
    // Only names are compared, as the ids are new.
    std::vector<std::string> defaults;
    for (const LauncherItem& item : LauncherStore::defaultItems()) defaults.push_back(item.name);
    EXPECT_EQ(savedNames(), defaults);
    EXPECT_EQ(rowNames(), defaults);
    render(*view, QStringLiteral("shortcuts"));
}

TEST_F(ShortcutsPane, TheRenameSheetRenamesOnReturnAndKeepsTheNameOnEscapeOrBlank) {
    chosenFolders = {folder_("Projects").string()};
    click(button("addFolder"));
    settle();
    // One use of the sheet: the text typed, the key that ends it, and the name that must be stored
    // afterwards.
    struct Case {
        const char* typed;
        Qt::Key key;
        const char* stored;
    };
    // The order matters. The first case turns "Projects" into "Work", with the spaces around it
    // trimmed; the others start from "Work" and must leave it alone.
    for (Case c : {Case{"  Work  ", Qt::Key_Return, "Work"}, Case{"Ignored", Qt::Key_Escape, "Work"},
                   Case{"   ", Qt::Key_Return, "Work"}, Case{"", Qt::Key_Return, "Work"}}) {
        SCOPED_TRACE(c.typed);
        click(row(0)->findChild<QPushButton*>("rename"));
        QDialog* sheet = shortcuts->renameSheet();
        ASSERT_TRUE(sheet && sheet->isVisible());
        QLineEdit* field = shortcuts->renameField();
        EXPECT_EQ(field->text().toStdString(), savedNames().at(0)) << "it opens with the current name";
        EXPECT_EQ(field->width(), 280);
        if (std::string(c.typed) == "  Work  ") render(*sheet, QStringLiteral("shortcuts-rename"));
        // Typing adds to the text already in the field, so it is emptied first. In the last case
        // nothing is typed, and this alone makes the field blank.
        field->clear();
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        QTest::keyClick(field, c.key);
        settle();
        EXPECT_FALSE(shortcuts->renameSheet()) << "the sheet closes in every case";
        EXPECT_EQ(savedNames(), (std::vector<std::string>{c.stored}));
        EXPECT_EQ(rowNames(), savedNames());
    }
    // Leaving the pane with the sheet open closes it without a change.
    click(row(0)->findChild<QPushButton*>("rename"));
    // The new text is in the field but not confirmed, so hiding the pane has to discard it.
    shortcuts->renameField()->setText(QStringLiteral("Elsewhere"));
    view->hide();
    settle();
    EXPECT_FALSE(shortcuts->renameSheet());
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"Work"}));
}

TEST_F(ShortcutsPane, RowsShowTheIconOrTheKindsSymbolAndKeepBothEndsOfALongTarget) {
    // Deep enough that the row must shorten it, with a last part that is easy to recognise at the
    // end.
    fs::path deep = folder_(
        "a-very-long-folder-name-at-the-start/and/then/many/more/levels/of/folders/below/it/"
        "until/the/path/is/far/too/long/to/fit/the/row/Final Folder");
    launcher.addDropped({deep.string()});
    // The order of these calls fixes the row numbers used below: the deep folder is row 0, "Gone"
    // 1, "Mail" 2, "Morning" 3 and "Missing App" 4.
    launcher.add({"gone", LauncherKind::folder, "Gone", (folder / "no-such-folder").string()});
    launcher.add({"mail", LauncherKind::url, "Mail", "https://mail.example.com"});
    launcher.add({"short", LauncherKind::shortcut, "Morning", "Morning"});
    launcher.add({"app", LauncherKind::app, "Missing App", "/nonexistent/missing.desktop"});
    settle();
    ASSERT_EQ(rowNames().size(), 5u);
    auto* target = row(0)->findChild<QLabel*>("target");
    ASSERT_TRUE(target);
    QString shown = target->text();
    // U+2026 is the ellipsis. Together with the two checks after it, this proves that the cut is
    // in the middle: the first five characters of the temporary folder's path and the last
    // folder's name both survive.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QString::fromStdString(folder.path().string().substr(0, 5))));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Final Folder"))) << shown.toStdString();
    // Items whose file is gone keep their rows, with the kind's symbol.
    auto symbolOf = [&](int i) { return row(i)->findChild<QLabel*>("icon")->property("symbol").toString(); };
    // The symbol's name is read from a property on the icon label, so no pixels need comparing.
    EXPECT_EQ(symbolOf(1), "folder");
    EXPECT_EQ(symbolOf(3), "square.stack.3d.up");
    EXPECT_EQ(symbolOf(4), "app");
    render(*view, QStringLiteral("shortcuts-long-paths"));
}

TEST_F(ShortcutsPane, TheEnvironmentCarriesTheContainersOwnServicesAndWithoutTheLauncherNothingActs) {
    EXPECT_EQ(environment.find<LauncherStore>(), services.launcher.get());
    EXPECT_EQ(environment.find<BookmarkStore>(), services.bookmarks.get());
    EXPECT_EQ(environment.find<ScreenshotWatcher>(), services.screenshots.get());
    EXPECT_EQ(ServiceEnvironment::from(services), environment) << "every root gets the same objects";

    // The launcher is taken out of a copy, so the fixture's own environment keeps it.
    ServiceEnvironment without = environment;
    without.set<LauncherStore>(nullptr);
    SettingsPanes::Context context{without, selection, &hotKeys, {}};
    std::unique_ptr<QWidget> bare(SettingsPanes::make(SettingsPane::shortcuts, context));
    // The buttons must still exist without a launcher, but be disabled.
    for (const char* name : {"addApp", "addFolder", "addLink", "addShortcut", "restoreDefaults"})
        EXPECT_FALSE(bare->findChild<QPushButton*>(name)->isEnabled()) << name;
}

}  // namespace
}  // namespace brimlet::test
