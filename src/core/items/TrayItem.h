#pragma once

#include <optional>
#include <string>

#include "core/storage/Date.h"
#include "core/storage/JSONCoding.h"

namespace brimlet {

BRIMLET_STRING_ENUM(TrayItemKind, file, text, url);

// One thing dropped on the tray (tray.json, newest first).
struct TrayItem {
    std::string id;
    TrayItemKind kind = TrayItemKind::file;
    std::optional<std::string> path;  // file items: the absolute path
    std::optional<std::string> text;  // text items, and the absolute text of a link
    Date addedAt;

    // The file's name, or the trimmed text cut to 60 characters plus "…".
    std::string displayName() const;
    // The lower-cased extension of the path's last component, for every kind.
    std::string fileExtension() const;
    // A file item whose extension is "zip".
    bool isArchive() const;

    friend bool operator==(const TrayItem&, const TrayItem&) = default;
};

template <>
struct JSONCoding<TrayItem> {
    static JSONValue encode(const TrayItem& item);
    static std::expected<TrayItem, std::string> decode(JSONView v);
};

}  // namespace brimlet
