#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace brimlet {

// Reading the front browser's page by script: the browsers that can be
// asked, the script text for each, and the reading of the answer. Running
// the script is the platform's part.
namespace BrowserPage {

inline constexpr std::array<std::string_view, 2> safari = {"com.apple.Safari", "com.apple.SafariTechnologyPreview"};
inline constexpr std::array<std::string_view, 10> chromium = {
    "com.google.Chrome",     "com.google.Chrome.beta", "com.google.Chrome.dev",      "com.google.Chrome.canary",
    "com.brave.Browser",     "com.microsoft.edgemac",  "company.thebrowser.Browser", "com.vivaldi.Vivaldi",
    "org.chromium.Chromium", "com.operasoftware.Opera"};

// The script's two error numbers that mean the user has not allowed control.
inline constexpr int notPermittedError = -1743;
inline constexpr int notAuthorizedError = -10004;

struct Result {
    enum class Kind { page, denied, noPage };
    Kind kind = Kind::noPage;
    std::string url;    // page only
    std::string title;  // page only; may be empty

    static Result page(std::string url, std::string title) { return {Kind::page, std::move(url), std::move(title)}; }
    static Result denied() { return {Kind::denied, {}, {}}; }
    static Result noPage() { return {Kind::noPage, {}, {}}; }

    friend bool operator==(const Result&, const Result&) = default;
};

// The script for a browser of the two sets; nothing for any other
// identifier, so no other text can reach the script.
std::optional<std::string> script(std::string_view bundleID);

// An answer's text (nothing when the script gave none): the first line is
// the link, the other lines joined with spaces the title. An empty first
// line or "missing value" is no page.
Result parseReply(std::optional<std::string_view> text);

// A script that failed with this error number.
Result resultForError(int errorNumber);

}  // namespace BrowserPage

}  // namespace brimlet
