#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "app/tasks/NotesPane.h"
#include "app/tasks/NotesStore.h"
#include "app/tasks/NotesTextView.h"
#include "app/tasks/SaveProblemNotice.h"
#include "app/tasks/TaskStore.h"
#include "core/storage/FileLock.h"
#include "core/storage/JSONValue.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct NotepadFixture : ::testing::Test {
    test::PlatformFakes fakes;
    TempDir folder;
    BrimletDataStore data{JSONFileStore(folder.path())};
    test::MemoryDefaultsStore defaults;
    fs::path file = folder / "notes.md";

    std::string onDisk() { return fs::exists(file) ? test::readFile(file) : std::string("<none>"); }
    bool waitForDisk(const std::string& text) {
        return QTest::qWaitFor([&] { return onDisk() == text; }, 10000);
    }
    // A real MCP server appending to (or replacing) the notepad.
    void mcpWrite(const std::string& text, const std::string& mode = "append") {
        JSONValue call = JSONValue::object(
            {{"jsonrpc", "2.0"},
             {"id", 1},
             {"method", "tools/call"},
             {"params", JSONValue::object({{"name", "write_notes"},
                                           {"arguments", JSONValue::object({{"text", text}, {"mode", mode}})}})}});
        auto result = test::runProcess(BRIMLET_EXECUTABLE, {"--mcp"}, call.jsonString() + "\n",
                                       {{"BRIMLETBRIMLET_DATA_DIR", folder.path().string()}});
        ASSERT_EQ(result.status, 0) << result.err;
    }
};

TEST_F(NotepadFixture, TypingSavesAfterThePauseAndSaveNowAtOnce) {
    NotesStore notes(data);
    notes.setText("a");
    notes.setText("ab");
    notes.setText("abc");
    EXPECT_EQ(onDisk(), "<none>");  // nothing written while typing
    EXPECT_TRUE(waitForDisk("abc"));
    EXPECT_FALSE(notes.hasPendingSave());

    notes.setText("abcd");
    notes.saveNow();  // quitting right after a key
    EXPECT_EQ(onDisk(), "abcd");
    EXPECT_FALSE(notes.hasPendingSave());
}

// Keys that never pause still reach the disk every two seconds or so.
TEST_F(NotepadFixture, TypingThatNeverPausesIsSavedWithinTheLongestDelay) {
    NotesStore notes(data);
    std::string typed;
    auto started = std::chrono::steady_clock::now();
    bool savedWhileTyping = false;
    // A key every 0.3 s, below the pause that saves, for up to 10 s.
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
        typed += "w ";
        notes.setText(typed);
        QTest::qWait(300);
        if (onDisk() != "<none>") {
            savedWhileTyping = true;
            break;
        }
    }
    EXPECT_TRUE(savedWhileTyping);
}

