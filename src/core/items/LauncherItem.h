#pragma once

#include <string>

#include "core/storage/JSONCoding.h"

namespace brimlet {

BRIMLET_STRING_ENUM(LauncherKind, app, shortcut, url, folder);

// One pinned item of the Shortcuts tab (launcher.json, in the user's order).
struct LauncherItem {
    std::string id;
    LauncherKind kind = LauncherKind::app;
    std::string name;  // the label; renaming changes only this
    // app: the path of the application's desktop entry; shortcut: its name;
    // url: the link text (always with "://"); folder: the folder's path.
    std::string target;

    friend bool operator==(const LauncherItem&, const LauncherItem&) = default;
};

template <>
struct JSONCoding<LauncherItem> {
    static JSONValue encode(const LauncherItem& item);
    static std::expected<LauncherItem, std::string> decode(JSONView v);
};

}  // namespace brimlet
