#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/items/TrayItem.h"

namespace brimlet {

// The tray's rules. File checks come in as functions, so the rules never
// touch the disk themselves.
namespace TrayLogic {

using PathTest = std::function<bool(const std::string& path)>;

// How many numbered names uniquePath tries before it gives up.
inline constexpr int uniquePathLimit = 10000;

// New items go to the front in their given order; a file already in the
// tray (same path, byte for byte) or a text or link already there (same
// kind, canonically equivalent text) is dropped, and the older item keeps
// its place, id and date.
std::vector<TrayItem> add(const std::vector<TrayItem>& newItems, const std::vector<TrayItem>& current);

// Drops file items with a path for which `fileExists` says no.
std::vector<TrayItem> pruneMissing(const std::vector<TrayItem>& items, const PathTest& fileExists);

// "<dir>/<base>.<ext>", else "<dir>/<base> 2.<ext>", "… 3", and so on (no
// "." for an empty extension): the first for which `exists` says no.
// Nothing once uniquePathLimit names are taken.
std::optional<std::string> uniquePath(std::string_view directory, std::string_view baseName, std::string_view ext,
                                      const PathTest& exists);

// As uniquePath, trying numbers from `next` on (1 is the bare name) and
// leaving `next` one past the number of the name returned, or past the
// limit when none is free: a caller taking many names of one base asks
// each number once instead of counting up from the start every time.
std::optional<std::string> uniquePathFrom(int& next, std::string_view directory, std::string_view baseName,
                                          std::string_view ext, const PathTest& exists);

// Whether a file item's path is one of the tray's own copies, inside the
// Tray folder, and so may be deleted when the item goes.
bool isStoredCopy(const TrayItem& item, std::string_view trayFolder);

// One entry directly inside an extraction folder.
struct ExtractedEntry {
    std::string name;
    bool isFolder = false;
};
// The one folder to move up out of an extraction folder: only when
// everything beside it is metadata of the archiver ("__MACOSX", "._*",
// ".DS_Store"), so that flattening never leaves a file behind.
std::optional<std::string> folderToFlatten(const std::vector<ExtractedEntry>& entries);

// Whether a dropped link may become a link item, one a click opens: only the
// schemes the rest of the system opens (http, https, ftp, mailto, file).
bool isOpenableLink(std::string_view url);

}  // namespace TrayLogic

}  // namespace brimlet
