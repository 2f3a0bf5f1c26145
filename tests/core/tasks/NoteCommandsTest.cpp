/*
 * Pins down how one line is cut out of a note. Each call passes the note and a caret and gets back
 * the cleaned line, the remaining note and the place where the line began, or nothing. Carets and
 * places count UTF-16 units, not bytes.
 */
#include "core/tasks/NoteCommands.h"

#include <gtest/gtest.h>

namespace brimlet {
namespace {

using Extraction = NoteCommands::LineExtraction;

TEST(NoteCommands, ExtractsTheLineUnderTheCaret) {
    const std::string note = "Buy milk\nPay rent";  // 17 UTF-16 units
    struct Case {
        int64_t cursor;
        std::optional<Extraction> expected;
    };
    // The newline at 8 still belongs to the first line, so 8 gives "Buy milk" and 9 gives "Pay
    // rent". Carets outside the note are clamped: 1000 acts as 17 and -5 as 0.
    const Case cases[] = {
        {12, Extraction{"Pay rent", "Buy milk\n", 9}},   {0, Extraction{"Buy milk", "Pay rent", 0}},
        {9, Extraction{"Pay rent", "Buy milk\n", 9}},    {8, Extraction{"Buy milk", "Pay rent", 0}},
        {1000, Extraction{"Pay rent", "Buy milk\n", 9}}, {-5, Extraction{"Buy milk", "Pay rent", 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(NoteCommands::extractLine(note, c.cursor), c.expected) << c.cursor;
}

TEST(NoteCommands, BlankLinesGiveNothing) {
    EXPECT_FALSE(NoteCommands::extractLine("Buy milk\n", 9));
    EXPECT_FALSE(NoteCommands::extractLine("a\n   \nb", 3));
    EXPECT_FALSE(NoteCommands::extractLine("", 0));
}

TEST(NoteCommands, MarkersGoWithTheLineAndPositionsCountUTF16) {
    EXPECT_EQ(NoteCommands::extractLine("x\n  - [ ] Plan week\ny", 4), (Extraction{"Plan week", "x\ny", 2}));
    // With no text after the box, only the dash is dropped and "[ ]" itself becomes the line.
    EXPECT_EQ(NoteCommands::extractLine("- [ ] ", 2), (Extraction{"[ ]", "", 0}));
    // "😀 café" is 7 UTF-16 units; the caret at 8 lies on the second line.
    const std::string note = "\U0001F600 caf\u00E9\n\u2022 Zo\u00EB \u2013 call";
    EXPECT_EQ(NoteCommands::extractLine(note, 8), (Extraction{"Zo\u00EB \u2013 call", "\U0001F600 caf\u00E9\n", 8}));
    EXPECT_EQ(NoteCommands::extractLine(note, 7),
              (Extraction{"\U0001F600 caf\u00E9", "\u2022 Zo\u00EB \u2013 call", 0}));
}

TEST(NoteCommands, EveryLineTerminatorEndsALine) {
    // CR at 3 and LF at 4 form one terminator, so "two" begins at 5.
    EXPECT_EQ(NoteCommands::extractLine("one\r\ntwo", 6), (Extraction{"two", "one\r\n", 5}));
    EXPECT_EQ(NoteCommands::extractLine("one\r\ntwo", 4), (Extraction{"one", "two", 0}));  // inside CR LF
    // "two" takes the U+2028 after it along, while the CR before it stays.
    EXPECT_EQ(NoteCommands::extractLine("one\rtwo\u2028three\u2029four", 5),
              (Extraction{"two", "one\rthree\u2029four", 4}));
    EXPECT_EQ(NoteCommands::extractLine("one\u2029four", 4), (Extraction{"four", "one\u2029", 4}));
}

}  // namespace
}  // namespace brimlet
