/*
 * Pins down how a task record is built, written as JSON and read back. The tests go from the
 * constructor's defaults through records with few and with all members to records that must be
 * refused, and then decode the same texts from a JSONValue tree and from a JSONDocument, expecting
 * equal results. Smaller tests fix the canonical id form, the repeat rules' raw names and the
 * lookup messages. The last one takes records through a store's tasks.json, where a single bad
 * record makes the whole list read as empty.
 */
#include "core/tasks/TaskItem.h"

#include <gtest/gtest.h>

#include "core/storage/BrimletDataStore.h"
#include "core/storage/JSONDocument.h"
#include "core/storage/JSONWriter.h"
#include "core/tasks/TaskLookupError.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

// In canonical form, upper case, so it can be compared directly with ids the code has normalised.
const std::string kID = "0A1B2C3D-4E5F-4061-8A7B-9C0D1E2F3A4B";

Date date(const char* iso) {
    return BrimletDateCoding::date(iso).value();
}

// Keeps the object's own order, which the test below expects to be alphabetical. The value must be
// an object, as the result of asObject is used unchecked.
std::vector<std::string> keysOf(const JSONValue& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : *object.asObject()) keys.push_back(key);
    return keys;
}

// Without a modifiedAt argument the constructor takes createdAt for it, so a new task differs from
// a legacy record from the start. Optional members that are unset give no key at all. The stored
// id is upper case whatever was passed, while shortID gives its first eight characters in lower
// case.
TEST(TaskItem, InitialiserFillsModifiedAtAndEncodesBothKeys) {
    TaskItem task(kID, "Buy milk", false, date("2025-03-12T10:00:00Z"));
    EXPECT_EQ(task.modifiedAt, task.createdAt);
    EXPECT_EQ(task.lastChange(), task.createdAt);
    EXPECT_EQ(keysOf(toJSON(task)), (std::vector<std::string>{"createdAt", "id", "isDone", "modifiedAt", "title"}));
    EXPECT_EQ(task.shortID(), "0a1b2c3d");
    EXPECT_EQ(TaskItem("0a1b2c3d-4e5f-4061-8a7b-9c0d1e2f3a4b", "t", false, task.createdAt).id, kID);
}

// Reading is lenient where the meaning is clear: the id's case is fixed, a null completedAt counts
// as absent and the unknown "color" is passed over. The missing modifiedAt stays missing, so
// lastChange falls back to createdAt, and writing the task again neither invents the key nor keeps
// the null or the unknown member.
TEST(TaskItem, LegacyRecordEncodesOnlyTheRequiredKeys) {
    auto decoded = fromJSON<TaskItem>(
        *JSONValue::parse(R"({"id":"0a1b2c3d-4e5f-4061-8a7b-9c0d1e2f3a4b","title":"Old","isDone":true,)"
                          R"("createdAt":"2025-01-01T00:00:00.000Z","completedAt":null,"color":"red"})"));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->id, kID);
    EXPECT_EQ(decoded->shortID(), "0a1b2c3d");
    EXPECT_FALSE(decoded->modifiedAt);
    EXPECT_FALSE(decoded->completedAt);
    EXPECT_EQ(decoded->lastChange(), decoded->createdAt);
    EXPECT_EQ(JSONWriter::write(toJSON(*decoded), {.pretty = false, .escapeSlashes = true}),
              R"({"createdAt":"2025-01-01T00:00:00.000Z","id":")" + kID + R"(","isDone":true,"title":"Old"})");
}

