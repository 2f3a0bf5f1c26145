/*
 * Finds the application for a type by reading the association texts line by line and asking about
 * each listed id until one is installed. One parser serves both kinds of text, which differ only
 * in the group it is told to look for. A text is parsed only when those before it gave no
 * installed id, so the order of the lists decides.
 */
#include "core/items/MimeApps.h"

namespace brimlet::MimeApps {

namespace {

// The carriage return is dropped at the end only, so lines that end in CR LF still match group and
// type names.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The ids listed for the type in one group of a key file.
std::vector<std::string> listed(std::string_view text, std::string_view group, std::string_view mimeType) {
    std::vector<std::string> ids;
    bool inGroup = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            trimmed(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // One past the size ends the loop, while a start equal to the size is still a last, empty
        // line.
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // The name is compared with its brackets. Any other header switches the flag off, and
            // a group that appears twice is read both times.
            inGroup = line == group;
            continue;
        }
        if (!inGroup) continue;
        size_t equals = line.find('=');
        // The key must match exactly; if it is repeated within the group, its later ids follow the
        // earlier ones.
        if (equals == std::string_view::npos || trimmed(line.substr(0, equals)) != mimeType) continue;
        std::string_view value = trimmed(line.substr(equals + 1));
        size_t from = 0;
        while (from <= value.size()) {
            size_t semicolon = value.find(';', from);
            std::string_view id = trimmed(
                value.substr(from, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - from));
            // A semicolon at the end leaves an empty last piece, which is dropped:
            // "a.desktop;b.desktop;" gives two ids.
            from = semicolon == std::string_view::npos ? value.size() + 1 : semicolon + 1;
            if (!id.empty()) ids.emplace_back(id);
        }
    }
    return ids;
}

}  // namespace

std::optional<std::string> defaultApplication(std::string_view mimeType, const std::vector<std::string>& mimeappsLists,
                                              const std::vector<std::string>& mimeinfoCaches,
                                              const std::function<bool(const std::string& id)>& isInstalled) {
    for (const std::string& text : mimeappsLists)
        for (const std::string& id : listed(text, "[Default Applications]", mimeType))
            if (isInstalled(id)) return id;
    for (const std::string& text : mimeinfoCaches)
        for (const std::string& id : listed(text, "[MIME Cache]", mimeType))
            if (isInstalled(id)) return id;
    return std::nullopt;
}

}  // namespace brimlet::MimeApps