// A disk with no room: the pane says so, and at quit the text is written
// beside the file once there is room for it.
TEST_F(NotepadFixture, AFailedSaveIsShownAndQuitKeepsTheTextBeside) {
    test::SmallDisk disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small file system here";
    BrimletDataStore small{JSONFileStore(disk.path())};
    NotesStore notes(small);
    TaskStore tasks(small, defaults);
    NotesPane pane(notes, tasks);
    pane.resize(480, 240);
    pane.show();
    disk.fill();
    notes.setText("typed on a full disk");
    notes.saveNow();
    EXPECT_NE(notes.saveProblem().find("No space left"), std::string::npos) << notes.saveProblem();
    auto* notice = pane.findChild<SaveProblemNotice*>();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->text().startsWith("Not saved: ")) << notice->text().toStdString();
    QImage image(pane.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    pane.render(&image);
    QDir().mkpath(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/notes-pane-unsaved.png")));

    // The lock held at quit (the disk has room again): the text goes beside.
    disk.empty();
    auto held = FileLock::acquire(disk / "notes.md");
    ASSERT_TRUE(held);
    notes.saveBeforeQuit();
    held->release();
    auto beside = test::namesStartingWith(disk.path(), "notes.md.unsaved-");
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_EQ(test::readFile(disk / beside[0]), "typed on a full disk");
}

TEST_F(NotepadFixture, AReloadAdoptsTheFileOnlyWhileNothingIsPending) {
    test::writeFile(file, "first");
    NotesStore notes(data);
    QSignalSpy changed(&notes, &NotesStore::textChanged);
    notes.reloadFromDisk();
    EXPECT_EQ(changed.count(), 0);

    test::writeFile(file, "written elsewhere");
    notes.reloadFromDisk();
    EXPECT_EQ(notes.text(), "written elsewhere");
    EXPECT_FALSE(notes.hasPendingSave());  // a reload schedules no save
}

TEST_F(NotepadFixture, AnMCPAppendWhileTheUserTypesKeepsBoth) {
    test::writeFile(file, "Shopping");
    NotesStore notes(data);
    notes.setText("Shopping: milk");  // typing, not saved yet
    mcpWrite("- from the assistant");
    notes.reloadFromDisk();  // the data-change signal arrives mid-typing
    EXPECT_EQ(notes.text().rfind("Shopping: milk", 0), 0u);
    EXPECT_NE(notes.text().find("- from the assistant"), std::string::npos);
    notes.setText(notes.text() + "!");
    std::string expected = notes.text();
    EXPECT_TRUE(waitForDisk(expected));

    // The append lands between the reload and the debounced save: the save
    // reads the file again under its lock and keeps it too.
    notes.setText(expected + " and eggs");
    mcpWrite("- second");
    notes.saveNow();
    EXPECT_NE(onDisk().find(" and eggs"), std::string::npos);
    EXPECT_NE(onDisk().find("- second"), std::string::npos);

    // The saved notepad ends a line, so the server appends with no line
    // break of its own: the line being typed meanwhile stays a line apart.
    notes.setText("To do\n");
    notes.saveNow();
    notes.setText("To do\nmilk");
    mcpWrite("- third");
    notes.reloadFromDisk();
    EXPECT_EQ(notes.text(), "To do\nmilk\n- third");
    notes.setText("To do\nmilk and bread\n- third");
    mcpWrite("- fourth");  // while the save is pending, merged by the save
    notes.setText(notes.text() + "!");
    notes.saveNow();
    EXPECT_EQ(onDisk(), "To do\nmilk and bread\n- third!\n- fourth");
}

TEST_F(NotepadFixture, AnAppendLandingOnTheEmptyLineBeingTypedGoesAboveIt) {
    test::writeFile(file, "one");
    NotesStore notes(data);
    TaskStore tasks(data, defaults);
    NotesPane pane(notes, tasks);
    pane.resize(480, 240);
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    pane.editor().setFocus();
    pane.editor().moveCursor(QTextCursor::End);
    QTest::keyClick(&pane.editor(), Qt::Key_Return);
    notes.saveNow();  // "one\n": the server's append has no line break of its own
    mcpWrite("- from the assistant");
    notes.reloadFromDisk();
    QTest::keyClicks(&pane.editor(), "two");
    EXPECT_EQ(notes.text(), "one\n- from the assistant\ntwo");

    // Not typing there (the caret elsewhere): the text is taken as it is.
    pane.editor().setCaret(0);
    notes.saveNow();
    mcpWrite("- again");
    notes.reloadFromDisk();
    EXPECT_EQ(notes.text(), "one\n- from the assistant\ntwo\n- again");
}

TEST_F(NotepadFixture, NothingIsWrittenWithoutTheLocksAndAHeldTaskLockDelaysOnlyTheSave) {
    NotesStore notes(data);
    TaskStore tasks(data, defaults);
    notes.setText("first\nBuy stamps");
    notes.saveNow();
    NotesPane pane(notes, tasks);
    pane.resize(480, 240);
    pane.show();

    // Another writer holds tasks.json: the line becomes a task at once, and
    // the task reaches the file when the lock frees, without a word.
    auto tasksHeld = FileLock::acquire(folder / "tasks.json");
    ASSERT_TRUE(tasksHeld) << tasksHeld.error();
    pane.editor().setCaret(10);
    QTest::keyClick(&pane.editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(notes.text(), "first\n");
    ASSERT_EQ(tasks.tasks().size(), 1u);
    EXPECT_FALSE(fs::exists(folder / "tasks.json"));
    tasksHeld->release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return data.loadTasks() == tasks.tasks(); }, 20000));
    EXPECT_EQ(fakes.sounds->beeps, 0);
    notes.saveNow();

    // A save that cannot have the notepad's lock writes nothing and is tried
    // again; meanwhile another writer's append is kept.
    auto notesHeld = FileLock::acquire(file);
    ASSERT_TRUE(notesHeld) << notesHeld.error();
    notes.setText("first\nBuy stamps\nand envelopes");
    notes.saveNow();
    EXPECT_EQ(onDisk(), "first\n");
    EXPECT_TRUE(notes.hasPendingSave());
    EXPECT_NE(notes.saveProblem(), "");
    ASSERT_TRUE(data.files().saveText("first\nfrom the assistant", "notes.md", *notesHeld));
    notesHeld->release();
    EXPECT_TRUE(waitForDisk("first\nBuy stamps\nand envelopes\nfrom the assistant")) << onDisk();
    EXPECT_EQ(notes.saveProblem(), "");
}

