/*
 * Holds appending a task to tasks.json to the same bytes as reading the whole list, adding the
 * task and saving it. TaskFileLayout::endOfWrittenList is the gate: it gives an offset for text
 * exactly as the writer lays it out and nothing for other text, which then goes through the whole
 * read and write. The helpers build varied tasks, encode them directly or through a store in a
 * temporary folder, and append one fixed task. The tests then compare file bytes, first for
 * accepted and refused texts, then for random edits, injected I/O errors, the read limit and a
 * competing writer.
 */
#include "core/tasks/TaskFileLayout.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <thread>

#include "core/storage/BrimletDataStore.h"
#include "core/storage/BrimletDateCoding.h"
#include "core/storage/FileIO.h"
#include "core/storage/FileLock.h"
#include "core/storage/JSONDocument.h"
#include "core/tasks/TaskItem.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

using test::TempDir;

// Meant for literals in the tests: value() throws when the text is no date, so a mistyped one
// stops the test instead of giving a wrong instant.
Date date(const char* text) {
    return BrimletDateCoding::date(text).value();
}

// Tasks with every member, every kind of text the writer escapes, and dates
// at the ends of the written form's range.
std::vector<TaskItem> variedTasks() {
    // The order matters to the tests below: they pick 0 for the plain task, 1 for the one with
    // every member set and 3 for the title full of escapes.
    std::vector<TaskItem> tasks;
    tasks.emplace_back("0a1b2c3d-4e5f-4061-8a7b-9c0d1e2f3a4b", "plain", false, date("2025-03-12T10:00:00.000Z"));
    // The slashes in the title and in the reminder link are written as \/, and the dates probe the
    // edges: a leap day with milliseconds, one millisecond before 1970, and the first and last
    // instants that a four-digit year from 0001 to 9999 can hold.
    TaskItem full("11111111-2222-4333-8444-555555555555", "read https://example.com/a?b=c", true,
                  date("2024-02-29T12:00:00.123Z"), date("2024-03-01T00:00:00.000Z"), date("1969-12-31T23:59:59.999Z"),
                  date("0001-01-01T00:00:00.000Z"), date("9999-12-31T23:59:59.999Z"), TaskRepeat::weekdays,
                  "x-reminder://AB/CD");
    tasks.push_back(full);
    // Filled in member by member, because the constructor taking an id and title would set
    // modifiedAt to createdAt and the record would no longer be of the earlier layout. The id is
    // assigned as it stands, so it has to be in canonical form already; being all digits, it is.
    TaskItem legacy;  // the earlier layout: no modifiedAt
    legacy.id = "22222222-2222-4333-8444-555555555555";
    legacy.title = "legacy";
    legacy.createdAt = date("2020-01-01T00:00:00.000Z");
    tasks.push_back(legacy);
    tasks.emplace_back("33333333-2222-4333-8444-555555555555", "quote \" backslash \\ controls \n\t\r\b\f \x01\x1f\x7f",
                       false, date("2025-01-01T00:00:00.000Z"));
    // The byte \xff can occur nowhere in valid UTF-8, so the writer has to deal with it for the
    // file to be readable. The space after it is needed in the source too: a hex escape takes all
    // hex digits that follow, and the b of "byte" is one.
    tasks.emplace_back("44444444-2222-4333-8444-555555555555", "Einkäufe 🛒 \u2028 ∑ and a bad \xff byte", false,
                       date("2025-01-01T00:00:00.000Z"));
    for (TaskRepeat rule : allCases<TaskRepeat>()) {
        // The last group has eleven digits here and the rule's number supplies the twelfth, so
        // this gives a valid and distinct id only while the enum values are single digits.
        TaskItem repeating("55555555-2222-4333-8444-55555555555" + std::to_string(static_cast<int>(rule)), "r", false,
                           date("2025-06-01T08:00:00.000Z"));
        repeating.repeatRule = rule;
        repeating.day = date("2025-06-01T00:00:00.000Z");
        tasks.push_back(repeating);
    }
    // An empty title still writes its key, with nothing between the quotes.
    tasks.emplace_back("66666666-2222-4333-8444-555555555555", "", false, date("2025-01-01T00:00:00.000Z"));
    return tasks;
}

