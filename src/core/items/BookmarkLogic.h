#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/items/Bookmark.h"
#include "core/items/BrowserPage.h"

namespace brimlet {

namespace BookmarkLogic {

// The most bookmarks the list keeps.
inline constexpr size_t limit = 500;

// The link's host without a leading "www.", or the text itself when it has
// no host.
std::string host(std::string_view url);

// The form links are compared in: no fragment, host and scheme lower-cased,
// one final "/" removed. Path, query, port and "www." stay; a text that
// does not parse stays as it is.
std::string normalized(std::string_view url);

// Whether a link may be saved or opened: it parses and its scheme is http,
// https or file. Browser-internal pages are refused.
bool isAcceptedLink(std::string_view trimmedURL);

struct Added {
    Bookmark bookmark;
    bool isNew = false;  // false when the page was saved before and moved to the front
};

// Saves a page into the list (newest first, changed in place). A page saved
// before moves to the front with the new date and a new non-empty title; a
// new one is inserted at the front and the oldest beyond the limit drop.
// Nothing, and no change, for a link that is refused.
std::optional<Added> add(std::string_view url, std::string_view title, std::optional<std::string> sourceApp,
                         std::vector<Bookmark>& list, Date now);

// The link to hand to the system when a stored bookmark is opened: nothing
// unless it still passes the rule it was saved under.
std::optional<std::string> linkToOpen(const Bookmark& bookmark);

// The messages of a save that failed, as the closed panel shows them.
namespace Messages {
// The name a browser without a display name goes by.
inline constexpr std::string_view unnamedBrowser = "the browser";
inline constexpr std::string_view noBrowser = "Bring a page in Firefox, Chrome, Chromium, Brave or Edge to the front first.";
inline constexpr std::string_view cannotBookmark = "That page can't be bookmarked.";
// The bookmarks file could not be written, so nothing was saved.
inline constexpr std::string_view saveFailed = "The bookmarks file couldn't be written; nothing was saved.";
inline constexpr std::string_view turnOnFailed = "Accessibility for browsers couldn't be turned on.";
std::string denied(std::string_view appName);
std::string noPage(std::string_view appName);
}  // namespace Messages

// The outcome of one save: a bookmark, or the failure message.
struct Outcome {
    std::optional<Added> saved;
    std::string failure;
};

// What a browser's answer does to the list: the failure message for a
// refusal or no page, else the result of add() with the browser as source.
Outcome finish(const BrowserPage::Result& result, std::string_view appName, std::vector<Bookmark>& list, Date now);

}  // namespace BookmarkLogic

}  // namespace brimlet
