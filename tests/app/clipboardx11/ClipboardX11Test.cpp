/*
 * Runs the X11 pasteboard and the clipboard monitor against a real selection, with helper
 * processes playing the other programs that copy. A pasteboard test notes the change count, starts
 * a helper, checks that it is ready and waits for the count to rise before it reads types, text,
 * paths or image bytes. The clipboard outlives a single pasteboard object, so counts are compared
 * with a starting value, not with fixed numbers. The monitor tests add a store in a temporary
 * folder and either call poll themselves or start the monitor and let the event loop do the work.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTest>

#include "app/items/ClipboardMonitor.h"
#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "platform/linux/X11Pasteboard.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

// Another application copying: the helper owns CLIPBOARD until it is
// replaced or this object goes.
class OtherApplication {
public:
    // Blocks until the helper has printed its "ready" line. A failure is not thrown but kept in
    // ready_, which is why the tests assert isReady() before waiting for a change.
    explicit OtherApplication(QStringList arguments) {
        process_.start(QStringLiteral(BRIMLET_CLIPBOARD_OWNER), arguments);
        // The order matters: nothing is read from a helper that never started. Each look waits at
        // most 50 ms for output, so qWaitFor can run the event loop in between, and trimmed()
        // drops the line end before the comparison.
        ready_ = process_.waitForStarted(10000) &&
                 QTest::qWaitFor([&] { return process_.canReadLine() || process_.waitForReadyRead(50); }, 10000) &&
                 process_.readLine().trimmed() == "ready";
    }
    ~OtherApplication() {
        // Killing the helper closes its X connection, and the server then drops its ownership. The
        // wait lets the process end before its QProcess is destroyed.
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool isReady() const { return ready_; }

private:
    QProcess process_;
    bool ready_ = false;
};

// Waits until the pasteboard has counted a change past `count`.
bool changedPast(const Pasteboard& pasteboard, int64_t count) {
    // Take the count before starting the new owner. Taken later, it may already include the
    // change, and the wait would run its full 10 seconds and return false.
    return QTest::qWaitFor([&] { return pasteboard.changeCount() > count; }, 10000);
}

TEST(X11Pasteboard, ACopyByAnotherClientIsCountedWithItsApplication) {
    X11Pasteboard pasteboard;
    int64_t before = pasteboard.changeCount();
    OtherApplication editor(
        {"--class", "TestEditor", "UTF8_STRING=hello from X", "text/plain;charset=utf-8=hello from X"});
    ASSERT_TRUE(editor.isReady());
    ASSERT_TRUE(changedPast(pasteboard, before));
    auto source = pasteboard.changeSource();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->identifier, "TestEditor");
    EXPECT_EQ(source->name, "TestEditor");
    EXPECT_EQ(pasteboard.string(), "hello from X");

    // The desktop-file id wins over the class.
    int64_t count = pasteboard.changeCount();
    // The first helper is still running, so ownership passes straight from one client to the
    // other. This one carries both names, and only the id may come back as identifier.
    OtherApplication gtk({"--class", "Gedit", "--gtk-id", "org.example.Editor", "UTF8_STRING=x"});
    ASSERT_TRUE(gtk.isReady());
    ASSERT_TRUE(changedPast(pasteboard, count));
    ASSERT_TRUE(pasteboard.changeSource());
    EXPECT_EQ(pasteboard.changeSource()->identifier, "org.example.Editor");
}

TEST(X11Pasteboard, TypesFilesAndImagesAreReadAsOffered) {
    X11Pasteboard pasteboard;
    int64_t count = pasteboard.changeCount();
    OtherApplication secret({"UTF8_STRING=hunter2", "x-kde-passwordManagerHint=secret"});
    ASSERT_TRUE(secret.isReady());
    ASSERT_TRUE(changedPast(pasteboard, count));
    auto types = pasteboard.types();
    EXPECT_NE(std::find(types.begin(), types.end(), "x-kde-passwordManagerHint"), types.end());

    count = pasteboard.changeCount();
    // %E9 stands for a single byte that is not valid UTF-8 by itself. The path must keep it as the
    // raw byte \xe9, while %20 becomes a space and the two CRLF-ended lines give two paths.
    OtherApplication files(
        {"text/uri-list=file:///tmp/r%E9sum%E9.txt\r\nfile:///tmp/b%20c.txt\r\n", "UTF8_STRING=r\\xe9sum\\xe9.txt"});
    ASSERT_TRUE(files.isReady());
    ASSERT_TRUE(changedPast(pasteboard, count));
    EXPECT_EQ(pasteboard.filePaths(), (std::vector<std::string>{"/tmp/r\xe9sum\xe9.txt", "/tmp/b c.txt"}));

    test::TempDir dir;
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    QString pngPath = QString::fromStdString((dir / "copied.png").string());
    ASSERT_TRUE(image.save(pngPath, "PNG"));
    count = pasteboard.changeCount();
    // The helper is given the file's path after "@", and the bytes read back must equal that file
    // exactly, not merely decode to the same picture.
    OtherApplication picture({"image/png=@" + pngPath});
    ASSERT_TRUE(picture.isReady());
    ASSERT_TRUE(changedPast(pasteboard, count));
    auto bytes = pasteboard.imageData();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, test::readFile(dir / "copied.png"));
}

// Qt reports an owner's going after a pasteboard made just then already
// listens; counted, it would confirm every later copy one change early,
// before Qt holds that copy's contents.
TEST(X11Pasteboard, AChangeFromBeforeItListenedIsNotCounted) {
    {
        // Leaving this block kills the owner right before the next pasteboard is built, so the
        // news of its going can still be under way.
        X11Pasteboard earlier;
        int64_t count = earlier.changeCount();
        OtherApplication gone({"UTF8_STRING=gone"});
        ASSERT_TRUE(gone.isReady());
        ASSERT_TRUE(changedPast(earlier, count));
    }
    X11Pasteboard pasteboard;
    int64_t count = pasteboard.changeCount();
    // Only this owner offers text/html, so finding that type proves the contents are its own and
    // not left over from "gone".
    OtherApplication first({"UTF8_STRING=first", "text/html=<b>first</b>"});
    ASSERT_TRUE(first.isReady());
    ASSERT_TRUE(changedPast(pasteboard, count));
    auto types = pasteboard.types();
    EXPECT_NE(std::find(types.begin(), types.end(), "text/html"), types.end());
    count = pasteboard.changeCount();
    OtherApplication second({"text/uri-list=file:///tmp/second.txt\r\n", "UTF8_STRING=second"});
    ASSERT_TRUE(second.isReady());
    ASSERT_TRUE(changedPast(pasteboard, count));
    EXPECT_EQ(pasteboard.filePaths(), (std::vector<std::string>{"/tmp/second.txt"}));
    EXPECT_EQ(pasteboard.string(), "second");
}

TEST(X11Pasteboard, OwnWritesAreCountedOnceAndAtOnce) {
    X11Pasteboard pasteboard;
    int64_t count = pasteboard.changeCount();
    pasteboard.writeString("our own");
    // No event loop runs between the write and this check, so the write itself must raise the
    // count.
    EXPECT_EQ(pasteboard.changeCount(), count + 1);
    QTest::qWait(500);  // the server's echo of our own ownership is not a second change
    EXPECT_EQ(pasteboard.changeCount(), count + 1);
    EXPECT_EQ(pasteboard.string(), "our own");
    OtherApplication other({"UTF8_STRING=theirs", "text/html=<b>theirs</b>"});
    ASSERT_TRUE(other.isReady());
    // Our own write already took the count to count + 1, so the wait has to start from there.
    ASSERT_TRUE(changedPast(pasteboard, count + 1));
    // Counted only once the contents read are the new owner's.
    auto types = pasteboard.types();
    EXPECT_NE(std::find(types.begin(), types.end(), "text/html"), types.end());
    EXPECT_EQ(pasteboard.string(), "theirs");
    // Time for a late duplicate to show up. The total stays at two: one for our write, one for
    // theirs.
    QTest::qWait(300);
    EXPECT_EQ(pasteboard.changeCount(), count + 2);
}

// A monitor over the real clipboard, with a history folder of its own.
struct MonitorX11 {
    // Declaration order matters: the store needs the folder's path, and the monitor is built last
    // from the members above it, so it also goes first.
    test::TempDir dir;
    Preferences prefs{std::make_shared<test::MemoryDefaultsStore>()};
    BrimletDataStore store{JSONFileStore(dir.path())};
    X11Pasteboard pasteboard;
    ClipboardMonitor monitor{store, prefs, pasteboard};
};

TEST(ClipboardMonitorX11, AnExcludedApplicationIsJudgedWhenItCopies) {
    MonitorX11 f;
    auto& pasteboard = f.pasteboard;
    auto& monitor = f.monitor;
    int64_t count = pasteboard.changeCount();
    {
        // A password manager copies, then quits before the next poll.
        OtherApplication manager({"--class", "1Password", "UTF8_STRING=hunter2"});
        ASSERT_TRUE(manager.isReady());
        ASSERT_TRUE(changedPast(pasteboard, count));
    }
    OtherApplication editor({"--class", "TestEditor", "UTF8_STRING=fine to keep"});
    ASSERT_TRUE(editor.isReady());
    // Waits for the source, not the count, because a count alone would not tell the editor's copy
    // from a change caused by the manager's going.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pasteboard.changeSource() && pasteboard.changeSource()->identifier == "TestEditor"; }, 10000));
    monitor.poll();
    // One entry means the manager's text was neither kept nor credited to the editor.
    ASSERT_EQ(monitor.entries().size(), 1u);
    EXPECT_EQ(monitor.entries()[0].text, "fine to keep");
    EXPECT_EQ(monitor.entries()[0].sourceBundleID, "TestEditor");

    count = pasteboard.changeCount();
    OtherApplication manager({"--class", "1Password", "UTF8_STRING=hunter2"});
    ASSERT_TRUE(manager.isReady());
    ASSERT_TRUE(changedPast(pasteboard, count));
    // This time the manager still owns the clipboard when the poll comes, and the number of
    // entries must stay at one.
    monitor.poll();
    EXPECT_EQ(monitor.entries().size(), 1u);
    // Copying an entry back is not captured again.
    monitor.copy(monitor.entries()[0]);
    QTest::qWait(300);
    monitor.poll();
    EXPECT_EQ(monitor.entries().size(), 1u);
    EXPECT_EQ(pasteboard.string(), "fine to keep");
}

TEST(ClipboardMonitorX11, ACopyIsKeptWhenItHappensWithoutPolling) {
    MonitorX11 f;
    auto& monitor = f.monitor;
    monitor.start();
    OtherApplication editor({"--class", "TestEditor", "UTF8_STRING=seen at once"});
    ASSERT_TRUE(editor.isReady());
    // The test never calls poll(); the entry has to appear while this wait runs the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor.entries().empty(); }, 10000));
    EXPECT_EQ(monitor.entries()[0].text, "seen at once");
    // The file is waited for separately, since it may be written after the entry is already in
    // memory.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(f.dir / "clipboard.json"); }, 10000));

    // A file manager's copy: its own list and the path as text, no URL list.
    OtherApplication files({"--class", "Nautilus", "x-special/gnome-copied-files=copy\nfile:///etc/hosts\nfile:///tmp/a%20b",
                            "UTF8_STRING=/etc/hosts"});
    ASSERT_TRUE(files.isReady());
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.entries().size() == 2; }, 10000));
    EXPECT_EQ(monitor.entries()[0].kind, ClipboardKind::files);
    // The list's first line, "copy", names the operation and must not turn into a path. The newest
    // entry stands at index 0.
    EXPECT_EQ(monitor.entries()[0].filePaths, (std::vector<std::string>{"/etc/hosts", "/tmp/a b"}));
}

}  // namespace
}  // namespace brimlet