TEST_F(NotepadFixture, WhenBothSidesRewroteTheUsersTextWinsAndTheFilesIsKeptBeside) {
    test::writeFile(file, "original");
    NotesStore notes(data);
    notes.setText("my rewrite");
    mcpWrite("their rewrite", "replace");
    notes.reloadFromDisk();
    EXPECT_EQ(notes.text(), "my rewrite");
    notes.saveNow();
    EXPECT_EQ(onDisk(), "my rewrite");
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        if (entry.path().filename().string().rfind("notes.md.conflict-", 0) == 0)
            kept.push_back(test::readFile(entry.path()));
    EXPECT_EQ(kept, (std::vector<std::string>{"their rewrite"}));
}

TEST_F(NotepadFixture, TheEditorSavesTheTextExactlyAsTyped) {
    const std::string stored = "one\u00A0two\r\nthree\u2028four\r\n";
    test::writeFile(file, stored);
    NotesStore notes(data);
    TaskStore tasks(data, defaults);
    NotesPane pane(notes, tasks);
    pane.resize(480, 240);
    pane.show();
    EXPECT_EQ(pane.editor().storedText(), stored);
    pane.editor().setFocus();
    pane.editor().moveCursor(QTextCursor::End);
    QTest::keyClicks(&pane.editor(), "five");
    EXPECT_EQ(notes.text(), stored + "five");
    notes.saveNow();
    EXPECT_EQ(onDisk(), stored + "five");
}

TEST_F(NotepadFixture, CtrlReturnTurnsTheCaretLineIntoATask) {
    NotesStore notes(data);
    TaskStore tasks(data, defaults);
    notes.setText("groceries\ncall Mira tomorrow\n- Write the release notes");
    NotesPane pane(notes, tasks);
    pane.resize(480, 240);
    pane.show();
    NotesTextView& editor = pane.editor();
    editor.setCaret(12);  // inside the second line
    QTest::keyClick(&editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(notes.text(), "groceries\n- Write the release notes");
    EXPECT_EQ(editor.caret(), 10);
    ASSERT_EQ(tasks.tasks().size(), 1u);
    EXPECT_EQ(tasks.tasks()[0].title, "call Mira");
    Calendar calendar = Calendar::current();
    EXPECT_EQ(tasks.tasks()[0].day, calendar.addingDays(1, calendar.startOfDay(Date::now())));
    EXPECT_EQ(pane.flashText(), "Added to Tasks");

    editor.setCaret(12);
    QTest::keyClick(&editor, Qt::Key_Enter, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_EQ(tasks.tasks().back().title, "Write the release notes");
    EXPECT_EQ(notes.text(), "groceries\n");

    QTest::keyClick(&editor, Qt::Key_Return);  // Return alone is a line break
    EXPECT_EQ(editor.storedText(), "groceries\n\n");
    QTest::keyClick(&editor, Qt::Key_Return, Qt::ControlModifier);  // an empty line: a beep, no change
    EXPECT_EQ(editor.storedText(), "groceries\n\n");
    EXPECT_EQ(tasks.tasks().size(), 2u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.flashText().isEmpty(); }, 10000));
}

TEST_F(NotepadFixture, WordCountAndCopyAll) {
    struct Case {
        const char* text;
        int words;
    };
    for (const auto& c : {Case{"Water the plants", 3}, Case{"Water   the\n\nplants ", 3}, Case{"", 0},
                          Case{"one\u00A0two\u2028three", 3}})
        EXPECT_EQ(NotesStore::wordCount(c.text), c.words) << c.text;

    NotesStore notes(data);
    TaskStore tasks(data, defaults);
    NotesPane pane(notes, tasks);
    EXPECT_EQ(pane.hintText(), QString::fromUtf8("Ctrl+\u21A9 line \u2192 task \u00B7 0 words"));
    pane.copyAll();
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
    EXPECT_EQ(pane.flashText(), "Copied");
}

TEST_F(NotepadFixture, RendersAsTheNotesTab) {
    NotesStore notes(data);
    TaskStore tasks(data, defaults);
    notes.setText(
        "Ideas for the weekend\n- Try the new bakery on Elm Street\n- Call Mira about the hike\n\n"
        "Reading list: The Overstory, Piranesi");
    NotesPane pane(notes, tasks);
    pane.resize(560, 230);
    pane.show();
    pane.copyAll();
    QImage image(pane.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(QColor(0, 0, 0));
    QPainter painter(&image);
    pane.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    QDir().mkpath(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/notes-pane.png")));

    NotesStore empty(BrimletDataStore(JSONFileStore(folder / "empty")));
    NotesPane blank(empty, tasks);
    blank.resize(560, 230);
    blank.show();
    QImage placeholder(blank.size(), QImage::Format_ARGB32_Premultiplied);
    placeholder.fill(QColor(0, 0, 0));
    QPainter blankPainter(&placeholder);
    blank.render(&blankPainter, QPoint(), QRegion(), QWidget::DrawChildren);
    blankPainter.end();
    EXPECT_TRUE(placeholder.save(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/notes-pane-empty.png")));
}

}  // namespace
}  // namespace brimlet