// Sets each optional member but completedAt, with a quarter of a second in createdAt to show that
// the fraction survives. Equal tasks must also hash alike, or unordered containers would treat
// them as different.
TEST(TaskItem, FullRecordRoundTripsWithNumericAndLocalDates) {
    TaskItem task(kID, "Pay rent", false, date("2025-03-12T10:00:00.250Z"), std::nullopt, date("2025-03-13T17:00:00Z"),
                  date("2025-03-13T00:00:00Z"), date("2025-03-14T22:59:00Z"), TaskRepeat::monthly,
                  "x-apple-reminder://ABC/1", date("2025-03-12T11:00:00Z"));
    auto back = fromJSON<TaskItem>(toJSON(task));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, task);
    EXPECT_EQ(std::hash<TaskItem>{}(*back), std::hash<TaskItem>{}(task));
    EXPECT_EQ(toJSON(task)["repeatRule"]->stringValue(), "monthly");

    // A date may also be a number of seconds since 1970, here 2025-03-12 at 10:00 UTC, or a day
    // without a clock time. For the latter the test asks just that a value is there, not which
    // instant it is.
    auto numeric = fromJSON<TaskItem>(*JSONValue::parse(
        R"({"id":")" + kID + R"(","title":"t","isDone":false,"createdAt":1741773600,"day":"2025-03-13"})"));
    ASSERT_TRUE(numeric) << numeric.error();
    EXPECT_EQ(numeric->createdAt, Date::fromSecondsSince1970(1741773600));
    EXPECT_TRUE(numeric->day);
}

TEST(TaskItem, RecordsThatBreakTheFormatFailToDecode) {
    // Complete but for the id, so that a record built on it has no fault besides the one put in.
    const std::string base = R"("title":"t","isDone":false,"createdAt":"2025-03-12T10:00:00Z")";
    const std::vector<std::string> bad = {
        R"({"id":"not-a-uuid",)" + base + "}",
        R"({"id":")" + kID + R"(","title":"t","isDone":false})",
        R"({"id":")" + kID + R"(","title":"t","isDone":"no","createdAt":"2025-03-12T10:00:00Z"})",
        R"({"id":")" + kID + R"(",)" + base + R"(,"repeatRule":"Weekly"})",
        R"({"id":")" + kID + R"(",)" + base + R"(,"repeatRule":" weekdays"})",
        R"({"id":")" + kID + R"(",)" + base + R"(,"remindAt":"tomorrow"})",
        R"({"id":")" + kID + R"(",)" + base + R"(,"reminderID":42})",
        R"({"id":")" + kID + R"(",)" + base + R"(,"deadline":1e300})",
    };
    // The texts are all well-formed JSON; the refusal has to come from decoding. Raw names must
    // match exactly, so "Weekly" and " weekdays" fail, and 1e300 fails although numbers are
    // accepted as dates, because it is far out of range.
    for (const auto& text : bad) EXPECT_FALSE(fromJSON<TaskItem>(*JSONValue::parse(text))) << text;
    auto invalidDate =
        fromJSON<TaskItem>(*JSONValue::parse(R"({"id":")" + kID + R"(",)" + base + R"(,"remindAt":"soon"})"));
    ASSERT_FALSE(invalidDate);
    // The message carries the offending text, so a user can find the bad value in the file.
    EXPECT_NE(invalidDate.error().find("Invalid date: soon"), std::string::npos);
}

