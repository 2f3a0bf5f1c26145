#pragma once

#include <QIcon>
#include <optional>
#include <string>
#include <vector>

#include "core/items/DesktopEntry.h"

namespace brimlet {

// The desktop entries of this session: where they may live, reading one,
// starting one, its icon, and which one handles a link scheme.
namespace DesktopApplications {

// $XDG_DATA_HOME/applications and each $XDG_DATA_DIRS/…/applications, now.
std::vector<std::string> folders();
std::optional<DesktopEntry> read(const std::string& path);
// The entry's display name, else the file's own name.
std::string displayName(const std::string& path);
// What starts the entry, or why it may not or cannot start.
std::expected<DesktopEntryLaunch::Command, std::string> command(const std::string& path);
// The icon an entry names: a file, or a name of the icon theme.
QIcon icon(const DesktopEntry& entry);
// An application the user may pin: its entry file, name and icon.
struct Installed {
    std::string path;
    std::string name;
    DesktopEntry entry;
};
// The applications of every application folder, by name, as a desktop's
// menu lists them: one per desktop-file id (the first folder wins), without
// hidden entries, entries kept out of menus, or other types.
std::vector<Installed> installed();

// The path of the entry that handles links of the scheme ("obsidian").
std::optional<std::string> schemeHandler(const std::string& scheme);

}  // namespace DesktopApplications

}  // namespace brimlet