// The slash and the quotes in the title make the append escape text just as a full save does. Its
// dates fall on whole seconds, so nothing is lost in the written form and the task read back
// compares equal.
TaskItem newTask() {
    return TaskItem("77777777-2222-4333-8444-555555555555", "new / \"one\"", false, date("2026-12-27T09:00:00.000Z"),
                    std::nullopt, date("2026-12-28T09:00:00.000Z"));
}

// Uses the options that give the bytes of a saved file; the first test checks this by comparing
// the result with savedText.
std::string encoded(const std::vector<TaskItem>& tasks) {
    JSONOutput out({.pretty = true, .escapeSlashes = true});
    writeJSON(out, tasks);
    return out.take();
}

// The same JSON without line breaks or indents: a reader takes it, but it is not the layout, so it
// must be refused by the check.
std::string encodedCompact(const std::vector<TaskItem>& tasks) {
    JSONOutput out({.pretty = false, .escapeSlashes = true});
    writeJSON(out, tasks);
    return out.take();
}

// Goes through a real store in a folder of its own, so the text is what saveTasks puts on disk and
// not what a helper assumes it to be.
std::string savedText(const std::vector<TaskItem>& tasks) {
    TempDir dir;
    EXPECT_TRUE(BrimletDataStore(JSONFileStore(dir.path())).saveTasks(tasks));
    return test::readFile(dir / "tasks.json");
}

// The callback is handed an empty vector for the new tasks, not the tasks already in the file,
// which is the difference from changeTasks. Returning true asks for the write, and the same flag
// comes back inside the expected; an error string takes its place when the append fails.
std::expected<bool, std::string> appendNew(const BrimletDataStore& store) {
    return store.appendTasks([](std::vector<TaskItem>& added) {
        EXPECT_TRUE(added.empty());
        added.push_back(newTask());
        return true;
    });
}

// Lists the copies the store leaves beside tasks.json when it could not read the file and had to
// start a new one.
std::vector<std::string> keptAside(const TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& name : test::listFolder(dir.path()))
        if (name.starts_with("tasks.json.unreadable-")) out.push_back(name);
    return out;
}

TEST(TaskFileLayout, ListsThisProgramWritesAreRecognisedAndAnAppendWritesWhatASaveWould) {
    auto tasks = variedTasks();
    // Takes each prefix of the list in turn, so that every kind of task is once the last record,
    // the one right before the point where the append goes in.
    for (size_t count = 1; count <= tasks.size(); ++count) {
        std::vector<TaskItem> list(tasks.begin(), tasks.begin() + static_cast<std::ptrdiff_t>(count));
        SCOPED_TRACE(count);
        TempDir dir;
        BrimletDataStore store{JSONFileStore(dir.path())};
        ASSERT_TRUE(store.saveTasks(list));
        std::string before = test::readFile(dir / "tasks.json");
        // A written list ends in a line break and "]", so the offset two bytes before the end is
        // just past the last record's closing brace, where a comma and the next record belong.
        EXPECT_EQ(TaskFileLayout::endOfWrittenList(before), before.size() - 2);

        auto appended = appendNew(store);
        ASSERT_TRUE(appended) << appended.error();
        EXPECT_TRUE(*appended);
        // As the whole list read back and saved with the new task would be.
        auto expected = store.loadTasks();
        // The expected list is the one read back, not the one saved: the title with the byte \xff
        // cannot come back unchanged from a file that holds valid UTF-8. The size and the last
        // task are checked first, so the comparison of bytes below does not rest on a list that
        // lost a record.
        ASSERT_EQ(expected.size(), count + 1);
        EXPECT_EQ(expected.back(), newTask());
        EXPECT_EQ(test::readFile(dir / "tasks.json"), encoded(expected));
        EXPECT_EQ(test::readFile(dir / "tasks.json"), savedText(expected));
    }
}

