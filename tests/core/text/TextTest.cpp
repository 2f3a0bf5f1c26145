#include "core/storage/UTF8.h"
#include "core/text/Text.h"

#include <gtest/gtest.h>

#include "core/text/Regex.h"

namespace brimlet {
namespace {

TEST(Text, CountsAndCutsUserPerceivedCharacters) {
    const std::string family =
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // ZWJ family
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";                     // DE
    const std::string text = "e\xCC\x81" + family + flag + "ab";
    EXPECT_EQ(Text::graphemeCount(text), 5u);
    EXPECT_EQ(Text::utf16Length(text), 2u + 8u + 4u + 2u);
    EXPECT_EQ(Text::graphemePrefix(text, 2), "e\xCC\x81" + family);
    EXPECT_EQ(Text::graphemePrefix(text, 99), text);
    // Long texts are cut at the same place, whatever their length; families
    // (18 bytes) make the looked-at head end inside one.
    std::string longText, prefix40;
    for (int i = 0; i < 200; ++i) longText += text;
    for (int i = 0; i < 8; ++i) prefix40 += text;
    EXPECT_EQ(Text::graphemePrefix(longText, 40), prefix40);
    EXPECT_EQ(Text::graphemePrefix(longText, 41), prefix40 + "e\xCC\x81");
    std::string heavy = "a" + std::string(400, ' ');
    for (int i = 0; i < 200; ++i) heavy.insert(1, "\xCC\x81");  // one long first character
    EXPECT_EQ(Text::graphemePrefix(heavy, 2), heavy.substr(0, 1 + 400 + 1));
    EXPECT_EQ(Text::truncated(text, 5), text);
    EXPECT_EQ(Text::truncated(text, 4), "e\xCC\x81" + family + flag + "\u2026");
    EXPECT_EQ(Text::truncated(text, 1), "\u2026");
    EXPECT_EQ(Text::truncated(text, 0), "");
}

TEST(Text, TrimsWhitespaceWithOrWithoutLineBreaks) {
    EXPECT_EQ(Text::trimmed(" \t\u00A0Buy milk\u2003\n"), "Buy milk");
    EXPECT_EQ(Text::trimmed(" \tBuy\n ", Text::TrimSet::whitespace), "Buy\n");
    EXPECT_EQ(Text::trimmed("\u2028x\u2029"), "x");
    EXPECT_EQ(Text::trimmed("   "), "");
}

// Read in place, the trim must give what the converting one gives.
TEST(Text, TrimmedViewTrimsInPlaceAsTrimmedDoes) {
    for (auto set : {Text::TrimSet::whitespace, Text::TrimSet::whitespaceAndNewlines})
        for (std::string_view text : {" \t\u00A0Buy milk\u2003\n", " \tBuy\n ", "\u2028x\u2029", "   ", "",
                                      "\u3000\u3000日本\u3000", "\u2000a\u205F", "x", "\t\u00A0", "e\u0301 "})
            EXPECT_EQ(std::string(Text::trimmedView(text, set)), Text::trimmed(text, set)) << text;
    // Malformed bytes are no white space: the trim stops at them.
    EXPECT_EQ(Text::trimmedView(" \xC2 a \xE3\x80 "), "\xC2 a \xE3\x80");
    EXPECT_EQ(Text::trimmedView(" \xC0\xA0 "), "\xC0\xA0");  // an overlong space
    EXPECT_EQ(Text::trimmedView("a\x80 "), "a\x80");
}

TEST(Text, CaseMappingAndUTF16RoundTrip) {
    EXPECT_EQ(Text::lowercased("ÄPFEL Straße"), "äpfel straße");
    EXPECT_EQ(Text::uppercased("straße"), "STRASSE");
    const std::string mixed = "a\xC3\xA9\xF0\x9F\x98\x80z";
    EXPECT_EQ(Text::toUTF8(Text::toUTF16(mixed)), mixed);
    EXPECT_EQ(Text::toUTF16("\xFF"
                            "a"),
              u"\uFFFD"
              "a");
}

TEST(Text, AsciiIntegerReadsOnlyAsciiDigitsThatFit) {
    EXPECT_EQ(Text::asciiInteger(u"042"), 42);
    EXPECT_EQ(Text::asciiInteger(u"9223372036854775807"), INT64_MAX);
    EXPECT_FALSE(Text::asciiInteger(u"9223372036854775808"));
    EXPECT_FALSE(Text::asciiInteger(u"\u0663"));  // ARABIC-INDIC DIGIT THREE
    EXPECT_FALSE(Text::asciiInteger(u"\uFF15"));  // FULLWIDTH DIGIT FIVE
    EXPECT_FALSE(Text::asciiInteger(u""));
    EXPECT_FALSE(Text::asciiInteger(u"-1"));
}

TEST(Text, SearchFoldingIgnoresCaseAndDiacriticsWithNoLocale) {
    // Skin tone, emoji presentation selector, keycap, ZWJ family, flag.
    const std::string emoji =
        "\U0001F44D\U0001F3FD \u2764\uFE0F 1\uFE0F\u20E3 \U0001F468\u200D\U0001F469\u200D\U0001F467 "
        "\U0001F1E9\U0001F1EA";
    struct Case {
        std::string text;
        std::string folded;
    };
    const Case cases[] = {
        {"Café", "cafe"},
        {"CAFÉ", "cafe"},
        {"cafe\u0301", "cafe"},        // combining sequence, same as precomposed
        {"Vie\u0323\u0302t", "viet"},  // marks in either order
        {"Nǐ hǎo", "ni hao"},
        {"Straße", "strasse"},  // full case folding
        {"\u1E9E", "ss"},       // capital sharp s
        {"ΟΔΟΣ", "οδοσ"},       // final sigma folds like any sigma
        {"οδός", "οδοσ"},
        {"\u212B\u212A", "ak"},        // angstrom and kelvin signs
        {"İstanbul", "istanbul"},      // dotted capital I: the dot goes with the accents
        {"DIYARBAKIR", "diyarbakir"},  // root mapping, not Turkish: I → i
        {"ılık", "ılık"},              // dotless i is a letter of its own
        {"Øre Łódź", "øre łodz"},      // letters without a decomposition stay
        {"한국어", "한국어"},          // decomposed for the marks, composed again
        {emoji, emoji},
        {"Plain ASCII, 42!", "plain ascii, 42!"},
        {"\xFF", "\uFFFD"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::searchFolded(c.text), c.folded) << c.text;
}

TEST(Text, ContainsIgnoringCaseAndDiacritics) {
    struct Case {
        std::string haystack;
        std::string needle;
        bool found;
    };
    const Case cases[] = {
        {"Crème brûlée", "BRULEE", true},
        {"resume.pdf", "Résumé", true},  // an accented query finds the plain word too
        {"Straße 5", "STRASSE", true},
        {"strasse", "Straße", true},
        {"nai\u0308ve", "naïve", true},
        {"İstanbul", "istanbul", true},
        {"ıspanak", "ispanak", false},
        {"family \U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F468\u200D\U0001F469", true},
        {"한국어", "국", true},
        {"anything", "", true},
        {"", "a", false},
        {"cafe", "café au lait", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text::containsIgnoringCaseAndDiacritics(c.haystack, c.needle), c.found)
            << c.haystack << " / " << c.needle;
}

TEST(Text, CanonicalCompositionAndEquivalence) {
    EXPECT_EQ(Text::normalizedNFC("e\u0301"), "é");
    EXPECT_EQ(Text::normalizedNFC("a\u0323\u0302"), "\u1EAD");
    EXPECT_EQ(Text::normalizedNFC("a\u0302\u0323"), "\u1EAD");
    EXPECT_EQ(Text::normalizedNFC("\u212B"), "\u00C5");
    EXPECT_EQ(Text::normalizedNFC("\u1112\u1161\u11AB"), "한");
    EXPECT_EQ(Text::normalizedNFC("\uFB01 \uFF21"), "\uFB01 \uFF21");  // compatibility forms stay

    struct Case {
        std::string a;
        std::string b;
        bool equivalent;
    };
    const Case cases[] = {
        {"Café", "Cafe\u0301", true}, {"a\u0323\u0302", "a\u0302\u0323", true},
        {"\u00C5", "\u212B", true},   {"K", "\u212A", true},
        {"hello", "hello", true},     {"Café", "CAFÉ", false},
        {"\uFB01", "fi", false},      {"hello", "hello ", false},
        {"\xFF", "\xFF", true},       {"\xFF", "\xFE", false},  // both read as U+FFFD, yet different bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::isCanonicallyEquivalent(c.a, c.b), c.equivalent) << c.a << " / " << c.b;
        EXPECT_EQ(Text::isCanonicallyEquivalent(c.b, c.a), c.equivalent) << c.b << " / " << c.a;
    }
}

TEST(Regex, MatchesCaseInsensitiveWithUTF16RangesAndGroups) {
    auto regex = Regex::compile(std::string_view(R"(\bat\s+(\d{1,2})(?::(\d{2}))?)"), {.caseInsensitive = true});
    ASSERT_TRUE(regex);
    const std::u16string text = u"\U0001F600 call AT 5 or at 7:30";
    auto first = regex->firstMatch(text);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->range, (Regex::Range{8, 4}));
    EXPECT_EQ(first->text, u"AT 5");
    ASSERT_EQ(first->groups.size(), 2u);
    EXPECT_EQ(first->groups[0], u"5");
    EXPECT_FALSE(first->groups[1]);

    auto later = regex->firstMatch(text, 12);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->groups[1], u"30");
    EXPECT_FALSE(regex->firstMatch(text, 12, /*anchored=*/true));
    EXPECT_TRUE(regex->firstMatch(text, 16, /*anchored=*/true));
    EXPECT_FALSE(regex->firstMatch(text, static_cast<int32_t>(text.size()) + 1));
    EXPECT_EQ(regex->allMatches(text).size(), 2u);
    EXPECT_EQ(regex->replacingAll(text, u"[$1]"), u"\U0001F600 call [5] or [7]");
    EXPECT_EQ(regex->groupCount(), 2);
}

TEST(Regex, BoundsAreOpaqueAndBadPatternsFailToCompile) {
    auto word = Regex::compile(std::string_view(R"(\bday)"));
    ASSERT_TRUE(word);
    // Inside "today" there is no boundary before "day", but the search
    // region's start counts as one.
    EXPECT_FALSE(word->firstMatch(u"today"));
    EXPECT_TRUE(word->firstMatch(u"today", 2, true));
    EXPECT_FALSE(Regex::compile(std::string_view("(unclosed")));
    // \d matches digits of every script; callers decide what they can read.
    auto digits = Regex::compile(std::string_view(R"(\d+)"));
    EXPECT_TRUE(digits->matches(u"\u0663"));
}

}  // namespace
}  // namespace brimlet

namespace brimlet {
namespace {

TEST(TextFirstCharacterAndRepair, LowercasesOnlyTheFirstClusterAndRepairsBadBytes) {
    struct Case {
        const char* input;
        const char* lowered;
    } cases[] = {{"Edit main.cpp", "edit main.cpp"},
                 {"\xC3\x84rger", "\xC3\xA4rger"},
                 {"", ""},
                 {"X", "x"},
                 {"already", "already"}};
    for (const auto& c : cases) EXPECT_EQ(Text::lowercasingFirstCharacter(c.input), c.lowered) << c.input;
    EXPECT_EQ(UTF8::replacingInvalid("a\xFF"
                                     "b\xC3"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(UTF8::replacingInvalid("ok \xE2\x9C\x93"), "ok \xE2\x9C\x93");
    EXPECT_EQ(UTF8::replacingInvalid("\xED\xA0\x80"),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate is not UTF-8
    EXPECT_FALSE(UTF8::isValid("\xC0\xAF"));            // overlong "/"
    EXPECT_TRUE(UTF8::isValid("\xF0\x9F\x98\x80"));
}

}  // namespace
}  // namespace brimlet
