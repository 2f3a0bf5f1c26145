/*
 * Covers the clipboard history from copied content to the file on disk. Content is classified and
 * hashed, insert uses the hash to recognise a repeated copy and enforces the limit, and further
 * functions give the display order, previews, links to open and search results. Insert takes the
 * history and returns new entries together with the removed ones. ClipboardSearchIndex must find
 * the same as the plain search while keeping folded text between calls, so its tests reuse one
 * index as the history changes. Several tests build long or unusual input because previews and
 * searches read only part of a text.
 */
#include <gtest/gtest.h>

#include "core/items/ClipboardEntry.h"
#include "core/items/ClipboardHistoryLogic.h"
#include "core/items/ClipboardSearchIndex.h"
#include "core/items/StableHash.h"
#include "core/storage/BrimletDataStore.h"
#include "core/storage/BrimletDateCoding.h"
#include "core/text/Text.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

// Dereferences without a check, so the text given must be a valid date.
Date at(const char* iso) {
    return *BrimletDateCoding::date(iso);
}

// Without an explicit id one is made from the first 12 bytes of the text, padded with zeros: "p1"
// ends in ten zeros and p1. Equal texts therefore get equal ids, and such an id need not be a real
// UUID, so a test that loads entries from a file passes its own.
ClipboardEntry textEntry(std::string text, bool pinned = false, std::string id = "") {
    ClipboardEntry e;
    e.id = id.empty() ? "00000000-0000-0000-0000-" + std::string(12 - std::min<size_t>(12, text.size()), '0') +
                            std::string(text.substr(0, 12))
                      : id;
    e.kind = ClipboardKind::text;
    // The hash must be taken before the next line moves the text away.
    e.contentHash = ClipboardEntry::hashOfText(text);
    e.text = std::move(text);
    e.isPinned = pinned;
    e.copiedAt = at("2025-01-01T00:00:00Z");
    return e;
}

std::vector<std::string> texts(const std::vector<ClipboardEntry>& entries) {
    std::vector<std::string> out;
    // Entries without text, such as images, appear as a dash, so they still hold their place in a
    // comparison.
    for (const auto& e : entries) out.push_back(e.text.value_or("-"));
    return out;
}

TEST(StableHash, KnownFNV1aValues) {
    struct Case {
        std::string input;
        std::string hash;
    };
    // The last input is a single zero byte, built with an explicit length because a plain literal
    // would end before it. It must hash differently from no input at all.
    const Case cases[] = {
        {"", "cbf29ce484222325"},
        {"a", "af63dc4c8601ec8c"},
        {"foobar", "85944171f73967e8"},
        {std::string("\0", 1), "af63bd4c8601b7df"},
    };
    for (const auto& c : cases) EXPECT_EQ(StableHash::fnv1a(c.input), c.hash) << c.input;
    const uint8_t bytes[] = {'f', 'o', 'o', 'b', 'a', 'r'};
    // Bytes and text go through separate overloads that have to agree on the same content.
    EXPECT_EQ(StableHash::fnv1a(std::span<const uint8_t>(bytes)), "85944171f73967e8");
    // Leading zeros are kept: 16 digits always.
    for (int i = 0; i < 300; ++i) EXPECT_EQ(StableHash::fnv1a(std::to_string(i)).size(), 16u);
}

TEST(StableHash, ContentHashesByKind) {
    // Text and file lists are hashed behind a prefix naming their kind, with paths joined by line
    // feeds. Image bytes are hashed as they are. The prefix keeps the text "/a" and the file /a
    // from being taken for the same content, which would let one replace the other in the history.
    EXPECT_EQ(ClipboardEntry::hashOfText(""), StableHash::fnv1a("text:"));
    EXPECT_EQ(ClipboardEntry::hashOfText("héllo"), StableHash::fnv1a("text:héllo"));
    EXPECT_EQ(ClipboardEntry::hashOfFiles({"/a/b", "/c"}), StableHash::fnv1a("files:/a/b\n/c"));
    EXPECT_EQ(ClipboardEntry::hashOfFiles({}), StableHash::fnv1a("files:"));
    // The length of 6 is given because the data holds a zero byte, which must be hashed and not
    // end the input.
    EXPECT_EQ(ClipboardEntry::hashOfImage(std::string("\x89PNG\0\1", 6)),
              StableHash::fnv1a(std::string("\x89PNG\0\1", 6)));
    EXPECT_NE(ClipboardEntry::hashOfText("/a"), ClipboardEntry::hashOfFiles({"/a"}));
}

