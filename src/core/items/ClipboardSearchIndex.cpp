#include "core/items/ClipboardSearchIndex.h"

#include <cstring>

#include "core/text/Text.h"

namespace brimlet {

namespace {

// An entry keeps its id when the same content is copied again from another
// application; its content never changes without its hash. So the hash, the
// source and the text's length tell a changed entry without reading its text.
std::string fingerprintOf(const ClipboardEntry& entry) {
    std::string out = entry.contentHash;
    out.push_back('\x1f');
    out += entry.sourceAppName.value_or("");
    out.push_back('\x1f');
    out += std::to_string(entry.text ? entry.text->size() : 0);
    out.push_back('\x1f');
    out += std::to_string(entry.filePaths ? entry.filePaths->size() : 0);
    return out;
}

// The longest prefix of at most `bytes` bytes that ends on a character boundary.
std::string_view headOf(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string ClipboardSearchIndex::searchedText(const ClipboardEntry& entry) {
    if (!entry.text || entry.text->size() <= searchedTextLength) return entry.searchableText();
    ClipboardEntry head;
    head.text = std::string(headOf(*entry.text, searchedTextLength));
    head.filePaths = entry.filePaths;
    head.sourceAppName = entry.sourceAppName;
    return head.searchableText();
}

ClipboardSearchIndex::Folded& ClipboardSearchIndex::kept(const ClipboardEntry& entry) {
    std::string fingerprint = fingerprintOf(entry);
    Folded& kept = byID_[entry.id];
    if (kept.fingerprint != fingerprint || kept.folded.empty()) {
        kept.folded = Text::searchFolded(searchedText(entry));
        kept.fingerprint = std::move(fingerprint);
        kept.missedSearch = 0;
    }
    return kept;
}

void ClipboardSearchIndex::prepare(const std::vector<ClipboardEntry>& history) {
    for (const ClipboardEntry& entry : history) (void)kept(entry);
}

std::vector<const ClipboardEntry*> ClipboardSearchIndex::search(std::string_view query,
                                                                const std::vector<ClipboardEntry>& history,
                                                                std::optional<ClipboardKind> kind) {
    const std::string trimmed = Text::trimmed(query);
    const std::string needle = Text::searchFolded(trimmed);
    if (byID_.size() > 2 * history.size() + 64) byID_.clear();  // entries long gone
    const uint64_t previous = searches_, current = ++searches_;
    const bool narrows = !trimmed.empty() && !lastNeedle_.empty() && needle.find(lastNeedle_) != std::string::npos;
    std::vector<const ClipboardEntry*> found;
    found.reserve(history.size());
    for (const ClipboardEntry& entry : history) {
        if (kind && entry.kind != *kind) continue;
        if (!trimmed.empty()) {
            Folded& folded = kept(entry);
            if (narrows && folded.missedSearch == previous) {
                folded.missedSearch = current;
                continue;
            }
            if (!::memmem(folded.folded.data(), folded.folded.size(), needle.data(), needle.size())) {
                folded.missedSearch = current;
                continue;
            }
        }
        found.push_back(&entry);
    }
    lastNeedle_ = trimmed.empty() ? std::string() : needle;
    return found;
}

}  // namespace brimlet
