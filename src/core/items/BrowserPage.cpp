#include "core/items/BrowserPage.h"

#include <algorithm>

namespace brimlet::BrowserPage {

namespace {
template <size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view id) {
    return std::find(set.begin(), set.end(), id) != set.end();
}
}  // namespace

std::optional<std::string> script(std::string_view bundleID) {
    std::string_view statement;
    if (contains(safari, bundleID)) {
        statement = "return (URL of front document) & linefeed & (name of front document)";
    } else if (contains(chromium, bundleID)) {
        statement = "return (URL of active tab of front window) & linefeed & (title of active tab of front window)";
    } else {
        return std::nullopt;
    }
    std::string out = "with timeout of 5 seconds\n    tell application id \"";
    out += bundleID;
    out += "\" to ";
    out += statement;
    out += "\nend timeout";
    return out;
}

Result parseReply(std::optional<std::string_view> text) {
    std::string_view reply = text.value_or("");
    size_t end = reply.find('\n');
    std::string_view link = reply.substr(0, end);
    if (link.empty() || link == "missing value") return Result::noPage();
    std::string title;
    while (end != std::string_view::npos) {
        size_t start = end + 1;
        end = reply.find('\n', start);
        if (start > link.size() + 1) title.push_back(' ');
        title.append(reply.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    }
    return Result::page(std::string(link), std::move(title));
}

Result resultForError(int errorNumber) {
    if (errorNumber == notPermittedError || errorNumber == notAuthorizedError) return Result::denied();
    return Result::noPage();
}

namespace {
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n";
    size_t start = text.find_first_not_of(space);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(space) - start + 1);
}
}  // namespace

bool isReadableBrowser(std::string_view identity) {
    std::string id = lowered(trimmed(identity));
    if (id.ends_with(".desktop")) id.resize(id.size() - 8);
    return contains(readableBrowsers, id);
}

std::string pageTitle(std::string_view documentName, std::string_view windowTitle, std::string_view browserName) {
    if (std::string_view own = trimmed(documentName); !own.empty()) return std::string(own);
    std::string_view title = trimmed(windowTitle);
    // The browser's name follows the last dash: " — ", " – " or " - ".
    size_t cut = std::string_view::npos;
    size_t length = 0;
    for (std::string_view dash : {std::string_view(" \u2014 "), std::string_view(" \u2013 "), std::string_view(" - ")}) {
        size_t at = title.rfind(dash);
        if (at != std::string_view::npos && (cut == std::string_view::npos || at > cut)) {
            cut = at;
            length = dash.size();
        }
    }
    if (cut == std::string_view::npos) return std::string(title);
    std::string suffix = lowered(title.substr(cut + length));
    std::string name = lowered(trimmed(browserName));
    // Only a suffix that names the browser is cut ("Mozilla Firefox" for
    // "Firefox"; "Chromium" for "Chromium Web Browser"), never part of a title.
    bool namesBrowser = false;
    if (!name.empty() && !suffix.empty()) {
        namesBrowser = suffix.find(name) != std::string::npos ||
                       (suffix.size() >= 4 && name.find(suffix) != std::string::npos);
        std::string firstWord = name.substr(0, name.find(' '));
        if (!namesBrowser && firstWord.size() >= 4) namesBrowser = suffix.find(firstWord) != std::string::npos;
    }
    if (!namesBrowser) return std::string(title);
    return std::string(trimmed(title.substr(0, cut)));
}

}  // namespace brimlet::BrowserPage
