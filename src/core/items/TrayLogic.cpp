/*
 * Merges, prunes, names and classifies tray items without keeping state. The list functions work
 * on copies and return a new vector, leaving their inputs unchanged. uniquePath is uniquePathFrom
 * with a fresh counter, while callers of the latter own the counter and pass it back in to
 * continue.
 */
#include "core/items/TrayLogic.h"

#include <algorithm>

#include "core/items/ItemPath.h"
#include "core/items/ParsedURL.h"
#include "core/text/Text.h"

namespace brimlet::TrayLogic {

namespace {

bool isDuplicate(const TrayItem& candidate, const TrayItem& existing) {
    // A file without a path is no duplicate of anything; without the candidate.path test, two
    // missing paths would compare equal.
    if (candidate.kind == TrayItemKind::file) {
        // File names are bytes on Linux: two spellings are two files.
        return candidate.path && existing.kind == TrayItemKind::file && existing.path == candidate.path;
    }
    if (existing.kind != candidate.kind) return false;
    // Two items of one kind that both lack text count as duplicates. Past this line both texts
    // exist and can be dereferenced.
    if (!candidate.text || !existing.text) return !candidate.text && !existing.text;
    return Text::isCanonicallyEquivalent(*candidate.text, *existing.text);
}

}  // namespace

std::vector<TrayItem> add(const std::vector<TrayItem>& newItems, const std::vector<TrayItem>& current) {
    std::vector<TrayItem> result = current;
    // Walked backwards because each item goes to the front: adding {a, b} to {c} inserts b, then
    // a, giving {a, b, c}. The search covers `result`, so repeats within newItems are caught as
    // well, and the later one stays.
    for (auto it = newItems.rbegin(); it != newItems.rend(); ++it) {
        bool duplicate = std::any_of(result.begin(), result.end(),
                                     [&](const TrayItem& existing) { return isDuplicate(*it, existing); });
        if (!duplicate) result.insert(result.begin(), *it);
    }
    return result;
}

std::vector<TrayItem> pruneMissing(const std::vector<TrayItem>& items, const PathTest& fileExists) {
    std::vector<TrayItem> out;
    out.reserve(items.size());
    for (const TrayItem& item : items) {
        bool gone = item.kind == TrayItemKind::file && item.path && !fileExists(*item.path);
        if (!gone) out.push_back(item);
    }
    return out;
}

std::optional<std::string> uniquePath(std::string_view directory, std::string_view baseName, std::string_view ext,
                                      const PathTest& exists) {
    int next = 1;
    return uniquePathFrom(next, directory, baseName, ext, exists);
}

std::optional<std::string> uniquePathFrom(int& next, std::string_view directory, std::string_view baseName,
                                          std::string_view ext, const PathTest& exists) {
    // Values below 1 are raised to 1, and uniquePathLimit itself is still tried. `next` moves on
    // before the test: starting at 3 with "a 3" taken and "a 4" free returns "a 4" and leaves 5.
    for (next = std::max(next, 1); next <= uniquePathLimit;) {
        int n = next++;
        std::string name(baseName);
        if (n > 1) name += " " + std::to_string(n);
        if (!ext.empty()) {
            name.push_back('.');
            name.append(ext);
        }
        std::string candidate = ItemPath::appending(directory, name);
        if (!exists(candidate)) return candidate;
    }
    return std::nullopt;
}

bool isStoredCopy(const TrayItem& item, std::string_view trayFolder) {
    return item.kind == TrayItemKind::file && item.path && ItemPath::isInside(*item.path, trayFolder);
}

}  // namespace brimlet::TrayLogic

namespace brimlet::TrayLogic {

std::optional<std::string> folderToFlatten(const std::vector<ExtractedEntry>& entries) {
    const ExtractedEntry* only = nullptr;
    for (const auto& entry : entries) {
        if (entry.name == "__MACOSX" || entry.name == ".DS_Store" || entry.name.starts_with("._")) continue;
        // A second entry that is not metadata, file or folder, ends the search. "__MACOSX" beside
        // the folder "photos" gives "photos"; "photos" beside "notes.txt" gives nothing.
        if (only) return std::nullopt;
        only = &entry;
    }
    if (!only || !only->isFolder) return std::nullopt;
    return only->name;
}

bool isOpenableLink(std::string_view url) {
    auto parsed = ParsedURL::parse(url);
    if (!parsed) return false;
    // Lower case lets "HTTPS:" match; a link without a scheme gives "", which equals none of the
    // names.
    std::string scheme = parsed->lowercaseScheme();
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto" || scheme == "file";
}

}  // namespace brimlet::TrayLogic
