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

}  // namespace brimlet::BrowserPage