TEST(TaskFileLayout, AnyOtherTextIsLeftToTheWholeReadAndWrite) {
    const std::string good = savedText({variedTasks()[1], variedTasks()[3]});
    ASSERT_TRUE(TaskFileLayout::endOfWrittenList(good));
    // Swaps the first match in the two-task list. The check on the position catches a pattern that
    // no longer occurs, which would otherwise leave good text among the texts to be refused.
    auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    // The spaces inside the raw string are part of the layout: four before each key and two before
    // the closing brace, as for a record one level inside the list. Indenting the literal with the
    // code would make the record itself unacceptable, and the check on list(record) below would
    // fail.
    const std::string record = R"({
    "createdAt" : "2025-01-01T00:00:00.000Z",
    "id" : "0A1B2C3D-4E5F-4061-8A7B-9C0D1E2F3A4B",
    "isDone" : false,
    "title" : "t"
  })";
    auto list = [](const std::string& element) { return "[\n  " + element + "\n]"; };
    ASSERT_TRUE(TaskFileLayout::endOfWrittenList(list(record)));
    // Expects the pattern to occur in the record; with no match the position is npos and replace
    // throws.
    auto recordWith = [&](std::string_view from, std::string_view to) {
        std::string text = record;
        text.replace(text.find(from), from.size(), to);
        return list(text);
    };
    // Most of these are one small step from accepted text, so each pins down one rule. Cutting
    // three bytes off the good list takes away the last brace, the line break and the bracket. For
    // the unterminated string the last seven bytes go, which are the title's closing quote, a line
    // break, two spaces, a brace, a line break and the bracket; all but the quote are then put
    // back.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty list", "[]"},
        {"empty text", ""},
        {"a newline after the list", good + "\n"},
        {"cut short", good.substr(0, good.size() - 3)},
        {"compact", encodedCompact({variedTasks()[1], variedTasks()[3]})},
        {"another indent", replaced("\n    \"createdAt\"", "\n     \"createdAt\"")},
        {"keys out of order",
         recordWith("\"isDone\" : false,\n    \"title\" : \"t\"", "\"title\" : \"t\",\n    \"isDone\" : false")},
        {"a key twice", recordWith("\"isDone\" : false,", "\"isDone\" : false,\n    \"isDone\" : false,")},
        {"a key of another version", recordWith("\"isDone\" : false,", "\"isDone\" : false,\n    \"note\" : 1,")},
        {"a null member", recordWith("\"id\"", "\"deadline\" : null,\n    \"id\"")},
        {"no title", recordWith(",\n    \"title\" : \"t\"", "")},
        {"no id", recordWith("\"id\" : \"0A1B2C3D-4E5F-4061-8A7B-9C0D1E2F3A4B\",\n    ", "")},
        {"a lower-case id", recordWith("0A1B2C3D", "0a1b2c3d")},
        {"an id that is no UUID", recordWith("0A1B2C3D-", "0A1B2C3DX")},
        {"isDone as a number", recordWith("false", "0")},
        {"a date as a number", recordWith("\"2025-01-01T00:00:00.000Z\"", "1735689600")},
        {"a date without a fraction", recordWith("00:00:00.000Z", "00:00:00Z")},
        {"a date with an offset", recordWith("00:00:00.000Z", "00:00:00.000+00:00")},
        {"a date out of range", recordWith("2025-01-01", "2025-02-30")},
        {"a repeat rule not written so", recordWith("\"title\"", "\"repeatRule\" : \"Weekly\",\n    \"title\"")},
        {"an unescaped slash", recordWith("\"t\"", "\"a/b\"")},
        {"an escape the writer does not make", recordWith("\"t\"", "\"\\u0041\"")},
        {"a short escape written long", recordWith("\"t\"", "\"\\u000a\"")},
        {"an escape in upper-case hex", recordWith("\"t\"", "\"\\u001F\"")},
        {"a raw control byte", recordWith("\"t\"", "\"a\tb\"")},
        {"invalid UTF-8", recordWith("\"t\"", "\"\xC3\x28\"")},
        {"a surrogate in UTF-8", recordWith("\"t\"", "\"\xED\xA0\x80\"")},
        {"an unterminated string", list(record).substr(0, list(record).size() - 7) + "\n  }\n]"},
        {"not a list", record},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(TaskFileLayout::endOfWrittenList(c.text));

        // An append over it does what a change through the whole list does:
        // the tasks it reads keep, the rest is kept aside.
        TempDir dir;
        test::writeFile(dir / "tasks.json", c.text);
        BrimletDataStore store{JSONFileStore(dir.path())};
        auto before = store.loadTasks();
        // An empty result from loadTasks is ambiguous: it stands for an empty file or list, or for
        // a text that could not be read. Just the last of these should leave a copy aside, so the
        // two empty texts are told apart by their content. A lower-case id, for instance, is
        // refused by the layout check yet still read.
        bool readable = !before.empty() || c.text.empty() || c.text == "[]";
        auto appended = appendNew(store);
        ASSERT_TRUE(appended) << appended.error();
        // For an unreadable text before is empty here, so the new file is expected to hold the new
        // task alone.
        before.push_back(newTask());
        EXPECT_EQ(test::readFile(dir / "tasks.json"), encoded(before));
        EXPECT_EQ(keptAside(dir).size(), readable ? 0u : 1u);
    }
}

