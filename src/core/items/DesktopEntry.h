#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlet {

// An application's desktop entry (the "[Desktop Entry]" group of a .desktop
// file) and how it is started: its Exec line split into an argument list by
// the Desktop Entry rules, never handed to a shell.
struct DesktopEntry {
    std::string type;
    std::string name;
    std::optional<std::string> exec;
    std::optional<std::string> tryExec;
    std::optional<std::string> path;  // the working folder
    std::optional<std::string> icon;
    bool terminal = false;
    bool hidden = false;
    bool noDisplay = false;  // installed, but not offered in menus and choosers
    std::vector<std::string> mimeTypes;

    // The main group's keys; nothing when the text has no such group.
    static std::optional<DesktopEntry> parse(std::string_view text);

    // The Exec line as arguments, with the field codes of an application
    // started without files: %f %F %u %U dropped, %i the icon option, %c the
    // name, %k the entry's own path, %% a percent sign. A line that breaks
    // the quoting rules or uses an unknown code is refused.
    static std::expected<std::vector<std::string>, std::string> arguments(std::string_view exec,
                                                                          const DesktopEntry& entry,
                                                                          std::string_view entryPath);
};

// Which desktop entries may be started, and the command that starts one.
namespace DesktopEntryLaunch {

using FileTest = std::function<bool(const std::string& path)>;
using Resolver = std::function<std::optional<std::string>(const std::string& program)>;

// An entry is started only from an application folder of the desktop
// ($XDG_DATA_HOME/applications, each $XDG_DATA_DIRS/…/applications), or
// when the file itself is marked executable, as desktops ask of entries
// found anywhere else.
bool mayRun(std::string_view entryPath, const std::vector<std::string>& applicationFolders, bool isExecutable);

// The application folders from the two variables (their defaults when unset
// or empty), then Flatpak's export folders (the user's, the system's) when
// the variables leave them out.
std::vector<std::string> applicationFolders(std::optional<std::string_view> dataHome,
                                            std::optional<std::string_view> dataDirs, std::string_view home);

struct Command {
    std::string executable;  // an absolute path
    std::vector<std::string> arguments;
    std::optional<std::string> workingFolder;
};

// The command for an entry: its Exec arguments with the program found on
// the search path (`resolve`), inside the terminal (`terminal`, which takes
// the command after "-e") when the entry asks for one. Refused for an entry
// that is not an application, is hidden, has no Exec, whose TryExec program
// is missing, or whose program cannot be found.
std::expected<Command, std::string> command(const DesktopEntry& entry, std::string_view entryPath,
                                            const Resolver& resolve, const std::optional<std::string>& terminal);

// Finds a program by name on a PATH-style list of folders.
std::optional<std::string> findProgram(const std::string& program, std::string_view searchPath,
                                       const FileTest& isExecutableFile);

}  // namespace DesktopEntryLaunch

}  // namespace brimlet
