/*
 * Pins down the rules for the tray's item list: how new items merge in, which ones go when files
 * vanish, how free names are numbered, which paths count as stored copies, and what reaches
 * tray.json. TrayLogic sees the disk through a predicate on a path, so its tests pass in sets or
 * lambdas and need no real files. The TrayFile tests go through a store in a temporary folder
 * instead. Items come from two small builders that share one counter for their ids.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/items/ConvertibleFormat.h"
#include "core/items/ItemPath.h"
#include "core/items/TrayItem.h"
#include "core/items/TrayLogic.h"
#include "core/storage/BrimletDataStore.h"
#include "core/storage/BrimletDateCoding.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

// Shared by file() and text(), so two items with equal contents still differ in id and a test can
// tell which of them survived.
int counter = 0;

TrayItem file(std::optional<std::string> path) {
    return {"F" + std::to_string(++counter), TrayItemKind::file, std::move(path), std::nullopt, Date()};
}
// A link keeps its address in the text field too, so the kind alone tells a url item from a note.
TrayItem text(std::optional<std::string> t, TrayItemKind kind = TrayItemKind::text) {
    return {"T" + std::to_string(++counter), kind, std::nullopt, std::move(t), Date()};
}

std::vector<std::string> ids(const std::vector<TrayItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.id);
    return out;
}

// The set moves into the returned closure, which therefore outlives the caller's temporary.
// Matching is by exact string: "/a/" is not found when the set holds "/a".
TrayLogic::PathTest takenAmong(std::set<std::string> taken) {
    return [taken = std::move(taken)](const std::string& path) { return taken.contains(path); };
}

TEST(TrayLogic, NewItemsGoToTheFrontInTheirOrder) {
    TrayItem x = file("/x"), y = text("y"), z = file("/z");
    EXPECT_EQ(ids(TrayLogic::add({x, y}, {z})), ids({x, y, z}));
}

TEST(TrayLogic, DuplicatesAreDroppedAndTheOlderItemStays) {
    TrayItem old = file("/a/Report.pdf");
    old.addedAt = Date::fromSecondsSince1970(100);
    TrayItem other = text("note");
    std::vector<TrayItem> current = {other, old};
    auto result = TrayLogic::add({file("/a/Report.pdf")}, current);
    // The incoming item has a new id, so equality with the old list shows that it was discarded
    // and that the older one kept its place behind the note.
    EXPECT_EQ(result, current);

    // [A, B, C] into an empty list where C has A's path: the later one survives.
    TrayItem a = file("/p"), b = file("/q"), c = file("/p");
    // Within one batch the later duplicate wins, the reverse of the rule against the existing
    // list, where the item already there wins.
    EXPECT_EQ(ids(TrayLogic::add({a, b, c}, {})), ids({b, c}));

    struct Case {
        TrayItem incoming;
        TrayItem existing;
        bool duplicate;
    };
    // Items match only within one kind. Two texts without content are duplicates, but two files
    // without a path are not, as nothing shows that they mean the same file. Spaces, letter case
    // and a trailing slash all count as differences.
    const Case cases[] = {
        {text("hello"), text("hello"), true},
        {text("hello"), text("hello", TrayItemKind::url), false},
        {text("hello", TrayItemKind::url), text("hello", TrayItemKind::url), true},
        {text(" hello"), text("hello"), false},
        {text("Hello"), text("hello"), false},
        {text(std::nullopt), text(std::nullopt), true},
        {text(std::nullopt), text(""), false},
        {file(std::nullopt), file(std::nullopt), false},
        {file("/a"), text("/a"), false},
        {file("/a"), file("/a/"), false},
        // Texts compare as Unicode text: a decomposed accent is the same text.
        {text("Cafe\u0301"), text("Café"), true},
        {text("https://example.org/cafe\u0301", TrayItemKind::url), text("https://example.org/café", TrayItemKind::url),
         true},
        {text("\uFB01le"), text("file"), false},
        // File names are bytes here: two spellings are two files on disk.
        {file("/a/Cafe\u0301"), file("/a/Café"), false},
    };
    for (const auto& c : cases) {
        auto merged = TrayLogic::add({c.incoming}, {c.existing});
        // One item meets one item, so a size of 1 means that the incoming one was dropped and 2
        // that both stayed.
        EXPECT_EQ(merged.size(), c.duplicate ? 1u : 2u) << c.incoming.text.value_or(c.incoming.path.value_or("-"));
    }
}

TEST(TrayLogic, PruningDropsOnlyFileItemsWhoseFileIsGone) {
    TrayItem gone = file("/gone"), kept = file("/kept"), pathless = file(std::nullopt), t = text("t"),
             u = text("u", TrayItemKind::url);
    std::vector<TrayItem> items = {gone, t, kept, pathless, u};
    // The predicate answers "does it exist" here, so only /kept is present. The file item without
    // a path stays, since there is nothing to look up, and texts and links are not asked about.
    EXPECT_EQ(ids(TrayLogic::pruneMissing(items, takenAmong({"/kept"}))), ids({t, kept, pathless, u}));
    EXPECT_EQ(ids(TrayLogic::pruneMissing(items, [](const std::string&) { return false; })), ids({t, pathless, u}));
}

TEST(TrayLogic, UniquePathNumbersFromTwo) {
    struct Case {
        std::string dir, base, ext;
        std::set<std::string> taken;
        std::string expected;
    };
    // The plain name is tried first, then numbers from 2. In the first row Report.pdf and Report
    // 2.pdf are taken, which gives Report 3.pdf; in the last row the plain name is free, so the
    // taken 2 does not matter. An empty extension adds no dot, and a trailing slash on the folder
    // is not doubled.
    const Case cases[] = {
        {"/a", "Report", "pdf", {"/a/Report.pdf", "/a/Report 2.pdf"}, "/a/Report 3.pdf"},
        {"/a", "Report", "pdf", {}, "/a/Report.pdf"},
        {"/a/", "Report", "", {"/a/Report"}, "/a/Report 2"},
        {"/a", "Report", "", {}, "/a/Report"},
        {"/a", "Report", "pdf", {"/a/Report 2.pdf"}, "/a/Report.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrayLogic::uniquePath(c.dir, c.base, c.ext, takenAmong(c.taken)), c.expected) << c.expected;
}

TEST(TrayLogic, UniquePathGivesUpInsteadOfLoopingForEver) {
    int asked = 0;
    auto result = TrayLogic::uniquePath("/a", "x", "png", [&](const std::string&) {
        ++asked;
        return true;
    });
    EXPECT_FALSE(result);
    // The plain name is one question and the numbers 2 to 10000 are 9999 more, which together make
    // the limit of 10000.
    EXPECT_EQ(asked, TrayLogic::uniquePathLimit);
    // The last number tried still works.
    auto last = TrayLogic::uniquePath("/a", "x", "", [](const std::string& p) { return p != "/a/x 10000"; });
    EXPECT_EQ(last, "/a/x 10000");
}

TEST(TrayLogic, NumberedNamesResumedAskEachNumberOnce) {
    std::set<std::string> taken = {"/a/x.png"};
    std::vector<std::string> asked;
    auto exists = [&](const std::string& p) {
        asked.push_back(p);
        return taken.contains(p);
    };
    // The counter is passed by reference and moves past each number tried, so a later call resumes
    // where the last one stopped. It starts at 2 because the plain name is already known to be
    // taken.
    int next = 2;
    for (const char* expected : {"/a/x 2.png", "/a/x 3.png", "/a/x 4.png"}) {
        auto got = TrayLogic::uniquePathFrom(next, "/a", "x", "png", exists);
        ASSERT_EQ(got, expected);
        // Stands in for creating the file. The assertion above must stop the test on an empty
        // result, or this would dereference nothing.
        taken.insert(*got);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"/a/x 2.png", "/a/x 3.png", "/a/x 4.png"}));
    // A name taken by someone else on the way is stepped over, once.
    taken.insert("/a/x 5.png");
    asked.clear();
    // The loop left the counter at 5. That name is taken, so 6 is the answer, after two questions.
    EXPECT_EQ(TrayLogic::uniquePathFrom(next, "/a", "x", "png", exists), "/a/x 6.png");
    EXPECT_EQ(asked, (std::vector<std::string>{"/a/x 5.png", "/a/x 6.png"}));
    // Past the limit nothing is asked any more.
    next = TrayLogic::uniquePathLimit;
    asked.clear();
    EXPECT_EQ(TrayLogic::uniquePathFrom(next, "/a", "y", "", exists), "/a/y 10000");
    // The call before used up number 10000 and left the counter beyond the limit, so this one
    // returns empty without asking, and the count of questions stays at 1.
    EXPECT_FALSE(TrayLogic::uniquePathFrom(next, "/a", "y", "", exists));
    EXPECT_EQ(asked.size(), 1u);
}

// Removing or clearing deletes only the tray's own copies.
TEST(TrayLogic, StoredCopiesLieInsideTheTrayFolderOnTheNormalisedPath) {
    const std::string tray = "/data/BrimletBrimlet/Tray";
    struct Case {
        std::string path;
        bool inside;
    };
    // Doubled slashes and "." are ignored, but a ".." rules the path out even where it would end
    // up inside, as in Tray/a/../b. The tray folder itself is not a copy, and the match must end
    // at a slash, so TrayOld and "Tray Copies" do not pass as Tray.
    const Case cases[] = {
        {"/data/BrimletBrimlet/Tray/Report.pdf", true},
        {"/data/BrimletBrimlet/Tray/folder/inner.txt", true},
        {"/data/BrimletBrimlet/Tray/./Report.pdf", true},
        {"/data/BrimletBrimlet//Tray//Report.pdf", true},
        {"/data/BrimletBrimlet/Tray", false},
        {"/data/BrimletBrimlet/Tray/", false},
        {"/data/BrimletBrimlet/Tray/.", false},
        {"/data/BrimletBrimlet/Tray/../tasks.json", false},
        {"/data/BrimletBrimlet/Tray/../../../home/user/.ssh/id_rsa", false},
        {"/data/BrimletBrimlet/Tray/a/../b", false},
        {"/data/BrimletBrimlet/Tray..", false},
        {"/data/BrimletBrimlet/TrayOld/Report.pdf", false},
        {"/data/BrimletBrimlet/Tray Copies/Report.pdf", false},
        {"Tray/Report.pdf", false},
        {"/home/user/Report.pdf", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrayLogic::isStoredCopy(file(c.path), tray), c.inside) << c.path;
        EXPECT_EQ(TrayLogic::isStoredCopy(file(c.path), tray + "/"), c.inside) << c.path << " (folder with /)";
    }
    // The kind decides as well: a note whose text happens to look like a tray path owns no file.
    EXPECT_FALSE(TrayLogic::isStoredCopy(text("/data/BrimletBrimlet/Tray/x"), tray));
    EXPECT_FALSE(TrayLogic::isStoredCopy(file(std::nullopt), tray));
}

TEST(TrayItem, DisplayNameExtensionAndArchive) {
    const std::string sixty(60, 'a');
    std::string flags;
    for (int i = 0; i < 61; ++i) flags += "\U0001F1EB\U0001F1F7";  // 61 flags, two code points each
    struct Case {
        TrayItem item;
        std::string name;
        std::string extension;
        bool archive;
    };
    // Only the last suffix counts, in lower case, so backup.tar.gz gives gz and is no archive. A
    // leading dot starts no extension, and a trailing slash is ignored. Text is trimmed, and past
    // sixty characters it is cut and given an ellipsis.
    const Case cases[] = {
        {file("/a/Report.pdf"), "Report.pdf", "pdf", false},
        {file("/x/Archive.ZIP"), "Archive.ZIP", "zip", true},
        {file("/x/backup.tar.gz"), "backup.tar.gz", "gz", false},
        {file("/x/folder/"), "folder", "", false},
        {file("/x/.profile"), ".profile", "", false},
        {file(std::nullopt), "", "", false},
        {text(sixty), sixty, "", false},
        {text(sixty + "b"), sixty + "\u2026", "", false},
        {text(" \n hello \t\n"), "hello", "", false},
        {text(std::nullopt), "", "", false},
        {text("https://example.org/files.zip", TrayItemKind::url), "https://example.org/files.zip", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.item.displayName(), c.name);
        EXPECT_EQ(c.item.fileExtension(), c.extension) << c.name;
        EXPECT_EQ(c.item.isArchive(), c.archive) << c.name;
    }
    // A flag takes 8 bytes in UTF-8, two code points of 4 bytes. Keeping 60 * 8 = 480 bytes shows
    // that the limit counts visible characters and that no flag is split in half.
    EXPECT_EQ(text(flags).displayName(), flags.substr(0, 60 * 8) + "\u2026");
    // The extension is computed for every kind, from the path alone.
    TrayItem oddLink = text("x", TrayItemKind::url);
    oddLink.path = "/x/a.zip";
    EXPECT_EQ(oddLink.fileExtension(), "zip");
    // The archive test also looks at the kind, so a link with a zip path is not one.
    EXPECT_FALSE(oddLink.isArchive());
}

TEST(ItemPath, SplitsNamesTheSameWayEverywhere) {
    EXPECT_EQ(ItemPath::lastComponent("/"), "/");
    EXPECT_EQ(ItemPath::lastComponent(""), "");
    EXPECT_EQ(ItemPath::baseName("/a/b.c.png"), "b.c");
    // A final dot belongs to the base name, so base name and extension together still give back
    // the whole name.
    EXPECT_EQ(ItemPath::baseName("/a/notes."), "notes.");
    EXPECT_EQ(ItemPath::extension("/a/notes."), "");
    EXPECT_EQ(ItemPath::deletingLastComponent("/a/b.png"), "/a");
    EXPECT_EQ(ItemPath::deletingLastComponent("/b.png"), "/");
    EXPECT_EQ(ItemPath::appending("/", "x"), "/x");
}

TEST(ConvertibleFormat, TitlesExtensionsAndTargets) {
    using enum ConvertibleFormat;
    EXPECT_EQ(allCases<ConvertibleFormat>(), (std::array{png, jpeg, heic, tiff, pdf}));
    EXPECT_EQ(ConvertibleFormatInfo::title(jpeg), "JPEG");
    EXPECT_EQ(ConvertibleFormatInfo::fileExtension(jpeg), "jpg");
    EXPECT_EQ(ConvertibleFormatInfo::fileExtension(tiff), "tiff");
    EXPECT_EQ(enumFromRaw<ConvertibleFormat>("heic"), heic);
    // Raw values and file extensions are separate: the raw value is "jpeg", while the files it
    // writes end in "jpg".
    EXPECT_FALSE(enumFromRaw<ConvertibleFormat>("jpg"));
    EXPECT_EQ(ConvertibleFormatInfo::imageExtensions().size(), 10u);

    struct Case {
        std::string extension;
        std::vector<ConvertibleFormat> targets;
    };
    // The source's own format is left out, whichever spelling or case the extension has: jpg and
    // JPEG both drop jpeg, and HEIF drops heic. Sources that are no output format, such as gif,
    // get all five. A pdf is a target but not a source.
    const Case cases[] = {
        {"PNG", {jpeg, heic, tiff, pdf}},
        {"jpg", {png, heic, tiff, pdf}},
        {"JPEG", {png, heic, tiff, pdf}},
        {"HEIF", {png, jpeg, tiff, pdf}},
        {"tif", {png, jpeg, heic, pdf}},
        {"gif", {png, jpeg, heic, tiff, pdf}},
        {"webp", {png, jpeg, heic, tiff, pdf}},
        {"bmp", {png, jpeg, heic, tiff, pdf}},
        {"pdf", {}},
        {"zip", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertibleFormatInfo::targets(c.extension), c.targets) << c.extension;
}

TEST(ConvertibleFormat, OutputReplacesTheExtensionBesideTheSource) {
    auto none = takenAmong({});
    EXPECT_EQ(ConvertibleFormatInfo::outputPath("/a/photo.png", ConvertibleFormat::jpeg, none), "/a/photo.jpg");
    EXPECT_EQ(ConvertibleFormatInfo::outputPath("/a/photo.png", ConvertibleFormat::jpeg, takenAmong({"/a/photo.jpg"})),
              "/a/photo 2.jpg");
    EXPECT_EQ(ConvertibleFormatInfo::outputPath("/a/b.c.png", ConvertibleFormat::jpeg, none), "/a/b.c.jpg");
    EXPECT_EQ(ConvertibleFormatInfo::outputPath("/a/scan", ConvertibleFormat::pdf, none), "/a/scan.pdf");
    // With all names taken the numbering gives up, and the empty result is passed on to the
    // caller.
    EXPECT_FALSE(
        ConvertibleFormatInfo::outputPath("/a/x.png", ConvertibleFormat::pdf, [](const std::string&) { return true; }));
}

TEST(TrayFile, RoundTripsAndRefusesUnknownKinds) {
    test::TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    std::vector<TrayItem> items = {
        {"0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", TrayItemKind::file, "/a/Report.pdf", std::nullopt,
         *BrimletDateCoding::date("2025-01-01T10:00:00.500Z")},
        {"1F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", TrayItemKind::url, std::nullopt, "https://example.org",
         *BrimletDateCoding::date("2025-01-01T09:00:00Z")},
    };
    ASSERT_TRUE(store.saveTray(items));
    EXPECT_EQ(store.loadTray(), items);
    std::string saved = test::readFile(dir / "tray.json");
    // Each item lacks either a path or a text. An absent field is left out of the file, not
    // written as null, though the reader below accepts null as well.
    EXPECT_EQ(saved.find("null"), std::string::npos);

    test::writeFile(dir / "tray.json", R"([{"id": "0f8e2b3c-1d2e-4f50-8a9b-0c1d2e3f4a5b", "kind": "text",
                                            "addedAt": "2025-01-01T10:00:00Z", "path": null}])");
    auto loaded = store.loadTray();
    ASSERT_EQ(loaded.size(), 1u);
    // Ids are turned to upper case on loading, so the same id in another case compares equal to a
    // saved one.
    EXPECT_EQ(loaded[0].id, "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B");
    EXPECT_FALSE(loaded[0].path);
    EXPECT_FALSE(loaded[0].text);

    test::writeFile(dir / "tray.json", R"([{"id": "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", "kind": "folder",
                                            "addedAt": "2025-01-01T10:00:00Z"}])");
    EXPECT_TRUE(store.loadTray().empty());
}

TEST(TrayLogic, OnlyAFolderBesideArchiverMetadataIsFlattened) {
    using E = TrayLogic::ExtractedEntry;
    struct Case {
        std::vector<E> entries;
        std::optional<std::string> flattened;
    } cases[] = {
        {{{"Photos", true}}, "Photos"},
        {{{"Photos", true}, {"__MACOSX", true}, {"._Photos", false}, {".DS_Store", false}}, "Photos"},
        {{{"Photos", true}, {".hidden", false}}, std::nullopt},  // a dot file of the user's stays with its folder
        {{{"notes.txt", false}}, std::nullopt},
        {{{"Photos", true}, {"More", true}}, std::nullopt},
        {{{"__MACOSX", true}}, std::nullopt},
        {{}, std::nullopt},
    };
    // The result is the name of the one real folder, and only if nothing else but __MACOSX,
    // .DS_Store or "._" entries lies beside it. A lone __MACOSX does not count as that folder.
    for (const auto& c : cases) EXPECT_EQ(TrayLogic::folderToFlatten(c.entries), c.flattened);
}

TEST(TrayFile, NonUTF8FileNamesRoundTripByteForByte) {
    test::TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    // The byte E9 is not valid UTF-8 here, and the literal percent sign checks that escaping can
    // be undone without confusion.
    const std::string latin1 = "/home/u/r\xe9sum\xe9 100%.txt";
    std::vector<TrayItem> items = {{"0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", TrayItemKind::file, latin1, std::nullopt,
                                    *BrimletDateCoding::date("2025-01-01T10:00:00Z")}};
    ASSERT_TRUE(store.saveTray(items));
    EXPECT_EQ(store.loadTray(), items);
    // Readers that know only "path" still find readable text there.
    std::string saved = test::readFile(dir / "tray.json");
    EXPECT_NE(saved.find("r\uFFFDsum"), std::string::npos) << saved;
    // The exact bytes travel as a file URL: E9 becomes %E9, the space %20 and the percent sign
    // %25. The slashes appear as "\/" because the JSON writer escapes them.
    EXPECT_NE(saved.find("file:\\/\\/\\/home\\/u\\/r%E9sum%E9%20100%25.txt"), std::string::npos) << saved;
}

TEST(ItemPath, FileURLsCarryExactBytes) {
    struct Case {
        std::string url;
        std::optional<std::string> path;
    } cases[] = {
        {"file:///a/b%20c.txt", "/a/b c.txt"},   {"FILE://localhost/a/%e9", "/a/\xe9"},
        {"file:///a/x.txt#frag", "/a/x.txt"},    {"file://otherhost/a", std::nullopt},
        {"https://example.org/a", std::nullopt}, {"file:///a/%00b", std::nullopt},
        {"file:///a/100%", "/a/100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(ItemPath::pathFromFileURL(c.url), c.path) << c.url;
    // Left unescaped, "#" and "?" would end the path and "%" would start an escape, so the round
    // trip fails if one of them is written as it stands.
    const std::string odd = "/t/\x01\xff #?%.png";
    EXPECT_EQ(ItemPath::pathFromFileURL(ItemPath::fileURL(odd)), odd);
}

}  // namespace
}  // namespace brimlet
