/*
 * Turns what is known of a browser into a page result or a title. On the script route, script()
 * builds the request, parseReply() reads its two-part answer and resultForError() sorts its
 * failures. The desktop route uses isReadableBrowser() to recognise an application and pageTitle()
 * to pick a title from the names it is given. All of it works on its arguments and fixed tables,
 * with no state kept between calls.
 */
#include "core/items/BrowserPage.h"

#include <algorithm>

#include "core/text/Text.h"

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
    // The id goes between the quotes unescaped, so the exact match against the two sets must stay
    // ahead of this line.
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
        // True from the second title line on: for "u\nA\nB" the starts are 2 and 4 against a bound
        // of 2, giving "A B".
        if (start > link.size() + 1) title.push_back(' ');
        title.append(reply.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    }
    return Result::page(std::string(link), std::move(title));
}

Result resultForError(int errorNumber) {
    if (errorNumber == notPermittedError || errorNumber == notAuthorizedError) return Result::denied();
    // Any other error number counts as no page, not as a refusal.
    return Result::noPage();
}


bool isReadableBrowser(std::string_view identity) {
    std::string id = Text::lowercased(Text::trimmed(identity));
    // Lower-casing comes first, so ".Desktop" is cut as well; 8 is the length of the suffix.
    if (id.ends_with(".desktop")) id.resize(id.size() - 8);
    return contains(readableBrowsers, id);
}

std::string pageTitle(std::string_view documentName, std::string_view windowTitle, std::string_view browserName) {
    if (std::string own = Text::trimmed(documentName); !own.empty()) return own;
    const std::string trimmedTitle = Text::trimmed(windowTitle);
    std::string_view title = trimmedTitle;
    // The browser's name follows the last dash: " — ", " – " or " - ".
    size_t cut = std::string_view::npos;
    size_t length = 0;
    for (std::string_view dash : {std::string_view(" \u2014 "), std::string_view(" \u2013 "), std::string_view(" - ")}) {
        size_t at = title.rfind(dash);
        // The rightmost dash of the three kinds wins, whatever the order they are tried in. Its
        // byte length is kept because the kinds differ: 5 for the long dashes with their spaces, 3
        // for " - ".
        if (at != std::string_view::npos && (cut == std::string_view::npos || at > cut)) {
            cut = at;
            length = dash.size();
        }
    }
    if (cut == std::string_view::npos) return std::string(title);
    std::string suffix = Text::lowercased(title.substr(cut + length));
    std::string name = Text::lowercased(Text::trimmed(browserName));
    // Only a suffix that names the browser is cut ("Mozilla Firefox" for
    // "Firefox"; "Chromium" for "Chromium Web Browser"), never part of a title.
    bool namesBrowser = false;
    if (!name.empty() && !suffix.empty()) {
        // The four-byte minimum keeps a short title ending such as "web" from matching inside
        // "chromium web browser".
        namesBrowser = suffix.find(name) != std::string::npos ||
                       (suffix.size() >= 4 && name.find(suffix) != std::string::npos);
        // Covers names that only share their first word: "firefox web browser" and "mozilla
        // firefox" do not contain each other, but "firefox" is in both.
        std::string firstWord = name.substr(0, name.find(' '));
        if (!namesBrowser && firstWord.size() >= 4) namesBrowser = suffix.find(firstWord) != std::string::npos;
    }
    if (!namesBrowser) return std::string(title);
    return Text::trimmed(title.substr(0, cut));
}

}  // namespace brimlet::BrowserPage
