/*
 * Turns start at login on and off by writing or deleting one desktop entry in the user's autostart
 * folder. The file is the whole state: isEnabled() reads it afresh, so changes made by other
 * programs count. setEnabled() builds the text with entryText(), which quotes the path for the
 * Exec key.
 */
#include "platform/linux/XDGAutostartLoginItem.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/storage/BrimletPaths.h"
#include "core/storage/FileIO.h"

namespace brimlet {

namespace {

std::filesystem::path configHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value is ignored, as the XDG rules ask, and the default under HOME is
    // used.
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".config";
}

std::string runningExecutable() {
    return BrimletPaths::commandExecutable().string();
}

// The Exec key's quoting: the whole path in double quotes, with the four
// reserved characters escaped, then the general escaping of backslashes.
std::string quotedExec(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // Second pass: a $ in the path became \$ above and ends as \\$, a backslash ends as four. A
    // percent sign is doubled because Exec reads it as a field code.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '%')
            escaped += "%%";
        else
            escaped += c;
    }
    return escaped;
}

}  // namespace

XDGAutostartLoginItem::XDGAutostartLoginItem(std::string executable)
    : executable_(executable.empty() ? runningExecutable() : std::move(executable)) {}

std::filesystem::path XDGAutostartLoginItem::entryPath() {
    return configHome() / "autostart" / "app.brimletbrimlet.desktop";
}

std::string XDGAutostartLoginItem::entryText(const std::string& executable) {
    std::string text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=BrimletBrimlet\n";
    text += "Exec=" + quotedExec(executable) + "\n";
    text += "Terminal=false\n";
    text += "NoDisplay=true\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

std::expected<void, std::string> XDGAutostartLoginItem::setEnabled(bool enabled) {
    auto path = entryPath();
    std::error_code error;
    if (!enabled) {
        // Removing a file that is not there sets no error, so switching off twice succeeds.
        std::filesystem::remove(path, error);
        if (error) return std::unexpected(error.message());
        return {};
    }
    if (executable_.empty()) return std::unexpected(std::string("the running executable could not be found"));
    // quotedExec() leaves line breaks alone, and one would end the Exec line and start another
    // key.
    if (executable_.find('\n') != std::string::npos)
        return std::unexpected(std::string("the executable's path holds a line break"));
    // The autostart folder may not exist yet in a new account.
    if (auto made = FileIO::createDirectories(path.parent_path()); !made) return std::unexpected(made.error());
    auto written = FileIO::writeFileAtomically(path, entryText(executable_));
    if (!written) return std::unexpected(written.error());
    return {};
}

bool XDGAutostartLoginItem::isEnabled() {
    std::ifstream in(entryPath());
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // Either line switches the entry off while the file stays. Enabling again rewrites the
        // whole file and so drops them.
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

}  // namespace brimlet
