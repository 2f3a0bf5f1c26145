/*
 * Holds the direct JSON reader and writer to the results of the tree classes. The reading tests
 * take the same text both ways, whole, in pieces and through a read callback, and demand equal
 * values and equal refusals. The writing tests compare the direct output with the bytes of the
 * tree writer, also when the output is escaped to stand inside another string. Since the tree is
 * the yardstick, few expected texts are spelled out, and a change of behaviour has to be made on
 * both sides.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/storage/BrimletCommand.h"
#include "core/storage/JSONCoding.h"
#include "core/storage/JSONDocument.h"
#include "core/storage/JSONOutput.h"
#include "core/tasks/TaskItem.h"

namespace brimlet {
namespace {

// Records decode from a parsed document directly; what they see must be what
// the tree of the same text shows.
TEST(JSONDocument, ViewsOfTheTextReadAsItsTree) {
    // The list covers escapes, nesting, a negative zero, a repeated key, and integers at the edge
    // of 64 bits and beyond.
    const char* texts[] = {
        "5",
        "\"h\\u00e9\\/llo\"",
        "null",
        "[true, 1.5, \"x\", [], {}]",
        R"({"b": {"c": [1, {"d": null}]}, "a": -0.0})",
        R"({"a": 1, "a": 2, "b": [3]})",
        "[123456789012345678901234567890, 18446744073709551615, -9223372036854775808]",
    };
    for (const char* text : texts) {
        auto document = JSONDocument::parse(std::string_view(text));
        auto tree = JSONValue::parse(text);
        ASSERT_TRUE(document && tree) << text;
        EXPECT_EQ(document->root().value(), *tree) << text;
        // The kind is asked of a view on the document and of a view on the tree, since a view can
        // stand on either.
        EXPECT_EQ(document->root().kind(), JSONView(*tree).kind()) << text;
    }
    auto repeated = JSONDocument::parse(std::string_view(R"({"a": 1, "b": true, "a": 2})"));
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->root().member("a")->number(), 2) << "the later member wins, as in the tree";
    EXPECT_FALSE(repeated->root().member("c"));
    EXPECT_FALSE(repeated->root().member("b")->number()) << "a member of another kind is no number";
    // The list of members keeps both entries for "a"; only the lookup by name settles on the later
    // one.
    EXPECT_EQ(repeated->root().members().size(), 3u);
    for (const char* invalid : {"", "{", "[1,]", "\"\\x\"", "1 2", "\xff"})
        EXPECT_FALSE(JSONDocument::parse(std::string_view(invalid))) << invalid;
    std::string deep(100000, '[');
    EXPECT_FALSE(JSONDocument::parse(std::string_view(deep))) << "too deep is invalid, not a crash";
}

// A list read piece by piece holds what the whole parse holds, and the same
// texts are refused: the split between pieces never changes what is valid.
TEST(JSONDocument, AnArrayReadPieceByPieceIsTheArrayParsedWhole) {
    // Many of these put commas, brackets and quotes where they separate nothing: in strings, after
    // a backslash, or inside nested values. In "\\" the second backslash is the escaped one, so
    // the quote after it does end the string.
    const char* texts[] = {
        "[]",
        " [ ] ",
        "[1]",
        "[1,2,3,4,5]",
        R"( [ "a,]\"", {"b":[1,2],"c":"}{"}, "\\", [] , null ] )",
        "[123456789012345678901234567890, 2]",
        R"(["\u0022,", ",", "[", "]"])",
        "[[1,2],[3,[4,5]]]",
        // Refused, whole or in pieces:
        "[1,]",
        "[,1]",
        "[1,,2]",
        "[1 2]",
        "[1]x",
        "[1],",
        "[\"a\\\"]",
        "[1,{]",
        "[1,}]",
        "{\"a\":1}",
        "5",
        "[",
        "[1,2",
        "[\"\xFF\"]",
        "[tru]",
        "[1,2]]",
    };
    for (const char* text : texts) {
        auto tree = JSONValue::parse(text);
        const JSONValue::Array* array = tree ? tree->asArray() : nullptr;
        // Pieces of one put a boundary after each element, pieces of two leave a remainder in odd
        // lists, and 256 is more than any list here holds.
        for (size_t perPiece : {1, 2, 256}) {
            std::vector<JSONValue> elements;
            // None of the arrays has 99 elements, so a count that is never reported shows up.
            size_t counted = 99;
            bool read = JSONDocument::forEachElement(
                text, [&](size_t count) { counted = count; },
                [&](JSONView element) {
                    elements.push_back(element.value());
                    return true;
                },
                perPiece);
            EXPECT_EQ(read, array != nullptr) << text << " in pieces of " << perPiece;
            // Elements may have been handed over before the fault was met; for a refused text only
            // the result matters.
            if (!array) continue;
            EXPECT_EQ(counted, array->size()) << text;
            EXPECT_EQ(elements, *array) << text << " in pieces of " << perPiece;
        }
    }
    // An element the reader refuses stops the reading.
    int seen = 0;
    // The callback accepts the first element and refuses the second, so the third must never
    // arrive. The empty braces pass no count callback.
    EXPECT_FALSE(JSONDocument::forEachElement(
        "[1,2,3]", {}, [&](JSONView) { return ++seen < 2; }, 1));
    EXPECT_EQ(seen, 2);
}

// A text read from a file a part at a time: the written layout is taken in
// windows, anything else whole, and both read as the whole text does.
TEST(JSONDocument, ATextReadInPartsReadsAsTheWholeText) {
    // Builds seven objects in the written layout, separated by a comma, a line break and two
    // spaces. The "t" strings imitate that separator, but with an escaped \n where a real one has
    // a line break.
    std::string written = "[\n";
    for (int i = 0; i < 7; ++i)
        written += std::string(i ? ",\n" : "") + "  {\n    \"n\" : " + std::to_string(i) + ",\n    \"t\" : \"a,\\n  {\"\n  }";
    written += "\n]\n";
    const std::vector<std::string> texts = {
        written,
        // Commas that look like separators but stand inside a value, first and later.
        "[\n  {\"a\" : [1,\n  {\"b\" : 2}]},\n  {\"c\" : 3},\n  {\"d\" : 4}\n]",
        "[\n  {\"c\" : 3},\n  {\"d\" : 4},\n  {\"a\" : [1,\n  {\"b\" : 2}]},\n  {\"e\" : 5}\n]",
        "[1, 2, {\"x\": [3]}]",
        "  [\n  {}\n]  ",
        // Refused:
        "[\n  {},\n  {},\n]",
        "[\n  {},\n  {}",
        "[\n  {},\n  {}\n]]",
        "[\n  {},\n  {\n]",
        "[\n  {\"a\" : [1,\n  {\"b\" : 2}]},\n  {\"c\" : 3,}\n]",
        "",
        "{}",
    };
    for (const auto& text : texts) {
        auto tree = JSONValue::parse(text);
        const JSONValue::Array* array = tree ? tree->asArray() : nullptr;
        // Each text is read nine ways: three piece sizes by three read sizes. A read gives one
        // byte, five bytes or all that is asked for, so boundaries fall inside strings, escapes
        // and separators.
        for (size_t perPiece : {1, 2, 256})
            for (size_t chunk : {size_t{1}, size_t{5}, text.size() + 1}) {
                // The position starts again for each combination, because the callback uses the
                // text up.
                size_t at = 0;
                // Behaves like read(2): it may give fewer bytes than asked for, and gives 0 at the
                // end.
                auto read = [&](char* into, size_t n) -> ssize_t {
                    size_t got = std::min({n, chunk, text.size() - at});
                    std::copy_n(text.data() + at, got, into);
                    at += got;
                    return static_cast<ssize_t>(got);
                };
                std::vector<JSONValue> elements;
                size_t reserved = 0;
                // The limit of 1 << 20 bytes is far above the length of these texts, so it plays
                // no part here.
                bool taken = JSONDocument::forEachElement(
                    read, text.size(), 1 << 20, [&](size_t count) { reserved = count; },
                    [&](JSONView element) {
                        elements.push_back(element.value());
                        return true;
                    },
                    perPiece);
                EXPECT_EQ(taken, array != nullptr) << text << " in pieces of " << perPiece << ", reads of " << chunk;
                if (!array) continue;
                EXPECT_EQ(elements, *array) << text << " in pieces of " << perPiece << ", reads of " << chunk;
                // The count need not be exact here, unlike in the reading of a whole text; it is
                // only required to be at least one.
                EXPECT_GE(reserved, 1u) << text;
            }
    }
    // Past the limit, or a read that fails: refused.
    size_t at = 0;
    // Shares its position with the later calls, so it must be set back to 0 before each of them,
    // or the text would seem to have ended.
    auto all = [&](char* into, size_t n) -> ssize_t {
        size_t got = std::min(n, written.size() - at);
        std::copy_n(written.data() + at, got, into);
        at += got;
        return static_cast<ssize_t>(got);
    };
    // The limit is one byte below the size and refuses the text; the next call allows exactly the
    // size and succeeds.
    EXPECT_FALSE(JSONDocument::forEachElement(all, written.size(), written.size() - 1, {}, [](JSONView) { return true; }));
    at = 0;
    EXPECT_TRUE(JSONDocument::forEachElement(all, written.size(), written.size(), {}, [](JSONView) { return true; }));
    // The first read gives 12 bytes, which end inside the first key, and the second reports an
    // error. What was read so far must not pass for a whole text.
    int reads = 0;
    auto failing = [&](char* into, size_t n) -> ssize_t {
        if (++reads > 1) return -1;
        size_t got = std::min<size_t>(n, 12);
        std::copy_n(written.data(), got, into);
        return static_cast<ssize_t>(got);
    };
    EXPECT_FALSE(JSONDocument::forEachElement(failing, written.size(), 1 << 20, {}, [](JSONView) { return true; }));
    // An element the reader refuses stops the reading, with no second try.
    at = 0;
    int seen = 0;
    EXPECT_FALSE(JSONDocument::forEachElement(all, written.size(), 1 << 20, {}, [&](JSONView) { return ++seen < 2; }, 1));
    // Starting over with the whole text after the refusal would push this past 2.
    EXPECT_EQ(seen, 2);
}

// One record has its optional fields filled and a title with quotes, a slash, an accented letter
// and a tab; the other leaves them unset and has an empty title.
std::vector<TaskItem> sampleTasks() {
    // A fraction of .125 is exact in binary and fits in three decimals, so the dates can compare
    // equal after a round trip through text.
    Date at = Date::fromSecondsSince1970(1740817800.125);
    TaskItem full("0C4B5C3E-2F4D-4A57-9C61-1B2F3A4D5E6F", "pay \"rent\" / \u00e9\t", true, at);
    full.completedAt = at.adding(60);
    full.remindAt = at.adding(3600);
    full.day = at.adding(86400);
    full.deadline = at.adding(2 * 86400);
    full.repeatRule = TaskRepeat::monthly;
    full.reminderID = "x-apple-reminder://A/B";
    TaskItem bare("1C4B5C3E-2F4D-4A57-9C61-1B2F3A4D5E6F", "", false, at);
    return {full, bare};
}

TEST(JSONOutput, WritesRecordsExactlyAsTheTreeWriterDoes) {
    std::vector<TaskItem> tasks = sampleTasks();
    // The two sets of options differ in both settings, so each setting is seen on and off.
    for (JSONWriter::Options options : {JSONWriter::Options{.pretty = true, .escapeSlashes = true},
                                        JSONWriter::Options{.pretty = false, .escapeSlashes = false}}) {
        JSONOutput out(options);
        writeJSON(out, tasks);
        ASSERT_TRUE(out.ok());
        std::string text = out.take();
        EXPECT_EQ(text, JSONWriter::write(toJSON(tasks), options));
        // Written to stand inside a string: the same text, escaped once more.
        JSONOutput inside(options, true);
        writeJSON(inside, tasks);
        std::string escaped;
        JSONWriter::appendStringContent(escaped, text, false);
        EXPECT_EQ(inside.take(), escaped);
        // The text is given away here, so the comparisons that need it come first.
        auto document = JSONDocument::parse(std::move(text));
        ASSERT_TRUE(document);
        EXPECT_EQ(fromJSON<std::vector<TaskItem>>(document->root()), tasks);
    }
    // An empty list stays on one line even in the pretty layout.
    JSONOutput empty({.pretty = true});
    writeJSON(empty, std::vector<TaskItem>{});
    EXPECT_EQ(empty.take(), "[]");
}

TEST(JSONOutput, ObjectsSortKeysKeepTheLaterValueAndFailOnNonFiniteNumbers) {
    JSONOutput out({.pretty = false});
    JSONOutput::Object object(out);
    // The keys come out of order, "b" comes twice and "c" has no value: the output is sorted,
    // keeps 2 for "b" and leaves "c" out.
    object.set("b", 1.0).set("a", std::string("x")).set("b", 2.0).set("c", std::optional<bool>());
    object.finish();
    EXPECT_TRUE(out.ok());
    EXPECT_EQ(out.take(), R"({"a":"x","b":2})");
    // Out of order and pretty, with a nested value: what the tree writer writes.
    JSONOutput pretty({.pretty = true});
    JSONOutput::Object outer(pretty);
    // The keys come in reverse order, so each one belongs before those already set.
    outer.set("z", std::string("/")).set("m", std::vector<double>{1.0, 2.5}).set("a", true);
    outer.finish();
    EXPECT_EQ(pretty.take(),
              JSONWriter::write(JSONValue::object({{"z", "/"}, {"m", JSONValue::array({1.0, 2.5})}, {"a", true}}),
                                {.pretty = true}));

    // Records nested in an object set out of order keep their own members apart.
    std::vector<TaskItem> tasks = sampleTasks();
    JSONOutput nested({.pretty = true, .escapeSlashes = true});
    JSONOutput::Object holder(nested);
    // Each value brings sorted members of its own, which must stay with their record when the
    // outer keys change places.
    holder.set("z", tasks[0]).set("b", tasks).set("a", tasks[1]);
    holder.finish();
    EXPECT_EQ(
        nested.take(),
        JSONWriter::write(JSONValue::object({{"z", toJSON(tasks[0])}, {"b", toJSON(tasks)}, {"a", toJSON(tasks[1])}}),
                          {.pretty = true, .escapeSlashes = true}));

    // Deep levels are indented two spaces each, past any prepared indent.
    JSONValue deep = 1.0;
    for (int level = 0; level < 40; ++level) deep = JSONValue::array({deep});
    JSONOutput deepOut({.pretty = true});
    writeJSON(deepOut, deep);
    std::string deepText = deepOut.take();
    // The number stands inside 40 arrays, and 40 levels of two spaces make 80.
    EXPECT_NE(deepText.find("\n" + std::string(80, ' ') + "1\n"), std::string::npos);
    EXPECT_EQ(JSONValue::parse(deepText), deep);

    // Inside a string, every kind of value and an object set out of order.
    for (bool pretty : {true, false}) {
        // The string mixes a backslash, a control character, a byte that is not valid UTF-8, a
        // line break, quotes and a slash. Whatever the writer makes of each, both outputs must
        // agree.
        JSONValue tree = JSONValue::object({{"k", JSONValue::array({"a\\b\x01\xff\n\"q\" \u00e9 /", 2.5, true})}});
        JSONOutput plain({.pretty = pretty}), inside({.pretty = pretty}, true);
        // Both outputs get the same calls and differ only in the flag for standing inside a
        // string, so escaping the plain one once must give the other.
        for (JSONOutput* o : {&plain, &inside}) {
            JSONOutput::Object object(*o);
            object.set("z", std::string("t\\\"")).set("a", tree).set("m", deep);
            object.finish();
        }
        std::string escaped;
        JSONWriter::appendStringContent(escaped, plain.take(), false);
        EXPECT_EQ(inside.take(), escaped);
    }

    // The infinity comes after a good element and still fails the whole output, so a caller has to
    // ask ok() before using the text.
    JSONOutput bad({.pretty = true});
    writeJSON(bad, std::vector<double>{1.0, std::numeric_limits<double>::infinity()});
    EXPECT_FALSE(bad.ok());
}

}  // namespace
}  // namespace brimlet
