/*
 * Runs the notes tools against a real data folder and checks the reply together with the bytes
 * left in notes.md. Appending, replacing and refusing are covered first, then what happens to a
 * notepad that cannot be read, and last the notification sent after a save. Calls passed together
 * share one run, so a later call sees what an earlier one wrote.
 */
#include <gtest/gtest.h>

#include "MCPTestSupport.h"

namespace brimlet::test {
namespace {

class MCPNotesTools : public ::testing::Test {
protected:
    // Sends the calls in the given order and expects one reply for each, so that a test can index
    // the replies by the position of its call.
    MCPRun call(std::vector<JSONValue> calls) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < calls.size(); ++i) lines.push_back(line(calls[i]));
        auto run = runMCP(dir.path(), lines);
        EXPECT_EQ(run.replies.size(), calls.size());
        return run;
    }
    // Lists the copies that were set aside, recognised by the ".unreadable-" in their names.
    std::vector<std::string> asideFiles() const {
        std::vector<std::string> out;
        for (const auto& name : listFolder(dir.path()))
            if (name.find(".unreadable-") != std::string::npos) out.push_back(name);
        return out;
    }
    TempDir dir;
};

TEST_F(MCPNotesTools, ReadingAMissingNotepadSaysItIsEmpty) {
    auto run = call({toolCall(1, "read_notes")});
    EXPECT_EQ(toolText(run.replies[0]), "(The notepad is empty.)");
    EXPECT_FALSE(toolIsError(run.replies[0]));
}

TEST_F(MCPNotesTools, AppendAddsALineBreakOnlyWhereNeeded) {
    struct Case {
        const char* before;
        const char* text;
        const char* after;
    };
    // A break is added when the old text is not empty and does not already end in one. Appending
    // "" to "x" therefore still gives "x\n", while an empty notepad gets "first" with no break
    // before it.
    Case cases[] = {
        {"a", "b", "a\nb"},
        {"a\n", "b", "a\nb"},
        {"", "first", "first"},
        {"x", "", "x\n"},
    };
    for (const auto& c : cases) {
        // Empty text here means no file at all. The file must be removed because the case before
        // left its own behind.
        if (*c.before)
            writeFile(dir / "notes.md", c.before);
        else
            std::filesystem::remove(dir / "notes.md");
        auto run = call({toolCall(1, "write_notes", JSONValue::object({{"text", c.text}})), toolCall(2, "read_notes")});
        EXPECT_EQ(toolText(run.replies[0]), "Appended to the notepad.");
        EXPECT_EQ(readFile(dir / "notes.md"), c.after) << c.before << "+" << c.text;
    }
}

// Leading spaces and both trailing breaks survive the trip, so neither tool trims the text.
TEST_F(MCPNotesTools, ReplaceIgnoresTheOldTextAndReadGivesItBackUnchanged) {
    writeFile(dir / "notes.md", "old");
    auto run = call({toolCall(1, "write_notes", JSONValue::object({{"text", "  new\n\n"}, {"mode", "replace"}})),
                     toolCall(2, "read_notes")});
    EXPECT_EQ(toolText(run.replies[0]), "Replaced the notepad.");
    EXPECT_EQ(toolText(run.replies[1]), "  new\n\n");
}

// A mode must match exactly, so "Replace" and " append" are both refused. Text that is absent or
// an array counts as missing, and so does any text when the arguments themselves are an array.
TEST_F(MCPNotesTools, RejectedCallsLeaveTheNotepadAlone) {
    writeFile(dir / "notes.md", "keep");
    auto run = call({
        toolCall(1, "write_notes", JSONValue::object({{"text", "x"}, {"mode", "Replace"}})),
        toolCall(2, "write_notes", JSONValue::object({{"mode", "replace"}})),
        toolCall(3, "write_notes", JSONValue::object({{"text", JSONValue::array({"x"})}})),
        toolCall(4, "write_notes", JSONValue::array({"x"})),
        toolCall(5, "write_notes", JSONValue::object({{"text", "x"}, {"mode", " append"}})),
    });
    EXPECT_EQ(toolText(run.replies[0]), "mode must be append or replace.");
    EXPECT_EQ(toolText(run.replies[1]), "Missing text.");
    EXPECT_EQ(toolText(run.replies[2]), "Missing text.");
    EXPECT_EQ(toolText(run.replies[3]), "Missing text.");
    EXPECT_EQ(toolText(run.replies[4]), "mode must be append or replace.");
    for (const auto& reply : run.replies) EXPECT_TRUE(toolIsError(reply));
    EXPECT_EQ(readFile(dir / "notes.md"), "keep");
}

TEST_F(MCPNotesTools, TextFormsOfOtherValuesAreWritten) {
    auto run = call({toolCall(1, "write_notes", JSONValue::object({{"text", 42}, {"mode", "replace"}})),
                     toolCall(2, "write_notes", JSONValue::object({{"text", true}}))});
    // The number and the boolean are written as their JSON text, and the second call, which names
    // no mode, appends on a new line.
    EXPECT_EQ(readFile(dir / "notes.md"), "42\ntrue");
}

TEST_F(MCPNotesTools, AnUnreadableNotepadIsKeptAsideBeforeAnAppend) {
    // The byte C3 opens a two-byte UTF-8 sequence, but 28 cannot continue one, so the file is not
    // valid text.
    const std::string unreadable = "my notes \xC3\x28 with a broken byte";
    writeFile(dir / "notes.md", unreadable);
    auto run = call({toolCall(1, "read_notes"), toolCall(2, "write_notes", JSONValue::object({{"text", "fresh"}}))});
    EXPECT_EQ(toolText(run.replies[0]), "(The notepad is empty.)");
    // The append starts from an empty notepad, so no line break comes before the new text.
    EXPECT_EQ(readFile(dir / "notes.md"), "fresh");
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    // The copy keeps the original bytes, including the broken one.
    EXPECT_EQ(readFile(dir / aside[0]), unreadable);
}

TEST_F(MCPNotesTools, WritingTellsTheApplicationAndAFailedSaveDoesNot) {
    PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
    // Created after the bus it listens on and before the call, so it is there when the
    // notification goes out.
    NotificationRecorder recorder;
    ASSERT_TRUE(recorder.connected());
    call({toolCall(1, "write_notes", JSONValue::object({{"text", "x"}}))});
    const auto& received = recorder.waitFor(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].name, "app.brimletbrimlet.dataDidChange");
    // The object tells the application which data to load again.
    EXPECT_EQ(received[0].object, "notes");

    // A folder where the data folder should be cannot hold the notepad.
    TempDir other;
    writeFile(other / "file", "");
    auto run = runMCP(other / "file" / "sub", {line(toolCall(1, "write_notes", JSONValue::object({{"text", "x"}})))});
    ASSERT_EQ(run.replies.size(), 1u);
    EXPECT_TRUE(toolIsError(run.replies[0]));
    EXPECT_EQ(toolText(run.replies[0]).rfind("Could not save notes: ", 0), 0u) << toolText(run.replies[0]);
    // The same recorder has listened all along, so a total of one means the failed save added
    // nothing to the first.
    EXPECT_EQ(recorder.settle().size(), 1u);
}

}  // namespace
}  // namespace brimlet::test
