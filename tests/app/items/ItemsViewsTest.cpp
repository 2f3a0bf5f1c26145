/*
 * Shows the clipboard and tray tabs in a panel whose pasteboard, workspace and input are fakes,
 * and checks them by their state, by simulated keys, menus and drops, and by pictures written to
 * the output folder. The fixture registers the panes, then a test fills the monitor or the tray
 * and opens a tab. The panes follow later changes to either while they are open. entries() is
 * newest first, whereas the clipboard pane lists pinned entries before the rest, so positions in
 * the two differ once something is pinned.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "ItemsTestSupport.h"
#include "app/items/ClipboardMonitor.h"
#include "app/items/ClipboardPane.h"
#include "app/items/ClipboardRow.h"
#include "app/items/ItemsPanes.h"
#include "app/items/TrayPane.h"
#include "app/items/TrayStore.h"
#include "app/items/TrayTile.h"
#include "app/panel/BrimletOpenView.h"
#include "app/panel/BrimletPanes.h"
#include "app/panel/BrimletTabContent.h"
#include "fakes/FakePasteboard.h"
#include "fakes/FakeWorkspace.h"
#include "panel/PanelFixture.h"
#include "platform/linux/LibArchiveArchiver.h"
#include "support/PlatformFakes.h"
#include "support/ShownMenu.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

// Creates the folder on first use; mkpath also succeeds when it already exists.
// BRIMLET_TEST_OUTPUT_DIR has to be a string literal, because it is joined to "/items" at compile
// time.
QString outputPath(const QString& name) {
    QDir dir(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/items"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

std::string png(QColor color) {
    return test::encodedImage(color, {40, 30});
}

// One panel with both tabs over fake services.
struct ItemsFixture {
    // Order matters here: clipboard and tray are built from the store, the panel's preferences and
    // the fakes, so those come first. Members are destroyed in reverse, which lets the two go
    // before what they were built on.
    test::PlatformFakes fakes;
    test::TempDir dir;
    test::PanelFixture panel;
    BrimletDataStore store{JSONFileStore(dir / "data")};
    test::FakePasteboard pasteboard;
    test::FakeWorkspace workspace;
    LibArchiveArchiver archiver;
    ClipboardMonitor clipboard{store, panel.prefs, pasteboard};
    TrayStore tray{store, panel.prefs, {pasteboard, workspace, archiver}};

    // Has to happen before a tab is opened, as the registration is where the panel gets its panes
    // from.
    ItemsFixture() { ItemsPanes::registerPanes(clipboard, tray, panel.prefs); }
    // The registrations are static and would outlive the fixture. Replacing them with empty ones
    // in the destructor body comes before clipboard and tray are destroyed, so the next test does
    // not meet a pane bound to dead objects.
    ~ItemsFixture() {
        BrimletPanes::registerTabPane(BrimletTab::clipboard, {});
        BrimletPanes::registerTabPane(BrimletTab::tray, {});
    }
    void copy(test::FakePasteboard::Contents c, std::optional<PasteboardSource> from = std::nullopt) {
        pasteboard.copy(std::move(c), std::move(from));
        clipboard.poll();
    }
    void copyText(const std::string& t, std::optional<PasteboardSource> from = std::nullopt) {
        copy({{"text/plain"}, {}, t, std::nullopt}, std::move(from));
    }
    void open(BrimletTab tab) {
        panel.vm->open(tab);
        // Jumps to the end of the opening animation, so that checks and pictures see the final
        // layout without waiting.
        panel.root->finishAnimations();
    }
    template <class Pane>
    Pane* pane() {
        // Null when no such pane exists, which is why the tests assert the result before using it.
        return panel.root->findChild<Pane*>();
    }
    void save(const QString& name) {
        // Lets queued updates and layout run first, or the picture could show the state before the
        // last change.
        QApplication::processEvents();
        ASSERT_TRUE(panel.render().save(outputPath(name)));
    }
};

// Delivered straight to the widget before this returns, so no window needs the keyboard focus. The
// event stays local; a test that cares whether it was accepted has to build its own.
void press(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &event);
}

TEST(ClipboardPaneRender, OffEmptyNoMatchesAndAListWithAPinAndASwatch) {
    ItemsFixture f;
    f.open(BrimletTab::clipboard);
    auto* pane = f.pane<ClipboardPane>();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->state(), ClipboardPane::State::empty);
    f.save(QStringLiteral("clipboard-empty.png"));

    f.copyText("#FF6B6B", PasteboardSource{"Color Picker", "org.gnome.ColorPicker"});
    f.copyText("https://example.org/docs/getting-started", PasteboardSource{"Web", "org.gnome.Epiphany"});
    f.copy({{"image/png"}, {}, std::nullopt, png(QColor(90, 160, 255))});
    f.copy({{"text/uri-list"},
            {"/home/user/Documents/Quarterly report.pdf", "/home/user/b.txt"},
            std::nullopt,
            std::nullopt});
    f.copyText("Meeting notes\nAgenda: roadmap, hiring\n\nAction items follow", PasteboardSource{"Text Editor", "x"});
    // Five copies were made, so from newest to oldest the list is notes, files, image, link,
    // colour. Pinning the link leaves the colour at index 4.
    f.clipboard.togglePin(f.clipboard.entries()[3]);  // the link
    f.clipboard.togglePin(f.clipboard.entries()[4]);  // the colour
    // Shown again, the tab selects the first entry: the pinned one.
    f.panel.vm->close();
    f.panel.root->finishAnimations();
    f.open(BrimletTab::clipboard);
    // Looked up again after the panel was closed and opened, as the earlier pointer need not be
    // the pane now shown.
    pane = f.pane<ClipboardPane>();
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->state(), ClipboardPane::State::list);
    f.save(QStringLiteral("clipboard-list.png"));
    // The selected row is filled; a swatch shows the colour's own code.
    auto rows = pane->rows();
    ASSERT_EQ(rows.size(), 5u);
    int selected = 0;
    // Each bool adds 0 or 1, so the sum is the number of selected rows.
    for (ClipboardRow* row : rows) selected += row->isSelected();
    EXPECT_EQ(selected, 1);
    ASSERT_TRUE(rows[0]->isSelected());
    QImage shot = f.panel.render();
    // Three pixels in from the left edge and halfway down, away from the row's text and picture.
    // The point is mapped to the root because the picture is of the whole panel.
    QPoint inside = rows[0]->mapTo(f.panel.root.get(), QPoint(3, rows[0]->height() / 2));
    EXPECT_GT(qGray(shot.pixel(inside)), 20) << "the selected row is filled";
    // Both pinned entries come first, with the link before the colour as in entries(), so row 1 is
    // the colour.
    QImage swatch = ClipboardRow::thumbnail(rows[1]->entry(), f.clipboard, 1).toImage();
    EXPECT_EQ(swatch.pixelColor(15, 15), QColor(0xFF, 0x6B, 0x6B));

    pane->setQuery(QStringLiteral("zzz"));
    EXPECT_EQ(pane->state(), ClipboardPane::State::noMatches);
    f.save(QStringLiteral("clipboard-no-matches.png"));

    f.panel.prefs.setClipboardEnabled(false);
    // Gives the pane a turn of the event loop to take in the changed preference before its state
    // is read.
    QApplication::processEvents();
    EXPECT_EQ(pane->state(), ClipboardPane::State::off);
    f.save(QStringLiteral("clipboard-off.png"));
}

TEST(ClipboardPane, TheKeyboardSearchesSelectsAndUses) {
    ItemsFixture f;
    for (const char* t : {"apple pie", "banana", "apricot", "cherry"}) f.copyText(t);
    // Newest first, the order is cherry, apricot, banana, apple pie, which puts banana at index 2.
    f.clipboard.togglePin(f.clipboard.entries()[2]);  // banana
    f.open(BrimletTab::clipboard);
    auto* pane = f.pane<ClipboardPane>();
    ASSERT_TRUE(pane);
    // The first in display order, the pinned one, is selected at once.
    EXPECT_EQ(pane->selection(), f.clipboard.entries()[2].id);

    // Typed into the pane itself, with no search field focused first. "ap" matches apple pie and
    // apricot, and apricot comes first because it was copied later.
    press(pane, Qt::Key_A, QStringLiteral("a"));
    press(pane, Qt::Key_P, QStringLiteral("p"));
    EXPECT_EQ(pane->query(), QStringLiteral("ap"));
    ASSERT_EQ(pane->filtered().size(), 2u);
    EXPECT_EQ(pane->selection(), pane->filtered()[0]->id);
    EXPECT_EQ(*pane->filtered()[0]->text, "apricot");
    press(pane, Qt::Key_V, QStringLiteral("v"), Qt::ControlModifier);  // shortcuts are not typed
    EXPECT_EQ(pane->query(), QStringLiteral("ap"));
    press(pane, Qt::Key_Down);
    // With two matches the first press reaches the last row; the second must neither wrap round
    // nor clear the selection.
    press(pane, Qt::Key_Down);  // clamps at the last
    EXPECT_EQ(*pane->filtered()[1]->text, "apple pie");
    EXPECT_EQ(pane->selection(), pane->filtered()[1]->id);
    press(pane, Qt::Key_Up);
    press(pane, Qt::Key_Up);
    EXPECT_EQ(pane->selection(), pane->filtered()[0]->id);
    press(pane, Qt::Key_Backspace);
    press(pane, Qt::Key_Backspace);
    // The two presses above have emptied the query, so this third Backspace has nothing to delete.
    // It must stay unaccepted, so that a parent widget can still act on it. Built by hand because
    // press() does not give back the accepted flag.
    QKeyEvent passOn(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(pane, &passOn);
    EXPECT_FALSE(passOn.isAccepted());

    // Return uses the selection: copied back, panel closed, pasted when allowed.
    f.panel.prefs.setClipboardPasteOnSelect(true);
    // Pasting needs this as well as the preference; with only one of them set, the pick is just a
    // copy.
    f.fakes.input->trusted = true;
    pane->setFilter(ClipboardKind::text);
    press(pane, Qt::Key_Down);
    // Read before Return, because the pick may reorder the list and closes the panel.
    std::string chosen = *pane->filtered()[1]->text;
    press(pane, Qt::Key_Return);
    EXPECT_EQ(f.pasteboard.contents.text, chosen);
    EXPECT_FALSE(f.panel.vm->isOpen());
    // The paste follows some time after the panel has closed, so it is waited for, while the copy
    // and the closing are checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.fakes.input->pastes == 1; }, 5000));
}

// Rows are reused between keystrokes and left alone when they show the same
// entry: they must still show exactly the list, in order, after every change.
TEST(ClipboardPane, RowsFollowEveryQueryAndEveryChangeOfAnEntry) {
    ItemsFixture f;
    for (const char* t : {"red apple", "green apple", "banana", "apple tart"}) f.copyText(t);
    f.open(BrimletTab::clipboard);
    auto* pane = f.pane<ClipboardPane>();
    ASSERT_TRUE(pane);
    // Reads the row widgets rather than filtered(), so a reused row that still holds an old entry
    // shows up. A pinned entry gets a star, which makes a stale pin mark fail too.
    auto shown = [&] {
        std::vector<std::string> out;
        for (ClipboardRow* row : pane->rows())
            out.push_back(row->entry().text.value_or("") + (row->entry().isPinned ? "*" : ""));
        return out;
    };
    using Texts = std::vector<std::string>;
    pane->setQuery(QStringLiteral("app"));
    // Newest first, as nothing is pinned yet.
    EXPECT_EQ(shown(), (Texts{"apple tart", "green apple", "red apple"}));
    pane->setQuery(QStringLiteral("apple"));  // the same entries
    EXPECT_EQ(shown(), (Texts{"apple tart", "green apple", "red apple"}));
    pane->setQuery(QStringLiteral("apple "));  // trimmed: still the same
    EXPECT_EQ(shown(), (Texts{"apple tart", "green apple", "red apple"}));
    pane->setQuery(QStringLiteral("red"));
    EXPECT_EQ(shown(), (Texts{"red apple"}));
    pane->setQuery(QStringLiteral("apple"));
    EXPECT_EQ(shown(), (Texts{"apple tart", "green apple", "red apple"}));
    // Pinned while the query stands: it moves to the top, marked.
    f.clipboard.togglePin(f.clipboard.entries()[2]);  // green apple
    // The monitor's change reaches the rows without a new query and without running the event
    // loop.
    EXPECT_EQ(shown(), (Texts{"green apple*", "apple tart", "red apple"}));
    // The selection follows the entry and not the position: apple tart was first and selected, and
    // is now second.
    EXPECT_EQ(pane->selection(), pane->filtered()[1]->id);  // the selection stays where it was
    // Copied again: the same entry comes first among the unpinned.
    f.copyText("red apple");
    // The repeated text does not add a row. Its entry moves ahead of apple tart but stays below
    // the pinned one.
    EXPECT_EQ(shown(), (Texts{"green apple*", "red apple", "apple tart"}));
    pane->setQuery(QString());
    // Clearing the query brings banana back at its own place, last because the other unpinned
    // entries are newer.
    EXPECT_EQ(shown(), (Texts{"green apple*", "red apple", "apple tart", "banana"}));
}

TEST(ClipboardPane, WithoutTrustAPickCopiesAndClosesWithoutPasting) {
    ItemsFixture f;
    f.copyText("hello");
    // The preference is on but the fake input is not marked as trusted, so only the missing trust
    // can hold the paste back.
    f.panel.prefs.setClipboardPasteOnSelect(true);
    f.open(BrimletTab::clipboard);
    auto* pane = f.pane<ClipboardPane>();
    ASSERT_TRUE(pane);
    pane->setFilter(ClipboardKind::image);
    EXPECT_EQ(pane->state(), ClipboardPane::State::empty);  // a chip alone never says "No matches"
    // The image filter leaves no entry to use, so Return must be passed on instead of being
    // swallowed.
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(pane, &ret);
    EXPECT_FALSE(ret.isAccepted());
    pane->setFilter(std::nullopt);
    pane->use(*pane->filtered()[0]);
    EXPECT_EQ(f.pasteboard.contents.text, "hello");
    // A paste would come with a delay, so checking straight away would pass even if one were on
    // its way.
    QTest::qWait(400);
    EXPECT_EQ(f.fakes.input->pastes, 0);
}

TEST(ClipboardRow, MenusOfferWhatTheEntryAllows) {
    ItemsFixture f;
    f.copyText("https://example.org");
    f.copy({{"text/uri-list"}, {"/a/b.txt"}, std::nullopt, std::nullopt});
    f.copyText("plain");
    // Builds a row outside any pane just to read its menu. Index 0 is the newest copy, "plain",
    // then the file, then the link. An empty title stands for a separator.
    auto row = [&](size_t i) { return ClipboardRow(f.clipboard.entries()[i], false, {}, f.clipboard).menuTitles(); };
    EXPECT_EQ(row(0), (QStringList{"Copy", "Pin", "", "Delete"}));
    EXPECT_EQ(row(1), (QStringList{"Copy", "Pin", "Show in File Manager", "", "Delete"}));
    EXPECT_EQ(row(2), (QStringList{"Copy", "Pin", "Open Link", "", "Delete"}));
}

TEST(TrayPaneRender, EmptyTargetedGridsAndBusy) {
    ItemsFixture f;
    f.open(BrimletTab::tray);
    auto* pane = f.pane<TrayPane>();
    ASSERT_TRUE(pane);
    // An empty tray has nothing for the buttons to act on.
    EXPECT_FALSE(pane->buttonsEnabled());
    f.save(QStringLiteral("tray-empty.png"));
    f.panel.vm->setDropTargeted(true);
    f.save(QStringLiteral("tray-drop-targeted.png"));
    f.panel.vm->setDropTargeted(false);

    // A real picture is needed here, since the tile has to produce a thumbnail from the file.
    QImage photo(QSize(120, 90), QImage::Format_RGB32);
    photo.fill(QColor(230, 140, 60));
    std::string photoPath = (f.dir / "Sunset.png").string();
    ASSERT_TRUE(photo.save(QString::fromStdString(photoPath)));
    f.tray.addFiles({photoPath});
    ASSERT_EQ(pane->tiles().size(), 1u);
    EXPECT_TRUE(pane->buttonsEnabled());
    // The tile appears at once and its thumbnail later, so this runs the event loop until it is
    // there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->tiles()[0]->hasThumbnail(); }, 10000));
    f.save(QStringLiteral("tray-1.png"));

    f.tray.addText("Call the printer about the invoice before Friday");
    f.tray.addLink("https://example.org/handbook");
    auto tiles = pane->tiles();
    ASSERT_EQ(tiles.size(), 3u);
    // The pair is row, then column. Tiles fill a column of two from top to bottom before the next
    // one starts.
    EXPECT_EQ(pane->gridPosition(tiles[0]), std::make_pair(0, 0));
    EXPECT_EQ(pane->gridPosition(tiles[1]), std::make_pair(1, 0));
    EXPECT_EQ(pane->gridPosition(tiles[2]), std::make_pair(0, 1));  // the third starts the second column
    f.save(QStringLiteral("tray-3.png"));

    // Nine more files on top of the three items make twelve. Even numbers become .txt and odd ones
    // .pdf, for example "Document 0.txt" and "Document 1.pdf".
    for (int i = 0; i < 9; ++i) {
        std::string path = (f.dir / ("Document " + std::to_string(i) + (i % 2 ? ".pdf" : ".txt"))).string();
        test::writeFile(path, "x");
        f.tray.addFiles({path});
    }
    ASSERT_EQ(pane->tiles().size(), 12u);
    f.save(QStringLiteral("tray-12.png"));

    f.tray.compress(f.tray.items());
    // The busy state must show as soon as compress() returns, before the event loop has run.
    EXPECT_TRUE(pane->isBusyShown());
    f.save(QStringLiteral("tray-busy.png"));
    QSignalSpy spy(&f.tray, &TrayStore::jobFinished);
    ASSERT_TRUE(spy.wait(20000));
    EXPECT_FALSE(pane->isBusyShown());
}

TEST(TrayTile, MenusFollowTheKind) {
    ItemsFixture f;
    std::string zip = (f.dir / "a.zip").string(), image = (f.dir / "b.heic").string(), doc = (f.dir / "c.pdf").string();
    // All three files hold just "x", so the menus can only depend on the file names.
    for (const auto& p : {zip, image, doc}) test::writeFile(p, "x");
    f.tray.addText("hello");
    f.tray.addFiles({zip, image, doc});
    // The files were added last and stand first, in the order they were given: zip 0, image 1,
    // document 2. The text added before them is 3.
    auto menu = [&](size_t i) { return TrayTile(f.tray.items()[i], f.tray).menuTitles(); };
    EXPECT_EQ(menu(3), (QStringList{"Open", "Copy", "", "AirDrop", "Share\u2026", "", "Remove from Tray"}));
    EXPECT_TRUE(menu(0).contains("Extract Archive"));
    // contains() on a list matches whole titles, and the submenu's title carries its formats in
    // brackets. Joining the titles first turns this into a search for part of one.
    EXPECT_FALSE(menu(0).join(",").contains("Convert To"));
    EXPECT_TRUE(menu(1).contains("Compress"));
    EXPECT_TRUE(menu(1).contains("Convert To [PNG, JPEG, TIFF, PDF]"));
    EXPECT_FALSE(menu(2).join(",").contains("Convert To"));
}

// The menus a right click or the clear button opens are the lists the views
// describe, drawn dark like the panel rather than in the desktop's light menu.
TEST(PanelMenus, ClipboardAndTrayMenusShowTheirEntriesInThePanelsDarkLook) {
    ItemsFixture f;
    f.copy({{"text/uri-list"}, {"/a/b.txt"}, std::nullopt, std::nullopt});
    f.copyText("https://example.org");
    for (size_t i = 0; i < f.clipboard.entries().size(); ++i) {
        ClipboardRow row(f.clipboard.entries()[i], false, {}, f.clipboard);
        // No layout gives this free-standing row a size, so it is set by hand before the menu is
        // opened on it.
        row.resize(400, 44);
        auto shown = test::ShownMenu::ofContextMenu(row);
        ASSERT_TRUE(shown.shown) << i;
        // What menuTitles() contains for each kind is checked in the row's own test; here the menu
        // on screen has to agree with it.
        EXPECT_EQ(shown.titles, row.menuTitles()) << i;
        EXPECT_TRUE(shown.isDark()) << i;
        shown.save(QStringLiteral("items"), QStringLiteral("menu-clipboard-row-%1").arg(i));
    }

    f.open(BrimletTab::clipboard);
    QToolButton* clear = nullptr;
    // The button is found by its tooltip, so changing that text in the pane breaks this lookup.
    for (auto* button : f.pane<ClipboardPane>()->findChildren<QToolButton*>())
        if (button->toolTip() == QStringLiteral("Clear history")) clear = button;
    ASSERT_TRUE(clear);
    // showMenu() does not return until the menu closes, so the menu has to be examined while the
    // call is still running.
    auto cleared = test::ShownMenu::whileOpening([&] { clear->showMenu(); });
    EXPECT_EQ(cleared.titles, (QStringList{"Clear Unpinned", "Clear Everything"}));
    EXPECT_TRUE(cleared.isDark());
    cleared.save(QStringLiteral("items"), QStringLiteral("menu-clipboard-clear"));

    // An image file, because the Convert To submenu is offered for it and the menu then opens in
    // two parts.
    std::string image = (f.dir / "b.heic").string();
    test::writeFile(image, "x");
    f.tray.addFiles({image});
    TrayTile tile(f.tray.items()[0], f.tray);
    tile.resize(120, 120);
    auto shown = test::ShownMenu::ofContextMenu(tile);
    ASSERT_TRUE(shown.shown);
    EXPECT_EQ(shown.titles, tile.menuTitles());
    ASSERT_EQ(shown.images.size(), 2u) << "the menu and its Convert To submenu";
    EXPECT_TRUE(shown.isDark());
    shown.save(QStringLiteral("items"), QStringLiteral("menu-tray-tile"));
}

TEST(PanelDrops, EveryDropIsTakenAsACopy) {
    ItemsFixture f;
    QMimeData mime;
    mime.setText(QStringLiteral("dragged from an editor"));
    QPoint at(f.panel.root->width() / 2, 10);
    // An editor proposes a move; the panel takes a copy.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the root widget, so no real drag has to be running.
    QApplication::sendEvent(f.panel.root.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Both actions are on offer, so the copy has to be chosen explicitly. If a move were reported
    // back, the source could delete the text it handed over.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    // The fixture does not connect drops to the tray, so the test does it here, before the drop is
    // sent.
    f.panel.root->onDrop = [&](const QMimeData& m) { f.tray.add(m); };
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.panel.root.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    ASSERT_EQ(f.tray.items().size(), 1u);
    EXPECT_EQ(f.tray.items()[0].text, "dragged from an editor");
    // A source that allows only a move is refused rather than emptied.
    QDragEnterEvent moveOnly(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The contents are the same as before and only the allowed actions differ, so the refusal must
    // come from the missing copy action.
    QApplication::sendEvent(f.panel.root.get(), &moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted());
}

}  // namespace
}  // namespace brimlet
