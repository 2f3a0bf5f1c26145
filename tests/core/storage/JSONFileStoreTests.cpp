/*
 * Runs the file store, its lock and the typed data store against real files in temporary folders,
 * and checks how the data directory is chosen from the environment. A Note travels through its
 * JSONCoding and save to disk, then back through load and decode; plain text takes the same route
 * without the coding. A save is expected to take a lock, look at what is on disk, keep unreadable
 * content aside under another name, and only then put a new file in place. Some tests change
 * process-wide state such as resource limits or the umask, so they must not run at the same time
 * as others in one process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>

#include <filesystem>
#include <thread>
#include <vector>

#include "core/storage/BrimletDataStore.h"
#include "core/storage/BrimletPaths.h"
#include "core/storage/FileLock.h"
#include "core/storage/JSONFileStore.h"
#include "core/tasks/TaskItem.h"
#include "support/TestSupport.h"

namespace brimlet {

// A small record with a date, standing in for the data files' records.
struct Note {
    std::string title;
    Date at;
    std::optional<std::string> tag;
    // Memberwise equality lets the tests compare a loaded vector directly with the one that was
    // saved.
    friend bool operator==(const Note&, const Note&) = default;
};

// The specialization has to sit in brimlet itself, not in the unnamed namespace below, and come
// before the first save or load of a Note.
template <>
struct JSONCoding<Note> {
    static JSONValue encode(const Note& n) {
        return JSONObjectWriter().set("title", n.title).set("at", n.at).set("tag", n.tag).build();
    }
    // No field is checked on its own: finish turns what the reader met into either the record or
    // an error, so it has to be the last call.
    static std::expected<Note, std::string> decode(const JSONValue& v) {
        JSONObjectReader r(v);
        Note n;
        n.title = r.required<std::string>("title");
        n.at = r.required<Date>("at");
        n.tag = r.optional<std::string>("tag");
        return r.finish(std::move(n));
    }
};

namespace {

using test::readFile;
using test::ScopedEnv;
using test::TempDir;
using test::writeFile;

// The folder's entries, less the lock files every write leaves beside its file.
std::vector<std::string> dataFiles(const std::filesystem::path& folder) {
    // Tests that expect an exact folder listing go through here, since a lock file would otherwise
    // count as a leftover.
    auto names = test::listFolder(folder);
    std::erase_if(names, [](const std::string& name) { return name.ends_with(".lock"); });
    return names;
}

// Finds the copies a save has set aside by their prefix alone, because the rest of the name
// differs from copy to copy. The result is empty when nothing was kept.
std::vector<std::string> asideCopies(const std::filesystem::path& folder, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& entry : test::listFolder(folder))
        if (entry.starts_with(name + ".unreadable-")) out.push_back(entry);
    return out;
}

TEST(JSONFileStore, SaveCreatesMissingFoldersAndWritesPrettySortedEscapedJSON) {
    TempDir dir;
    JSONFileStore store(dir / "a/b/data");
    std::vector<Note> notes{{"x/y", Date::fromSecondsSince1970(1740817800), std::nullopt}};
    ASSERT_TRUE(store.save(notes, "notes.json"));
    std::string text = readFile(dir / "a/b/data/notes.json");
    // 1740817800 seconds is 08:30 UTC on 1 March 2025. The fraction is written with three digits
    // even when it is zero, and the colon has a space on both sides.
    EXPECT_NE(text.find("\"at\" : \"2025-03-01T08:30:00.000Z\""), std::string::npos) << text;
    // The encoder sets title first, so finding at before it shows that keys are sorted and not
    // written in the order they were set.
    EXPECT_LT(text.find("\"at\""), text.find("\"title\""));
    EXPECT_NE(text.find("x\\/y"), std::string::npos);
    EXPECT_EQ(text.find("tag"), std::string::npos);  // absent optionals are left out
    EXPECT_NE(text.find('\n'), std::string::npos);
    // The last character is the closing bracket; a newline at the end would change the file's
    // bytes.
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(store.load<std::vector<Note>>("notes.json"), notes);
}

TEST(JSONValueFrom, RecordsBecomeTreesWithISODatesOrNull) {
    // A quarter of a second is exact in binary, so the expected .250 does not depend on rounding.
    Note note{"a", Date::fromSecondsSince1970(1740817800.25), std::nullopt};
    JSONValue tree = jsonValueFrom(note);
    ASSERT_NE(tree["at"], nullptr);
    EXPECT_EQ(*tree["at"], JSONValue("2025-03-01T08:30:00.250Z"));
    // A null pointer means the key is missing, which is not the same as a key holding JSON null.
    EXPECT_EQ(tree["tag"], nullptr);
    // NaN has no JSON form, and one such element turns the whole vector into null instead of
    // leaving a gap in it.
    EXPECT_EQ(jsonValueFrom(std::vector<double>{1, std::nan("")}), JSONValue());
}

TEST(JSONFileStore, LoadFallsBackForMissingEmptyAndUndecodableFiles) {
    TempDir dir;
    JSONFileStore store(dir.path());
    struct Case {
        const char* name;
        // With nullopt the file is never created, while an empty string creates one of zero
        // length.
        std::optional<std::string> content;
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", ""},
        {"null", "null"},
        {"syntax", "[{"},
        {"baddate", R"([{"title":"a","at":"2025-03-01T08:30:00Z"},{"title":"b","at":"01/03/2025"}])"},
        {"missingkey", R"([{"at":0}])"},
    };
    // One bad record spoils the whole file: baddate has a second entry whose date is in
    // day/month/year form, and the load gives nothing instead of a vector of one. The missingkey
    // record has no title, which decode requires.
    for (const auto& c : cases) {
        if (c.content) writeFile(dir / c.name, *c.content);
        EXPECT_FALSE(store.load<std::vector<Note>>(c.name).has_value()) << c.name;
    }
    // An unknown key is ignored, and a date may also be a plain number: 0 decodes to the same
    // value as a default Date.
    writeFile(dir / "good", R"([{"title":"a","at":0,"extra":true}])");
    auto good = store.load<std::vector<Note>>("good");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->at(0).at, Date());
}

TEST(JSONFileStore, UnreadableFileIsKeptAsideBeforeTheFirstSaveOverIt) {
    TempDir dir;
    JSONFileStore store(dir.path());
    const std::string broken = R"([{"title":"keep me","at":"not a date"}])";
    writeFile(dir / "notes.json", broken);
    // The failed load only reports; the file stays where it is until a save is about to replace
    // it.
    ASSERT_FALSE(store.load<std::vector<Note>>("notes.json"));

    ASSERT_TRUE(store.save(std::vector<Note>{{"new", Date(), {}}}, "notes.json"));
    auto copies = asideCopies(dir.path(), "notes.json");
    ASSERT_EQ(copies.size(), 1u);
    // The copy holds the original bytes, so a user can still recover the record by hand.
    EXPECT_EQ(readFile(dir / copies[0]), broken);
    EXPECT_EQ(store.load<std::vector<Note>>("notes.json")->size(), 1u);

    // Once the file reads again, later saves keep nothing aside.
    ASSERT_TRUE(store.save(std::vector<Note>{}, "notes.json"));
    // The count is still one because the copy from the first save remains and the second save
    // added none.
    EXPECT_EQ(asideCopies(dir.path(), "notes.json").size(), 1u);
}

// With no descriptor left the file cannot be opened: that is an error, not
// an unreadable file, and nothing is moved or written over it.
TEST(JSONFileStore, AFileThatCouldNotBeReadIsNeitherMovedNorReplaced) {
    TempDir dir;
    JSONFileStore store(dir.path());
    const std::string good = R"([{"at":"2026-01-01T00:00:00.000Z","title":"keep me"}])";
    writeFile(dir / "notes.json", good);
    // Taking the lock opens a file too, so it has to happen before descriptors run out. Handing it
    // to save below leaves reading the data file as the step that fails.
    auto held = store.lock("notes.json");
    ASSERT_TRUE(held);
    // The lowest descriptor free now is the last one the process may open.
    int spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(spare, 0);
    struct rlimit previous {};
    getrlimit(RLIMIT_NOFILE, &previous);
    struct rlimit tight = previous;
    // The limit is one more than the highest descriptor allowed. If spare is 7, then 0 to 6 are in
    // use and a limit of 7 rules out 7 itself, so the next open fails. Only the soft limit is
    // lowered, because an ordinary process could not raise the hard one again.
    tight.rlim_cur = static_cast<rlim_t>(spare);
    ::close(spare);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    auto saved = store.save(std::vector<Note>{{"new", Date(), {}}}, "notes.json", *held);
    // Restored before any check, since reading the file and listing the folder need descriptors as
    // well.
    setrlimit(RLIMIT_NOFILE, &previous);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find("Could not read notes.json"), std::string::npos) << saved.error();
    EXPECT_EQ(readFile(dir / "notes.json"), good);
    EXPECT_TRUE(asideCopies(dir.path(), "notes.json").empty());
}

// Only a regular file (or a link to one) is replaced; what an interrupted
// save left behind goes with the next save.
TEST(JSONFileStore, DevicesAndPipesAreRefusedAndStaleTemporariesRemoved) {
    TempDir dir;
    JSONFileStore store(dir.path());
    // A plain open of a pipe for reading blocks until a writer appears, so the save has to refuse
    // it by its type or this test would hang.
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "pipe.json", dir / "linked.json");
    // The links show that the type is judged at the end of the link, not on the link itself.
    std::filesystem::create_symlink("/dev/null", dir / "null.json");
    for (const char* name : {"pipe.json", "linked.json", "null.json"}) {
        EXPECT_FALSE(store.save(std::vector<Note>{}, name)) << name;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.json"));
    // A save follows links to the file it replaces, so under root a missing check could swap the
    // system's own device for a regular file.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    // A leftover is recognised by a dot, the file's name, .tmp- and exactly six characters. The
    // second name has seven after the dash and the third belongs to another file, so both must
    // survive the save.
    writeFile(dir / ".notes.json.tmp-a1B2c3", "deleted tasks");
    writeFile(dir / ".notes.json.tmp-longer1", "not ours");
    writeFile(dir / ".other.json.tmp-a1B2c3", "another file's");
    ASSERT_TRUE(store.save(std::vector<Note>{}, "notes.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / ".notes.json.tmp-a1B2c3"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".notes.json.tmp-longer1"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".other.json.tmp-a1B2c3"));
}

// The earlier successful load must not count as proof that the file is still readable: save has to
// judge the content that is on disk at that moment.
TEST(JSONFileStore, AFileDamagedAfterItWasReadIsStillKeptAside) {
    TempDir dir;
    JSONFileStore store(dir.path());
    ASSERT_TRUE(store.save(std::vector<Note>{{"mine", Date(), {}}}, "notes.json"));
    ASSERT_TRUE(store.load<std::vector<Note>>("notes.json"));
    // Another process replaces it with something this store cannot read.
    writeFile(dir / "notes.json", "[{\"title\": 1}]");
    ASSERT_TRUE(store.save(std::vector<Note>{}, "notes.json"));
    EXPECT_EQ(asideCopies(dir.path(), "notes.json").size(), 1u);
}

TEST(JSONFileStore, AFileTooLargeToReadIsKeptAsideNotCut) {
    TempDir dir;
    JSONFileStore store(dir.path());
    // Ten bytes over 64 MiB, the most the store reads.
    std::string big(64 * 1024 * 1024 + 10, 'a');
    writeFile(dir / "notes.md", big);
    // An oversized file reads as empty text, just like a missing one, so the return value alone
    // does not tell the caller that there is content to protect.
    EXPECT_EQ(store.loadText("notes.md"), "");
    ASSERT_TRUE(store.saveText("small", "notes.md"));
    auto copies = asideCopies(dir.path(), "notes.md");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(dir / copies[0]), big.size());
    // Over its limit, readFile gives no value instead of the first 1024 bytes. The limit is
    // inclusive: the five bytes of "small" are read with a limit of 5.
    EXPECT_FALSE(FileIO::readFile(dir / copies[0], 1024));
    EXPECT_EQ(FileIO::readFile(dir / "notes.md", 5), "small");
}

TEST(JSONFileStore, EmptyOrReadableFilesAreNotKeptAside) {
    TempDir dir;
    JSONFileStore store(dir.path());
    // An empty file does not decode as JSON either, but it holds nothing that could be lost, so no
    // copy is made.
    writeFile(dir / "notes.json", "");
    ASSERT_TRUE(store.save(std::vector<Note>{}, "notes.json"));
    EXPECT_TRUE(asideCopies(dir.path(), "notes.json").empty());
}

TEST(JSONFileStore, TextFilesKeepInvalidUTF8Aside) {
    TempDir dir;
    JSONFileStore store(dir.path());
    EXPECT_EQ(store.loadText("notes.md"), "");
    // C3 A9 is a valid two-byte character, but FF never occurs in UTF-8. That one byte makes the
    // whole text unreadable; the valid part is not returned on its own.
    writeFile(dir / "notes.md", "caf\xC3\xA9 \xFF");
    EXPECT_EQ(store.loadText("notes.md"), "");
    ASSERT_TRUE(store.saveText("fresh \xE2\x9C\x93", "notes.md"));
    EXPECT_EQ(store.loadText("notes.md"), "fresh \xE2\x9C\x93");
    auto copies = asideCopies(dir.path(), "notes.md");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readFile(dir / copies[0]), "caf\xC3\xA9 \xFF");
}

TEST(JSONFileStore, FailedSaveKeepsTheOldContentAndLeavesNoTemporaryFile) {
    TempDir dir;
    JSONFileStore store(dir.path());
    ASSERT_TRUE(store.saveText("old", "notes.md"));
    // A file-size limit makes the write fail even for root.
    struct rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    // Going over the limit raises SIGXFSZ, which kills the process by default. Ignored, it lets
    // the write fail with an error that the store can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // The 8192 bytes saved below do not fit in 1024, so the write breaks off partway, after a
    // temporary file may already exist.
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    auto result = store.saveText(std::string(8192, 'x'), "notes.md");
    // Lifted before the checks, because the limit would also hit a test report written to a file.
    setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_FALSE(result);
    EXPECT_EQ(store.loadText("notes.md"), "old");
    EXPECT_EQ(dataFiles(dir.path()), std::vector<std::string>{"notes.md"});
}

TEST(JSONFileStore, SaveFailsWhenTheFolderCannotBeCreated) {
    TempDir dir;
    // A regular file stands where a parent folder is needed, so creating sub fails for any user,
    // root included.
    writeFile(dir / "file", "x");
    JSONFileStore store(dir / "file/sub");
    auto result = store.saveText("x", "notes.md");
    EXPECT_FALSE(result);
}

TEST(JSONFileStore, AtomicReplacementKeepsPermissionsAndLeavesNoTemporaries) {
    TempDir dir;
    JSONFileStore store(dir.path());
    ASSERT_TRUE(store.saveText("one", "notes.md"));
    // The save puts a new file in place of the old one, so the mode survives only if it is carried
    // over. 0640 differs from the 0600 that new files get, which makes a lost mode visible.
    chmod((dir / "notes.md").c_str(), 0640);
    ASSERT_TRUE(store.saveText("two", "notes.md"));
    struct stat info {};
    ASSERT_EQ(stat((dir / "notes.md").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(dataFiles(dir.path()), std::vector<std::string>{"notes.md"});
    EXPECT_TRUE(store.modificationDate("notes.md"));
    EXPECT_FALSE(store.modificationDate("none"));
}

// The long-lived MCP server keeps what it decoded (from the second time it
// decodes one version, or once after its own save) while the file's inode,
// size and modification time are unchanged, and reads again once any differs.
TEST(JSONFileStore, KeptDecodedValuesLastUntilTheFileChanges) {
    TempDir dir;
    JSONFileStore server(dir.path());
    // Keeping is off unless asked for; other, below, shares nothing with this store but the
    // folder, just as a second process would.
    server.setKeepsDecodedFiles(true);
    JSONFileStore other(dir.path());
    Date at = Date::fromSecondsSince1970(1740817800);
    std::vector<Note> first{{"one", at, std::nullopt}}, second{{"two", at, std::nullopt}};
    ASSERT_TRUE(server.save(first, "notes.json"));
    EXPECT_EQ(server.load<std::vector<Note>>("notes.json"), first);

    ASSERT_TRUE(other.save(second, "notes.json"));  // another process: a new inode
    EXPECT_EQ(server.load<std::vector<Note>>("notes.json"), second);
    EXPECT_EQ(server.load<std::vector<Note>>("notes.json"), second);  // decoded twice: kept from here

    // An edit in place that keeps the size and the modification time is not
    // seen by the keeping store (the price of not reading), but is by others.
    auto path = dir / "notes.json";
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string text = readFile(path);
    // The replacement has the same three letters, so the size stays the same.
    text.replace(text.find("two"), 3, "owt");
    {
        // Mode r+ writes into the existing file without truncating it, which keeps the inode. With
        // the size equal and the times put back below, nothing the keeping store compares has
        // changed.
        std::FILE* file = std::fopen(path.c_str(), "r+");
        ASSERT_TRUE(file);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // Still the old value, which proves that the file was not read again.
    EXPECT_EQ(server.load<std::vector<Note>>("notes.json"), second);
    EXPECT_EQ(JSONFileStore(dir.path()).load<std::vector<Note>>("notes.json")->front().title, "owt");

    // A changed modification time is a new version: read again.
    struct timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 5, before.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_EQ(server.load<std::vector<Note>>("notes.json")->front().title, "owt");
    std::filesystem::remove(path);
    // A kept value must not outlive its file: once that is gone, the load finds nothing.
    EXPECT_FALSE(server.load<std::vector<Note>>("notes.json"));
}

TEST(JSONFileStore, ChangesMadeAtOnceByManyWritersAreAllKept) {
    // flock locks belong to open files, so threads contend as processes do.
    TempDir dir;
    JSONFileStore store(dir.path());
    std::vector<std::thread> writers;
    for (int w = 0; w < 8; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < 50; ++i) {
                // On a loaded machine a writer may wait out the lock's bound: it
                // is then told that nothing changed and tries again, as callers do.
                for (int attempt = 1;; ++attempt) {
                    // The callback gets the text as it is on disk while the lock is held, so
                    // appending to it cannot drop a line another writer has just added. Returning
                    // true asks for the result to be written.
                    auto changed = store.changeText("notes.md", [&](std::string& text) {
                        text += std::to_string(w) + "." + std::to_string(i) + "\n";
                        return true;
                    });
                    if (changed) {
                        EXPECT_TRUE(*changed);
                        break;
                    }
                    // A fatal assertion returns only from this lambda, so it ends one writer; the
                    // line count after the join then fails as well.
                    ASSERT_NE(changed.error().find("nothing was changed"), std::string::npos) << changed.error();
                    ASSERT_LT(attempt, 20) << "the lock never came free";
                }
            }
        });
    for (auto& writer : writers) writer.join();
    std::string text = store.loadText("notes.md");
    // 8 writers with 50 lines each make 400.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 400);
    // Every change is there exactly once: none lost, and none written by a
    // try that reported failure.
    for (int w = 0; w < 8; ++w)
        for (int i = 0; i < 50; ++i) {
            // The newlines on both sides keep 1.1 from matching inside 1.10, and the one put
            // before the text lets its first line match too.
            std::string entry = "\n" + std::to_string(w) + "." + std::to_string(i) + "\n";
            size_t at = ("\n" + text).find(entry);
            EXPECT_NE(at, std::string::npos) << entry;
            // Searching on from at + 1 catches a repeat directly behind, since two neighbouring
            // entries share a newline: in "\n1.1\n1.1\n" the matches start at 0 and 4, although an
            // entry is 5 characters long.
            EXPECT_EQ(("\n" + text).find(entry, at + 1), std::string::npos) << entry;
        }
}

TEST(JSONFileStore, AChangeThatDeclinesWritesNothing) {
    TempDir dir;
    JSONFileStore store(dir.path());
    // The result has two layers: the outer one says whether the change ran without error, the
    // inner one whether anything was written. A missing file is no error here, and the callback
    // still gets a vector.
    auto changed = store.change<std::vector<Note>>("notes.json", [](std::vector<Note>&) { return false; });
    ASSERT_TRUE(changed);
    EXPECT_FALSE(*changed);
    EXPECT_EQ(dataFiles(dir.path()), std::vector<std::string>{});
}

TEST(FileLock, AWriterWaitsABoundedTimeThenFailsWithAClearError) {
    TempDir dir;
    auto held = FileLock::acquire(dir / "tasks.json");
    ASSERT_TRUE(held) << held.error();
    // The second attempt comes from the same process and thread, and it must be turned away all
    // the same.
    auto second = FileLock::acquire(dir / "tasks.json", std::chrono::milliseconds(50));
    ASSERT_FALSE(second);
    EXPECT_NE(second.error().find("tasks.json"), std::string::npos) << second.error();
    // The test with many writers retries on this phrase, so the wording is part of what callers
    // rely on.
    EXPECT_NE(second.error().find("nothing was changed"), std::string::npos) << second.error();
    // Another file's lock is free, and this one is again once released.
    EXPECT_TRUE(FileLock::acquire(dir / "notes.md", std::chrono::milliseconds(50)));
    held->release();
    EXPECT_TRUE(FileLock::acquire(dir / "tasks.json", std::chrono::milliseconds(50)));
}

TEST(FileLock, AWaitingWriterGetsTheLockWhenItIsReleased) {
    TempDir dir;
    auto held = FileLock::acquire(dir / "tasks.json");
    ASSERT_TRUE(held);
    // The thread uses held by reference, so it has to be joined before held goes out of scope.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        held->release();
    });
    // A generous bound: only a release that never arrives fails this.
    auto waited = FileLock::acquire(dir / "tasks.json", std::chrono::seconds(60));
    releaser.join();
    EXPECT_TRUE(waited);
}

TEST(JSONFileStore, AWriteTooLargeToReadBackIsRefusedAndChangesNothing) {
    TempDir dir;
    JSONFileStore store(dir.path());
    ASSERT_TRUE(store.saveText("kept", "notes.md"));
    std::vector<Note> notes{{"kept", Date::fromSecondsSince1970(0), std::nullopt}};
    ASSERT_TRUE(store.save(notes, "notes.json"));
    std::string before = readFile(dir / "notes.json");

    // One byte more than a load would accept: written out, it would be a file the store could
    // never read back.
    std::string huge(JSONFileStore::readLimit + 1, 'x');
    auto text = store.saveText(huge, "notes.md");
    ASSERT_FALSE(text);
    EXPECT_NE(text.error().find("64 MiB"), std::string::npos) << text.error();
    // Exactly the limit still reads back.
    huge.pop_back();
    EXPECT_TRUE(store.saveText(huge, "notes.md"));
    EXPECT_EQ(store.loadText("notes.md").size(), JSONFileStore::readLimit);
    // Puts the small text back, so that the final checks can tell whether a refused write touched
    // the file.
    ASSERT_TRUE(store.saveText("kept", "notes.md"));

    // Encoded, a title just under the limit grows past it.
    notes.push_back({std::string(JSONFileStore::readLimit - 10, 'y'), Date::fromSecondsSince1970(0), std::nullopt});
    EXPECT_FALSE(store.save(notes, "notes.json"));
    // Returning true does not force the write: change applies the same limit as save and leaves
    // the file as it was.
    auto changed = store.change<std::vector<Note>>("notes.json", [&](std::vector<Note>& now) {
        now = notes;
        return true;
    });
    EXPECT_FALSE(changed);
    EXPECT_EQ(readFile(dir / "notes.json"), before);
    EXPECT_EQ(store.loadText("notes.md"), "kept");
    EXPECT_EQ(dataFiles(dir.path()), (std::vector<std::string>{"notes.json", "notes.md"}));
}

TEST(JSONFileStore, AReplacedFileStaysReadableAndWritableByItsOwner) {
    // The expected mode is the old one with owner read and write added: 0400 becomes 0600, while
    // 0640 already has both and stays. Bits for the group and others are neither added nor
    // removed.
    struct Case {
        mode_t before, after;
    } cases[] = {{0000, 0600}, {0400, 0600}, {0640, 0640}, {0604, 0604}, {0755, 0755}};
    for (const auto& c : cases) {
        TempDir dir;
        JSONFileStore store(dir.path());
        ASSERT_TRUE(store.saveText("one", "notes.md"));
        chmod((dir / "notes.md").c_str(), c.before);
        ASSERT_TRUE(store.saveText("two", "notes.md"));
        struct stat info {};
        ASSERT_EQ(stat((dir / "notes.md").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.after) << std::oct << c.before;
    }
}

TEST(JSONFileStore, SavingThroughASymlinkReplacesTheFileItLeadsTo) {
    TempDir dir;
    std::filesystem::create_directories(dir / "synced/deep");
    std::filesystem::create_directories(dir / "data");
    writeFile(dir / "synced/deep/tasks.md", "old");
    // A relative link to a relative link: each hop is read from its own folder.
    std::filesystem::create_symlink("deep/tasks.md", dir / "synced/hop.md");
    // From data the path leads to synced/hop.md, and from synced on to deep/tasks.md. Resolved
    // from data instead, the second link would point to a file that does not exist.
    std::filesystem::create_symlink("../synced/hop.md", dir / "data/notes.md");
    JSONFileStore store(dir / "data");
    EXPECT_EQ(store.loadText("notes.md"), "old");
    ASSERT_TRUE(store.saveText("new", "notes.md"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "data/notes.md"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "synced/hop.md"));
    EXPECT_EQ(readFile(dir / "synced/deep/tasks.md"), "new");
    // The plain listing is used on purpose: not even a lock file may appear beside the target.
    EXPECT_EQ(test::listFolder(dir / "synced/deep"), std::vector<std::string>{"tasks.md"});

    // An unreadable target is kept aside beside itself, and the link still leads to the new file.
    writeFile(dir / "synced/deep/tasks.md", "bad \xFF");
    ASSERT_TRUE(store.saveText("newer", "notes.md"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "data/notes.md"));
    EXPECT_EQ(store.loadText("notes.md"), "newer");
    // The copy takes the target's name, tasks.md, not the name of the link the store was given.
    auto copies = asideCopies(dir / "synced/deep", "tasks.md");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readFile(dir / "synced/deep" / copies[0]), "bad \xFF");

    // A dangling link gets its file created.
    std::filesystem::create_symlink("../synced/later.md", dir / "data/later.md");
    // The target does not exist yet, so it is created where the link points; replacing the link
    // itself would cut the connection to the synced folder.
    ASSERT_TRUE(store.saveText("first", "later.md"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "data/later.md"));
    EXPECT_EQ(readFile(dir / "synced/later.md"), "first");
}

TEST(BrimletPaths, DataDirectoryRules) {
    ScopedEnv home("HOME", "/home/tester");
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv unset("BRIMLETBRIMLET_DATA_DIR", std::nullopt);  // a developer's shell may set it
    struct Case {
        std::optional<std::string> setting;
        std::string expected;
    } cases[] = {
        {std::nullopt, "/home/tester/.local/share/BrimletBrimlet"},
        {"", "/home/tester/.local/share/BrimletBrimlet"},
        {"~/x", "/home/tester/x"},
        {"~", "/home/tester"},
        {"/data/../odd", "/data/../odd"},  // taken unchanged
        {"relative/dir", "relative/dir"},
    };
    // An empty setting counts as unset, and a leading tilde stands for HOME. Other paths are taken
    // as written, without resolving dots or making them absolute.
    for (const auto& c : cases) {
        ScopedEnv data("BRIMLETBRIMLET_DATA_DIR", c.setting);
        EXPECT_EQ(BrimletPaths::dataDirectory().string(), c.expected) << c.setting.value_or("(unset)");
    }
    ScopedEnv xdgSet("XDG_DATA_HOME", "/xdg/data");
    // Here the folder name is appended, whereas a path from the setting is used as the data folder
    // itself.
    EXPECT_EQ(BrimletPaths::dataDirectory().string(), "/xdg/data/BrimletBrimlet");
    ScopedEnv xdgRelative("XDG_DATA_HOME", "not/absolute");
    // A relative XDG_DATA_HOME is ignored, and the default below HOME applies again.
    EXPECT_EQ(BrimletPaths::dataDirectory().string(), "/home/tester/.local/share/BrimletBrimlet");
}

TEST(BrimletDataStore, NotesGoThroughTheTextRules) {
    TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    EXPECT_EQ(store.loadNotes(), "");
    ASSERT_TRUE(store.saveNotes("- buy milk"));
    EXPECT_EQ(store.loadNotes(), "- buy milk");
    // Notes are stored as bare text, with no JSON around them and no newline added.
    EXPECT_EQ(readFile(dir / "notes.md"), "- buy milk");
}

// Tasks and notes are the user's own: a new file is readable by its owner
// only, whatever the umask; a file that exists keeps the mode given to it.
TEST(BrimletDataStore, NewDataFilesAreTheOwnersOnlyAndExistingOnesKeepTheirMode) {
    TempDir dir;
    // With this umask a file created in the usual way would end up as 0644, so 0600 below can only
    // come from a mode the store sets itself.
    mode_t previous = ::umask(022);
    BrimletDataStore store{JSONFileStore(dir.path())};
    ASSERT_TRUE(store.saveNotes("- buy milk"));
    ASSERT_TRUE(store.saveTasks({}));
    auto mode = [&](const char* name) {
        struct stat info {};
        // A failed stat gives 07777, which no masked mode can equal, so a missing file fails the
        // comparison.
        return ::stat((dir / name).c_str(), &info) == 0 ? (info.st_mode & 0777) : 07777u;
    };
    EXPECT_EQ(mode("notes.md"), 0600u);
    EXPECT_EQ(mode("tasks.json"), 0600u);
    ::chmod((dir / "notes.md").c_str(), 0640);
    ASSERT_TRUE(store.saveNotes("- buy bread"));
    EXPECT_EQ(mode("notes.md"), 0640u);
    ::umask(previous);
}

}  // namespace
}  // namespace brimlet
