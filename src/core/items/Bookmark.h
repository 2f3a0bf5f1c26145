#pragma once

#include <optional>
#include <string>

#include "core/storage/Date.h"
#include "core/storage/JSONCoding.h"

namespace brimlet {

// A saved link to a browser page (bookmarks.json, newest first).
struct Bookmark {
    std::string id;
    std::string url;    // as the browser reported it, trimmed; compared normalised
    std::string title;  // the page title, or the link's host when it had none
    std::optional<std::string> sourceApp;
    Date savedAt;  // the first save, or the latest save of the same page

    // BookmarkLogic::host of the url.
    std::string host() const;

    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

template <>
struct JSONCoding<Bookmark> {
    static JSONValue encode(const Bookmark& bookmark);
    static std::expected<Bookmark, std::string> decode(JSONView v);
};

}  // namespace brimlet