TEST(ClipboardHistory, RecopyReplacesTheEarlierEntryKeepingIdAndPin) {
    // The entry to be replaced is pinned and in the middle, so both the move to the front and the
    // kept pin can be seen.
    std::vector<ClipboardEntry> history = {textEntry("b"), textEntry("a", true, "AAAAAAAA-0000-0000-0000-000000000000"),
                                           textEntry("c")};
    ClipboardEntry again = textEntry("a", false, "NEW00000-0000-0000-0000-000000000000");
    again.copiedAt = at("2025-02-02T00:00:00Z");
    again.sourceAppName = "Editor";
    auto result = ClipboardHistoryLogic::insert(again, history, 200);
    EXPECT_EQ(texts(result.entries), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(result.removed.empty());
    const ClipboardEntry& front = result.entries.front();
    // The identity and the pin come from the old entry, the time and the source from the new copy.
    // Anything that refers to the entry by id stays valid.
    EXPECT_EQ(front.id, "AAAAAAAA-0000-0000-0000-000000000000");
    EXPECT_TRUE(front.isPinned);
    EXPECT_EQ(front.copiedAt, at("2025-02-02T00:00:00Z"));
    EXPECT_EQ(front.sourceAppName, "Editor");
    // In display order it stays among the pinned ones.
    EXPECT_EQ(texts(ClipboardHistoryLogic::displayOrder(result.entries)).front(), "a");
}

TEST(ClipboardHistory, OnlyTheFirstDuplicateIsReplaced) {
    std::vector<ClipboardEntry> history = {textEntry("x", false, "11111111-0000-0000-0000-000000000000"),
                                           textEntry("x", false, "22222222-0000-0000-0000-000000000000")};
    // Three entries share one hash here. The new copy takes over the first match and its id, and
    // the second match stays where it was.
    auto result = ClipboardHistoryLogic::insert(textEntry("x"), history, 10);
    ASSERT_EQ(result.entries.size(), 2u);
    EXPECT_EQ(result.entries[0].id, "11111111-0000-0000-0000-000000000000");
    EXPECT_EQ(result.entries[1].id, "22222222-0000-0000-0000-000000000000");
}

TEST(ClipboardHistory, LimitCountsOnlyUnpinnedEntries) {
    struct Case {
        std::vector<ClipboardEntry> history;
        int64_t limit;
        std::vector<std::string> kept;
        std::vector<std::string> removed;
    };
    // In the first case new, c and b fill the three places and a is dropped, while p is pinned and
    // takes no place. With the limit raised from 0 to 1, new fills the only place, so both
    // unpinned entries go and the pinned one stays. Removed entries are returned in history order,
    // which lets a caller clean up after them.
    const Case cases[] = {
        // A limit of 3: the oldest unpinned goes; the pinned one keeps its place.
        {{textEntry("c"), textEntry("p", true), textEntry("b"), textEntry("a")}, 3, {"new", "c", "p", "b"}, {"a"}},
        // 0 and negative limits act as 1.
        {{textEntry("c", true), textEntry("b"), textEntry("a")}, 0, {"new", "c"}, {"b", "a"}},
        {{textEntry("b"), textEntry("p", true), textEntry("a")}, -5, {"new", "p"}, {"b", "a"}},
        // Only pinned entries: nothing is lost.
        {{textEntry("p1", true), textEntry("p2", true), textEntry("p3", true)}, 1, {"new", "p1", "p2", "p3"}, {}},
        {{}, 1, {"new"}, {}},
    };
    for (const auto& c : cases) {
        auto result = ClipboardHistoryLogic::insert(textEntry("new"), c.history, c.limit);
        EXPECT_EQ(texts(result.entries), c.kept) << c.limit;
        EXPECT_EQ(texts(result.removed), c.removed) << c.limit;
    }
}

TEST(ClipboardHistory, DuplicateImagesKeepOrTakeOverTheFileName) {
    ClipboardEntry old;
    old.id = "11111111-0000-0000-0000-000000000000";
    old.kind = ClipboardKind::image;
    old.imageFileName = "OLD.png";
    old.contentHash = ClipboardEntry::hashOfImage("pixels");
    ClipboardEntry incoming = old;
    incoming.id = "22222222-0000-0000-0000-000000000000";
    incoming.imageFileName.reset();
    // A copy without a file name must not lose the picture already stored for the same pixels; a
    // copy that brings its own name replaces it.
    EXPECT_EQ(ClipboardHistoryLogic::insert(incoming, {old}, 5).entries.front().imageFileName, "OLD.png");
    incoming.imageFileName = "NEW.png";
    EXPECT_EQ(ClipboardHistoryLogic::insert(incoming, {old}, 5).entries.front().imageFileName, "NEW.png");
}

TEST(ClipboardEntry, PreviewByKind) {
    auto entry = [](ClipboardKind kind, std::optional<std::string> text,
                    std::optional<std::vector<std::string>> paths = std::nullopt) {
        ClipboardEntry e;
        e.kind = kind;
        e.text = std::move(text);
        e.filePaths = std::move(paths);
        return e;
    };
    const std::string long300(300, 'x');
    std::string accents;
    for (int i = 0; i < 301; ++i) accents += "e\u0301";  // 301 characters of two code points each
    struct Case {
        ClipboardEntry entry;
        std::string preview;
    };
    // Files show the last path component of the first file and count the others, so three paths
    // give "+ 2 more". Text is split at every kind of line break, each line is trimmed, blank
    // lines are dropped and the rest is joined with a return sign. Exactly 300 characters are
    // shown whole; the 301st brings the ellipsis.
    const Case cases[] = {
        {entry(ClipboardKind::files, std::nullopt), "Files"},
        {entry(ClipboardKind::files, std::nullopt, std::vector<std::string>{}), "Files"},
        {entry(ClipboardKind::files, std::nullopt, std::vector<std::string>{"/a/Report.pdf"}), "Report.pdf"},
        {entry(ClipboardKind::files, std::nullopt, std::vector<std::string>{"/a/One.txt", "/b/Two", "/c/"}),
         "One.txt + 2 more"},
        {entry(ClipboardKind::image, std::nullopt), "Image"},
        {entry(ClipboardKind::text, "  first line \r\n\n\t second  "), "first line \u23CE second"},
        {entry(ClipboardKind::text, "a\vb\fc\u0085d\u2028e\u2029f\rg"), "a ⏎ b ⏎ c ⏎ d ⏎ e ⏎ f ⏎ g"},
        {entry(ClipboardKind::text, " \n \t\n"), ""},
        {entry(ClipboardKind::text, std::nullopt), ""},
        {entry(ClipboardKind::url, "https://example.org"), "https://example.org"},
        {entry(ClipboardKind::color, "#FF6B6B"), "#FF6B6B"},
        {entry(ClipboardKind::text, long300), long300},
        {entry(ClipboardKind::text, long300 + "y"), long300 + "\u2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.entry.preview(), c.preview) << c.preview;

    // Long texts are cut the same way however far they go on, also when one
    // character is longer than a few kilobytes.
    std::string longAccents, accents300;
    for (int i = 0; i < 5000; ++i) longAccents += "e\u0301";
    for (int i = 0; i < 300; ++i) accents300 += "e\u0301";
    EXPECT_EQ(entry(ClipboardKind::text, longAccents).preview(), accents300 + "\u2026");
    std::string heavy = "a";
    for (int i = 0; i < 3000; ++i) heavy += "\u0301";  // one character of 6 KB
    // The heavy character counts as one, so 300 more make 301. The cut keeps it whole with 299 of
    // the x characters.
    EXPECT_EQ(entry(ClipboardKind::text, heavy + long300).preview(), heavy + long300.substr(1) + "\u2026");

    // Many short lines: the cut falls after 60 "ab ⏎ " groups of five characters.
    std::string manyLines, sixtyGroups;
    for (int i = 0; i < 200; ++i) manyLines += "ab\n";
    for (int i = 0; i < 60; ++i) sixtyGroups += "ab \u23CE ";
    // The 300th character is the blank after the last return sign. It stays in front of the
    // ellipsis, since trimming happens before the cut and not after it.
    EXPECT_EQ(entry(ClipboardKind::text, manyLines).preview(), sixtyGroups + "\u2026");

    // Cut by user-perceived characters, never inside one.
    std::string cut = entry(ClipboardKind::text, accents).preview();
    // Each character takes 3 bytes, one for the letter and two for the accent, so 300 characters
    // are 900 bytes.
    EXPECT_EQ(cut, accents.substr(0, 300 * 3) + "\u2026");
}

// Long lines are read only as far as the preview reaches: it must still be
// what splitting, trimming and joining the whole text gives.
TEST(ClipboardEntry, PreviewOfLongLinesIsThatOfTheWholeText) {
    // A slow but plain reference for the preview: it goes through the whole text, whatever its
    // length, and cuts only at the end. The shortcut taken by preview() is measured against it.
    auto whole = [](std::string_view text) {
        std::vector<std::string> pieces;
        std::string line;
        auto flush = [&] {
            std::string piece = Text::trimmed(line, Text::TrimSet::whitespace);
            if (!piece.empty()) pieces.push_back(piece);
            line.clear();
        };
        for (size_t i = 0; i < text.size(); ++i) {
            std::string_view rest = text.substr(i);
            if (rest.starts_with("\r\n")) {
                flush();
                ++i;
            } else if (rest.starts_with("\u0085") || rest.starts_with("\u2028") || rest.starts_with("\u2029")) {
                flush();
                // U+0085 takes two bytes in UTF-8 and the two separators take three. The loop
                // itself steps over one, so one or two more are skipped.
                i += rest.starts_with("\u0085") ? 1 : 2;
            } else if (std::string_view("\n\v\f\r").find(text[i]) != std::string_view::npos) {
                flush();
            } else {
                line.push_back(text[i]);
            }
        }
        // The last line has no break after it and would otherwise be lost.
        flush();
        std::string joined;
        // The sign goes between pieces only, so a text with one line gets none.
        for (const auto& p : pieces) joined += (joined.empty() ? "" : " \u23CE ") + p;
        if (Text::graphemeCount(joined) <= 300) return joined;
        return Text::graphemePrefix(joined, 300) + "\u2026";
    };
    auto repeat = [](std::string_view unit, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i) out += unit;
        return out;
    };
    const std::string spaces = repeat(" ", 30000), ideographic = repeat("\u3000", 5000);
    // Each text puts a hard spot for partial reading somewhere else: in the middle of one long
    // line, in white space that may or may not be followed by more, or inside a character made of
    // several code points. Whether an ellipsis is due can depend on what lies far beyond the 300th
    // character, as in the text with 300 letters and a long blank tail, which must get none.
    const std::string texts[] = {
        repeat("the quarterly numbers, café; ", 1000),            // one line of 30 000 characters
        "short " + spaces + "\nnext line",                        // a line whose tail is only white space
        spaces + "\t\n" + ideographic + "x" + ideographic + "\r\ny",  // lines of white space around a word
        "a\u2028" + repeat("b", 150) + spaces + "\u2029" + repeat("c", 200),
        repeat("e\u0301", 6000),                                   // two code points a character, past a chunk
        repeat("x", 299) + "\n" + repeat("\u0301", 4000) + "yz",  // one mark-heavy character across the cut
        repeat("x", 300) + spaces,                                  // exactly 300 characters once trimmed
        repeat("ab\r\n", 5000),
    };
    for (const std::string& text : texts) {
        ClipboardEntry e;
        e.kind = ClipboardKind::text;
        e.text = text;
        EXPECT_EQ(e.preview(), whole(text)) << text.substr(0, 40);
    }
}

TEST(ClipboardEntry, SearchableTextJoinsTextPathsAndSource) {
    ClipboardEntry e;
    e.text = "hello";
    e.sourceAppName = "Editor";
    // The bundle id is set only to show that it is not part of the searchable text, which ends
    // with the application's name.
    e.sourceBundleID = "org.example.editor";
    EXPECT_EQ(e.searchableText(), "hello Editor");
    e.text.reset();
    e.filePaths = std::vector<std::string>{"/a", "/b c"};
    EXPECT_EQ(e.searchableText(), "/a /b c Editor");
    e.sourceAppName.reset();
    EXPECT_EQ(e.searchableText(), "/a /b c");
}

TEST(ClipboardHistory, SearchIgnoresCaseAndDiacritics) {
    ClipboardEntry fromCafe = textEntry("order list");
    // The word is in the source name and not in the text, so the searches for it show that the
    // source is searched too.
    fromCafe.sourceAppName = "café menu";
    ClipboardEntry link = textEntry("https://example.org/Straße");
    link.kind = ClipboardKind::url;
    ClipboardEntry image;
    image.kind = ClipboardKind::image;
    image.sourceAppName = "Viewer";
    std::vector<ClipboardEntry> history = {fromCafe, link, image, textEntry("Über alles"), textEntry("Nǐ hǎo Việt")};

    struct Case {
        std::string query;
        std::optional<ClipboardKind> kind;
        std::vector<std::string> found;
    };
    // Case, accents and the German sharp s are folded on both sides, so STRASSE finds Straße, and
    // an accented query finds the accented entry however its marks are composed or ordered. White
    // space around the query is dropped; a blank query matches everything the kind filter lets
    // through. The dash stands for the image, which has no text.
    const Case cases[] = {
        {"CAFÉ", std::nullopt, {"order list"}},
        {"cafe", std::nullopt, {"order list"}},
        {"uber", std::nullopt, {"Über alles"}},
        {"STRASSE", ClipboardKind::url, {"https://example.org/Straße"}},
        {"ni hao viet", std::nullopt, {"Nǐ hǎo Việt"}},
        {"Nǐ HǍO", std::nullopt, {"Nǐ hǎo Việt"}},
        {"ni hao vie\u0302\u0323t", std::nullopt, {"Nǐ hǎo Việt"}},
        {"  ", std::nullopt, {"order list", "https://example.org/Straße", "-", "Über alles", "Nǐ hǎo Việt"}},
        {"   ", ClipboardKind::image, {"-"}},
        {"", ClipboardKind::url, {"https://example.org/Straße"}},
        {"viewer\n", std::nullopt, {"-"}},
        {"example", ClipboardKind::text, {}},
        {"nothing like it", std::nullopt, {}},
    };
    // The index a view searches with on every keystroke finds the same, first
    // folding each entry and then from what it kept.
    ClipboardSearchIndex index;
    // The index returns pointers to entries; they are copied here so that texts() can compare them
    // with the plain search.
    auto indexed = [&](const Case& c) {
        std::vector<ClipboardEntry> found;
        for (const ClipboardEntry* e : index.search(c.query, history, c.kind)) found.push_back(*e);
        return texts(found);
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& c : cases) {
            EXPECT_EQ(texts(ClipboardHistoryLogic::search(c.query, history, c.kind)), c.found) << c.query;
            EXPECT_EQ(indexed(c), c.found) << c.query << " (indexed, pass " << pass << ")";
        }
    // The same content copied again from another application keeps its id:
    // the index folds the entry's new text.
    history[3].sourceAppName = "Café Viewer";
    EXPECT_EQ(indexed({"cafe viewer", std::nullopt, {}}), (std::vector<std::string>{"Über alles"}));
    history[3].text = "Unter allem";
    history[3].contentHash = ClipboardEntry::hashOfText(*history[3].text);
    // The old text was folded in earlier searches, so a hit here would mean that the index still
    // used it.
    EXPECT_EQ(indexed({"uber", std::nullopt, {}}), (std::vector<std::string>{}));
}

TEST(ClipboardSearchIndex, LongTextsAreSearchedInTheirHeadWithTheirSource) {
    // A word past the searched head is not found; one inside it is, and so
    // is the application the long text came from.
    std::string filler(ClipboardSearchIndex::searchedTextLength - 4, 'x');
    ClipboardEntry e = textEntry(" éa " + filler + " tail-word");
    e.sourceAppName = "Log Viewer";
    std::vector<ClipboardEntry> history = {e};
    ClipboardSearchIndex index;
    EXPECT_EQ(index.search("ea", history).size(), 1u);
    // The source is appended after the cut, so a long text cannot push it out of the searched
    // part.
    EXPECT_EQ(index.search("log viewer", history).size(), 1u);
    EXPECT_TRUE(index.search("tail-word", history).empty());
    // The cut never splits a character: the head stays valid text.
    std::string head = ClipboardSearchIndex::searchedText(e);
    EXPECT_LE(head.size(), ClipboardSearchIndex::searchedTextLength + std::string(" Log Viewer").size());
    // " Log Viewer" is 11 bytes long and must stand complete at the end of the shortened text.
    EXPECT_EQ(head.substr(head.size() - 11), " Log Viewer");
}

TEST(ClipboardSearchIndex, TypingOnNarrowsWithoutLosingEntriesThatChangedOrCame) {
    std::vector<ClipboardEntry> history = {textEntry("alpha one"), textEntry("beta two"), textEntry("alpha three")};
    ClipboardSearchIndex index;
    // All searches share one index, so each may build on what the one before it left behind.
    auto found = [&](std::string_view query, std::optional<ClipboardKind> kind = std::nullopt) {
        std::vector<ClipboardEntry> out;
        for (const ClipboardEntry* e : index.search(query, history, kind)) out.push_back(*e);
        return texts(out);
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(found("alp"), (Texts{"alpha one", "alpha three"}));
    // The query extends the previous one, so only the two earlier hits could still match if
    // nothing had changed in between.
    EXPECT_EQ(found("alpha t"), (Texts{"alpha three"}));
    // A changed entry and a new copy are read again, though the last query
    // missed the first and never saw the second.
    history[1].text = "alpha two";
    // Text and hash are changed together, since the hash describes the text.
    history[1].contentHash = ClipboardEntry::hashOfText(*history[1].text);
    history.push_back(textEntry("alpha ten"));
    EXPECT_EQ(found("alpha te"), (Texts{"alpha ten"}));
    EXPECT_EQ(found("alpha t"), (Texts{"alpha two", "alpha three", "alpha ten"})) << "a shorter query reads all";
    // Entries the kind filter passed over were never missed: widening the
    // filter while typing on still finds them.
    EXPECT_TRUE(found("alpha tw", ClipboardKind::url).empty());
    // The query before this one found nothing, but only under the link filter. Narrowing from that
    // empty result without regard to the filter would lose this entry.
    EXPECT_EQ(found("alpha two"), (Texts{"alpha two"}));
}

TEST(ClipboardSearchIndex, FindsAWordAtEveryPlaceOfALongText) {
    // Long texts are read many bytes at a time: a word is found wherever it
    // starts, up to the text's last byte, and near misses are not taken for it.
    const std::string word = "needle";
    // The shortest text is the word itself. For the others every start is tried up to length - 6,
    // so 17 bytes give 12 places and 200 bytes give 195, which covers blocks of any alignment and
    // the remainder behind the last one.
    for (size_t length : {size_t(6), size_t(17), size_t(40), size_t(200)}) {
        for (size_t at = 0; at + word.size() <= length; ++at) {
            std::string text(length, 'x');
            text.replace(at, word.size(), word);
            std::vector<ClipboardEntry> history = {textEntry(text)};
            ClipboardSearchIndex index;
            EXPECT_EQ(index.search(word, history).size(), 1u) << length << " at " << at;
            // Differs from the word in its third letter only, so agreement at both ends is not
            // enough for a hit.
            EXPECT_EQ(index.search("nexdle", history).size(), 0u) << length << " at " << at;
        }
    }
    // First and last bytes agree, the middle does not, all along the text.
    std::vector<ClipboardEntry> nearMisses = {textEntry(std::string(64, 'n') + "neexle" + std::string(64, 'e'))};
    ClipboardSearchIndex index;
    EXPECT_TRUE(index.search(word, nearMisses).empty());
    // This does occur, across the seam between the run of n and the letters after it, which shows
    // that the text is searched there too.
    EXPECT_EQ(index.search("nnee", nearMisses).size(), 1u);
}

TEST(ClipboardHistory, DisplayOrderPutsPinnedFirst) {
    std::vector<ClipboardEntry> history = {textEntry("a"), textEntry("p1", true), textEntry("b"),
                                           textEntry("p2", true)};
    // Within the pinned and the unpinned group the history order is kept.
    EXPECT_EQ(texts(ClipboardHistoryLogic::displayOrder(history)), (std::vector<std::string>{"p1", "p2", "a", "b"}));
}

TEST(ClipboardHistory, OnlyLinksThatPassTheLinkRuleAreOpened) {
    struct Case {
        std::string text;
        std::optional<std::string> opened;
    };
    const Case cases[] = {
        {"https://example.org/a?b#c", "https://example.org/a?b#c"},
        {"  HTTP://example.org \n", "HTTP://example.org"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"ftp://files.example.org/x", "ftp://files.example.org/x"},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"x-scheme-handler://run", std::nullopt},
        {"https://exa mple.org", std::nullopt},
        {"https://example.org/\u00A0x", std::nullopt},
        {"https://", "https://"},
    };
    for (const auto& c : cases) {
        ClipboardEntry e = textEntry(c.text);
        // textEntry makes plain text entries, and those are refused whatever they hold, so the
        // kind has to be set for the link rule to be reached.
        e.kind = ClipboardKind::url;
        EXPECT_EQ(ClipboardHistoryLogic::linkToOpen(e), c.opened) << c.text;
    }
    ClipboardEntry text = textEntry("https://example.org");  // a text entry is never opened as a link
    EXPECT_FALSE(ClipboardHistoryLogic::linkToOpen(text));
}

TEST(ClipboardHistory, ImageFileNamesAreUUIDsOnly) {
    EXPECT_TRUE(ClipboardHistoryLogic::isImageFileName("0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B.png"));
    EXPECT_TRUE(ClipboardHistoryLogic::isImageFileName("0f8e2b3c-1d2e-4f50-8a9b-0c1d2e3f4a5b.png"));
    // The whole name has to be a UUID followed by .png. Anything before or after it, such as a
    // slash or a parent folder, is refused, so a name from the stored file cannot lead out of the
    // image folder.
    for (const char* bad : {"../../.bashrc", "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B.png/..", "x.png", "",
                            "/0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B.png", "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B"})
        EXPECT_FALSE(ClipboardHistoryLogic::isImageFileName(bad)) << bad;
}

TEST(ClipboardFile, RoundTripsAndRefusesRecordsWithoutRequiredKeys) {
    test::TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    // Nothing has been saved yet, and a missing file reads as an empty history.
    EXPECT_TRUE(store.loadClipboard().empty());

    ClipboardEntry files;
    files.id = "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B";
    files.kind = ClipboardKind::files;
    files.filePaths = std::vector<std::string>{"/a/b.txt"};
    files.sourceBundleID = "org.example.files";
    // The fraction of a second has to survive saving, or the comparison after loading would fail.
    files.copiedAt = at("2025-03-01T08:30:00.125Z");
    files.contentHash = ClipboardEntry::hashOfFiles(*files.filePaths);
    // The explicit id is needed because the one made from "hello" would not be a valid UUID and
    // the record would be refused on loading.
    std::vector<ClipboardEntry> history = {files, textEntry("hello", true, "ABCDEF00-0000-0000-0000-000000000000")};
    ASSERT_TRUE(store.saveClipboard(history));
    EXPECT_EQ(store.loadClipboard(), history);

    // A file name that is not UTF-8 comes back as the bytes it is.
    history[0].filePaths = std::vector<std::string>{"/a/r\xe9sum\xe9.txt", "/a/b.txt"};
    ASSERT_TRUE(store.saveClipboard(history));
    EXPECT_EQ(store.loadClipboard(), history);
    // Goes back to the plain path, so the checks on the raw file below see ordinary text.
    history[0].filePaths = std::vector<std::string>{"/a/b.txt"};
    ASSERT_TRUE(store.saveClipboard(history));

    std::string text = test::readFile(dir / "clipboard.json");
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_EQ(text.find("imageFileName"), std::string::npos);
    // Slashes are written with a backslash in front, and the test fixes that form; optional fields
    // without a value are left out entirely.
    EXPECT_NE(text.find("\"\\/a\\/b.txt\""), std::string::npos) << text;

    // Each record has one thing wrong: no content hash, an unknown kind, an id that is no UUID,
    // and a pin given as text instead of a boolean.
    const char* records[] = {
        R"([{"id": "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", "kind": "text", "copiedAt": "2025-03-01T08:30:00Z", "isPinned": false}])",
        R"([{"id": "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", "kind": "rtf", "copiedAt": "2025-03-01T08:30:00Z", "isPinned": false, "contentHash": "x"}])",
        R"([{"id": "not-a-uuid", "kind": "text", "copiedAt": "2025-03-01T08:30:00Z", "isPinned": false, "contentHash": "x"}])",
        R"([{"id": "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B", "kind": "text", "copiedAt": "2025-03-01T08:30:00Z", "isPinned": "no", "contentHash": "x"}])",
    };
    for (const char* record : records) {
        test::writeFile(dir / "clipboard.json", record);
        EXPECT_TRUE(store.loadClipboard().empty()) << record;
    }
    // Optional keys may be null; a lower-case id reads in upper case.
    test::writeFile(
        dir / "clipboard.json",
        R"([{"id": "0f8e2b3c-1d2e-4f50-8a9b-0c1d2e3f4a5b", "kind": "color", "text": "#FF6B6B", "filePaths": null,
                         "copiedAt": "2025-03-01T08:30:00Z", "isPinned": true, "contentHash": "x"}])");
    auto loaded = store.loadClipboard();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].id, "0F8E2B3C-1D2E-4F50-8A9B-0C1D2E3F4A5B");
    EXPECT_EQ(loaded[0].kind, ClipboardKind::color);
    EXPECT_FALSE(loaded[0].filePaths);
}

}  // namespace
}  // namespace brimlet

