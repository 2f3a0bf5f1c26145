#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/items/ClipboardEntry.h"

namespace brimlet {

// The rules of the clipboard history. The history is newest first.
namespace ClipboardHistoryLogic {

struct InsertResult {
    std::vector<ClipboardEntry> entries;
    std::vector<ClipboardEntry> removed;  // dropped by the limit, newest first
};

// Puts the entry at the front. A re-copy of the same content (same hash)
// replaces the earlier entry and takes over its id, pin and image file.
// Then all pinned entries stay and at most max(limit, 1) unpinned ones.
// The history is taken by value: a caller that moves it in copies no entry.
InsertResult insert(ClipboardEntry entry, std::vector<ClipboardEntry> history, int64_t limit);

// The entries, in history order, of the kind (when given) whose searchable
// text holds the trimmed query, ignoring case and diacritics.
std::vector<ClipboardEntry> search(std::string_view query, const std::vector<ClipboardEntry>& history,
                                   std::optional<ClipboardKind> kind = std::nullopt);

// Pinned entries first, each group in its order.
std::vector<ClipboardEntry> displayOrder(const std::vector<ClipboardEntry>& entries);

// The link rule of a copied text: no white space, parses as a URL, and its
// scheme is http, https, ftp or mailto (any case).
bool isLinkText(std::string_view trimmedText);

// The link to open for an entry's "Open Link": its text, trimmed, but only
// for a link entry whose text still passes the link rule, so an edited
// history cannot make the tab open any other kind of address.
std::optional<std::string> linkToOpen(const ClipboardEntry& entry);

// Whether a stored image file name is one the monitor makes ("<UUID>.png"),
// so that reading or deleting it can never reach outside ClipboardImages.
bool isImageFileName(std::string_view name);

// The longest text the history keeps, in characters.
inline constexpr size_t maxTextLength = 100000;

// The kind of a copied text (already cut to maxTextLength): a link, a
// colour code ("#FF6B6B", six or eight hex digits, "#" optional), else text;
// nothing when it is only white space.
std::optional<ClipboardKind> kindOfText(std::string_view text);

// Red, green, blue and opacity (0…1) of a hex colour code, trimmed, with
// an optional "#": RRGGBB or RRGGBBAA; nothing for any other text.
struct RGBA {
    double red, green, blue, alpha;
};
std::optional<RGBA> colorFromHex(std::string_view code);

}  // namespace ClipboardHistoryLogic

}  // namespace brimlet
