/*
 * Applies the launcher's rules to a list the caller owns, and builds the items for it from typed
 * links, dropped files and built-in defaults. File and handler checks arrive as callbacks. The
 * builders give each item a new id but never look at the list, so duplicates are caught only when
 * an item goes through add. A link's target is parsed once when it is entered and examined again
 * in linkToOpen.
 */
#include "core/items/LauncherLogic.h"

#include <algorithm>

#include "core/items/BookmarkLogic.h"
#include "core/items/ItemID.h"
#include "core/items/ItemPath.h"
#include "core/items/ParsedURL.h"
#include "core/items/UserDirectories.h"
#include "core/text/Collation.h"
#include "core/text/Text.h"

namespace brimlet::LauncherLogic {

bool isDuplicate(const std::vector<LauncherItem>& items, const LauncherItem& item) {
    return std::any_of(items.begin(), items.end(),
                       [&](const LauncherItem& e) { return e.kind == item.kind && e.target == item.target; });
}

bool add(std::vector<LauncherItem>& items, LauncherItem item) {
    // Ids play no part here: two items built from the same link have different ids, and the second
    // is still refused.
    if (isDuplicate(items, item)) return false;
    items.push_back(std::move(item));
    return true;
}

bool remove(std::vector<LauncherItem>& items, std::string_view id) {
    auto removed = std::erase_if(items, [&](const LauncherItem& e) { return e.id == id; });
    return removed > 0;
}

void move(std::vector<LauncherItem>& items, const std::vector<size_t>& offsets, size_t toOffset) {
    // Flags in place of the offsets make a repeated offset harmless and keep the block in list
    // order, whatever order the offsets come in.
    std::vector<bool> moving(items.size(), false);
    for (size_t offset : offsets)
        if (offset < items.size()) moving[offset] = true;
    toOffset = std::min(toOffset, items.size());

    std::vector<LauncherItem> block, rest;
    size_t insertAt = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // The target counts positions in the old list, so it is translated into the number of
        // staying items before it. Moving offset 0 to 3 in A B C D finds B and C in rest at that
        // point, so the block goes in at 2 and the result is B C A D.
        if (i == toOffset) insertAt = rest.size();
        (moving[i] ? block : rest).push_back(std::move(items[i]));
    }
    // The loop ends before i reaches the size, so a move to the end gets its position here.
    if (toOffset == items.size()) insertAt = rest.size();
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(insertAt), std::make_move_iterator(block.begin()),
                std::make_move_iterator(block.end()));
    items = std::move(rest);
}

bool rename(std::vector<LauncherItem>& items, std::string_view id, std::string_view newName) {
    auto it = std::find_if(items.begin(), items.end(), [&](const LauncherItem& e) { return e.id == id; });
    if (it == items.end()) return false;
    std::string name = Text::trimmed(newName);
    if (name.empty()) return false;
    it->name = std::move(name);
    return true;
}

const std::vector<DefaultApp>& defaultApps() {
    // Built on the first call and kept for the life of the program; the views point at string
    // literals, so they stay valid.
    static const std::vector<DefaultApp> apps = {
        {"Files",
         {"/usr/share/applications/org.gnome.Nautilus.desktop", "/usr/share/applications/org.kde.dolphin.desktop",
          "/usr/share/applications/thunar.desktop", "/usr/share/applications/nemo.desktop",
          "/usr/share/applications/caja-browser.desktop", "/usr/share/applications/pcmanfm.desktop"}},
        {"Notes",
         {"/usr/share/applications/org.gnome.Notes.desktop", "/usr/share/applications/org.kde.knotes.desktop"}},
        {"Calculator",
         {"/usr/share/applications/org.gnome.Calculator.desktop", "/usr/share/applications/org.kde.kcalc.desktop",
          "/usr/share/applications/galculator.desktop", "/usr/share/applications/mate-calc.desktop"}},
        {"System Settings",
         {"/usr/share/applications/org.gnome.Settings.desktop", "/usr/share/applications/systemsettings.desktop",
          "/usr/share/applications/xfce-settings-manager.desktop"}},
    };
    return apps;
}

std::vector<LauncherItem> defaultItems(const PathTest& fileExists, const std::optional<std::string>& downloadsFolder) {
    std::vector<LauncherItem> items;
    for (const DefaultApp& app : defaultApps()) {
        for (std::string_view entry : app.desktopEntries) {
            std::string path(entry);
            if (!fileExists(path)) continue;
            items.push_back({ItemID::make(), LauncherKind::app, std::string(app.name), path});
            // Stops at one item per row, even when several of its programs are installed. A row
            // with none of them adds nothing.
            break;
        }
    }
    if (downloadsFolder) items.push_back({ItemID::make(), LauncherKind::folder, "Downloads", *downloadsFolder});
    return items;
}

