/*
 * Works out how many lines a finished tool call added and removed, and in which files. change
 * tries its sources in a fixed order: the patch in the tool's response, then the inputs of the
 * known editing tools, then a patch text within the input; the first that applies decides. Edits
 * given as old and new text go to diffCount, which trims equal lines at both ends instead of
 * computing a full diff. The functions keep no state between calls.
 */
#include "core/agents/AgentChangeCounter.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/agents/AgentToolDescriber.h"

namespace brimlet::AgentChangeCounter {

namespace {

// Lines between line feeds; an empty text has none.
std::vector<std::string_view> linesOf(std::string_view text) {
    // The views point into text, which must outlive them. A final line feed leaves an empty last
    // line here: "a\n" gives "a" and "", while lineCount counts that text as 1, so the two are not
    // interchangeable.
    std::vector<std::string_view> lines;
    if (text.empty()) return lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string textOf(const JSONValue* object, std::string_view key) {
    if (!object) return {};
    const JSONValue* member = (*object)[key];
    if (!member) return {};
    return member->stringValue().value_or("");
}

std::vector<std::string> touchedFiles(const JSONValue* input, const JSONValue* response) {
    if (response)
        if (const JSONValue* path = (*response)["filePath"])
            if (auto text = path->stringValue()) return {*text};
    if (input)
        if (const JSONValue* path = (*input)["file_path"])
            if (auto text = path->stringValue()) return {*text};
    return {};
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

std::optional<AgentChange> change(std::string_view toolName, const JSONValue* input, const JSONValue* response) {
    std::vector<std::string> files = touchedFiles(input, response);

    const JSONValue* patch = response ? (*response)["structuredPatch"] : nullptr;
    const JSONValue::Array* hunks = patch ? patch->asArray() : nullptr;
    // An empty patch array gives no lines to count, so the call falls through to the tool's input.
    if (hunks && !hunks->empty()) {
        AgentChange result{0, 0, std::move(files)};
        for (const JSONValue& hunk : *hunks) {
            const JSONValue* lines = hunk.isObject() ? hunk["lines"] : nullptr;
            if (!lines || !lines->asArray()) continue;
            for (const JSONValue& line : *lines->asArray()) {
                auto text = line.stringValue();
                if (!text) continue;
                // The lines " a", "-b", "+c" and "+d" give 2 added and 1 removed; context lines
                // count for neither.
                if (text->starts_with('+'))
                    ++result.added;
                else if (text->starts_with('-'))
                    ++result.removed;
            }
        }
        return result;
    }

    // The input holds only the new content, so no removed lines can be counted from it.
    if (toolName == "Write") return AgentChange{lineCount(textOf(input, "content")), 0, std::move(files)};
    if (toolName == "Edit") {
        auto [added, removed] = diffCount(textOf(input, "old_string"), textOf(input, "new_string"));
        return AgentChange{added, removed, std::move(files)};
    }
    if (toolName == "MultiEdit") {
        AgentChange result{0, 0, std::move(files)};
        const JSONValue* edits = input ? (*input)["edits"] : nullptr;
        if (edits && edits->asArray()) {
            for (const JSONValue& edit : *edits->asArray()) {
                const JSONValue* object = edit.isObject() ? &edit : nullptr;
                // An entry that is no object compares two empty texts and adds 0 to both counts.
                // Edits are counted one by one, so a line changed by two edits counts twice.
                auto [added, removed] = diffCount(textOf(object, "old_string"), textOf(object, "new_string"));
                result.added += added;
                result.removed += removed;
            }
        }
        return result;
    }
    if (input)
        if (auto text = AgentToolDescriber::patchText(*input);
            text && text->find("*** Begin Patch") != std::string::npos)
            return patchChange(*text);
    return std::nullopt;
}

int64_t lineCount(std::string_view text) {
    if (text.empty()) return 0;
    auto breaks = static_cast<int64_t>(std::count(text.begin(), text.end(), '\n'));
    return breaks + (text.back() == '\n' ? 0 : 1);
}

std::pair<int64_t, int64_t> diffCount(std::string_view oldText, std::string_view newText) {
    auto oldLines = linesOf(oldText);
    auto newLines = linesOf(newText);
    size_t prefix = 0;
    while (prefix < oldLines.size() && prefix < newLines.size() && oldLines[prefix] == newLines[prefix]) ++prefix;
    // Caps the suffix so it cannot reuse lines of the prefix. From "a\na" to "a" the prefix is 1
    // and the room 0, giving 0 added and 1 removed; a suffix of 1 would make the unsigned
    // subtraction below wrap.
    size_t room = std::min(oldLines.size(), newLines.size()) - prefix;
    size_t suffix = 0;
    while (suffix < room && oldLines[oldLines.size() - 1 - suffix] == newLines[newLines.size() - 1 - suffix]) ++suffix;
    // From "a\nb\nc" to "a\nx\ny\nc" prefix and suffix are 1 each, so 4-1-1 = 2 lines are added
    // and 3-1-1 = 1 is removed. The added count comes first in the pair.
    return {static_cast<int64_t>(newLines.size() - prefix - suffix),
            static_cast<int64_t>(oldLines.size() - prefix - suffix)};
}

AgentChange patchChange(std::string_view patch) {
    static constexpr std::string_view kFilePrefixes[] = {"*** Update File: ", "*** Add File: ", "*** Delete File: "};
    AgentChange result;
    // A patch can name a hundred thousand files: a set keeps finding repeats linear.
    std::unordered_set<std::string_view> seen;
    size_t start = 0;
    while (start <= patch.size()) {
        size_t end = patch.find('\n', start);
        std::string_view line =
            patch.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Marker lines without a file prefix, such as "*** Begin Patch", change neither the files
        // nor the counts.
        if (line.starts_with("*** ")) {
            for (std::string_view prefix : kFilePrefixes) {
                if (!line.starts_with(prefix)) continue;
                std::string_view path = trimSpacesAndTabs(line.substr(prefix.size()));
                // The set holds views into patch, which outlives it; result.files gets its own
                // copies.
                if (!path.empty() && seen.insert(path).second) result.files.emplace_back(path);
            }
        } else if (line.starts_with('+')) {
            ++result.added;
        } else if (line.starts_with('-')) {
            ++result.removed;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return result;
}

}  // namespace brimlet::AgentChangeCounter
