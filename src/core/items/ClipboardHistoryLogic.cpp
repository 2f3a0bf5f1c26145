/*
 * Applies list rules to the clipboard history and sorts copied text into kinds. insert, search and
 * displayOrder each return new vectors, so a caller has to keep the result for a change to take
 * effect. kindOfText asks isLinkText first and isColorCode second; linkToOpen asks isLinkText
 * again just before a link is used, and colorFromHex repeats the digit rule of isColorCode. No
 * function here keeps state of its own between calls.
 */
#include "core/items/ClipboardHistoryLogic.h"

#include "core/items/ItemID.h"
#include "core/items/ParsedURL.h"
#include "core/text/Text.h"

namespace brimlet::ClipboardHistoryLogic {

// With history A (pinned), B, C, a limit of 1 and a re-copy of B, merged becomes B, A, C. B is the
// first unpinned entry and stays, A stays by its pin, and C is the second unpinned one and goes to
// removed.
InsertResult insert(ClipboardEntry entry, std::vector<ClipboardEntry> history, int64_t limit) {
    std::vector<ClipboardEntry> merged;
    merged.reserve(history.size() + 1);
    // Filled only after the loop, since a match there still changes the entry's id, pin and image
    // name.
    merged.emplace_back();  // the new entry's place
    bool replaced = false;
    for (ClipboardEntry& old : history) {
        // Only the first match is taken over; a later entry with the same hash stays in the list
        // as an entry of its own.
        if (!replaced && old.contentHash == entry.contentHash) {
            replaced = true;
            entry.id = old.id;
            entry.isPinned = old.isPinned;
            if (!entry.imageFileName) entry.imageFileName = old.imageFileName;
            continue;
        }
        merged.push_back(std::move(old));
    }
    merged.front() = std::move(entry);

    // The new entry is in front, so a minimum of 1 keeps it even when the limit is zero or
    // negative.
    const int64_t effectiveLimit = limit < 1 ? 1 : limit;
    InsertResult result;
    result.entries.reserve(merged.size());
    int64_t unpinned = 0;
    for (ClipboardEntry& e : merged) {
        // The short circuit matters: a pinned entry never reaches the increment and so uses up
        // none of the limit.
        if (e.isPinned || ++unpinned <= effectiveLimit)
            result.entries.push_back(std::move(e));
        else
            result.removed.push_back(std::move(e));
    }
    return result;
}

std::vector<ClipboardEntry> search(std::string_view query, const std::vector<ClipboardEntry>& history,
                                   std::optional<ClipboardKind> kind) {
    const std::string trimmed = Text::trimmed(query);
    // Folded once here rather than once per entry: this runs on every keystroke.
    const std::string folded = Text::searchFolded(trimmed);
    std::vector<ClipboardEntry> out;
    for (const ClipboardEntry& e : history) {
        if (kind && e.kind != *kind) continue;
        // An empty query lets every entry of the kind through without folding its text.
        if (!trimmed.empty() && Text::searchFolded(e.searchableText()).find(folded) == std::string::npos) continue;
        out.push_back(e);
    }
    return out;
}

std::vector<ClipboardEntry> displayOrder(const std::vector<ClipboardEntry>& entries) {
    std::vector<ClipboardEntry> out;
    out.reserve(entries.size());
    for (const auto& e : entries)
        if (e.isPinned) out.push_back(e);
    for (const auto& e : entries)
        if (!e.isPinned) out.push_back(e);
    return out;
}

bool isLinkText(std::string_view text) {
    if (text.empty()) return false;
    // Any Unicode white space, line breaks included, rules a link out; all
    // of it lies in the Basic Multilingual Plane.
    for (char16_t unit : Text::toUTF16(text))
        if (Text::isWhitespace(unit)) return false;
    auto url = ParsedURL::parse(text);
    if (!url) return false;
    std::string scheme = url->lowercaseScheme();
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
}

std::optional<std::string> linkToOpen(const ClipboardEntry& entry) {
    if (entry.kind != ClipboardKind::url || !entry.text) return std::nullopt;
    std::string trimmed = Text::trimmed(*entry.text);
    // The check runs on the same trimmed string that is returned, so what was tested is what gets
    // opened.
    if (!isLinkText(trimmed)) return std::nullopt;
    return trimmed;
}

bool isImageFileName(std::string_view name) {
    constexpr std::string_view suffix = ".png";
    // The suffix is compared exactly, so a name ending in ".PNG" is refused.
    if (!name.ends_with(suffix)) return false;
    return ItemID::canonical(name.substr(0, name.size() - suffix.size())).has_value();
}

}  // namespace brimlet::ClipboardHistoryLogic

namespace brimlet::ClipboardHistoryLogic {

namespace {
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Expects a character that passed isHexDigit; whatever is neither a decimal digit nor a to f is
// computed as an upper-case letter.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}
bool isColorCode(std::string_view test) {
    if (test.starts_with('#')) test.remove_prefix(1);
    if (test.size() != 6 && test.size() != 8) return false;
    for (char c : test)
        if (!isHexDigit(c)) return false;
    return true;
}
}  // namespace

std::optional<ClipboardKind> kindOfText(std::string_view text) {
    std::string test = Text::trimmed(text);
    if (test.empty()) return std::nullopt;
    if (isLinkText(test)) return ClipboardKind::url;
    if (isColorCode(test)) return ClipboardKind::color;
    return ClipboardKind::text;
}

std::optional<RGBA> colorFromHex(std::string_view code) {
    std::string rest = Text::trimmed(code);
    std::string_view digits = rest;
    if (digits.starts_with('#')) digits.remove_prefix(1);
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    for (char c : digits)
        if (!isHexDigit(c)) return std::nullopt;
    // Two digits make one byte, scaled to 0…1: "6B" is 6 * 16 + 11 = 107, and 107 / 255 is about
    // 0.42. The length check above keeps i + 1 in range.
    auto byte = [&](size_t i) { return (hexValue(digits[i]) * 16 + hexValue(digits[i + 1])) / 255.0; };
    return RGBA{byte(0), byte(2), byte(4), digits.size() == 8 ? byte(6) : 1.0};
}

}  // namespace brimlet::ClipboardHistoryLogic
