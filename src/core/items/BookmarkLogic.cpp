/*
 * Decides which links may be bookmarked, when two links are the same page, and how a save changes
 * the list. A browser's answer enters through finish(), which passes a page on to add(); that
 * trims the link, tests its scheme and looks for its normalised form among the stored ones. The
 * caller owns the list, and nothing here writes it to disk.
 */
#include "core/items/BookmarkLogic.h"

#include "core/items/ItemID.h"
#include "core/items/ParsedURL.h"
#include "core/text/Text.h"

namespace brimlet::BookmarkLogic {

std::string host(std::string_view url) {
    auto parsed = ParsedURL::parse(url);
    if (!parsed || !parsed->host || parsed->host->empty()) return std::string(url);
    std::string_view name = *parsed->host;
    // An address literal is shown without its brackets.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    if (name.starts_with("www.")) name.remove_prefix(4);
    return std::string(name);
}

std::string normalized(std::string_view url) {
    auto parsed = ParsedURL::parse(url);
    if (!parsed) return std::string(url);
    // Without the fragment, "/a/#top" ends in "/" and so compares equal to "/a".
    parsed->fragment.reset();
    if (parsed->scheme) parsed->scheme = parsed->lowercaseScheme();
    if (parsed->host) parsed->host = Text::lowercased(*parsed->host);
    std::string out = parsed->text();
    // This works on the rebuilt text, not on the path: a query ending in "/" loses it too, and
    // "/a//" keeps one slash.
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

bool isAcceptedLink(std::string_view trimmedURL) {
    auto parsed = ParsedURL::parse(trimmedURL);
    if (!parsed || !parsed->scheme) return false;
    std::string scheme = parsed->lowercaseScheme();
    return scheme == "http" || scheme == "https" || scheme == "file";
}

std::optional<Added> add(std::string_view url, std::string_view title, std::optional<std::string> sourceApp,
                         std::vector<Bookmark>& list, Date now) {
    const std::string link = Text::trimmed(url);
    if (!isAcceptedLink(link)) return std::nullopt;
    const std::string trimmedTitle = Text::trimmed(title);
    const std::string key = normalized(link);

    for (size_t i = 0; i < list.size(); ++i) {
        if (normalized(list[i].url) != key) continue;
        // Moved out before the erase, which shifts later elements over this slot. The entry keeps
        // its id, stored url and sourceApp; only the date and perhaps the title change.
        Bookmark existing = std::move(list[i]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        existing.savedAt = now;
        if (!trimmedTitle.empty()) existing.title = trimmedTitle;
        list.insert(list.begin(), existing);
        return Added{std::move(existing), false};
    }

    Bookmark bookmark{ItemID::make(), link, trimmedTitle.empty() ? host(link) : trimmedTitle, std::move(sourceApp),
                      now};
    list.insert(list.begin(), bookmark);
    // New entries go in at the front, so the resize drops from the old end: 501 entries lose the
    // last one. The branch above leaves the size unchanged and needs no cut.
    if (list.size() > limit) list.resize(limit);
    return Added{std::move(bookmark), true};
}

std::optional<std::string> linkToOpen(const Bookmark& bookmark) {
    std::string link = Text::trimmed(bookmark.url);
    // The url may come from the file, where decoding accepts any string, so the scheme is tested
    // again before opening.
    if (!isAcceptedLink(link)) return std::nullopt;
    return link;
}

namespace Messages {
std::string denied(std::string_view appName) {
    // Here a browser refuses by not showing its pages on the accessibility
    // bus (Chromium started before accessibility was turned on, say).
    return std::string(appName) + " doesn't share its page. Turn on accessibility for browsers, then restart " +
           std::string(appName) + ".";
}
std::string noPage(std::string_view appName) {
    return std::string(appName) + " has no page open.";
}
}  // namespace Messages

Outcome finish(const BrowserPage::Result& result, std::string_view appName, std::vector<Bookmark>& list, Date now) {
    switch (result.kind) {
        case BrowserPage::Result::Kind::denied:
            return {std::nullopt, Messages::denied(appName)};
        case BrowserPage::Result::Kind::noPage:
            return {std::nullopt, Messages::noPage(appName)};
        case BrowserPage::Result::Kind::page:
            break;
    }
    auto added = add(result.url, result.title, std::string(appName), list, now);
    if (!added) return {std::nullopt, std::string(Messages::cannotBookmark)};
    // An empty failure text goes with a saved bookmark; every other return carries a message and
    // leaves the list as it was.
    return {std::move(added), {}};
}

}  // namespace brimlet::BookmarkLogic
