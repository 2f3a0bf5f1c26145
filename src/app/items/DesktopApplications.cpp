/*
 * Finds desktop entries on disk and answers which applications are installed, how to start one,
 * what to show for it and which one handles a URL scheme. The code here does the file and
 * environment access; parsing and the decisions lie with DesktopEntry, DesktopEntryLaunch and
 * MimeApps, which get texts, paths and callbacks. Listing, starting and scheme lookup all rest on
 * folders(), whose order is precedence: an earlier folder wins. Nothing is cached, so each call
 * sees the current files and variables and pays for reading them.
 */
#include "app/items/DesktopApplications.h"

#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>

#include "core/items/ItemPath.h"
#include "core/items/MimeApps.h"
#include "core/text/Collation.h"

namespace brimlet::DesktopApplications {

namespace {

// A variable set to nothing counts as unset, so the callers' value_or defaults apply to both.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// Reads at most `limit` bytes, 1 MiB by default, and a longer file is cut there. An empty file
// gives an empty string; nullopt means it could not be opened.
std::optional<std::string> readText(const std::string& path, size_t limit = 1 << 20) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text(limit, '\0');
    file.read(text.data(), static_cast<std::streamsize>(limit));
    // The buffer was made at full size; this trims it to what was really read.
    text.resize(static_cast<size_t>(file.gcount()));
    return text;
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    // Any one of the three execute bits is enough. The regular-file test matters because folders
    // usually carry these bits too. stat follows links, so a link to a program counts.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111);
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string home() {
    return environment("HOME").value_or("/");
}

std::optional<std::string> resolve(const std::string& program) {
    return DesktopEntryLaunch::findProgram(program, environment("PATH").value_or("/usr/local/bin:/usr/bin:/bin"),
                                           isExecutableFile);
}

}  // namespace

std::vector<std::string> folders() {
    auto dataHome = environment("XDG_DATA_HOME");
    auto dataDirs = environment("XDG_DATA_DIRS");
    // The views point into the two local strings, which therefore have to live until the call
    // returns.
    return DesktopEntryLaunch::applicationFolders(dataHome ? std::optional<std::string_view>(*dataHome) : std::nullopt,
                                                  dataDirs ? std::optional<std::string_view>(*dataDirs) : std::nullopt,
                                                  home());
}

std::vector<Installed> installed() {
    std::vector<Installed> out;
    std::set<std::string> ids;
    for (const std::string& folder : folders()) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        // A folder that doesn't exist sets the error code and is passed over without an exception.
        for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".desktop") files.push_back(it->path());
        // The order of a directory walk is unspecified; sorting makes it repeatable which of two
        // files with the same id is taken.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            // The desktop-file id: the path below the folder, with "-" for "/".
            std::string id = std::filesystem::relative(file, folder, ec).string();
            // For example, "tools/edit.desktop" below the folder becomes "tools-edit.desktop".
            std::replace(id.begin(), id.end(), '/', '-');
            if (ec || !ids.insert(id).second) continue;  // an earlier folder's entry hides this one
            // Read after the id is claimed, so a hidden or unreadable entry in an earlier folder
            // still suppresses the later one. Filtering first would bring such applications back.
            auto entry = read(file.string());
            if (!entry || entry->type != "Application" || entry->hidden || entry->noDisplay || entry->name.empty())
                continue;
            // Braces evaluate from left to right, so the name is copied before the entry is moved
            // away.
            out.push_back({file.string(), entry->name, std::move(*entry)});
        }
    }
    Collation collation = Collation::forCurrentLocale();
    std::sort(out.begin(), out.end(), [&](const Installed& a, const Installed& b) {
        auto order = collation.compareWithTieBreak(a.name, b.name);
        // Equal names fall back to the path, so the order is the same on every call.
        return order != 0 ? order < 0 : a.path < b.path;
    });
    return out;
}

