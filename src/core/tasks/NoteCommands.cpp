/*
 * Cuts the line under a caret out of a note and returns it as a task title along with the
 * remaining text. The work is done in UTF-16, the unit of the cursor, and converted back to UTF-8.
 * When the cleaned line is empty, no extraction is returned.
 */
#include "core/tasks/NoteCommands.h"

#include <algorithm>

#include "core/tasks/TaskListLogic.h"
#include "core/text/Text.h"

namespace brimlet::NoteCommands {

namespace {

bool isTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

}  // namespace

std::optional<LineExtraction> extractLine(std::string_view note, int64_t cursor) {
    std::u16string text = Text::toUTF16(note);
    const size_t length = text.size();
    size_t position = static_cast<size_t>(std::clamp<int64_t>(cursor, 0, static_cast<int64_t>(length)));
    // Between the two halves of a CR LF pair lies the line the pair ends.
    if (position > 0 && position < length && text[position - 1] == u'\r' && text[position] == u'\n') --position;

    // In "ab\ncd" with the cursor at 4, start goes back to 3 and end on to 5: the line is "cd",
    // the rest "ab\n" and the new cursor 3.
    size_t start = position;
    while (start > 0 && !isTerminator(text[start - 1])) --start;
    size_t end = position;
    while (end < length && !isTerminator(text[end])) ++end;
    if (end < length) {
        // Both units of CR LF go, or the LF left behind would stand as a blank line.
        if (text[end] == u'\r' && end + 1 < length && text[end + 1] == u'\n')
            end += 2;
        else
            end += 1;
    }

    std::string line =
        TaskListLogic::normalizedTitle(Text::toUTF8(std::u16string_view(text).substr(start, end - start)));
    if (line.empty()) return std::nullopt;
    text.erase(start, end - start);
    int64_t newCursor = static_cast<int64_t>(std::min(start, text.size()));
    return LineExtraction{std::move(line), Text::toUTF8(text), newCursor};
}

}  // namespace brimlet::NoteCommands
