#include "core/items/ClipboardSearchIndex.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/Text.h"

namespace brimlet {

namespace {

// The longest prefix of at most `bytes` bytes that ends on a character boundary.
std::string_view headOf(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Whether `needle` (not empty) occurs in `haystack`. A thousand long texts
// are read on a keystroke: sixteen places are tested at once for the
// needle's first and last bytes, and only where both agree are the bytes
// between compared.
bool contains(std::string_view haystack, std::string_view needle) {
    const size_t n = needle.size();
    if (n > haystack.size()) return false;
    if (n == 1) return std::memchr(haystack.data(), needle[0], haystack.size()) != nullptr;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle.front()), last = _mm_set1_epi8(needle.back());
    const char* data = haystack.data();
    const size_t starts = haystack.size() - n + 1;  // places the needle can begin
    size_t i = 0;
    for (; i + 16 <= starts; i += 16) {
        __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + n - 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atFirst, first), _mm_cmpeq_epi8(atLast, last))));
        while (mask) {
            unsigned bit = unsigned(__builtin_ctz(mask));
            if (std::memcmp(data + i + bit + 1, needle.data() + 1, n - 2) == 0) return true;
            mask &= mask - 1;
        }
    }
    if (i >= starts) return false;
    haystack = haystack.substr(i);
#endif
    return ::memmem(haystack.data(), haystack.size(), needle.data(), n) != nullptr;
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
    Folded& kept = byID_[entry.id];
    // An entry keeps its id when the same content is copied again from
    // another application; its content never changes without its hash. So
    // the hash, the source and the sizes tell a changed entry without
    // reading its text.
    const size_t textBytes = entry.text ? entry.text->size() : 0;
    const size_t pathCount = entry.filePaths ? entry.filePaths->size() : 0;
    if (kept.contentHash != entry.contentHash || kept.sourceAppName != entry.sourceAppName ||
        kept.textBytes != textBytes || kept.pathCount != pathCount || kept.folded.empty()) {
        kept.folded = Text::searchFolded(searchedText(entry));
        kept.contentHash = entry.contentHash;
        kept.sourceAppName = entry.sourceAppName;
        kept.textBytes = textBytes;
        kept.pathCount = pathCount;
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
            if (!needle.empty() && !contains(folded.folded, needle)) {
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
