#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace brimlet {

namespace BrimletPaths {

inline constexpr std::string_view appName = "BrimletBrimlet";

// $BRIMLETBRIMLET_DATA_DIR when set and not empty (a leading tilde expanded,
// otherwise unchanged), else $XDG_DATA_HOME/BrimletBrimlet, else
// ~/.local/share/BrimletBrimlet. Computed afresh on every call; never created.
std::filesystem::path dataDirectory();
// The folder dataDirectory() gives when BRIMLETBRIMLET_DATA_DIR is not set:
// the user's own data.
std::filesystem::path defaultDataDirectory();

// $XDG_CONFIG_HOME/BrimletBrimlet, else ~/.config/BrimletBrimlet: where the
// settings domains live.
std::filesystem::path configDirectory();

std::filesystem::path homeDirectory();

// The two executables, side by side in one folder: every mode starts from the
// command-line one, which execs the application one for the modes that need Qt.
inline constexpr std::string_view commandExecutableName = "brimletbrimlet";
inline constexpr std::string_view applicationExecutableName = "brimletbrimlet-app";

// The executable that users, agents and the login item start: the running
// one, or the command-line executable beside it when this is the application
// executable. Empty when the running executable cannot be read.
std::filesystem::path commandExecutable();
// The same from the text of the /proc/self/exe link.
std::filesystem::path commandExecutableFromLink(std::string_view link);

// "~" and "~/x" become the home folder; "~user/x" that user's home folder.
std::string expandTilde(std::string_view path);

}  // namespace BrimletPaths

// Names of the files and folders inside the data folder.
namespace BrimletFile {
inline constexpr std::string_view tasks = "tasks.json";
inline constexpr std::string_view notes = "notes.md";
inline constexpr std::string_view focusSessions = "focus-sessions.json";
inline constexpr std::string_view focusStatus = "focus-status.json";
inline constexpr std::string_view clipboard = "clipboard.json";
inline constexpr std::string_view clipboardImages = "ClipboardImages";
inline constexpr std::string_view tray = "tray.json";
inline constexpr std::string_view launcher = "launcher.json";
inline constexpr std::string_view bookmarks = "bookmarks.json";
inline constexpr std::string_view weather = "weather.json";
}  // namespace BrimletFile

}  // namespace brimlet
