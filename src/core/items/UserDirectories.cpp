/*
 * Finds one key's folder in the text of user-dirs.dirs, reading it line by line and skipping lines
 * that do not fit. Home and listed paths both lose their trailing slashes, so the final comparison
 * with the home folder sees one spelling.
 */
#include "core/items/UserDirectories.h"

namespace brimlet::UserDirectories {

std::string homeFolder(std::string_view home) {
    std::string folder(home);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::optional<Entry> entry(std::string_view text, std::string_view key, std::string_view home) {
    const std::string homePath = homeFolder(home);
    const std::string prefix = std::string(key) + "=";
    std::optional<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Moved on before any check, so each `continue` below goes to the next line.
        start = end == std::string_view::npos ? text.size() : end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.starts_with(prefix)) continue;
        std::string_view value = line.substr(prefix.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.remove_suffix(1);
        // The length test stops a lone quote, which is both front and back, from making size() - 2
        // wrap around.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        std::string path;
        // The slash keeps "$HOMEWORK" out. substr(5) drops "$HOME", so "$HOME/Pictures" with home
        // "/home/u" gives "/home/u/Pictures".
        if (value == "$HOME" || value.starts_with("$HOME/"))
            path = homePath + std::string(value.substr(5));
        else if (value.starts_with('/'))
            path = std::string(value);
        else
            continue;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        found = path;  // the last entry wins, as the file is read in order
    }
    if (!found) return std::nullopt;
    if (*found == homePath) return Entry{std::nullopt};
    return Entry{found};
}

}  // namespace brimlet::UserDirectories
