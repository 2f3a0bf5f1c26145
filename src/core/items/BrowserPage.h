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

// The browsers on this desktop whose pages the accessibility bus shows, by
// their desktop-file ids and window classes, compared in lower case without
// ".desktop": the Firefox family and the Chromium family (native packages
// and Flatpak ids).
inline constexpr std::array<std::string_view, 29> readableBrowsers = {
    "firefox",          "firefox-esr",        "org.mozilla.firefox",   "firefox-developer-edition",
    "firefox-nightly",  "librewolf",          "io.gitlab.librewolf-community", "waterfox",
    "chromium",         "chromium-browser",   "org.chromium.chromium", "google-chrome",
    "google-chrome-beta", "google-chrome-unstable", "com.google.chrome", "brave-browser",
    "brave-browser-beta", "com.brave.browser", "microsoft-edge",       "microsoft-edge-beta",
    "microsoft-edge-dev", "com.microsoft.edge", "vivaldi-stable",      "vivaldi",
    "com.vivaldi.vivaldi", "opera",            "com.opera.opera",       "ungoogled-chromium",
    "io.github.ungoogled_software.ungoogled_chromium"};

// Whether an application, by its desktop-file id or window class, is one
// of those browsers.
bool isReadableBrowser(std::string_view identity);

// The page's title: the document's own name, else the window's title
// without the browser's name after its last dash ("Page — Mozilla Firefox").
std::string pageTitle(std::string_view documentName, std::string_view windowTitle, std::string_view browserName);

}  // namespace BrowserPage

}  // namespace brimlet
