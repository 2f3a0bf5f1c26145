/*
 * Drives the clipboard history with a fake pasteboard, a substitute preferences store and a
 * temporary data folder. A test typically puts contents on the pasteboard, has the monitor look at
 * them through poll() or, once started, through the event loop, and then checks the entries, the
 * ClipboardImages folder and clipboard.json. Entries come newest first, so an index means another
 * entry after the next copy. Building the monitor again over the same folder and preferences
 * stands for a relaunch.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QImage>
#include <QTest>

#include "ItemsTestSupport.h"
#include "app/items/ClipboardMonitor.h"
#include "core/items/ClipboardHistoryLogic.h"
#include "core/settings/Preferences.h"
#include "fakes/FakePasteboard.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

using test::FakePasteboard;
using Contents = FakePasteboard::Contents;

std::string png(QColor color) {
    return test::encodedImage(color);
}

std::string bmp(QColor color) {
    return test::encodedImage(color, {3, 3}, "BMP");
}

// The braces follow the field order used throughout: offered types, file paths, text, image bytes.
// Text and image are optional, and nullopt means the clipboard does not hold that form.
Contents text(std::string t) {
    return {{"text/plain"}, {}, std::move(t), std::nullopt};
}

// Keeps only the permission bits, so the result compares directly with octal values such as 0600.
// If stat fails, the zeroed struct gives 0, which matches none of the expected modes.
int mode(const std::filesystem::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return int(st.st_mode & 0777);
}

// The monitor is built on the store, the preferences and the pasteboard. It is declared last, so
// it is destroyed first, while those still exist.
struct MonitorFixture {
    test::TempDir dir;
    std::shared_ptr<test::MemoryDefaultsStore> defaults = std::make_shared<test::MemoryDefaultsStore>();
    Preferences prefs{defaults};
    BrimletDataStore store{JSONFileStore(dir.path())};
    FakePasteboard pasteboard;
    std::unique_ptr<ClipboardMonitor> monitor;

    MonitorFixture() { make(); }
    // The new monitor is complete before the old one is destroyed, since make_unique runs before
    // the assignment. Store, preferences and pasteboard carry over; what the old monitor held only
    // in memory does not.
    void make() { monitor = std::make_unique<ClipboardMonitor>(store, prefs, pasteboard); }
    // Another application copies; the next poll sees it.
    void copy(Contents c, std::optional<PasteboardSource> from = std::nullopt) {
        // Polling by hand makes the result available as soon as this returns, with no need for
        // start() or a running event loop.
        pasteboard.copy(std::move(c), std::move(from));
        monitor->poll();
    }
    const std::vector<ClipboardEntry>& entries() const { return monitor->entries(); }
    std::vector<std::string> images() const { return test::listFolder(dir / "ClipboardImages"); }
};

TEST(ClipboardMonitor, CopiesAreClassifiedByWhatTheClipboardOffers) {
    struct Case {
        const char* name;
        Contents contents;
        // No value means the copy must leave the history empty.
        std::optional<ClipboardKind> kind;
    } cases[] = {
        {"files beat their names as text",
         {{"text/uri-list", "text/plain"}, {"/a/b.txt"}, "b.txt", std::nullopt},
         ClipboardKind::files},
        {"a file manager's own list beats the path as text",
         {{"x-special/gnome-copied-files", "text/plain"}, {"/etc/hosts"}, "/etc/hosts", std::nullopt},
         ClipboardKind::files},
        {"a URL list without local files is not files",
         {{"text/uri-list", "text/plain"}, {}, "https://x.org", std::nullopt},
         ClipboardKind::url},
        {"plain text", text("hello"), ClipboardKind::text},
        {"a colour", text("#FF6B6B"), ClipboardKind::color},
        {"blank text gives way to the image",
         {{"text/plain", "image/png"}, {}, " \n ", png(Qt::red)},
         ClipboardKind::image},
        {"blank text alone is nothing", text(" \n\t"), std::nullopt},
        {"nothing at all", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh fixture for each case, so that one entry can only come from the case being
        // checked.
        MonitorFixture f;
        f.copy(c.contents);
        if (!c.kind) {
            EXPECT_TRUE(f.entries().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(f.entries().size(), 1u) << c.name;
        EXPECT_EQ(f.entries()[0].kind, *c.kind) << c.name;
    }
}

TEST(ClipboardMonitor, AChangeIsLookedAtOnTheNextTurnAndSavedSoon) {
    MonitorFixture f;
    // Nothing calls poll() in this test. After start() the monitor has to notice changes by
    // itself, which it does once the event loop runs inside qWaitFor.
    f.monitor->start();
    // A burst of changes in one turn is looked at once, with what is there last.
    f.pasteboard.copy(text("first"));
    f.pasteboard.copy(text("second"));
    EXPECT_TRUE(f.entries().empty());  // never read while the clipboard counts
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.entries().empty(); }, 10000));
    EXPECT_EQ(f.entries().size(), 1u);
    EXPECT_EQ(f.entries()[0].text, "second");
    // Saved after the short delay, not a second later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(f.dir / "clipboard.json"); }, 10000));
    // A later copy is saved too: a steady stream is not put off for ever.
    f.pasteboard.copy(text("third"));
    // Two entries, "second" and "third"; "first" was replaced before the monitor looked. Reading
    // through the store checks what was written to disk rather than what the monitor holds in
    // memory.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.store.loadClipboard().size() == 2; }, 10000));
}

TEST(ClipboardMonitor, WhatIsThereAtLaunchIsNeverCapturedButTheNextCopyIs) {
    MonitorFixture f;
    f.pasteboard.copy(text("before launch"));
    // Built after the copy, so the new monitor finds "before launch" already on the clipboard and
    // must take it as seen.
    f.make();
    f.monitor->poll();
    EXPECT_TRUE(f.entries().empty());
    f.copy(text("after"));
    ASSERT_EQ(f.entries().size(), 1u);
    EXPECT_EQ(f.entries()[0].text, "after");
}

TEST(ClipboardMonitor, AnUnchangedClipboardIsNotRead) {
    MonitorFixture f;
    f.copy(text("one"));
    // Taken after the first copy, which itself has to read the contents. From here on the count
    // must stand still.
    int reads = f.pasteboard.contentReads;
    for (int i = 0; i < 5; ++i) f.monitor->poll();
    EXPECT_EQ(f.pasteboard.contentReads, reads);
}

TEST(ClipboardMonitor, ConcealedCopiesAndExcludedApplicationsAreSkipped) {
    struct Case {
        const char* name;
        Contents contents;
        // The second field is what exclusion compares, with exact case: "bitwarden" is skipped
        // while "BITWARDEN" is captured. The test sets no exclusion list of its own.
        std::optional<PasteboardSource> source;
        bool ignoreConcealed;
        bool captured;
    } cases[] = {
        {"KDE password hint",
         {{"text/plain", "x-kde-passwordManagerHint"}, {}, "hunter2", std::nullopt},
         std::nullopt,
         true,
         false},
        {"concealed marker",
         {{"text/plain", "org.nspasteboard.ConcealedType"}, {}, "hunter2", std::nullopt},
         std::nullopt,
         true,
         false},
        {"transient marker",
         {{"text/plain", "org.nspasteboard.TransientType"}, {}, "one-time code 493817", std::nullopt},
         std::nullopt,
         true,
         false},
        {"auto-generated marker",
         {{"text/plain", "org.nspasteboard.AutoGeneratedType"}, {}, "x", std::nullopt},
         std::nullopt,
         true,
         false},
        {"password manager's own type",
         {{"text/plain", "com.agilebits.onepassword"}, {}, "x", std::nullopt},
         std::nullopt,
         true,
         false},
        {"legacy transient marker",
         {{"text/plain", "de.petermaurer.TransientPasteboardType"}, {}, "x", std::nullopt},
         std::nullopt,
         true,
         false},
        {"markers honoured only when asked",
         {{"text/plain", "x-kde-passwordManagerHint"}, {}, "hunter2", std::nullopt},
         std::nullopt,
         false,
         true},
        {"excluded by desktop id", text("secret"), PasteboardSource{"Bitwarden", "bitwarden"}, true, false},
        {"excluded by window class", text("secret"), PasteboardSource{"1Password", "1Password"}, true, false},
        {"case matters", text("secret"), PasteboardSource{"x", "BITWARDEN"}, true, true},
        {"ordinary application", text("hello"), PasteboardSource{"Text Editor", "org.gnome.TextEditor"}, true, true},
    };
    for (const auto& c : cases) {
        MonitorFixture f;
        // Set before the copy, because the decision to keep or skip is made during the poll inside
        // copy().
        f.prefs.setClipboardIgnoreConcealed(c.ignoreConcealed);
        f.copy(c.contents, c.source);
        EXPECT_EQ(f.entries().size(), c.captured ? 1u : 0u) << c.name;
    }
    MonitorFixture f;
    f.copy(text("hello"), PasteboardSource{"Text Editor", "org.gnome.TextEditor"});
    ASSERT_EQ(f.entries().size(), 1u);
    EXPECT_EQ(f.entries()[0].sourceAppName, "Text Editor");
    EXPECT_EQ(f.entries()[0].sourceBundleID, "org.gnome.TextEditor");
}

TEST(ClipboardMonitor, CopiesWhileOffAreSkippedForGood) {
    MonitorFixture f;
    f.prefs.setClipboardEnabled(false);
    // This poll happens while the history is off, and it must still mark the change as seen.
    // Otherwise the poll after switching on would pick up text copied while the user had capturing
    // disabled.
    f.copy(text("while off"));
    f.prefs.setClipboardEnabled(true);
    f.monitor->poll();
    EXPECT_TRUE(f.entries().empty());
}

TEST(ClipboardMonitor, TextIsCutToTheLimitBeforeItIsStored) {
    MonitorFixture f;
    // Fifty characters over the limit. Each 'a' is one byte, so the count is the same whether the
    // cut is made by bytes or by characters.
    f.copy(text(std::string(ClipboardHistoryLogic::maxTextLength + 50, 'a')));
    ASSERT_EQ(f.entries().size(), 1u);
    EXPECT_EQ(f.entries()[0].text->size(), ClipboardHistoryLogic::maxTextLength);
}

TEST(ClipboardMonitor, AnImageCopiedTwiceIsOnePrivateFile) {
    MonitorFixture f;
    std::string red = png(Qt::red);
    f.copy({{"image/png"}, {}, std::nullopt, red});
    f.copy(text("between"));
    f.copy({{"image/png"}, {}, std::nullopt, red});
    // Three copies give two entries: the second red image is recognised as the first one and moves
    // back to the front, ahead of "between".
    ASSERT_EQ(f.entries().size(), 2u);
    EXPECT_EQ(f.entries()[0].kind, ClipboardKind::image);
    ASSERT_EQ(f.images().size(), 1u);
    EXPECT_EQ(f.entries()[0].imageFileName, f.images()[0]);
    // The folder and the file are checked separately: 0700 keeps other users from listing the
    // images, and 0600 keeps them from reading one.
    EXPECT_EQ(mode(f.dir / "ClipboardImages"), 0700);
    EXPECT_EQ(mode(f.dir / "ClipboardImages" / f.images()[0]), 0600);
    // A bitmap of another type is stored as PNG.
    f.copy({{"image/bmp"}, {}, std::nullopt, bmp(Qt::blue)});
    QImage stored = f.monitor->image(f.entries()[0]);
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(stored.pixelColor(1, 1), QColor(Qt::blue));
    // Entry 0 is now the blue image. The bytes are read from disk, because image() decodes the
    // file and would not show which format it has.
    std::string bytes = test::readFile(f.dir / "ClipboardImages" / *f.entries()[0].imageFileName);
    // A PNG file starts with one non-text byte followed by the letters PNG, so the letters sit at
    // offsets 1 to 3.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

// A large image is kept as a small thumbnail; the full one is read from its
// file when it is copied back, byte for byte.
TEST(ClipboardMonitor, ImagesAreKeptAsThumbnailsAndCopiedBackFromTheirFiles) {
    MonitorFixture f;
    std::string large = test::encodedImage(Qt::darkCyan, {2000, 1000});
    f.copy({{"image/png"}, {}, std::nullopt, large});
    ASSERT_EQ(f.entries().size(), 1u);
    QImage small = f.monitor->thumbnail(f.entries()[0]);
    // The longer side is scaled to thumbnailSide and the proportions are kept, so a 2000 by 1000
    // image becomes half as high as it is wide.
    EXPECT_EQ(small.size(), QSize(ClipboardMonitor::thumbnailSide, ClipboardMonitor::thumbnailSide / 2));
    EXPECT_EQ(small.pixelColor(10, 10), QColor(Qt::darkCyan));
    EXPECT_EQ(f.monitor->image(f.entries()[0]).size(), QSize(2000, 1000));
    f.monitor->copy(f.entries()[0]);
    EXPECT_EQ(f.pasteboard.imageData(), large);
}

TEST(ClipboardMonitor, TheLimitDeletesEvictedImagesButNeverPinnedOnes) {
    MonitorFixture f;
    // The limit counts unpinned entries only. With red pinned, green still fits, which is why two
    // files exist before blue arrives.
    f.prefs.setClipboardLimit(1);
    f.copy({{"image/png"}, {}, std::nullopt, png(Qt::red)});
    f.monitor->togglePin(f.entries()[0]);
    f.copy({{"image/png"}, {}, std::nullopt, png(Qt::green)});
    EXPECT_EQ(f.images().size(), 2u);
    f.copy({{"image/png"}, {}, std::nullopt, png(Qt::blue)});  // evicts green, keeps the pinned red
    ASSERT_EQ(f.entries().size(), 2u);
    ASSERT_EQ(f.images().size(), 2u);
    // Two files are left and both remaining entries find theirs, so the deleted file can only be
    // the one of the evicted entry.
    for (const auto& e : f.entries())
        EXPECT_TRUE(std::filesystem::exists(f.dir / "ClipboardImages" / *e.imageFileName));
}

TEST(ClipboardMonitor, PickingAnEntryCopiesItBackWithoutASecondEntry) {
    MonitorFixture f;
    // Two fixed times replace the clock, so copiedAt can be compared exactly: both copies happen
    // at t0 and the pick at t1.
    Date t0 = *Date::fromSecondsSince1970Checked(1000), t1 = *Date::fromSecondsSince1970Checked(2000);
    f.monitor->now = [&] { return t0; };
    f.copy(text("first"));
    // The path holds single 0xE9 bytes, which are not valid UTF-8. Passing it through a Unicode
    // string on the way would change it, and the comparison at the end would fail.
    f.copy({{"text/uri-list"}, {"/a/r\xe9sum\xe9.txt"}, std::nullopt, std::nullopt});
    f.monitor->now = [&] { return t1; };
    // Copied by value, because picking the entry moves it within the list and a reference to
    // position 1 would then show another entry.
    ClipboardEntry first = f.entries()[1];
    f.monitor->copy(first);
    EXPECT_EQ(f.pasteboard.contents.text, "first");
    // Copying back changes the pasteboard, so this poll sees the monitor's own write. It must not
    // become a third entry; "first" goes from position 1 to 0 and keeps its id.
    f.monitor->poll();
    ASSERT_EQ(f.entries().size(), 2u);
    EXPECT_EQ(f.entries()[0].id, first.id);
    EXPECT_EQ(f.entries()[0].copiedAt, t1);
    // Files go back as files, with their exact bytes.
    f.monitor->copy(f.entries()[1]);
    EXPECT_EQ(f.pasteboard.contents.files, std::vector<std::string>{"/a/r\xe9sum\xe9.txt"});
}

TEST(ClipboardMonitor, AnImageWhoseFileIsGoneLeavesTheClipboardEmpty) {
    MonitorFixture f;
    f.copy({{"image/png"}, {}, std::nullopt, png(Qt::red)});
    ClipboardEntry image = f.entries()[0];
    f.make();  // a fresh cache, from the file
    // Removed only after the new monitor exists. The one before it had handled the image itself
    // and might still have been able to supply it from memory.
    std::filesystem::remove(f.dir / "ClipboardImages" / *image.imageFileName);
    f.monitor->copy(image);
    EXPECT_TRUE(f.pasteboard.contents.types.empty());
    EXPECT_FALSE(f.pasteboard.contents.image);
}

TEST(ClipboardMonitor, StoredImageNamesNeverReachOutsideTheirFolder) {
    MonitorFixture f;
    // A real, readable image. With junk in it, image() would return null even if the path were
    // followed, and the check below would prove nothing.
    test::writeFile(f.dir / "outside.png", png(Qt::red));
    std::filesystem::create_directories(f.dir / "ClipboardImages");
    ClipboardEntry e;
    e.id = "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B";
    e.kind = ClipboardKind::image;
    e.imageFileName = "../outside.png";
    e.contentHash = "x";
    // Written straight through the store, since an entry with such a file name has to come from
    // the history file and not from a copy.
    ASSERT_TRUE(f.store.saveClipboard({e}));
    f.make();
    ASSERT_EQ(f.entries().size(), 1u);
    EXPECT_TRUE(f.monitor->image(f.entries()[0]).isNull());
    // Removing an entry deletes its image file as well, so the name must be refused here too and
    // not just when the image is read.
    f.monitor->remove(f.entries()[0]);
    EXPECT_TRUE(std::filesystem::exists(f.dir / "outside.png"));
}

TEST(ClipboardMonitor, HistoryFilesArePrivateAndSavesFollowPersistence) {
    MonitorFixture f;
    f.copy(text("kept"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(f.dir / "clipboard.json"); }, 10000));
    EXPECT_EQ(mode(f.dir / "clipboard.json"), 0600);
    // The entry can only come from clipboard.json now, as the monitor that captured it is gone.
    f.make();
    ASSERT_EQ(f.entries().size(), 1u);

    // Turning persistence off right after a change leaves no file behind.
    f.copy(text("newer"));
    f.prefs.setClipboardPersist(false);
    // The copy just before this has a delayed save pending. The call has to drop that save as well
    // as delete the file, or the file would come back a moment later.
    f.monitor->persistenceChanged();
    EXPECT_FALSE(std::filesystem::exists(f.dir / "clipboard.json"));
    // Gives a save that was still pending the time to run, so that the second check would catch
    // it.
    QTest::qWait(500);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "clipboard.json"));
    EXPECT_EQ(f.entries().size(), 2u);  // the history in memory stays
}

TEST(ClipboardMonitor, WithoutPersistenceUnnamedImagesAreSweptAtStart) {
    MonitorFixture f;
    f.prefs.setClipboardPersist(false);
    f.copy({{"image/png"}, {}, std::nullopt, png(Qt::red)});
    test::writeFile(f.dir / "ClipboardImages" / "notes.txt", "mine");
    // The image is written to disk even with persistence off; only the list of entries is not
    // saved.
    ASSERT_EQ(f.images().size(), 2u);
    // The new monitor starts with no history, so no entry names the red image and its file goes.
    // notes.txt does not look like a stored image and stays.
    f.make();
    EXPECT_EQ(f.images(), std::vector<std::string>{"notes.txt"});
}

TEST(ClipboardMonitor, ClearKeepsPinnedEntriesInTheirOrder) {
    MonitorFixture f;
    // Newest first, the order is e, d, c, b, a. Pinning does not move anything in entries(), so
    // index 3 is still b after d has been pinned.
    for (const char* t : {"a", "b", "c", "d", "e"}) f.copy(text(t));
    f.monitor->togglePin(f.entries()[1]);  // d
    f.monitor->togglePin(f.entries()[3]);  // b
    f.monitor->clear(true);
    ASSERT_EQ(f.entries().size(), 2u);
    EXPECT_EQ(f.entries()[0].text, "d");
    EXPECT_EQ(f.entries()[1].text, "b");
    // With false, pinned entries go too.
    f.monitor->clear(false);
    EXPECT_TRUE(f.entries().empty());
}

}  // namespace
}  // namespace brimlet