namespace brimlet {
namespace {

TEST(ClipboardHistoryLogic, CopiedTextsAreClassifiedAsLinksColoursOrText) {
    struct Case {
        const char* text;
        std::optional<ClipboardKind> kind;
    } cases[] = {
        {"hello world", ClipboardKind::text},
        {" \n\t ", std::nullopt},
        {"https://example.org/a b", ClipboardKind::text},
        {"  HTTPS://Example.org/path  ", ClipboardKind::url},
        {"mailto:someone@example.org", ClipboardKind::url},
        {"ftp://files.example.org", ClipboardKind::url},
        {"example.org", ClipboardKind::text},
        {"javascript:alert(1)", ClipboardKind::text},
        {"#FF6B6B", ClipboardKind::color},
        {"ff6b6b80", ClipboardKind::color},
        {"#FF6B6", ClipboardKind::text},
        {"FF6B6B8", ClipboardKind::text},
        {"#", ClipboardKind::text},
        {"#GG6B6B", ClipboardKind::text},
    };
    // The whole trimmed text has to be a link or a colour; a link with a blank in it is plain
    // text. Colours need six or eight hexadecimal digits, with or without the number sign, so five
    // or seven digits stay text. White space alone gives no kind at all.
    for (const auto& c : cases) EXPECT_EQ(ClipboardHistoryLogic::kindOfText(c.text), c.kind) << c.text;
}

TEST(ClipboardHistoryLogic, HexColoursReadSixOrEightDigits) {
    auto red = ClipboardHistoryLogic::colorFromHex(" #FF0000 ");
    ASSERT_TRUE(red);
    EXPECT_DOUBLE_EQ(red->red, 1.0);
    EXPECT_DOUBLE_EQ(red->green, 0.0);
    EXPECT_DOUBLE_EQ(red->alpha, 1.0);
    // The last two of eight digits are the opacity: hexadecimal 80 is 128, and 128 / 255 is about
    // 0.502. With six digits the colour is opaque.
    auto half = ClipboardHistoryLogic::colorFromHex("00ff0080");
    ASSERT_TRUE(half);
    EXPECT_DOUBLE_EQ(half->green, 1.0);
    EXPECT_NEAR(half->alpha, 128 / 255.0, 1e-9);
    for (const char* bad : {"#FF6B6", "#FF6B6B8", "#GGGGGG", "", "#"})
        EXPECT_FALSE(ClipboardHistoryLogic::colorFromHex(bad)) << bad;
}

}  // namespace
}  // namespace brimlet
