/*
 * Checks how an agent's tool call is turned into short wording for a person and into counts of
 * changed lines. The describer takes a tool name and its JSON input and gives a verb, a subject
 * and a detail, of which the first two are joined into the activity text. The change counter reads
 * the same kind of input, but prefers the tool's response when that holds a patch. Both take JSON
 * by pointer, with null standing for a missing value, so the tables build their values in
 * optionals first.
 */
#include <gtest/gtest.h>

#include "core/agents/AgentChangeCounter.h"
#include "core/agents/AgentToolDescriber.h"

namespace brimlet {
namespace {

// A parse failure is recorded without ending the test, and a default value is returned so that the
// caller's remaining rows still run.
JSONValue json(std::string_view text) {
    auto value = JSONValue::parse(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : JSONValue();
}

struct DescribeCase {
    const char* tool;
    const char* input;  // nullptr: no input at all
    // An empty subject and an absent one are different results: Bash with {} expects "", while
    // apply_patch with {} expects nullopt.
    AgentToolDescription expected;
};

TEST(AgentToolDescriber, DescriptionTable) {
    const std::string longPrompt(601, 'p');
    // A shell wrapper is peeled off when a script follows it, so bash -lc "make all" reads "make
    // all", but "zsh -c" alone is kept whole. A MultiEdit entry that is not an object still yields
    // an empty pair of lines. For an unknown tool the subject skips nested values: with "a" an
    // object and "b" 2, it is "2". An input without a plain value, such as [1], gives no subject,
    // yet its JSON still becomes the detail, with keys sorted.
    const DescribeCase cases[] = {
        {"Bash",
         R"({"command":"npm test\nnpm run lint","description":"Run tests"})",
         {"Run", "npm test \u2026", "# Run tests\nnpm test\nnpm run lint"}},
        {"exec_command", R"({"cmd":["bash","-lc","make all"]})", {"Run", "make all", "make all"}},
        {"shell", R"({"command":["ls","-la"]})", {"Run", "ls -la", "ls -la"}},
        {"local_shell", R"({"command":["zsh","-c"]})", {"Run", "zsh -c", "zsh -c"}},
        {"Bash", R"({})", {"Run", "", std::nullopt}},
        {"Edit",
         R"({"file_path":"/src/README.md","old_string":"a","new_string":""})",
         {"Edit", "README.md", "/src/README.md\n- a\n+ "}},
        {"MultiEdit",
         R"({"file_path":"/x/y.c","edits":[{"old_string":"a","new_string":"b"},3]})",
         {"Edit", "y.c", "/x/y.c\n- a\n+ b\n\u2026\n- \n+ "}},
        {"Write",
         R"({"file_path":"/x/notes.txt","content":"one\ntwo\n"})",
         {"Write", "notes.txt", "/x/notes.txt\n2 lines\none\ntwo\n"}},
        {"Write", R"({"file_path":"/x/a","content":"only"})", {"Write", "a", "/x/a\n1 line\nonly"}},
        {"NotebookEdit", R"({"notebook_path":"/n/book.ipynb","new_source":"x = 1"})", {"Edit", "book.ipynb", "x = 1"}},
        {"Read", R"({"file_path":"/etc/hosts/"})", {"Read", "hosts", "/etc/hosts/"}},
        {"Glob", R"({"pattern":"**/*.cpp","path":"src"})", {"Find", "**/*.cpp", "src"}},
        {"Grep", R"({"pattern":"needle"})", {"Search for", "\u201Cneedle\u201D", std::nullopt}},
        {"WebFetch",
         R"({"url":"https://user@example.com:8080/a?b"})",
         {"Fetch", "example.com", "https://user@example.com:8080/a?b"}},
        {"WebFetch", R"({"url":"not a url"})", {"Fetch", "not a url", "not a url"}},
        {"WebSearch", R"({"query":"c++ expected"})", {"Search the web for", "\u201Cc++ expected\u201D", std::nullopt}},
        {"Task", R"({"subagent_type":"explorer"})", {"Start agent", "explorer", std::nullopt}},
        {"TodoWrite", R"({"todos":[]})", {"Update the plan", std::nullopt, std::nullopt}},
        {"apply_patch",
         R"({"input":"*** Begin Patch\n*** Update File: src/a.cpp\n+x\n*** Update File: src/b.cpp\n-y\n*** End Patch"})",
         {"Edit", "2 files",
          "*** Begin Patch\n*** Update File: src/a.cpp\n+x\n*** Update File: src/b.cpp\n-y\n*** End Patch"}},
        {"apply_patch",
         R"("*** Begin Patch\n*** Add File: docs/new.md\n+hi\n*** End Patch")",
         {"Edit", "new.md", "*** Begin Patch\n*** Add File: docs/new.md\n+hi\n*** End Patch"}},
        {"apply_patch", R"({})", {"Edit", std::nullopt, std::nullopt}},
        {"mcp__github__create_issue",
         R"({"title":"x"})",
         {"Use", "github \u203A create_issue", "{\n  \"title\" : \"x\"\n}"}},
        {"mcp__memory", nullptr, {"Use", "memory", std::nullopt}},
        {"Foo", R"({"b":2,"a":{"k":1}})", {"Foo", "2", "{\n  \"a\" : {\n    \"k\" : 1\n  },\n  \"b\" : 2\n}"}},
        {"Foo", R"({"a":2.5})", {"Foo", "2.5", "{\n  \"a\" : 2.5\n}"}},
        {"Foo", R"([1])", {"Foo", std::nullopt, "[\n  1\n]"}},
        {"Foo", R"({"n":1e300})", {"Foo", "1e+300", "{\n  \"n\" : 1e+300\n}"}},
        {"Foo", nullptr, {"Foo", std::nullopt, std::nullopt}},
    };
    for (const DescribeCase& c : cases) {
        std::optional<JSONValue> input;
        // The optional owns the parsed value, so the pointer handed to describe stays valid during
        // the call and is null for rows without input.
        if (c.input) input = json(c.input);
        AgentToolDescription d = AgentToolDescriber::describe(c.tool, input ? &*input : nullptr);
        EXPECT_EQ(d.verb, c.expected.verb) << c.tool << " " << (c.input ? c.input : "");
        EXPECT_EQ(d.subject, c.expected.subject) << c.tool << " " << (c.input ? c.input : "");
        EXPECT_EQ(d.detail, c.expected.detail) << c.tool << " " << (c.input ? c.input : "");
    }

    // The prompt is preferred to the description as detail. At 601 characters it is one over the
    // limit, so 599 are kept and the ellipsis makes 600.
    JSONValue task = JSONValue::object({{"description", "Explore"}, {"prompt", longPrompt}});
    auto cut = AgentToolDescriber::describe("Task", &task).detail;
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, std::string(599, 'p') + "\u2026");
    // Exactly 600 characters pass uncut.
    JSONValue exact = JSONValue::object({{"prompt", std::string(600, 'p')}});
    EXPECT_EQ(AgentToolDescriber::describe("Agent", &exact).detail, std::string(600, 'p'));
}

TEST(AgentToolDescriber, Activity) {
    EXPECT_EQ((AgentToolDescription{"Run", "npm test \u2026", std::nullopt}).activity(), "Run npm test \u2026");
    // An empty subject must not leave a space after the verb.
    EXPECT_EQ((AgentToolDescription{"Run", "", std::nullopt}).activity(), "Run");
    JSONValue grep = json(R"({"pattern":"needle"})");
    EXPECT_EQ(AgentToolDescriber::describe("Grep", &grep).activity(), "Search for \u201Cneedle\u201D");
}

TEST(AgentToolDescriber, DiffPreviewKeepsEightLinesASide) {
    EXPECT_EQ(AgentToolDescriber::diffPreview("a", ""), "- a\n+ ");
    // An empty text still counts as one line on its side, so both markers appear.
    EXPECT_EQ(AgentToolDescriber::diffPreview("", ""), "- \n+ ");
    // The ninth line is dropped without any mark, and the cap applies to each side by itself.
    std::string nine = "1\n2\n3\n4\n5\n6\n7\n8\n9";
    EXPECT_EQ(AgentToolDescriber::diffPreview(nine, "x"), "- 1\n- 2\n- 3\n- 4\n- 5\n- 6\n- 7\n- 8\n+ x");
}

TEST(AgentChangeCounter, Changes) {
    struct Case {
        const char* tool;
        const char* input;
        const char* response;
        std::optional<AgentChange> expected;
    };
    // Shared first and last lines are left out of an edit, so a/b/c against a/x/c counts one added
    // and one removed. A response with patch lines outranks the input, and its malformed hunks are
    // skipped. With an empty patch the counts come from the input again, though the path is still
    // the response's. Patch text is also found in stdin; its paths are trimmed and listed once,
    // and a deleted file adds its path but no lines.
    const Case cases[] = {
        {"Edit", R"({"file_path":"/a.txt","old_string":"a\nb\nc","new_string":"a\nx\nc"})", nullptr,
         AgentChange{1, 1, {"/a.txt"}}},
        {"Edit", R"({"file_path":"/a.txt","old_string":"","new_string":"x\ny"})", nullptr,
         AgentChange{2, 0, {"/a.txt"}}},
        {"Write", R"({"file_path":"/w","content":"1\n2\n3\n"})", nullptr, AgentChange{3, 0, {"/w"}}},
        {"MultiEdit", R"({"file_path":"/m","edits":[{"old_string":"a","new_string":"b\nc"},"junk"]})", nullptr,
         AgentChange{2, 1, {"/m"}}},
        {"MultiEdit", R"({"file_path":"/m"})", nullptr, AgentChange{0, 0, {"/m"}}},
        {"Anything", R"({"file_path":"/in"})",
         R"({"filePath":"/out","structuredPatch":[{"lines":[" a","-b","+c","+d"]},{"lines":"x"},7]})",
         AgentChange{2, 1, {"/out"}}},
        {"Edit", R"({"file_path":"/a","old_string":"a","new_string":"b"})", R"({"filePath":"","structuredPatch":[]})",
         AgentChange{1, 1, {""}}},
        {"Bash", R"({"command":"ls"})", nullptr, std::nullopt},
        {"apply_patch",
         R"({"patch":"*** Begin Patch\n*** Update File:  a.py\t\n@@\n-x\n+y\n@@\n+z\n*** Update File: a.py\n*** End Patch"})",
         nullptr, AgentChange{2, 1, {"a.py"}}},
        {"exec_command", R"({"cmd":"echo","stdin":"*** Begin Patch\n*** Delete File: old.txt\n*** End Patch"})",
         nullptr, AgentChange{0, 0, {"old.txt"}}},
    };
    for (const Case& c : cases) {
        JSONValue input = json(c.input);
        std::optional<JSONValue> response;
        if (c.response) response = json(c.response);
        EXPECT_EQ(AgentChangeCounter::change(c.tool, &input, response ? &*response : nullptr), c.expected)
            << c.tool << " " << c.input;
    }
}

TEST(AgentChangeCounter, LineCountsAndDifferences) {
    EXPECT_EQ(AgentChangeCounter::lineCount(""), 0);
    // A newline closes a line and does not open another, so "a\nb" and "a\nb\n" both count two.
    EXPECT_EQ(AgentChangeCounter::lineCount("\n"), 1);
    EXPECT_EQ(AgentChangeCounter::lineCount("a\nb"), 2);
    EXPECT_EQ(AgentChangeCounter::lineCount("a\nb\n"), 2);
    // Prefix and suffix never overlap: "a" against "a\na" adds one line.
    EXPECT_EQ(AgentChangeCounter::diffCount("a", "a\na"), std::make_pair(int64_t{1}, int64_t{0}));
    // The pair holds added lines first, then removed ones.
    EXPECT_EQ(AgentChangeCounter::diffCount("x\ny", ""), std::make_pair(int64_t{0}, int64_t{2}));
    EXPECT_EQ(AgentChangeCounter::diffCount("same", "same"), std::make_pair(int64_t{0}, int64_t{0}));
}

}  // namespace
}  // namespace brimlet