std::optional<std::string> downloadsFolder(std::optional<std::string_view> userDirsText, std::string_view home,
                                           const PathTest& isDirectory) {
    // An entry found in the text is final: its folder is returned as it stands, even when it holds
    // none. The fallback is tried only when there is no text or no such entry.
    if (userDirsText)
        if (auto listed = UserDirectories::entry(*userDirsText, "XDG_DOWNLOAD_DIR", home)) return listed->folder;
    std::string fallback = ItemPath::appending(UserDirectories::homeFolder(home), "Downloads");
    if (isDirectory(fallback)) return fallback;
    return std::nullopt;
}

std::vector<std::string> shortcutNames(std::string_view listing) {
    std::vector<std::string> names;
    size_t start = 0;
    size_t i = 0;
    // Stores the line from start to i, then moves both past the break. Two breaks in a row leave i
    // equal to start, which drops the empty line: in "a\r\n\nb" the first cut stores "a" and moves
    // to 3, and the second stores nothing.
    auto cut = [&](size_t width) {
        if (i > start) names.emplace_back(listing.substr(start, i - start));
        i += width;
        start = i;
    };
    while (i < listing.size()) {
        unsigned char c = static_cast<unsigned char>(listing[i]);
        // Zero stands for a byte past the end; it matches no line break, so a sequence cut short
        // is never read beyond the text.
        unsigned char next = i + 1 < listing.size() ? static_cast<unsigned char>(listing[i + 1]) : 0;
        unsigned char third = i + 2 < listing.size() ? static_cast<unsigned char>(listing[i + 2]) : 0;
        // The breaks outside ASCII are matched as their UTF-8 bytes: NEL is C2 85, LS is E2 80 A8
        // and PS is E2 80 A9.
        if (c == '\r' && next == '\n')
            cut(2);
        else if (c == '\n' || c == '\r' || c == '\v' || c == '\f')
            cut(1);
        else if (c == 0xC2 && next == 0x85)
            cut(2);
        else if (c == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9))
            cut(3);
        else
            ++i;
    }
    // A last line without a break after it has not been stored by cut yet.
    if (listing.size() > start) names.emplace_back(listing.substr(start));
    // Names the collation calls equal keep their listing order, hence no tie-break.
    const Collation collation = Collation::forCurrentLocale(Collation::Strength::ignoringCase);
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return collation.compare(a, b) < 0; });
    return names;
}

std::expected<LauncherItem, LinkEntryError> linkItem(std::string_view entered) {
    std::string link = Text::trimmed(entered);
    if (link.empty()) return std::unexpected(LinkEntryError::empty);
    if (link.find("://") == std::string::npos) link = "https://" + link;
    auto url = ParsedURL::parse(link);
    if (!url) return std::unexpected(LinkEntryError::unparsable);
    std::string name = url->host && !url->host->empty() ? *url->host : link;
    return LauncherItem{ItemID::make(), LauncherKind::url, std::move(name), std::move(link)};
}

std::optional<LauncherItem> droppedItem(std::string_view path, std::string_view displayName, bool isDirectory) {
    bool isApplication = ItemPath::extension(path) == applicationExtension;
    if (!isApplication && !isDirectory) return std::nullopt;
    std::string name(displayName);
    const std::string marker = "." + std::string(applicationExtension);
    // The search goes on from the same position, because erasing pulls the following text into it:
    // "a.desktop.desktop" becomes "a.desktop" and then "a".
    for (size_t at = name.find(marker); at != std::string::npos; at = name.find(marker, at))
        name.erase(at, marker.size());
    return LauncherItem{ItemID::make(), isApplication ? LauncherKind::app : LauncherKind::folder, std::move(name),
                        std::string(path)};
}

std::optional<std::string> linkToOpen(std::string_view target,
                                      const std::function<bool(const std::string& scheme)>& schemeHasHandler) {
    std::string link = Text::trimmed(target);
    if (BookmarkLogic::isAcceptedLink(link)) return link;
    auto scheme = handlerScheme(link);
    // The scheme is lower-case by now, so "FILE" is caught too. A file link that the bookmark rule
    // refused goes no further, even if a handler claims the scheme.
    if (!scheme || *scheme == "file" || !schemeHasHandler(*scheme)) return std::nullopt;
    return link;
}

std::optional<std::string> handlerScheme(std::string_view target) {
    auto url = ParsedURL::parse(target);
    // A text such as "notes/today" parses as a relative reference, has no scheme and so has no
    // handler.
    if (!url || !url->scheme || url->scheme->empty()) return std::nullopt;
    if (*url->scheme == "http" || *url->scheme == "https") return std::nullopt;
    return url->lowercaseScheme();
}

}  // namespace brimlet::LauncherLogic
