#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brimlet {

// The notepad's "line to task" command.
namespace NoteCommands {

struct LineExtraction {
    std::string line;    // the cleaned line; never empty
    std::string text;    // the notepad without that line and its terminator
    int64_t cursor = 0;  // where the removed line began, in UTF-16 units
    friend bool operator==(const LineExtraction&, const LineExtraction&) = default;
};

// The line under the caret (a UTF-16 position, clamped to the text) cleaned
// as a task title, and the text without it; nothing when the line is blank.
std::optional<LineExtraction> extractLine(std::string_view text, int64_t cursor);

}  // namespace NoteCommands

}  // namespace brimlet
