#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/Date.h"

namespace brimlet {

// The rules of the recent-screenshot strip: which files are screenshots,
// which are listed, when one is reported as new, and where they are.
namespace ScreenshotLogic {

// The most screenshots the strip lists.
inline constexpr size_t limit = 40;

// The standard defaults key of the folder chosen by the user ("~" allowed).
inline constexpr std::string_view locationKey = "screenshots.location";

// Whether a file name is one the desktops' screenshot tools give their
// pictures: "Screenshot from 2024-05-01 10-11-12.png" and its translations,
// "Screenshot_20240501_101112.png", scrot's "…_scrot.png", ksnip's
// "ksnip_….png", Flameshot's "2024-05-01_10-11.png". Hidden and partly
// written files are not.
bool isScreenshotName(std::string_view fileName);

struct Entry {
    std::string path;
    Date created;
};

// The newest `count` entries by creation date, newest first; equal dates in
// descending path order, so the order never wavers.
std::vector<Entry> newestEntries(std::vector<Entry> entries, size_t count = limit);
// Their paths.
std::vector<std::string> newest(std::vector<Entry> entries, size_t count = limit);

// The screenshot to report after an update: the first of the new list when
// it is not among the known ones. Never for the first update, whose files
// were there before the application started.
std::optional<std::string> reported(const std::vector<std::string>& shots, const std::set<std::string>& known,
                                    bool gathered);

using PathTest = std::function<bool(const std::string& path)>;

// The screenshot folder: the user's setting when it names a folder, else
// "Screenshots" in the Pictures folder (of user-dirs.dirs, else
// "<home>/Pictures"), which may not exist yet: while it does not, the
// Pictures folder itself is listed, as some tools save there.
std::string folder(std::optional<std::string_view> setting, std::optional<std::string_view> userDirsText,
                   std::string_view home, const PathTest& isDirectory);

// The folder listed beside `folder(...)`: while no setting names a folder,
// the Pictures folder itself, where several tools save by default even when
// a Screenshots folder exists; nothing when the user chose a folder.
std::optional<std::string> alsoListed(std::optional<std::string_view> setting,
                                      std::optional<std::string_view> userDirsText, std::string_view home,
                                      const PathTest& isDirectory);

// A leading "~" or "~/" replaced by the home folder.
std::string expandingTilde(std::string_view path, std::string_view home);

}  // namespace ScreenshotLogic

}  // namespace brimlet
