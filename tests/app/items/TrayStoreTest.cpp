/*
 * Exercises the tray end to end on real temporary folders: dropping, typing and adding files,
 * opening and sharing items, archiving, extracting and converting. The tray tests go through a
 * fixture that joins a real store, preferences and archiver to a fake pasteboard and workspace,
 * while the archive boundary tests call the archiver directly on zips written here entry by entry.
 * Archive and conversion work runs as a background job, so a test starts it, waits for the
 * finished signal, and only then looks at the item list and the disk. A job's result goes to the
 * front of the list, which is why so many checks read the first item.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "app/items/Thumbnails.h"
#include "app/items/TrayFileWork.h"
#include "app/items/TrayStore.h"
#include "core/settings/Preferences.h"
#include "fakes/FakePasteboard.h"
#include "fakes/FakeWorkspace.h"
#include "fakes/MemoryDefaultsStore.h"
#include "platform/linux/HeifImageCodec.h"
#include "platform/linux/LibArchiveArchiver.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

namespace fs = std::filesystem;

// One self-contained tray with its own temporary folder, so tests and table cases cannot see each
// other's files or saved items. Members are destroyed in reverse order, so the tray goes before
// the store, preferences and fakes it was built from; keep it declared after them.
struct TrayFixture {
    test::PlatformFakes fakes;
    test::TempDir dir;
    std::shared_ptr<test::MemoryDefaultsStore> defaults = std::make_shared<test::MemoryDefaultsStore>();
    Preferences prefs{defaults};
    BrimletDataStore store{JSONFileStore(dir / "data")};
    test::FakePasteboard pasteboard;
    test::FakeWorkspace workspace;
    LibArchiveArchiver archiver;
    std::unique_ptr<TrayStore> tray;
    int levelChanges = 0;

    TrayFixture() { make(); }
    // Builds a new tray over the same store and preferences. The constructor uses it for the first
    // tray; a test calls it again to act out a restart, where only what was saved can reappear.
    // Items in memory and any hook a test has set are lost, and only the level hook below is put
    // back.
    void make() {
        tray = std::make_unique<TrayStore>(store, prefs, TrayStore::Collaborators{pasteboard, workspace, archiver});
        tray->levelChange = [this] { ++levelChanges; };
    }
    // Creates missing parent folders too, so a test can ask for "docs/Report.pdf" at once. The
    // returned path is a string because that is what the tray takes and what the expectations
    // compare.
    std::string file(const std::string& relative, const std::string& bytes = "x") {
        fs::path path = dir / relative;
        fs::create_directories(path.parent_path());
        test::writeFile(path, bytes);
        return path.string();
    }
    // Waits for the running background job and tells whether it succeeded.
    bool waitForJob(std::function<void()> start) {
        // The spy belongs to the current tray, so the callback must not rebuild it. Waiting counts
        // only signals that arrive while the event loop runs here, so the callback should start a
        // job, not complete one before it returns.
        QSignalSpy spy(tray.get(), &TrayStore::jobFinished);
        start();
        // False stands for two outcomes, a job that reported failure and 20 seconds without any
        // signal. Tests of failing jobs therefore also check beeps, items or files.
        if (!spy.wait(20000)) return false;
        return spy.takeFirst().at(0).toBool();
    }
    // Reduces each item to one string for comparing order and content: the path if it has one,
    // otherwise its text, otherwise an empty string.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& i : tray->items()) out.push_back(i.path ? *i.path : i.text.value_or(""));
        return out;
    }
};

// Builds the data of a drop as a desktop would send it. The caller owns the result and wraps it in
// a unique_ptr. With no URLs the list format is left out altogether, so a text drop carries text
// alone.
QMimeData* drop(const std::vector<std::string>& urls, std::optional<QString> text = std::nullopt) {
    auto* mime = new QMimeData;
    if (!urls.empty()) {
        std::string list;
        // The text/uri-list format ends each line with a carriage return and a line feed, the last
        // one included.
        for (const auto& u : urls) list += u + "\r\n";
        mime->setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(list));
    }
    if (text) mime->setText(*text);
    return mime;
}

// The link is last in the first drop yet ends up ahead of both files, while a and b keep their own
// order. The later text drop goes in front of everything and loses its outer spaces.
TEST(TrayStore, ADropGivesTextsThenLinksThenFilesInFront) {
    TrayFixture f;
    std::string a = f.file("a.txt"), b = f.file("b.txt");
    std::unique_ptr<QMimeData> files(drop({"file://" + a, "file://" + b, "https://example.org/"}));
    f.tray->add(*files);
    std::unique_ptr<QMimeData> text(drop({}, QStringLiteral("  a note  ")));
    f.tray->add(*text);
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"a note", "https://example.org/", a, b}));
    // A drop of a file already there adds nothing, but saves and plays the feedback.
    int before = f.levelChanges;
    f.tray->add(*files);
    EXPECT_EQ(f.tray->items().size(), 4u);
    EXPECT_GT(f.levelChanges, before);
    // A second tray over the same store must show the same four items in the same order, which
    // proves that both were saved.
    f.make();
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"a note", "https://example.org/", a, b}));
}

TEST(TrayStore, DroppedLinksOfOtherSchemesAreKeptAsText) {
    TrayFixture f;
    std::unique_ptr<QMimeData> links(
        drop({"javascript:alert(1)", "mailto:a@example.org", "ftp://example.org/f", "steam://run/1"}));
    f.tray->add(*links);
    // Looked up by text, so this test does not depend on the order in which the dropped links are
    // inserted.
    std::map<std::string, TrayItemKind> kinds;
    for (const auto& item : f.tray->items()) kinds[item.text.value_or("")] = item.kind;
    EXPECT_EQ(kinds["mailto:a@example.org"], TrayItemKind::url);
    EXPECT_EQ(kinds["ftp://example.org/f"], TrayItemKind::url);
    EXPECT_EQ(kinds["javascript:alert(1)"], TrayItemKind::text);
    EXPECT_EQ(kinds["steam://run/1"], TrayItemKind::text);
}

// Typed text follows a narrower rule than dropped links. It is trimmed first, then an inner space,
// an upper-case scheme or "mailto:" leaves it as text, although a dropped "mailto:" is a link.
// Text that is blank after trimming adds no item.
TEST(TrayStore, TextsBecomeLinksOnlyByTheLinkRule) {
    struct Case {
        const char* text;
        std::optional<TrayItemKind> kind;
        const char* stored;
    } cases[] = {
        {"  https://example.org/x \n", TrayItemKind::url, "https://example.org/x"},
        {"https://example.org/a b", TrayItemKind::text, "https://example.org/a b"},
        {"HTTPS://example.org", TrayItemKind::text, "HTTPS://example.org"},
        {"mailto:a@example.org", TrayItemKind::text, "mailto:a@example.org"},
        {"   ", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        TrayFixture f;
        f.tray->addText(c.text);
        if (!c.kind) {
            EXPECT_TRUE(f.tray->items().empty()) << c.text;
            continue;
        }
        ASSERT_EQ(f.tray->items().size(), 1u) << c.text;
        EXPECT_EQ(f.tray->items()[0].kind, *c.kind) << c.text;
        EXPECT_EQ(f.tray->items()[0].text, c.stored) << c.text;
    }
}

// Covers both halves of the copy setting: which name a copy gets, and which files clearing the
// tray may delete. What counts is whether a file lies in the tray folder, not whether it is listed
// in the tray.
TEST(TrayStore, CopiedFilesTakeFreeNamesAndOnlyCopiesAreDeleted) {
    TrayFixture f;
    f.prefs.setTrayCopyFiles(true);
    std::string report = f.file("docs/Report.pdf", "original");
    fs::create_directories(f.dir / "data/Tray");
    // This file is on the disk but is no tray item, so the free name has to be found by looking at
    // the folder. "Report.pdf" is taken, which makes the copy "Report 2.pdf".
    test::writeFile(f.dir / "data/Tray/Report.pdf", "taken");
    ASSERT_TRUE(f.waitForJob([&] { f.tray->addFiles({report}); }));
    ASSERT_EQ(f.tray->items().size(), 1u);
    std::string copy = *f.tray->items()[0].path;
    EXPECT_EQ(copy, (f.dir / "data/Tray/Report 2.pdf").string());
    EXPECT_EQ(test::readFile(copy), "original");
    // A file already in the tray folder is not copied again.
    ASSERT_TRUE(f.waitForJob([&] { f.tray->addFiles({copy}); }));
    EXPECT_EQ(f.tray->items().size(), 1u);

    // A link inside the tray pointing out, and a sibling folder named like the tray.
    std::string outside = f.file("keep/precious.txt", "precious");
    // Resolving this link would lead to the file outside, so clearing must remove the link itself
    // and leave its target alone.
    fs::create_symlink(outside, f.dir / "data/Tray/link.txt");
    // "data/Tray-other" begins with the same characters as "data/Tray". A plain text prefix test
    // would count it as inside and delete the user's file.
    std::string sibling = f.file("data/Tray-other/notes.txt", "sibling");
    // With copying off the files are added where they are, without a job, so the next calls need
    // no waiting.
    f.prefs.setTrayCopyFiles(false);
    f.tray->addFiles({(f.dir / "data/Tray/link.txt").string(), sibling, outside});
    f.tray->clear();
    EXPECT_TRUE(f.tray->items().empty());
    EXPECT_FALSE(fs::exists(copy));
    // symlink_status looks at the link itself. A plain exists would follow it and report on the
    // target instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.dir / "data/Tray/link.txt")));
    EXPECT_EQ(test::readFile(outside), "precious");
    EXPECT_EQ(test::readFile(sibling), "sibling");
}

TEST(TrayStore, ActionsOpenCopyAndPreviewByKind) {
    TrayFixture f;
    std::string a = f.file("a.png"), b = f.file("b.txt");
    f.tray->addFiles({a, b});
    f.tray->addText("hello");
    f.tray->addLink("not a url at all");
    std::vector<std::string> preview;
    // Starts at a value no index here can have, so the later check for 1 also proves that the hook
    // was called.
    size_t selected = 99;
    f.tray->showPreview = [&](const std::vector<std::string>& paths, size_t at) {
        preview = paths;
        selected = at;
    };
    // A copy of the list, so the positions used below hold whatever the actions do to the tray.
    const auto items = f.tray->items();  // link, text, a, b
    f.tray->open(items[1]);
    EXPECT_EQ(f.pasteboard.contents.text, "hello");
    f.tray->open(items[0]);  // a link that does not parse does nothing
    EXPECT_TRUE(f.workspace.opened.empty());
    f.tray->open(items[3]);
    EXPECT_EQ(f.workspace.opened, std::vector<std::string>{b});
    f.tray->copy(items[2]);
    EXPECT_EQ(f.pasteboard.contents.files, std::vector<std::string>{a});
    // Copying a file must replace the earlier "hello", not add to it.
    EXPECT_FALSE(f.pasteboard.contents.text);
    // The preview gets the paths of all file items, with link and text left out, and the position
    // of the chosen one among them: b is at 3 in the tray but at 1 in the preview.
    f.tray->quickLook(items[3]);
    EXPECT_EQ(preview, (std::vector<std::string>{a, b}));
    EXPECT_EQ(selected, 1u);
    f.tray->reveal(items[2]);
    ASSERT_EQ(f.workspace.revealed.size(), 1u);
    // Dragging out carries the file's exact URL.
    std::unique_ptr<QMimeData> payload(f.tray->dragPayload(items[2]));
    EXPECT_EQ(payload->data(QStringLiteral("text/uri-list")).toStdString(), "file://" + a + "\r\n");
    // Sharing has no service here: it beeps for something, and does nothing for nothing.
    f.tray->airDrop(std::vector<TrayItem>{});
    EXPECT_EQ(f.fakes.sounds->beeps, 0);
    f.tray->share({items[1]});
    EXPECT_EQ(f.fakes.sounds->beeps, 1);
}

// A zip written entry by entry, names as given, for the crafted cases.
struct ZipEntry {
    std::string name;
    std::string data;
    mode_t type = AE_IFREG;
    std::string link;
    mode_t perm = 0644;
};
// Uses libarchive directly so that names such as "../escaped.txt" and repeated names reach the zip
// unchanged. It returns void because the ASSERT inside needs that; a failed ASSERT leaves this
// helper, not the calling test.
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    archive* out = archive_write_new();
    archive_write_set_format_zip(out);
    ASSERT_EQ(archive_write_open_filename(out, path.c_str()), ARCHIVE_OK);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.perm);
        if (!e.link.empty()) archive_entry_set_symlink(entry, e.link.c_str());
        // The size is part of the entry header, so it must be set before the header is written and
        // must match the data that follows.
        archive_entry_set_size(entry, la_int64_t(e.data.size()));
        archive_write_header(out, entry);
        if (!e.data.empty()) archive_write_data(out, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(out);
    archive_write_free(out);
}

// The archive is placed beside its source. A single item gives its own name to the zip, and
// several share "Archive.zip" in the folder of the first one.
TEST(TrayArchives, CompressingKeepsTheSourceOnTopAndNamesDuplicatesApart) {
    TrayFixture f;
    f.file("Photos/one.jpg", "1");
    f.file("Photos/deep/two.jpg", "2");
    std::string folder = (f.dir / "Photos").string();
    f.tray->addFiles({folder});
    ASSERT_TRUE(f.waitForJob([&] { f.tray->compress(f.tray->items()); }));
    EXPECT_EQ(*f.tray->items()[0].path, (f.dir / "Photos.zip").string());
    fs::create_directories(f.dir / "out");
    ASSERT_TRUE(f.archiver.extract((f.dir / "Photos.zip").string(), (f.dir / "out").string()));
    EXPECT_EQ(test::readFile(f.dir / "out/Photos/deep/two.jpg"), "2");
    // Again: the next free name.
    ASSERT_TRUE(f.waitForJob([&] { f.tray->compress({f.tray->items()[1]}); }));
    EXPECT_EQ(*f.tray->items()[0].path, (f.dir / "Photos 2.zip").string());

    // Several files, two of one name: both go into the "Archive" folder.
    TrayFixture g;
    std::string a = g.file("x/notes.txt", "first"), b = g.file("y/notes.txt", "second"), c = g.file("x/c.txt");
    g.tray->addFiles({a, b, c});
    // A text item has no file to pack, and the three names checked below show that it is passed
    // over without failing the job.
    g.tray->addText("ignored");
    ASSERT_TRUE(g.waitForJob([&] { g.tray->compress(g.tray->items()); }));
    std::string archive = *g.tray->items()[0].path;
    EXPECT_EQ(archive, (g.dir / "x/Archive.zip").string());
    fs::create_directories(g.dir / "check");
    ASSERT_TRUE(g.archiver.extract(archive, (g.dir / "check").string()));
    auto names = test::listFolder(g.dir / "check/Archive");
    // Folder listings have no fixed order. After sorting, "notes 2.txt" comes before "notes.txt"
    // because a space sorts ahead of a dot.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"c.txt", "notes 2.txt", "notes.txt"}));
    // The staging folder is gone.
    for (const auto& n : test::listFolder(g.dir / "data/Tray")) EXPECT_FALSE(n.starts_with(".staging-")) << n;
}

// A lone top folder is lifted out of the folder made for the archive, and archiver metadata beside
// it does not count as content. A dot file such as ".env" does count, so there the outer "Photos"
// stays. A lone file is not lifted out either.
TEST(TrayArchives, ExtractionFlattensOnlyALoneFolder) {
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        const char* result;  // relative to the archive's folder
    } cases[] = {
        {"folder with archiver metadata",
         {{"Photos/a.jpg", "a"}, {"__MACOSX/._Photos", "m"}, {"._Photos", "m"}, {".DS_Store", "d"}},
         "Photos 2"},
        {"folder beside a dot file of the user's", {{"Photos/a.jpg", "a"}, {".env", "secret"}}, "Photos"},
        {"one file", {{"a.txt", "a"}}, "Photos"},
        {"two entries", {{"a.txt", "a"}, {"b/c.txt", "c"}}, "Photos"},
    };
    for (const auto& c : cases) {
        TrayFixture f;
        std::string zip = (f.dir / "Photos.zip").string();
        writeZip(zip, c.entries);
        f.tray->addFiles({zip});
        ASSERT_TRUE(f.waitForJob([&] { f.tray->extract(f.tray->items()[0]); })) << c.name;
        EXPECT_EQ(*f.tray->items()[0].path, (f.dir / c.result).string()) << c.name;
        // Archive and inner folder are both called "Photos", so the lifted folder takes the next
        // name. Its files must sit directly in it, and no empty "Photos" may remain.
        if (std::string(c.result) == "Photos 2") {
            EXPECT_EQ(test::readFile(f.dir / "Photos 2/a.jpg"), "a");
            EXPECT_FALSE(fs::exists(f.dir / "Photos"));
        }
    }
}

// Refusals must make extraction return false and write nothing outside the target. The later parts
// check repeated names, permission bits and the size cap.
TEST(TrayArchives, CraftedArchivesCannotEscapeOverwriteOrExplode) {
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"climbing out", {{"../escaped.txt", "x"}}},
        {"absolute path", {{"/tmp/brimlet-absolute-escape.txt", "x"}}},
        {"link out, then through it", {{"out", "", AE_IFLNK, "../../"}, {"out/escaped.txt", "x"}}},
        {"absolute link", {{"etc", "", AE_IFLNK, "/etc"}}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        std::string zip = (dir / "crafted.zip").string();
        writeZip(zip, c.entries);
        // The target lies two levels down so that a climb still lands inside the temporary folder,
        // where it can be seen: "../" reaches "a", and the link to "../../" reaches the top.
        fs::create_directories(dir / "a/b");
        LibArchiveArchiver archiver;
        EXPECT_FALSE(archiver.extract(zip, (dir / "a/b").string())) << c.name;
        EXPECT_FALSE(fs::exists(dir / "a/escaped.txt")) << c.name;
        EXPECT_FALSE(fs::exists(dir / "escaped.txt")) << c.name;
        EXPECT_FALSE(fs::exists("/tmp/brimlet-absolute-escape.txt")) << c.name;
    }
    // A second entry of one name is kept beside the first.
    test::TempDir dir;
    // One numbered by the archive itself is stepped over by the next copy.
    writeZip((dir / "dup.zip").string(),
             {{"same.txt", "first"}, {"same.txt", "second"}, {"same 3.txt", "third"}, {"same.txt", "fourth"}});
    fs::create_directories(dir / "dup");
    ASSERT_TRUE(LibArchiveArchiver().extract((dir / "dup.zip").string(), (dir / "dup").string()));
    // The second entry finds "same.txt" taken and becomes "same 2.txt". The third brings the name
    // "same 3.txt" itself, so the fourth tries 2 and 3, finds both taken, and becomes "same
    // 4.txt".
    EXPECT_EQ(test::readFile(dir / "dup/same.txt"), "first");
    EXPECT_EQ(test::readFile(dir / "dup/same 2.txt"), "second");
    EXPECT_EQ(test::readFile(dir / "dup/same 3.txt"), "third");
    EXPECT_EQ(test::readFile(dir / "dup/same 4.txt"), "fourth");
    // Set-id bits never survive.
    writeZip((dir / "suid.zip").string(), {{"tool", "#!/bin/sh\n", AE_IFREG, "", 04755}});
    fs::create_directories(dir / "out");
    ASSERT_TRUE(LibArchiveArchiver().extract((dir / "suid.zip").string(), (dir / "out").string()));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out/tool").c_str(), &st), 0);
    // The mask covers set-user-id, set-group-id and the sticky bit; the entry was packed with
    // 04755.
    EXPECT_EQ(st.st_mode & 07000, 0u);
    // A bomb stops at the cap.
    writeZip((dir / "bomb.zip").string(), {{"zeros", std::string(4 << 20, '\0')}});
    // 4 MiB of zeros packs into less than 100000 bytes, far below the 1 MiB cap used next. Only
    // the unpacked size can reveal it, and the partly written file has to be removed.
    EXPECT_LT(fs::file_size(dir / "bomb.zip"), 100000u);
    fs::create_directories(dir / "bomb");
    EXPECT_FALSE(LibArchiveArchiver(1 << 20).extract((dir / "bomb.zip").string(), (dir / "bomb").string()));
    EXPECT_FALSE(fs::exists(dir / "bomb/zeros"));
}

// Links are read against the folder as it is on the disk: a link through an
// earlier one, or one that a later link turns into a way out, is refused and
// takes the whole extraction back with it.
TEST(TrayArchives, ChainsOfLinksNeverLeadOutOfTheFolder) {
    // In the first case, counting path parts is not enough: "x/x/x/../.." seems to go three down
    // and two up and so stay inside. But x is the folder itself, so on the disk the path is the
    // target plus two steps up, and "root/escaped.txt" would land at the top of the temporary
    // folder.
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"a link to the folder climbed out of",
         {{"x", "", AE_IFLNK, "."}, {"root", "", AE_IFLNK, "x/x/x/../.."}, {"root/escaped.txt", "x"}}},
        {"up through a link one level down",
         {{"d/l1", "", AE_IFLNK, ".."}, {"l2", "", AE_IFLNK, "d/l1/.."}, {"l2/escaped.txt", "x"}}},
        {"a dangling link made a way out later",
         {{"l3", "", AE_IFLNK, "sub/up/.."},
          {"d/up", "", AE_IFLNK, ".."},
          {"sub", "", AE_IFLNK, "d"},
          {"l3/escaped.txt", "x"}}},
    };
    // In the second case "d/l1" is the target, so "d/l1/.." is its parent "a". In the third, l3
    // points nowhere when it is written and leads to "a" only once "d/up" and "sub" exist, so a
    // check made just at the link's creation would miss it.
    for (const auto& c : cases) {
        test::TempDir dir;
        std::string zip = (dir / "chain.zip").string();
        writeZip(zip, c.entries);
        fs::create_directories(dir / "a/b");
        EXPECT_FALSE(LibArchiveArchiver().extract(zip, (dir / "a/b").string())) << c.name;
        EXPECT_FALSE(fs::exists(dir / "a/escaped.txt")) << c.name;
        EXPECT_FALSE(fs::exists(dir / "escaped.txt")) << c.name;
        // The links and folders made before the refusal must be gone too, not only the escaping
        // file.
        EXPECT_EQ(test::listFolder(dir / "a/b"), std::vector<std::string>{}) << c.name;
    }
    // Links that stay inside, through each other, are kept.
    test::TempDir dir;
    writeZip((dir / "ok.zip").string(),
             {{"d/file.txt", "inside"}, {"d/self", "", AE_IFLNK, "."}, {"l", "", AE_IFLNK, "d/self/self/file.txt"}});
    fs::create_directories(dir / "ok");
    ASSERT_TRUE(LibArchiveArchiver().extract((dir / "ok.zip").string(), (dir / "ok").string()));
    // "d/self" is d again, so the path comes down to "d/file.txt". This guards against refusing
    // every link that passes through another.
    EXPECT_EQ(test::readFile(dir / "ok/l"), "inside");
}

// The cap counts the whole archive, not each entry; a disk with less room
// than the archive holds stops it, and what was written goes.
TEST(TrayArchives, TheCapAndTheDisksRoomBoundTheWholeArchive) {
    test::TempDir dir;
    // 768 KiB each: one entry fits under the 1 MiB cap, while two make 1.5 MiB and exceed it. The
    // first entry is written in full and must still be removed.
    std::string zeros(768 << 10, '\0');
    writeZip((dir / "split.zip").string(), {{"one", zeros}, {"two", zeros}});
    fs::create_directories(dir / "split");
    EXPECT_FALSE(LibArchiveArchiver(1 << 20).extract((dir / "split.zip").string(), (dir / "split").string()));
    EXPECT_EQ(test::listFolder(dir / "split"), std::vector<std::string>{});

    test::SmallDisk disk(1 << 20);
    // Mounting needs rights that a test machine may not give. Skipping ends the test here, after
    // the cap has already been checked.
    if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small file system here";
    writeZip((dir / "large.zip").string(), {{"small.txt", "fits"}, {"large", std::string(4 << 20, '\0')}});
    EXPECT_FALSE(LibArchiveArchiver().extract((dir / "large.zip").string(), disk.path().string()));
    EXPECT_EQ(test::listFolder(disk.path()), std::vector<std::string>{});
}

TEST(TrayArchives, AFailedExtractionBeepsAndAddsNothing) {
    TrayFixture f;
    std::string zip = f.file("broken.zip", "not a zip");
    f.tray->addFiles({zip});
    EXPECT_FALSE(f.waitForJob([&] { f.tray->extract(f.tray->items()[0]); }));
    EXPECT_EQ(f.tray->items().size(), 1u);
    EXPECT_EQ(f.fakes.sounds->beeps, 1);
    // A refused archive leaves no partial folder behind.
    writeZip((f.dir / "escape.zip").string(), {{"inside.txt", "x"}, {"../out.txt", "x"}});
    f.tray->addFiles({(f.dir / "escape.zip").string()});
    EXPECT_FALSE(f.waitForJob([&] { f.tray->extract(f.tray->items()[0]); }));
    EXPECT_FALSE(fs::exists(f.dir / "escape")) << "partial folder left";
    EXPECT_FALSE(f.tray->busyMessage());
    // A link item ending in .zip is no archive.
    f.tray->addLink("https://example.org/a.zip");
    // No waiting here: no job starts, so no finished signal would come. The empty busy message
    // shows it at once.
    f.tray->extract(f.tray->items()[0]);
    EXPECT_FALSE(f.tray->busyMessage());
}

// Claiming creates the file or folder, which is what keeps two callers from getting one name. The
// first claim holds "Report 2.pdf", so the second gets "Report 3.pdf". An empty extension adds no
// dot, so the folder "Report" does not clash with "Report.pdf".
TEST(TrayFileWork, ClaimedNamesSkipOnesTakenMeanwhile) {
    test::TempDir dir;
    test::writeFile(dir / "Report.pdf", "");
    auto first = TrayFileWork::claimUniquePath(dir.path().string(), "Report", "pdf", TrayFileWork::Claim::file);
    auto second = TrayFileWork::claimUniquePath(dir.path().string(), "Report", "pdf", TrayFileWork::Claim::file);
    EXPECT_EQ(first, (dir / "Report 2.pdf").string());
    EXPECT_EQ(second, (dir / "Report 3.pdf").string());
    auto folder = TrayFileWork::claimUniquePath(dir.path().string(), "Report", "", TrayFileWork::Claim::folder);
    EXPECT_EQ(folder, (dir / "Report").string());
    EXPECT_TRUE(fs::is_directory(*folder));
}

// Columns 0 to 3 are opaque red and 4 to 7 fully transparent, so tests sample x = 1 for colour and
// x = 6 for transparency.
QImage halfTransparent() {
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 6; ++y) image.setPixelColor(x, y, QColor(200, 30, 40));
    return image;
}

TEST(TrayConversions, EachTargetWritesItsFormat) {
    struct Case {
        ConvertibleFormat format;
        const char* name;
        const char* readAs;
    } cases[] = {
        {ConvertibleFormat::jpeg, "photo.jpg", "jpeg"},
        {ConvertibleFormat::tiff, "photo.tiff", "tiff"},
        {ConvertibleFormat::png, "photo.png", "png"},
        {ConvertibleFormat::pdf, "photo.pdf", nullptr},
    };
    for (const auto& c : cases) {
        TrayFixture f;
        std::string source = (f.dir / "photo.webp").string();
        ASSERT_TRUE(halfTransparent().save(QString::fromStdString(source), "WEBP", 100));  // lossless
        f.tray->addFiles({source});
        ASSERT_TRUE(f.waitForJob([&] { f.tray->convert(f.tray->items()[0], c.format); })) << c.name;
        std::string output = *f.tray->items()[0].path;
        EXPECT_EQ(output, (f.dir / c.name).string());
        // The PDF is checked by its leading signature only, as there are no pixels to compare.
        if (!c.readAs) {
            EXPECT_EQ(test::readFile(output).substr(0, 5), "%PDF-");
            continue;
        }
        QImage read(QString::fromStdString(output), c.readAs);
        ASSERT_FALSE(read.isNull()) << c.name;
        EXPECT_EQ(read.size(), QSize(8, 6));
        QColor left = read.pixelColor(1, 3), right = read.pixelColor(6, 3);
        // The margin of 12 leaves room for lossy JPEG rounding.
        EXPECT_NEAR(left.red(), 200, 12) << c.name;
        if (c.format == ConvertibleFormat::jpeg) {
            EXPECT_GT(right.red(), 240);  // transparency on white
            EXPECT_GT(right.blue(), 240);
        }
    }
    // Converting again takes the next name; a file that is no image beeps.
    TrayFixture f;
    std::string png = (f.dir / "shot.png").string();
    ASSERT_TRUE(halfTransparent().save(QString::fromStdString(png), "PNG"));
    f.tray->addFiles({png});
    // Kept as a copy because the first conversion puts its result in front, and converting the
    // first item again would then start from the JPEG.
    TrayItem shot = f.tray->items()[0];
    ASSERT_TRUE(f.waitForJob([&] { f.tray->convert(shot, ConvertibleFormat::jpeg); }));
    ASSERT_TRUE(f.waitForJob([&] { f.tray->convert(shot, ConvertibleFormat::jpeg); }));
    EXPECT_EQ(*f.tray->items()[0].path, (f.dir / "shot 2.jpg").string());
    std::string bogus = f.file("bogus.png", "no image");
    f.tray->addFiles({bogus});
    EXPECT_FALSE(f.waitForJob([&] { f.tray->convert(f.tray->items()[0], ConvertibleFormat::jpeg); }));
    EXPECT_FALSE(fs::exists(f.dir / "bogus.jpg"));
    EXPECT_EQ(f.fakes.sounds->beeps, 1);
}

TEST(TrayConversions, HEICPhotosAreReadWrittenAndThumbnailed) {
    // Written to HEIC and read back by libheif, colours and transparency kept.
    TrayFixture f;
    std::string source = (f.dir / "photo.png").string();
    QImage big(64, 48, QImage::Format_ARGB32);
    big.fill(Qt::transparent);
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 48; ++y) big.setPixelColor(x, y, QColor(200, 30, 40));
    ASSERT_TRUE(big.save(QString::fromStdString(source), "PNG"));
    f.tray->addFiles({source});
    ASSERT_TRUE(f.waitForJob([&] { f.tray->convert(f.tray->items()[0], ConvertibleFormat::heic); }));
    std::string heic = *f.tray->items()[0].path;
    EXPECT_EQ(heic, (f.dir / "photo.heic").string());
    QString heicPath = QString::fromStdString(heic);
    ASSERT_TRUE(HeifImageCodec::isHeif(heicPath));
    EXPECT_FALSE(HeifImageCodec::isHeif(QString::fromStdString(source)));
    EXPECT_EQ(HeifImageCodec::size(heicPath), QSize(64, 48));
    QImage read = HeifImageCodec::read(heicPath);
    ASSERT_EQ(read.size(), QSize(64, 48));
    // HEIC coding is lossy, so the samples at x = 8 and x = 56 stay well away from the colour edge
    // at 32, and the margins are wider than in the other formats.
    EXPECT_NEAR(read.pixelColor(8, 24).red(), 200, 24);
    EXPECT_LT(read.pixelColor(56, 24).alpha(), 30);

    // A HEIC photo converts to each other format and has a thumbnail.
    EXPECT_EQ(Thumbnails::of(heic, 32).size(), QSize(32, 24));
    for (auto format : {ConvertibleFormat::png, ConvertibleFormat::jpeg, ConvertibleFormat::tiff,
                        ConvertibleFormat::pdf}) {
        // Looked up again by path in each round, since each finished conversion pushes the photo
        // further down the list.
        TrayItem photo = *std::find_if(f.tray->items().begin(), f.tray->items().end(),
                                       [&](const TrayItem& i) { return i.path == heic; });
        EXPECT_TRUE(f.waitForJob([&] { f.tray->convert(photo, format); })) << int(format);
    }
    // The original "photo.png" is still there, so the PNG made from the HEIC file is "photo
    // 2.png".
    QImage png(QString::fromStdString((f.dir / "photo 2.png").string()));
    ASSERT_EQ(png.size(), QSize(64, 48));
    EXPECT_NEAR(png.pixelColor(8, 24).red(), 200, 24);
    EXPECT_EQ(f.fakes.sounds->beeps, 0);

    // A file named .heic that is no picture beeps.
    std::string bogus = f.file("fake.heic", "not a picture at all");
    f.tray->addFiles({bogus});
    EXPECT_FALSE(f.waitForJob([&] { f.tray->convert(f.tray->items()[0], ConvertibleFormat::png); }));
    EXPECT_TRUE(Thumbnails::of(bogus, 32).isNull());
}

TEST(TrayConversions, APalettePictureKeepsItsTransparencyInTIFF) {
    TrayFixture f;
    QImage palette = halfTransparent().convertToFormat(QImage::Format_Indexed8);
    ASSERT_TRUE(palette.hasAlphaChannel());
    std::string source = (f.dir / "icon.png").string();
    ASSERT_TRUE(palette.save(QString::fromStdString(source), "PNG"));
    // Makes sure the saved file really reads back as a palette image; otherwise the conversion
    // below would not test the palette case at all.
    ASSERT_EQ(QImage(QString::fromStdString(source)).format(), QImage::Format_Indexed8);
    f.tray->addFiles({source});
    ASSERT_TRUE(f.waitForJob([&] { f.tray->convert(f.tray->items()[0], ConvertibleFormat::tiff); }));
    QImage tiff(QString::fromStdString((f.dir / "icon.tiff").string()), "tiff");
    ASSERT_FALSE(tiff.isNull());
    EXPECT_NEAR(tiff.pixelColor(1, 3).red(), 200, 12);
    EXPECT_EQ(tiff.pixelColor(1, 3).alpha(), 255);
    EXPECT_EQ(tiff.pixelColor(6, 3).alpha(), 0);  // not painted black
}

}  // namespace
}  // namespace brimlet
