#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/items/ClipboardEntry.h"

namespace brimlet {

// The history's search for a view that searches on every keystroke: finds
// what ClipboardHistoryLogic::search finds within the first
// `searchedTextLength` bytes of each text (plus the paths and the source),
// and keeps each entry's folded text between calls, so only new or changed
// entries are folded again. The bound keeps a keystroke within half a frame
// over a thousand texts of 30 000 characters.
class ClipboardSearchIndex {
public:
    static constexpr size_t searchedTextLength = 10000;

    // The entries of `history` (in its order, of `kind` when given) that
    // `query` finds; they point into `history`.
    std::vector<const ClipboardEntry*> search(std::string_view query, const std::vector<ClipboardEntry>& history,
                                              std::optional<ClipboardKind> kind = std::nullopt);

    // Folds ahead what a search would fold first (new or changed entries),
    // so the first keystroke costs no more than the next.
    void prepare(const std::vector<ClipboardEntry>& history);

    // What an entry is searched in, before folding: its searchable text with
    // the text cut to the bound.
    static std::string searchedText(const ClipboardEntry& entry);

private:
    struct Folded {
        // What tells a changed entry, cheaply (compared in place, so a
        // keystroke makes no copies of them).
        std::string contentHash;
        std::optional<std::string> sourceAppName;
        size_t textBytes = 0, pathCount = 0;
        std::string folded;
        uint64_t missedSearch = 0;  // the search whose query it did not hold
    };
    Folded& kept(const ClipboardEntry& entry);

    std::unordered_map<std::string, Folded> byID_;
    // Typing on narrows the last query: an entry that did not hold it cannot
    // hold the longer one, and is not read again.
    std::string lastNeedle_;
    uint64_t searches_ = 0;
};

}  // namespace brimlet