// Records read from a file's parse take a quicker path than records of a
// tree; both must give the same task, or the same error.
TEST(TaskItem, RecordsReadFromADocumentDecodeAsFromATree) {
    const std::string base = R"("title":"t","isDone":false,"createdAt":"2025-03-12T10:00:00.000Z")";
    const std::string id = R"({"id":")" + kID + R"(",)";
    // Good and bad records are mixed, since the test compares the two paths with each other and
    // not with a fixed result. The record with many members has 17: four basic ones, twelve
    // unknown and a second title, which must win on both paths. Several bad dates have the same 24
    // characters as a written date, so a path that looked at the length or the digits alone would
    // let them through.
    const std::vector<std::string> records = {
        id + base + "}",
        R"({"id":"0a1b2c3d-4e5f-4061-8a7b-9c0d1e2f3a4b",)" + base + R"(,"completedAt":null,"color":"red"})",
        id + base + R"(,"completedAt":"2025-03-12T11:00:00.000Z","remindAt":"2025-03-13T17:00:00.000Z",)"
                    R"("day":"2025-03-13T00:00:00.000Z","deadline":"2025-03-14T22:59:00.000Z","repeatRule":"monthly",)"
                    R"("reminderID":"x-apple-reminder:\/\/ABC\/1","modifiedAt":"2025-03-12T11:00:00.000Z"})",
        id + R"("title":"t","isDone":true,"createdAt":1741773600,"day":"2025-03-13"})",
        id + base + R"(,"remindAt":"2025-03-13T17:00:00+02:00","deadline":"2025-03-14"})",
        // A repeated key: the later one counts.
        id + base + R"(,"title":"later","day":"2025-03-13T00:00:00.000Z","day":null})",
        id + base + R"(,"color":"red","color":"blue"})",
        // More members than the quick path takes.
        id + base +
            R"(,"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,"k":11,"l":12,"title":"many"})",
        // Each breaks the format.
        R"({"id":"not-a-uuid",)" + base + "}",
        R"({"id":"0A1B2C3D-4E5F-4061-8A7B-9C0D1E2F3A4G",)" + base + "}",
        R"({"id":null,)" + base + "}",
        id + R"("title":"t","isDone":false})",
        id + R"("title":null,"isDone":false,"createdAt":"2025-03-12T10:00:00Z"})",
        id + R"("title":"t","isDone":"no","createdAt":"2025-03-12T10:00:00Z"})",
        id + R"("title":"t","isDone":false,"createdAt":null})",
        id + base + R"(,"repeatRule":"Weekly"})",
        id + base + R"(,"remindAt":"2025-02-30T10:00:00.000Z"})",
        id + base + R"(,"remindAt":"2025-03-12T24:00:00.000Z"})",
        id + base + R"(,"modifiedAt":"2025-03-12 10:00:00.000Z"})",
        id + base + R"(,"reminderID":42})",
        id + base + R"(,"deadline":1e300})",
        id + base + R"(,"day":true})",
        "[1]",
        "{}",
    };
    for (const auto& text : records) {
        auto tree = JSONValue::parse(text);
        auto document = JSONDocument::parse(std::string_view(text));
        ASSERT_TRUE(tree && document) << text;
        auto fromTree = fromJSON<TaskItem>(*tree);
        auto fromDocument = fromJSON<TaskItem>(document->root());
        // Stops at the first disagreement, because the branch below takes the value or the error
        // from both results on the strength of one of them.
        ASSERT_EQ(fromTree.has_value(), fromDocument.has_value()) << text;
        if (fromTree)
            EXPECT_EQ(*fromTree, *fromDocument) << text;
        else
            EXPECT_EQ(fromTree.error(), fromDocument.error()) << text;
    }
}

TEST(TaskItem, CanonicalIDsAreUpperCaseUUIDs) {
    // The refused texts aim at the edges of the check. Two are one character short or long; one
    // keeps the length of 36 with a hyphen moved, another has a hyphen where a digit belongs. The
    // characters ":", "@" and "`" are the ASCII neighbours of "9", "A" and "a", and G follows F,
    // so a range that is off by one, or careless case folding, shows up here.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {kID, kID},
        {"0a1b2c3d-4e5f-4061-8a7b-9c0d1e2f3a4b", kID},
        {"0a1B2c3D-4e5F-4061-8A7b-9c0d1E2f3a4b", kID},
        {"abcdefab-cdef-abcd-efab-cdefabcdefab", "ABCDEFAB-CDEF-ABCD-EFAB-CDEFABCDEFAB"},
        {"0A1B2C3D-4E5F-4061-8A7B-9C0D1E2F3A4", std::nullopt},
        {"0A1B2C3D-4E5F-4061-8A7B-9C0D1E2F3A4BC", std::nullopt},
        {"0A1B2C3D-4E5F-4061-8A7B-9C0D1E2F3A4G", std::nullopt},
        {"GA1B2C3D-4E5F-4061-8A7B-9C0D1E2F3A4B", std::nullopt},
        {"0A1B2C3D-4E5F-4061-8A7B-9C0D1E2F3-4B", std::nullopt},
        {"0A1B2C3D-4E5F-4061-8A7B-9C0D1E2F3A4\xC3", std::nullopt},
        {"0A1B2C3D-4E5F-40618A7B--9C0D1E2F3A4B", std::nullopt},
        {"0A1B2C3D 4E5F 4061 8A7B 9C0D1E2F3A4B", std::nullopt},
        {"0A1B2C3D-4E5F-4061-8A7B-9C0D1E2F3A4:", std::nullopt},
        {"0A1B2C3D-4E5F-4061-8A7B-9C0D1E2F3A4`", std::nullopt},
        {"0A1B2C3D-4E5F-4061-8A7B-9C0D1E2F3A4@", std::nullopt},
    };
    for (const auto& [text, canonical] : cases) EXPECT_EQ(TaskItem::canonicalID(text), canonical) << text;
}

