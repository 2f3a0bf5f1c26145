/*
 * Follows a bookmark from a browser's reply to the file on disk. A reply or error code becomes a
 * page result, finish turns that into either a saved bookmark or a message for the user, and add
 * checks the link and updates a list that the caller owns, newest first. Two links count as the
 * same page when their normalized forms agree, while the link itself is stored as it was received.
 * Links are parsed by ParsedURL and checked once more when a stored bookmark is to be opened.
 * Other tests cover recognising browsers and finding a page's title.
 */
#include <gtest/gtest.h>

#include "core/items/BookmarkLogic.h"
#include "core/items/BrowserPage.h"
#include "core/items/ParsedURL.h"
#include "core/storage/BrimletDataStore.h"
#include "core/storage/BrimletDateCoding.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

const Date kFirst = Date::fromSecondsSince1970(1'700'000'000);
// Ten minutes after kFirst, so savedAt tells a repeated save from the first one.
const Date kLater = Date::fromSecondsSince1970(1'700'000'600);

TEST(ParsedURL, SplitsAndRebuildsExactly) {
    auto url = ParsedURL::parse("HTTPS://user:pw@Example.ORG:8443/a/b?q=1&r#frag");
    ASSERT_TRUE(url);
    // Scheme and host keep the case they were written in; lowering them is left to the normalized
    // form, so text() can give back the input exactly.
    EXPECT_EQ(url->scheme, "HTTPS");
    EXPECT_EQ(url->userInfo, "user:pw");
    EXPECT_EQ(url->host, "Example.ORG");
    EXPECT_EQ(url->port, "8443");
    EXPECT_EQ(url->path, "/a/b");
    // The query ends at the first number sign and may itself hold parts without a value, such as
    // the r here.
    EXPECT_EQ(url->query, "q=1&r");
    EXPECT_EQ(url->fragment, "frag");
    EXPECT_EQ(url->text(), "HTTPS://user:pw@Example.ORG:8443/a/b?q=1&r#frag");

    // Each of these must come back unchanged. A failed parse is replaced by an empty ParsedURL, so
    // it shows up as a text mismatch instead of a dereferenced empty optional. Characters outside
    // ASCII are accepted as they are, and brackets, braces and bars are allowed in a query or
    // fragment.
    for (const char* good : {"file:///tmp/x", "mailto:a@b.org", "http://[::1]:80/", "https://例え.jp/パス",
                             "https://example.org/%E2%82%AC", "relative/path",
                             "https://example.org/list?a[]=1&b={x}#p|q", "chrome://newtab/", "obsidian://"})
        EXPECT_EQ(ParsedURL::parse(good).value_or(ParsedURL{}).text(), good) << good;
    // Among the refused forms are incomplete or non-hexadecimal percent escapes, a second at sign,
    // letters in a port, an unclosed address bracket, a scheme starting with a digit and a second
    // number sign. Braces, allowed in a query, are refused in a host.
    for (const char* bad :
         {"", "https://exa mple.org", "https://example.org/%zz", "https://example.org/%4", "http://a@b@c",
          "http://host:80x", "http://[::1/", "https://exa{mple}.org/", "https://example.org/a\\b",
          "https://example.org/<script>", "1abc:x", "https://example.org/a\"b", "https://example.org/#a#b"})
        EXPECT_FALSE(ParsedURL::parse(bad)) << bad;
}

TEST(BookmarkLogic, HostDropsALeadingWWW) {
    struct Case {
        std::string url, host;
    };
    const Case cases[] = {
        {"https://www.example.org/a", "example.org"},
        {"https://WWW.Example.org/a", "WWW.Example.org"},
        {"https://news.example.org", "news.example.org"},
        {"file:///Users/me/page.html", "file:///Users/me/page.html"},
        {"not a link", "not a link"},
        {"http://[::1]:8080/", "::1"},
        {"mailto:a@b.org", "mailto:a@b.org"},
    };
    for (const auto& c : cases) EXPECT_EQ(BookmarkLogic::host(c.url), c.host) << c.url;
    EXPECT_EQ((Bookmark{"", "https://www.example.org", "", std::nullopt, Date()}.host()), "example.org");
}

TEST(BookmarkLogic, NormalizedFormForComparison) {
    struct Case {
        std::string url, normalized;
    };
    // Scheme and host are lowered, the fragment goes, and a slash at the very end goes. The path
    // keeps its case, and in the first case also its slash, since a query follows it. A port or a
    // leading www still makes a different page, and text that is no link is returned untouched,
    // slash included.
    const Case cases[] = {
        {"HTTPS://Example.ORG/Path/?Q=1#top", "https://example.org/Path/?Q=1"},
        {"https://example.org/", "https://example.org"},
        {"https://example.org/a/", "https://example.org/a"},
        {"https://www.example.org", "https://www.example.org"},
        {"https://example.org:8080/a", "https://example.org:8080/a"},
        {"not a link/", "not a link/"},
        {"file:///tmp/", "file:///tmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(BookmarkLogic::normalized(c.url), c.normalized) << c.url;
}

TEST(BookmarkLogic, AddingAcceptsWebAndFileLinksOnly) {
    struct Case {
        std::string url;
        bool accepted;
    };
    // The scheme decides, whatever its case, and an address without one is not completed to a web
    // link. Surrounding white space is removed before the check.
    const Case cases[] = {
        {"  HTTPS://Example.org/Page/ \n", true},
        {"http://example.org", true},
        {"file:///tmp/x.html", true},
        {"chrome://newtab/", false},
        {"about:blank", false},
        {"javascript:alert(1)", false},
        {"example.org/page", false},
        {"", false},
        {"https://exa mple.org", false},
    };
    for (const auto& c : cases) {
        std::vector<Bookmark> list;
        auto added = BookmarkLogic::add(c.url, "Title", "Browser", list, kFirst);
        EXPECT_EQ(added.has_value(), c.accepted) << c.url;
        // A refused link must also leave the list as it was.
        EXPECT_EQ(list.size(), c.accepted ? 1u : 0u) << c.url;
    }
    std::vector<Bookmark> list;
    auto added = BookmarkLogic::add("  HTTPS://Example.org/Page/ \n", " A page \n", "Browser", list, kFirst);
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->isNew);
    EXPECT_EQ(added->bookmark.url, "HTTPS://Example.org/Page/");  // stored as received, trimmed
    EXPECT_EQ(added->bookmark.title, "A page");
    EXPECT_EQ(added->bookmark.sourceApp, "Browser");
    EXPECT_EQ(added->bookmark.savedAt, kFirst);
    EXPECT_EQ(added->bookmark.id.size(), 36u);
    EXPECT_EQ(list.front(), added->bookmark);
}

TEST(BookmarkLogic, TheSamePageSavedAgainMovesToTheFront) {
    std::vector<Bookmark> list;
    auto first = BookmarkLogic::add("https://Example.org/page/", "Old title", "Safari", list, kFirst);
    // Pushes the first bookmark to second place, so that saving it again has to move it.
    BookmarkLogic::add("https://other.example.org", "Other", "Safari", list, kFirst);
    ASSERT_TRUE(first);

    // These differ from the stored link in the case of scheme or host, in the trailing slash and
    // in the fragment, all of which normalizing evens out.
    for (std::string again : {"HTTPS://example.ORG/page#section", "https://example.org/page"}) {
        auto saved = BookmarkLogic::add(again, "New title", "Chrome", list, kLater);
        ASSERT_TRUE(saved) << again;
        EXPECT_FALSE(saved->isNew);
        EXPECT_EQ(list.size(), 2u);
        // The id, link and source of the first save survive, even though the page now comes from
        // Chrome; only the title and the time are renewed.
        EXPECT_EQ(list.front().id, first->bookmark.id);
        EXPECT_EQ(list.front().url, "https://Example.org/page/");
        EXPECT_EQ(list.front().sourceApp, "Safari");
        EXPECT_EQ(list.front().title, "New title");
        EXPECT_EQ(list.front().savedAt, kLater);
        BookmarkLogic::add("https://other.example.org", "", "Safari", list, kFirst);  // put it back second
    }
    // An empty title keeps the old one.
    auto untitled = BookmarkLogic::add("https://example.org/page", "  ", "Chrome", list, kLater);
    // A title of blanks counts as empty, so the one given in the loop remains.
    EXPECT_EQ(untitled->bookmark.title, "New title");

    // A www prefix or an added query makes a page of its own, saved as a new bookmark.
    for (std::string different : {"https://www.example.org/page", "https://example.org/page?x=1"}) {
        auto saved = BookmarkLogic::add(different, "", "Safari", list, kLater);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->isNew) << different;
    }
}

TEST(BookmarkLogic, UntitledPagesAreNamedByTheirHost) {
    std::vector<Bookmark> list;
    EXPECT_EQ(BookmarkLogic::add("https://www.example.org/a", "", std::nullopt, list, kFirst)->bookmark.title,
              "example.org");
    EXPECT_EQ(BookmarkLogic::add("file:///home/me/page.html", "", std::nullopt, list, kFirst)->bookmark.title,
              "file:///home/me/page.html");
}

TEST(BookmarkLogic, TheListKeepsFiveHundred) {
    std::vector<Bookmark> list;
    // New bookmarks go to the front, so /499 ends up first and /0 last.
    for (int i = 0; i < 500; ++i)
        BookmarkLogic::add("https://example.org/" + std::to_string(i), "", std::nullopt, list, kFirst);
    ASSERT_EQ(list.size(), 500u);
    EXPECT_EQ(list.back().url, "https://example.org/0");

    // Saving a known page at the limit moves it without growing the list, so nothing may be
    // dropped for it.
    BookmarkLogic::add("https://example.org/250", "", std::nullopt, list, kLater);  // already there
    EXPECT_EQ(list.size(), 500u);
    EXPECT_EQ(list.back().url, "https://example.org/0");

    BookmarkLogic::add("https://example.org/new", "", std::nullopt, list, kLater);
    EXPECT_EQ(list.size(), 500u);
    EXPECT_EQ(list.front().url, "https://example.org/new");
    // The 501st page pushes out /0, the one at the back, which leaves /1 as the last.
    EXPECT_EQ(list.back().url, "https://example.org/1");
}

TEST(BookmarkLogic, StoredLinksAreCheckedAgainBeforeOpening) {
    // Builds the bookmark directly, past the check in add, the way a record read from an edited
    // file would arrive.
    auto bookmark = [](std::string url) { return Bookmark{"", std::move(url), "", std::nullopt, Date()}; };
    EXPECT_EQ(BookmarkLogic::linkToOpen(bookmark("https://example.org/a")), "https://example.org/a");
    // The stored text is trimmed before it is checked, and the trimmed form is what gets opened.
    EXPECT_EQ(BookmarkLogic::linkToOpen(bookmark(" file:///tmp/page.html ")), "file:///tmp/page.html");
    for (const char* edited : {"javascript:alert(1)", "smb://server/share", "/usr/bin/xterm", "https://a b", ""})
        EXPECT_FALSE(BookmarkLogic::linkToOpen(bookmark(edited))) << edited;
}

TEST(BrowserPage, ScriptOnlyForTheKnownBrowsers) {
    // The reply is the address, a line feed and the title, which is the layout parseReply splits.
    // Safari is asked for its front document, the Chromium family for the active tab of the front
    // window. The timeout keeps a browser that does not answer from holding up the caller for
    // longer than five seconds.
    EXPECT_EQ(BrowserPage::script("com.apple.Safari"),
              "with timeout of 5 seconds\n"
              "    tell application id \"com.apple.Safari\" to return (URL of front document) & linefeed & "
              "(name of front document)\n"
              "end timeout");
    EXPECT_EQ(BrowserPage::script("company.thebrowser.Browser"),
              "with timeout of 5 seconds\n"
              "    tell application id \"company.thebrowser.Browser\" to return (URL of active tab of front window) & "
              "linefeed & (title of active tab of front window)\n"
              "end timeout");
    for (auto id : BrowserPage::safari) EXPECT_TRUE(BrowserPage::script(id)) << id;
    for (auto id : BrowserPage::chromium) EXPECT_TRUE(BrowserPage::script(id)) << id;
    // The id is placed inside a quoted string of the script, so it must match a listed one
    // exactly, including case. The last id here holds a quotation mark that would end that string
    // early.
    for (const char* other :
         {"org.mozilla.firefox", "", "com.apple.safari", "com.google.Chrome\" to do shell script \"x"})
        EXPECT_FALSE(BrowserPage::script(other)) << other;
}

TEST(BrowserPage, RepliesAndErrors) {
    using R = BrowserPage::Result;
    struct Case {
        std::optional<std::string> reply;
        R result;
    };
    // The first line is the address and the remaining lines are the title, joined by a space, so
    // "A\nB" becomes "A B". A missing title is fine, but without an address there is no page.
    // "missing value" is how AppleScript writes an absent value.
    const Case cases[] = {
        {"https://example.org\nExample", R::page("https://example.org", "Example")},
        {"https://example.org\nA\nB", R::page("https://example.org", "A B")},
        {"https://example.org", R::page("https://example.org", "")},
        {"https://example.org\n", R::page("https://example.org", "")},
        {"missing value\nTitle", R::noPage()},
        {"\nTitle", R::noPage()},
        {"", R::noPage()},
        {std::nullopt, R::noPage()},
    };
    for (const auto& c : cases) EXPECT_EQ(BrowserPage::parseReply(c.reply), c.result) << c.reply.value_or("(none)");
    // Errors are sorted into two results only: these two codes mean that access was denied, which
    // leads to advice about a setting, while -1712 is treated like a browser with no page.
    EXPECT_EQ(BrowserPage::resultForError(-1743), R::denied());
    EXPECT_EQ(BrowserPage::resultForError(-10004), R::denied());
    EXPECT_EQ(BrowserPage::resultForError(-1712), R::noPage());
}

TEST(BookmarkLogic, FinishingGivesTheMessages) {
    std::vector<Bookmark> list;
    auto denied = BookmarkLogic::finish(BrowserPage::Result::denied(), "Arc", list, kFirst);
    EXPECT_EQ(denied.failure, "Arc doesn't share its page. Turn on accessibility for browsers, then restart Arc.");
    auto none =
        BookmarkLogic::finish(BrowserPage::Result::noPage(), BookmarkLogic::Messages::unnamedBrowser, list, kFirst);
    EXPECT_EQ(none.failure, "the browser has no page open.");
    auto internal =
        BookmarkLogic::finish(BrowserPage::Result::page("chrome://newtab/", "New Tab"), "Chrome", list, kFirst);
    // The browser did report a page here; it is add that refuses the link, so the message differs
    // from the one for no page.
    EXPECT_EQ(internal.failure, "That page can't be bookmarked.");
    EXPECT_FALSE(internal.saved);
    EXPECT_TRUE(list.empty());

    auto saved = BookmarkLogic::finish(BrowserPage::Result::page("https://example.org", ""), "Brave", list, kFirst);
    ASSERT_TRUE(saved.saved);
    // Exactly one side is filled: a saved bookmark comes with an empty failure, and a failure
    // without a bookmark.
    EXPECT_TRUE(saved.failure.empty());
    EXPECT_EQ(saved.saved->bookmark.sourceApp, "Brave");
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(BookmarkLogic::Messages::noBrowser,
              "Bring a page in Firefox, Chrome, Chromium, Brave or Edge to the front first.");
}

TEST(BookmarkFile, RoundTripsAndRefusesMissingKeys) {
    test::TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    std::vector<Bookmark> list = {
        {"0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", "https://example.org/a", "A", "Safari", kLater},
        {"1F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", "https://example.org/b", "B", std::nullopt, kFirst},
    };
    ASSERT_TRUE(store.saveBookmarks(list));
    EXPECT_EQ(store.loadBookmarks(), list);
    // The second bookmark has no source, and its key is left out of the file instead of being
    // written as null.
    EXPECT_EQ(test::readFile(dir / "bookmarks.json").find("null"), std::string::npos);

    test::writeFile(dir / "bookmarks.json", R"([{"id": "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", "url": "https://x",
                                                 "savedAt": "2025-01-01T00:00:00Z"}])");
    // This record lacks only its title, a required key, and is therefore not loaded. The absent
    // sourceApp would not have mattered.
    EXPECT_TRUE(store.loadBookmarks().empty());
    test::writeFile(dir / "bookmarks.json", R"([{"id": "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", "url": "https://x",
                                                 "title": "x", "savedAt": "2025-01-01T00:00:00Z", "extra": 1}])");
    // A key the program does not know is skipped, so a file with additional fields still loads.
    EXPECT_EQ(store.loadBookmarks().size(), 1u);
}


