#include "core/items/ClipboardEntry.h"

#include <algorithm>

#include "core/items/ItemID.h"
#include "core/items/ItemPath.h"
#include "core/items/StableHash.h"
#include "core/storage/BrimletDataStore.h"
#include "core/text/Text.h"

namespace brimlet {

namespace {

constexpr size_t kPreviewLength = 300;

// The length of the line break at `i` (LF, VT, FF, CR, NEL, LS or PS), or 0.
size_t breakAt(std::string_view text, size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') return 1;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
        return 3;
    return 0;
}

// A head of a long text whose first kPreviewLength + 1 clusters are the
// text's own, so counting and cutting it give what the whole text gives;
// the whole text when no short head has that many.
std::string_view previewHead(std::string_view text) {
    // A cluster takes a byte at least: the head grows from twice the
    // clusters needed, so a plain text is counted over some hundred bytes.
    for (size_t headBytes = 2 * (kPreviewLength + 2); headBytes < text.size(); headBytes *= 2) {
        size_t end = headBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        std::string_view head = text.substr(0, end);
        // One more cluster than needed: the last one of the head may be cut.
        if (Text::graphemeCount(head) > kPreviewLength + 1) return head;
        if (headBytes >= 4096) break;
    }
    return text;
}

// Whether `joined` already holds more clusters than the preview keeps; a
// head of the whole text never holds more than the whole text does.
bool pastTheCut(std::string_view joined) {
    return joined.size() > kPreviewLength && Text::graphemeCount(previewHead(joined)) > kPreviewLength;
}

// Bytes of a line taken at a time: a copied line may be 100000 characters
// long, and only its head can reach the preview.
constexpr size_t kLineChunk = 2048;

std::string textPreview(std::string_view text) {
    std::string joined;
    bool cut = false;
    for (size_t i = 0, start = 0; i <= text.size() && !cut;) {
        size_t width = i < text.size() ? breakAt(text, i) : 1;
        if (width == 0) {
            ++i;
            continue;
        }
        std::string_view piece = Text::trimmedView(text.substr(start, i - start), Text::TrimSet::whitespace);
        i += width;
        start = i;
        if (piece.empty()) continue;
        if (!joined.empty()) joined += " \u23CE ";
        // Past the cut the rest cannot change the preview.
        while (!piece.empty()) {
            size_t take = std::min(piece.size(), kLineChunk);
            while (take < piece.size() && (static_cast<unsigned char>(piece[take]) & 0xC0) == 0x80) ++take;
            joined.append(piece.substr(0, take));
            piece.remove_prefix(take);
            if (joined.size() > kPreviewLength && pastTheCut(joined)) {
                cut = true;
                break;
            }
        }
    }
    if (!cut) return joined;
    return Text::graphemePrefix(previewHead(joined), kPreviewLength) + "\u2026";
}

}  // namespace

std::string ClipboardEntry::preview() const {
    switch (kind) {
        case ClipboardKind::files: {
            const std::vector<std::string> none;
            const auto& paths = filePaths ? *filePaths : none;
            if (paths.empty()) return "Files";
            std::string first = ItemPath::lastComponent(paths.front());
            if (paths.size() == 1) return first;
            return first + " + " + std::to_string(paths.size() - 1) + " more";
        }
        case ClipboardKind::image:
            return "Image";
        case ClipboardKind::text:
        case ClipboardKind::url:
        case ClipboardKind::color:
            return textPreview(text.value_or(""));
    }
    return {};
}

std::string ClipboardEntry::searchableText() const {
    std::string out;
    auto add = [&](std::string_view part) {
        if (!out.empty()) out.push_back(' ');
        out.append(part);
    };
    if (text) add(*text);
    if (filePaths) {
        std::string joined;
        for (size_t i = 0; i < filePaths->size(); ++i) {
            if (i > 0) joined.push_back(' ');
            joined += (*filePaths)[i];
        }
        add(joined);
    }
    if (sourceAppName) add(*sourceAppName);
    return out;
}

std::string ClipboardEntry::hashOfText(std::string_view text) {
    std::string bytes = "text:";
    bytes.append(text);
    return StableHash::fnv1a(bytes);
}

std::string ClipboardEntry::hashOfFiles(const std::vector<std::string>& paths) {
    std::string bytes = "files:";
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) bytes.push_back('\n');
        bytes += paths[i];
    }
    return StableHash::fnv1a(bytes);
}

std::string ClipboardEntry::hashOfImage(std::string_view bytes) {
    return StableHash::fnv1a(bytes);
}

namespace {
std::optional<std::vector<std::string>> fileURLs(const std::optional<std::vector<std::string>>& paths) {
    if (!paths) return std::nullopt;
    std::vector<std::string> urls;
    urls.reserve(paths->size());
    for (const auto& path : *paths) urls.push_back(ItemPath::fileURL(path));
    return urls;
}
}  // namespace

JSONValue JSONCoding<ClipboardEntry>::encode(const ClipboardEntry& e) {
    return JSONObjectWriter()
        .set("id", e.id)
        .set("kind", e.kind)
        .set("text", e.text)
        .set("filePaths", e.filePaths)
        .set("fileURLs", fileURLs(e.filePaths))
        .set("imageFileName", e.imageFileName)
        .set("sourceAppName", e.sourceAppName)
        .set("sourceBundleID", e.sourceBundleID)
        .set("copiedAt", e.copiedAt)
        .set("isPinned", e.isPinned)
        .set("contentHash", e.contentHash)
        .build();
}

std::expected<ClipboardEntry, std::string> JSONCoding<ClipboardEntry>::decode(JSONView v) {
    JSONObjectReader r(v);
    ClipboardEntry e;
    e.id = ItemID::required(r, "id");
    e.kind = r.required<ClipboardKind>("kind");
    e.text = r.optional<std::string>("text");
    e.filePaths = r.optional<std::vector<std::string>>("filePaths");
    // The exact bytes of file names that are not UTF-8 live only in the URLs.
    if (auto urls = r.optional<std::vector<std::string>>("fileURLs");
        urls && e.filePaths && urls->size() == e.filePaths->size()) {
        for (size_t i = 0; i < urls->size(); ++i)
            if (auto exact = ItemPath::pathFromFileURL((*urls)[i])) (*e.filePaths)[i] = std::move(*exact);
    }
    e.imageFileName = r.optional<std::string>("imageFileName");
    e.sourceAppName = r.optional<std::string>("sourceAppName");
    e.sourceBundleID = r.optional<std::string>("sourceBundleID");
    e.copiedAt = r.required<Date>("copiedAt");
    e.isPinned = r.required<bool>("isPinned");
    e.contentHash = r.required<std::string>("contentHash");
    return r.finish(std::move(e));
}

std::vector<ClipboardEntry> BrimletDataStore::loadClipboard() const {
    return files_.load<std::vector<ClipboardEntry>>(BrimletFile::clipboard).value_or(std::vector<ClipboardEntry>{});
}

std::expected<void, BrimletDataStore::Error> BrimletDataStore::saveClipboard(
    const std::vector<ClipboardEntry>& entries) const {
    return files_.save(entries, BrimletFile::clipboard);
}

std::expected<bool, BrimletDataStore::Error> BrimletDataStore::changeClipboard(
    const Edit<std::vector<ClipboardEntry>>& edit) const {
    return files_.change<std::vector<ClipboardEntry>>(BrimletFile::clipboard, edit);
}

}  // namespace brimlet