// What the check accepts decodes and encodes back to the same bytes, over
// random changes to a written list: a byte replaced, put in or taken out.
TEST(TaskFileLayout, WhatIsAcceptedReadsBackAndWritesTheSameBytes) {
    const std::string good = savedText(variedTasks());
    // Weighted towards bytes that matter to the layout: digits, hex letters in both cases, date
    // and JSON punctuation, escape letters, control bytes and pieces of UTF-8 sequences. Random
    // bytes from the full range would seldom give a text that is still accepted.
    const std::string alphabet = "0123456789AFaf-:.TZ \n\t,\"\\/{}[]btnrufx\x01\x7f\xC3\xA4\xED\xF0\x9F\xFF";
    // The fixed seed makes each run try the same changes, so a failure can be repeated.
    std::mt19937 random(40);
    size_t accepted = 0;
    for (int round = 0; round < 30000; ++round) {
        std::string text = good;
        int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes; ++i) {
            size_t at = random() % text.size();
            char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0:
                    text[at] = c;
                    break;
                case 1:
                    text.insert(at, 1, c);
                    break;
                default:
                    text.erase(at, 1);
            }
        }
        auto end = TaskFileLayout::endOfWrittenList(text);
        if (!end) continue;
        ++accepted;
        // Acceptance alone is not enough: the offset has to point at the closing line break and
        // bracket, the text has to decode, and encoding the tasks must give the same bytes.
        // Together these mean that keeping the old text and adding to it loses nothing against a
        // rewrite.
        ASSERT_EQ(*end, text.size() - 2) << text;
        auto document = JSONDocument::parse(std::string_view(text));
        ASSERT_TRUE(document) << text;
        auto decoded = fromJSON<std::vector<TaskItem>>(document->root());
        ASSERT_TRUE(decoded) << text;
        ASSERT_EQ(encoded(*decoded), text);
    }
    // Enough of the changes (a digit, a letter of a title) stay in the layout.
    EXPECT_GT(accepted, 300u);
}

