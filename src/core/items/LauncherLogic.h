#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/items/LauncherItem.h"

namespace brimlet {

// The launcher's list rules. The list is in the user's order; file checks
// come in as functions.
namespace LauncherLogic {

using PathTest = std::function<bool(const std::string& path)>;

// Applications are desktop entries here, so this is what marks one.
inline constexpr std::string_view applicationExtension = "desktop";

// Same kind and exactly the same target.
bool isDuplicate(const std::vector<LauncherItem>& items, const LauncherItem& item);
// Appends the item unless it is a duplicate; false when nothing changed.
bool add(std::vector<LauncherItem>& items, LauncherItem item);
// Removes every item with the id; false when there was none.
bool remove(std::vector<LauncherItem>& items, std::string_view id);
// Takes the items at `offsets` out, in their order, and puts them as one
// block before the item that stood at `toOffset` (at the end for the count).
// Offsets outside the list are ignored.
void move(std::vector<LauncherItem>& items, const std::vector<size_t>& offsets, size_t toOffset);
// Sets the trimmed name of the first item with the id; false when there is
// none or the name is blank, which leaves the old name.
bool rename(std::vector<LauncherItem>& items, std::string_view id, std::string_view newName);

// One application row of the defaults: the first desktop entry that exists
// stands for it.
struct DefaultApp {
    std::string_view name;
    std::vector<std::string_view> desktopEntries;
};
const std::vector<DefaultApp>& defaultApps();

// The file manager, notes, calculator and settings where installed, in that
// order, then "Downloads" when the folder is known; each with a new id.
std::vector<LauncherItem> defaultItems(const PathTest& fileExists, const std::optional<std::string>& downloadsFolder);

// The user's download folder from the text of user-dirs.dirs (XDG_DOWNLOAD_DIR,
// "$HOME/..." or absolute), else "<home>/Downloads" when that is a folder.
// Nothing for an entry that is the home folder itself, which means "none".
std::optional<std::string> downloadsFolder(std::optional<std::string_view> userDirsText, std::string_view home,
                                           const PathTest& isDirectory);

// The names in the shortcut tool's listing: split at every line break (LF,
// CR, CR LF, VT, FF, NEL, LS, PS), empty lines dropped, lines untrimmed,
// sorted by the user's collation locale ignoring case (accents count), with
// ties kept in listing order.
std::vector<std::string> shortcutNames(std::string_view listing);

enum class LinkEntryError { empty, unparsable };

// The link item for a typed link: trimmed, "https://" put in front when it
// has no "://", named by its host (else by the whole link).
std::expected<LauncherItem, LinkEntryError> linkItem(std::string_view entered);

// The item for a dropped or chosen file: an application for a desktop entry,
// else a folder when `isDirectory`, else nothing. The name is the display
// name without the application extension.
std::optional<LauncherItem> droppedItem(std::string_view path, std::string_view displayName, bool isDirectory);

// What a link item opens, checked again each time: a web or file link as
// the bookmarks' opening rule takes it; another application's link
// ("obsidian://…") only while an installed application claims its scheme,
// so a stored text never reaches a handler nobody chose. Nothing for a
// target that does not parse.
std::optional<std::string> linkToOpen(std::string_view target,
                                      const std::function<bool(const std::string& scheme)>& schemeHasHandler);

// The scheme whose handler's icon a link tile shows: a parsed link's scheme,
// lower-cased, unless it is a web link; nothing otherwise.
std::optional<std::string> handlerScheme(std::string_view target);

}  // namespace LauncherLogic

}  // namespace brimlet
