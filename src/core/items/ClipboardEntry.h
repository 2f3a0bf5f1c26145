#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/Date.h"
#include "core/storage/JSONCoding.h"

namespace brimlet {

// What was copied. The order is the order of the tab's filter chips.
BRIMLET_STRING_ENUM(ClipboardKind, text, url, files, image, color);

// One copy kept in the clipboard history (clipboard.json, newest first).
struct ClipboardEntry {
    std::string id;  // stays the same when the same content is copied again
    ClipboardKind kind = ClipboardKind::text;
    std::optional<std::string> text;                    // text, url and color
    std::optional<std::vector<std::string>> filePaths;  // files, in pasteboard order
    std::optional<std::string> imageFileName;           // image: "<UUID>.png" in ClipboardImages
    std::optional<std::string> sourceAppName;
    std::optional<std::string> sourceBundleID;
    Date copiedAt;
    bool isPinned = false;  // pinned entries are never dropped by the limit
    std::string contentHash;

    // One line for lists and tooltips: the file names, "Image", or the text's
    // trimmed lines joined with " ⏎ " and cut to 300 characters plus "…".
    std::string preview() const;
    // What search looks in: the text, the paths and the source application.
    std::string searchableText() const;

    // The content hashes: the same text hashes alike whether it was taken as
    // text, a link or a colour; file lists and images never collide with it.
    static std::string hashOfText(std::string_view text);
    static std::string hashOfFiles(const std::vector<std::string>& paths);
    static std::string hashOfImage(std::string_view bytes);

    friend bool operator==(const ClipboardEntry&, const ClipboardEntry&) = default;
};

template <>
struct JSONCoding<ClipboardEntry> {
    static JSONValue encode(const ClipboardEntry& entry);
    static std::expected<ClipboardEntry, std::string> decode(JSONView v);
};

}  // namespace brimlet
