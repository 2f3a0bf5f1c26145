#include "core/text/Text.h"

#include <gtest/gtest.h>

#include "core/text/Regex.h"

namespace brimlet {
namespace {

TEST(Text, CountsAndCutsUserPerceivedCharacters) {
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // ZWJ family
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";                                          // DE
    const std::string text = "e\xCC\x81" + family + flag + "ab";
    EXPECT_EQ(Text::graphemeCount(text), 5u);
    EXPECT_EQ(Text::utf16Length(text), 2u + 8u + 4u + 2u);
    EXPECT_EQ(Text::graphemePrefix(text, 2), "e\xCC\x81" + family);
    EXPECT_EQ(Text::graphemePrefix(text, 99), text);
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

TEST(Text, CaseMappingAndUTF16RoundTrip) {
    EXPECT_EQ(Text::lowercased("ÄPFEL Straße"), "äpfel straße");
    EXPECT_EQ(Text::uppercased("straße"), "STRASSE");
    const std::string mixed = "a\xC3\xA9\xF0\x9F\x98\x80z";
    EXPECT_EQ(Text::toUTF8(Text::toUTF16(mixed)), mixed);
    EXPECT_EQ(Text::toUTF16("\xFF" "a"), u"\uFFFD" "a");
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