TEST(BrowserPage, BrowsersAreKnownByTheirDesktopIdsAndWindowClasses) {
    // Desktop ids and window classes are accepted through one function; a capital first letter or
    // a .desktop ending does not prevent a match.
    for (const char* id : {"firefox-esr", "Firefox-esr", "firefox.desktop", "org.mozilla.firefox", "chromium",
                           "Chromium", "google-chrome", "com.google.Chrome", "brave-browser", "microsoft-edge",
                           "vivaldi-stable"})
        EXPECT_TRUE(BrowserPage::isReadableBrowser(id)) << id;
    // Neither a longer name that begins with a known id nor a mere part of one, such as chrome, is
    // enough.
    for (const char* id : {"", "org.gnome.TextEditor", "xterm", "firefox-esr-helper", "chrome"})
        EXPECT_FALSE(BrowserPage::isReadableBrowser(id)) << id;
}

TEST(BrowserPage, APageWithoutANameIsTitledByItsWindowWithoutTheBrowsersName) {
    struct Case {
        const char* document;
        const char* window;
        const char* browser;
        const char* title;
    };
    // A title from the document wins; a blank one falls back to the window's title, with the
    // browser's name cut off after the last dash. Both a hyphen and an em dash separate. The name
    // in the window need not equal the one passed in: "Mozilla Firefox" goes for "Firefox ESR". A
    // title without any separator stays whole, even when it is just the browser's name.
    const Case cases[] = {
        {"Docs", "Docs \u2014 Mozilla Firefox", "Firefox ESR", "Docs"},
        {"", "Test Page \u2014 Mozilla Firefox", "Firefox ESR", "Test Page"},
        {"", "Pull requests - Chromium", "Chromium Web Browser", "Pull requests"},
        {"", "A - B - Google Chrome", "Google Chrome", "A - B"},
        // A dash that belongs to the title stays.
        {"", "Rock - Paper", "Firefox ESR", "Rock - Paper"},
        {"", "Mozilla Firefox", "Firefox ESR", "Mozilla Firefox"},
        {"  ", "", "Firefox", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BrowserPage::pageTitle(c.document, c.window, c.browser), c.title) << c.window;
}

}  // namespace
}  // namespace brimlet
