#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/items/ClipboardEntry.h"

namespace brimlet {

// The history's search for a view that searches on every keystroke: finds
// what ClipboardHistoryLogic::search finds, but keeps each entry's folded
// text between calls, so only new or changed entries are folded again.
class ClipboardSearchIndex {
public:
    // The entries of `history` (in its order, of `kind` when given) that
    // `query` finds; they point into `history`.
    std::vector<const ClipboardEntry*> search(std::string_view query, const std::vector<ClipboardEntry>& history,
                                              std::optional<ClipboardKind> kind = std::nullopt);

    // Folds ahead what a search would fold first (new or changed entries),
    // so the first keystroke costs no more than the next.
    void prepare(const std::vector<ClipboardEntry>& history);

private:
    struct Folded {
        std::string source;  // the searchable text it was folded from
        std::string folded;
    };
    const std::string& folded(const ClipboardEntry& entry);

    std::unordered_map<std::string, Folded> byID_;
};

}  // namespace brimlet
