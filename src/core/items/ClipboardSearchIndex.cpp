#include "core/items/ClipboardSearchIndex.h"

#include "core/text/Text.h"

namespace brimlet {

const std::string& ClipboardSearchIndex::folded(const ClipboardEntry& entry) {
    std::string source = entry.searchableText();
    Folded& kept = byID_[entry.id];
    // An entry keeps its id when the same content is copied again from
    // another application, so the text is compared, not only the id.
    if (kept.source != source || (kept.folded.empty() && !source.empty())) {
        kept.folded = Text::searchFolded(source);
        kept.source = std::move(source);
    }
    return kept.folded;
}

void ClipboardSearchIndex::prepare(const std::vector<ClipboardEntry>& history) {
    for (const ClipboardEntry& entry : history) (void)folded(entry);
}

std::vector<const ClipboardEntry*> ClipboardSearchIndex::search(std::string_view query,
                                                                const std::vector<ClipboardEntry>& history,
                                                                std::optional<ClipboardKind> kind) {
    const std::string trimmed = Text::trimmed(query);
    const std::string needle = Text::searchFolded(trimmed);
    if (byID_.size() > 2 * history.size() + 64) byID_.clear();  // entries long gone
    std::vector<const ClipboardEntry*> found;
    found.reserve(history.size());
    for (const ClipboardEntry& entry : history) {
        if (kind && entry.kind != *kind) continue;
        if (!trimmed.empty() && folded(entry).find(needle) == std::string::npos) continue;
        found.push_back(&entry);
    }
    return found;
}

}  // namespace brimlet