// Raw names are matched exactly, with no trimming or case folding. The titles are listed in the
// order of allCases, so reordering the enum fails here too.
TEST(TaskRepeat, RawValuesAndTitles) {
    EXPECT_EQ(enumFromRaw<TaskRepeat>("weekdays"), TaskRepeat::weekdays);
    EXPECT_FALSE(enumFromRaw<TaskRepeat>(" weekdays"));
    EXPECT_FALSE(enumFromRaw<TaskRepeat>("Daily"));
    std::vector<std::string> titles;
    for (TaskRepeat rule : allCases<TaskRepeat>()) titles.emplace_back(title(rule));
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Every day", "Every weekday", "Every week", "Every month", "Every year"}));
}

// The query is quoted just as it was given, outer spaces included.
TEST(TaskLookupError, Descriptions) {
    EXPECT_EQ(TaskLookupError::ambiguous("ab12", 3).description(),
              "\u201C"
              "ab12\u201D matches 3 tasks; use a longer id.");
    EXPECT_EQ(TaskLookupError::notFound(" x ").description(), "No task matches \u201C x \u201D.");
}

TEST(TaskDataStore, FileRoundTripAndOneBadRecordReadsAsEmpty) {
    test::TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    // A folder without tasks.json reads as an empty list.
    EXPECT_TRUE(store.loadTasks().empty());
    TaskItem task(kID, "a/b", false, date("2025-03-12T10:00:00Z"));
    ASSERT_TRUE(store.saveTasks({task}));
    EXPECT_EQ(store.loadTasks(), std::vector<TaskItem>{task});
    std::string text = test::readFile(dir / "tasks.json");
    // On disk the slash is written as \/, and members without a value are left out, not written as
    // null.
    EXPECT_NE(text.find("\"a\\/b\""), std::string::npos);
    EXPECT_EQ(text.find("null"), std::string::npos);

    // A reminder before year 1 (an MCP client may give one) keeps the file readable.
    TaskItem ancient(kID, "old", false, date("2025-03-12T10:00:00Z"));
    // An hour ahead of UTC, this is 23:00 on the last day of the year before 0000, which four
    // plain digits cannot express. The task must still come back equal.
    ancient.remindAt = date("0000-01-01T00:00:00+01:00");
    ASSERT_TRUE(store.saveTasks({ancient}));
    EXPECT_EQ(store.loadTasks(), std::vector<TaskItem>{ancient});

    // The first record is valid and the second fails on "Monthly" with a capital. The list is not
    // read in part: the good task is not returned either.
    test::writeFile(dir / "tasks.json",
                    "[" + JSONWriter::write(toJSON(task), {}).value() + R"(,{"id":")" + kID +
                        R"(","title":"t","isDone":false,"createdAt":"2025-03-12T10:00:00Z","repeatRule":"Monthly"}])");
    EXPECT_TRUE(store.loadTasks().empty());
}

}  // namespace
}  // namespace brimlet
