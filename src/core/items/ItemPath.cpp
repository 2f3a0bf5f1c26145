/*
 * Splits, joins and compares paths as text, without touching the disk, and turns them into file
 * URLs and back. The extension and the base name are both cut from the last component at the dot
 * that extensionDot finds, so the two halves agree. isInside works on normalized components rather
 * than raw text, and the URL functions go byte by byte, so no encoding is assumed.
 */
#include "core/items/ItemPath.h"

#include <cctype>
#include <filesystem>

namespace brimlet::ItemPath {

namespace {

// Stops at one character, so "/" and "///" both come out as "/" and not as empty text.
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// Position of the "." that starts the extension of `name`, or npos.
size_t extensionDot(std::string_view name) {
    size_t dot = name.rfind('.');
    // Only the last dot counts: in "a.tar.gz" it stands at 5, which gives the extension "gz" and
    // the base name "a.tar".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
    return dot;
}

}  // namespace

std::string lastComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    if (path == "/") return "/";
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string extension(std::string_view path) {
    std::string name = lastComponent(path);
    size_t dot = extensionDot(name);
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string baseName(std::string_view path) {
    std::string name = lastComponent(path);
    size_t dot = extensionDot(name);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string deletingLastComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    // The slash found is the root itself and has to stay, since cutting at 0 would leave nothing.
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string appending(std::string_view folder, std::string_view name) {
    std::string out(folder);
    while (!out.empty() && out.back() == '/') out.pop_back();
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    out.push_back('/');
    out.append(name);
    return out;
}

bool isInside(std::string_view path, std::string_view folder) {
    namespace fs = std::filesystem;
    fs::path candidate(path);
    fs::path base(folder);
    if (!candidate.is_absolute() || !base.is_absolute()) return false;
    // Looked for before normalizing, which would turn "/data/Tray/../x" into "/data/x" and hide
    // the "..".
    for (const auto& part : candidate)
        if (part == "..") return false;
    candidate = candidate.lexically_normal();
    base = base.lexically_normal();
    // A folder written with a trailing slash normalizes to a path with an empty last component,
    // which would match nothing in the candidate. The root has no relative part and is left alone.
    if (base.has_relative_path() && base.filename().empty()) base = base.parent_path();
    // Compare component by component: "/data/TrayOld/x" is not inside "/data/Tray".
    auto c = candidate.begin();
    for (const auto& part : base) {
        if (c == candidate.end() || *c != part) return false;
        ++c;
    }
    // Something must follow the folder itself.
    for (; c != candidate.end(); ++c)
        if (!c->empty()) return true;
    return false;
}

std::string fileURL(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

std::optional<std::string> pathFromFileURL(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (url.size() < scheme.size()) return std::nullopt;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return std::nullopt;
    url.remove_prefix(scheme.size());
    // Takes off the nine letters of the host but leaves the slash, which the next check needs.
    if (url.starts_with("localhost/")) url.remove_prefix(9);
    if (!url.starts_with('/')) return std::nullopt;
    // Cut before decoding, so that an encoded "%3F" or "%23" stays part of the file name.
    if (size_t cut = url.find_first_of("?#"); cut != std::string_view::npos) url = url.substr(0, cut);
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string path;
    for (size_t i = 0; i < url.size(); ++i) {
        char c = url[i];
        // A "%" without two hex digits after it is kept as it stands. "%E9" gives 14 * 16 + 9 =
        // 233, the single byte E9.
        if (c == '%' && i + 2 < url.size() && digit(url[i + 1]) >= 0 && digit(url[i + 2]) >= 0) {
            c = static_cast<char>(digit(url[i + 1]) * 16 + digit(url[i + 2]));
            i += 2;
        }
        if (c == '\0') return std::nullopt;
        path.push_back(c);
    }
    return path;
}

}  // namespace brimlet::ItemPath