std::optional<DesktopEntry> read(const std::string& path) {
    // Checked before opening, since opening a named pipe would wait for a writer.
    if (!isRegularFile(path)) return std::nullopt;
    auto text = readText(path);
    if (!text) return std::nullopt;
    return DesktopEntry::parse(*text);
}

std::string displayName(const std::string& path) {
    // An entry that can't be read or has no name is shown by its file name.
    if (auto entry = read(path); entry && !entry->name.empty()) return entry->name;
    return ItemPath::lastComponent(path);
}

std::expected<DesktopEntryLaunch::Command, std::string> command(const std::string& path) {
    // Permission is settled before the entry is read: an entry passes on the strength of its
    // folder or its execute bit.
    if (!DesktopEntryLaunch::mayRun(path, folders(), isExecutableFile(path)))
        return std::unexpected("Only entries of the application folders, or marked executable, are started.");
    auto entry = read(path);
    if (!entry) return std::unexpected("The entry cannot be read.");
    // The system's chosen terminal comes first and TERMINAL is asked just when that isn't found.
    // If neither resolves, the command is built with no terminal.
    std::optional<std::string> terminal = resolve("x-terminal-emulator");
    if (!terminal)
        if (auto chosen = environment("TERMINAL")) terminal = resolve(*chosen);
    return DesktopEntryLaunch::command(*entry, path, resolve, terminal);
}

QIcon icon(const DesktopEntry& entry) {
    if (!entry.icon) return {};
    const QString name = QString::fromStdString(*entry.icon);
    // A leading slash means an image file, anything else a name in the icon theme. A missing file
    // gives a null icon.
    if (entry.icon->front() == '/') return QFile::exists(name) ? QIcon(name) : QIcon();
    return QIcon::fromTheme(name);
}

std::optional<std::string> schemeHandler(const std::string& scheme) {
    const std::vector<std::string> applicationFolders = folders();
    // Turns an entry id into the path of the first folder that has it, by the same precedence as
    // the listing.
    auto entryPath = [&](const std::string& id) -> std::optional<std::string> {
        for (const std::string& folder : applicationFolders) {
            std::string path = ItemPath::appending(folder, id);
            if (isRegularFile(path)) return path;
        }
        return std::nullopt;
    };
    // mimeapps.list: the user's, then the system's configuration, then beside the entries.
    std::vector<std::string> lists;
    std::string config = environment("XDG_CONFIG_HOME").value_or(ItemPath::appending(home(), ".config"));
    std::vector<std::string> listPaths = {ItemPath::appending(config, "mimeapps.list")};
    std::string configDirs = environment("XDG_CONFIG_DIRS").value_or("/etc/xdg");
    for (size_t start = 0; start <= configDirs.size();) {
        size_t end = configDirs.find(':', start);
        std::string dir = configDirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Without a further colon, start moves past the end and stops the loop:
        // "/etc/xdg:/opt/xdg" has 17 characters, so start goes 0, 9, 18. Empty parts, as in
        // "a::b", add no path.
        start = end == std::string::npos ? configDirs.size() + 1 : end + 1;
        if (!dir.empty()) listPaths.push_back(ItemPath::appending(dir, "mimeapps.list"));
    }
    for (const std::string& folder : applicationFolders)
        listPaths.push_back(ItemPath::appending(folder, "mimeapps.list"));
    // Files that can't be opened are left out, while the rest keep their order of precedence.
    for (const std::string& path : listPaths)
        if (auto text = readText(path)) lists.push_back(*text);
    std::vector<std::string> caches;
    for (const std::string& folder : applicationFolders)
        if (auto text = readText(ItemPath::appending(folder, "mimeinfo.cache"))) caches.push_back(*text);
    // The callback lets the lookup ask whether a candidate's entry is really on disk, as these
    // lists can name applications that have since been removed.
    auto id =
        MimeApps::defaultApplication("x-scheme-handler/" + scheme, lists, caches,
                                     [&](const std::string& candidate) { return entryPath(candidate).has_value(); });
    if (!id) return std::nullopt;
    return entryPath(*id);
}

}  // namespace brimlet::DesktopApplications