// Each step of the write failing, or the read under the lock: nothing is
// written over the file, no temporary stays, the caller hears why.
TEST(TaskFileLayout, AFailedAppendChangesNothingAndSaysWhy) {
    // For the first four steps the expected words are part of the system's own message for the
    // error number. A failed open is the read under the lock, and there the store's statement that
    // nothing was overwritten is looked for.
    struct Case {
        FileIO::Step step;
        int error;
        const char* says;
    } cases[] = {
        {FileIO::Step::create, EDQUOT, "quota"},
        {FileIO::Step::write, ENOSPC, "No space"},
        {FileIO::Step::sync, EIO, "Input/output"},
        {FileIO::Step::rename, EACCES, "Permission denied"},
        {FileIO::Step::open, EMFILE, "nothing was written over it"},
    };
    // The whole read and write too: the same store wrote the file before,
    // and a read that failed is still no empty list.
    auto changeAdding = [](const BrimletDataStore& store) {
        return store.changeTasks([](std::vector<TaskItem>& tasks) {
            tasks.push_back(newTask());
            return true;
        });
    };
    for (const auto& c : cases)
        for (bool whole : {false, true}) {
            SCOPED_TRACE(std::string(c.says) + (whole ? ", whole list" : ", appended"));
            TempDir dir;
            BrimletDataStore store{JSONFileStore(dir.path())};
            ASSERT_TRUE(store.saveTasks(variedTasks()));
            std::string before = test::readFile(dir / "tasks.json");
            // Set after the first save, so that the setup is not hit. Returning 0 lets a step go
            // on, and the test on the file name keeps the fault away from the lock file.
            FileIO::setFaultHook([&](FileIO::Step at, const std::filesystem::path& path) {
                return at == c.step && path.filename() == "tasks.json" ? c.error : 0;
            });
            auto appended = whole ? changeAdding(store) : appendNew(store);
            // Cleared before the first assertion, since a failing ASSERT leaves the function and
            // the hook holds a reference to this round's case. It would also spoil the reads that
            // follow.
            FileIO::setFaultHook({});
            ASSERT_FALSE(appended);
            EXPECT_NE(appended.error().find(c.says), std::string::npos) << appended.error();
            EXPECT_EQ(test::readFile(dir / "tasks.json"), before);
            // The lock file is expected to stay; a further name would be a temporary left behind.
            EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{".tasks.json.lock", "tasks.json"}));
        }
}

TEST(TaskFileLayout, AnAppendTheStoreCouldNotReadBackIsRefused) {
    // A list in the layout just under the read limit: one more task would pass it.
    const std::string record = savedText({variedTasks()[0]}).substr(4);  // "{...}\n]"
    const std::string element = record.substr(0, record.size() - 2);
    // Each pass below adds the record and four bytes of separator. The margin of 16 covers these
    // and the two closing bytes, and leaves at least ten bytes to the limit less one, so the
    // padding count cannot go below zero.
    std::string text = "[\n  " + element;
    while (text.size() + element.size() + 16 < JSONFileStore::readLimit) text.append(",\n  ").append(element);
    text.append("\n]");
    // The last title padded to the limit, less a byte.
    size_t title = text.rfind("\"plain\"") + 1;
    text.insert(title, JSONFileStore::readLimit - 1 - text.size(), 'x');
    ASSERT_EQ(text.size(), JSONFileStore::readLimit - 1);
    ASSERT_TRUE(TaskFileLayout::endOfWrittenList(text));
    TempDir dir;
    test::writeFile(dir / "tasks.json", text);
    text.clear();
    // The stamps before and after are compared in place of the contents, which are almost as large
    // as the store will read.
    auto stamp = FileIO::stampOf(dir / "tasks.json");
    auto appended = appendNew(BrimletDataStore(JSONFileStore(dir.path())));
    ASSERT_FALSE(appended);
    EXPECT_NE(appended.error().find("64 MiB"), std::string::npos) << appended.error();
    EXPECT_EQ(FileIO::stampOf(dir / "tasks.json"), stamp);
}

// The list is read again under the lock: a task another writer saved while
// the append waited for it is kept.
TEST(TaskFileLayout, AnAppendKeepsWhatAnotherWriterSavedWhileItWaited) {
    TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    auto tasks = variedTasks();
    ASSERT_TRUE(store.saveTasks({tasks[0]}));
    // Held by this thread, so the append in the other one cannot get past its locking until the
    // release below.
    auto held = store.files().lock("tasks.json");
    ASSERT_TRUE(held) << held.error();
    std::expected<bool, std::string> appended;
    std::thread other([&] { appended = appendNew(BrimletDataStore(JSONFileStore(dir.path()))); });
    // Saves under the lock already held, passing it along. It does not matter whether the other
    // thread is waiting yet: its read under the lock comes after the release in either case, and
    // finds both tasks.
    ASSERT_TRUE(store.files().save(std::vector<TaskItem>{tasks[0], tasks[1]}, "tasks.json", *held));
    // Has to come before join, which would otherwise wait for a thread that is itself waiting for
    // this lock.
    held->release();
    other.join();
    ASSERT_TRUE(appended) << appended.error();
    EXPECT_EQ(test::readFile(dir / "tasks.json"), encoded({tasks[0], tasks[1], newTask()}));
}

}  // namespace
}  // namespace brimlet
