/*
 * Indexes the installed desktop files in memory and answers two lookups from that: window class to
 * id, and id to name. The first lookup builds the index by walking the applications folders in
 * order of precedence. It isn't refreshed, so an application installed later stays unknown until
 * the process restarts. The index is a local static that is only read once built, so lookups may
 * come from several threads.
 */
#include "platform/linux/DesktopEntries.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace brimlet::DesktopEntries {

namespace {

struct Entry {
    std::string name;
    std::string windowClass;
};

// The transparent comparison lets a string_view be looked up without building a string.
struct Index {
    std::map<std::string, Entry, std::less<>> byID;
    std::map<std::string, std::string, std::less<>> idByClass;
};

// The user's folder comes first, then the system's as listed; index relies on this order for
// precedence.
std::vector<std::filesystem::path> applicationFolders() {
    std::vector<std::filesystem::path> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home)
        folders.emplace_back(std::filesystem::path(home) / "applications");
    else if (const char* h = std::getenv("HOME"); h && *h)
        folders.emplace_back(std::filesystem::path(h) / ".local/share/applications");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Empty parts are skipped: "/a::/b" gives /a/applications and /b/applications.
        if (!dir.empty()) folders.emplace_back(std::filesystem::path(dir) / "applications");
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return folders;
}

// Other groups, such as those of actions, have Name lines of their own, so only the main group is
// read. Translated names ("Name[de]=") don't match.
Entry readEntry(const std::filesystem::path& file) {
    Entry entry;
    std::ifstream in(file);
    std::string line;
    bool inMain = false;
    while (std::getline(in, line)) {
        if (line.starts_with('[')) {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain) continue;
        if (line.starts_with("Name=") && entry.name.empty()) entry.name = line.substr(5);
        if (line.starts_with("StartupWMClass=")) entry.windowClass = line.substr(15);
    }
    return entry;
}

const Index& index() {
    static Index built = [] {
        Index idx;
        std::error_code ec;
        for (const auto& folder : applicationFolders()) {
            std::filesystem::recursive_directory_iterator it(folder, ec), end;
            for (; !ec && it != end; it.increment(ec)) {
                const auto& path = it->path();
                if (path.extension() != ".desktop" || !it->is_regular_file(ec)) continue;
                // Ids of entries in sub-folders join the folders with "-".
                std::string id = std::filesystem::relative(path, folder, ec).replace_extension().string();
                for (char& c : id)
                    if (c == '/') c = '-';
                if (idx.byID.contains(id)) continue;  // earlier folders take precedence
                Entry entry = readEntry(path);
                // The first entry to claim a class keeps it. This has to come before the next
                // line, which moves the id away.
                if (!entry.windowClass.empty()) idx.idByClass.emplace(entry.windowClass, id);
                idx.byID.emplace(std::move(id), std::move(entry));
            }
            // A missing or unreadable folder ends only its own walk.
            ec.clear();
        }
        return idx;
    }();
    return built;
}

}  // namespace

std::optional<std::string> idForWindowClass(std::string_view windowClass) {
    if (windowClass.empty()) return std::nullopt;
    const Index& idx = index();
    // A declared StartupWMClass wins over an id spelled the same. Both comparisons are
    // case-sensitive.
    if (auto it = idx.idByClass.find(windowClass); it != idx.idByClass.end()) return it->second;
    if (idx.byID.contains(windowClass)) return std::string(windowClass);
    return std::nullopt;
}

std::optional<std::string> name(std::string_view id) {
    const Index& idx = index();
    auto it = idx.byID.find(id);
    if (it == idx.byID.end() || it->second.name.empty()) return std::nullopt;
    return it->second.name;
}

}  // namespace brimlet::DesktopEntries
