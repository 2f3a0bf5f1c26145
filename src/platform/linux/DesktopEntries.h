#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimlet {

// The installed applications' desktop files ($XDG_DATA_HOME and
// $XDG_DATA_DIRS, "applications"), read once on first use: how an
// application's windows are tied to its desktop-file id and its name.
namespace DesktopEntries {

// The id ("org.gnome.TextEditor") of the entry whose StartupWMClass, or
// whose own id, is the window class; nothing when none is.
std::optional<std::string> idForWindowClass(std::string_view windowClass);
// The entry's Name, when an entry with that id exists.
std::optional<std::string> name(std::string_view id);

}  // namespace DesktopEntries

}  // namespace brimlet
