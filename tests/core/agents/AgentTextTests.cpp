#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/agents/AgentText.h"

namespace brimlet {
namespace {

TEST(AgentTextTruncate, CutsUserPerceivedCharacters) {
    EXPECT_EQ(AgentText::truncate("abcdef", 4), "abc\u2026");
    EXPECT_EQ(AgentText::truncate("abcdef", 1), "abcdef");
    EXPECT_EQ(AgentText::truncate("abcdef", 0), "abcdef");
    EXPECT_EQ(AgentText::truncate("abcd", 4), "abcd");
    // Four flags and four accented letters are four characters each, whatever their bytes.
    std::string flags = "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9\U0001F1EF\U0001F1F5";
    EXPECT_EQ(AgentText::truncate(flags, 4), flags);
    EXPECT_EQ(AgentText::truncate(flags, 3), "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\u2026");
    std::string accents = "e\u0301e\u0301e\u0301e\u0301";
    EXPECT_EQ(AgentText::truncate(accents, 4), accents);
    EXPECT_EQ(AgentText::truncate(accents, 2), "e\u0301\u2026");
}

TEST(AgentTextFirstLine, TrimsAndMarksMoreLines) {
    EXPECT_EQ(AgentText::firstLine("  hello  "), "hello");
    EXPECT_EQ(AgentText::firstLine("one\r\ntwo"), "one \u2026");
    // The first line itself is not trimmed again.
    EXPECT_EQ(AgentText::firstLine("\n\n one \u2028two"), "one  \u2026");
    EXPECT_EQ(AgentText::firstLine("\u00A0solo\u3000"), "solo");
    EXPECT_EQ(AgentText::firstLine(""), "");
}

TEST(AgentTextTokens, Table) {
    const std::pair<int64_t, const char*> cases[] = {
        {-5, "-5"},
        {0, "0"},
        {999, "999"},
        {1000, "1k"},
        {1234, "1.2k"},
        {99999, "100k"},
        {150000, "150k"},
        {999999, "999k"},
        {1000000, "1M"},
        {2500000, "2.5M"},
        {std::numeric_limits<int64_t>::max(), "9223372036854.8M"},
    };
    for (const auto& [count, text] : cases) EXPECT_EQ(AgentText::tokens(count), text) << count;
}

TEST(AgentTextDuration, Table) {
    const std::pair<double, const char*> cases[] = {
        {59.9, "59s"},    {60, "1m 00s"},   {75, "1m 15s"}, {3599, "59m 59s"},
        {3600, "1h 00m"}, {7325, "2h 02m"}, {-5, "0s"},     {std::nan(""), "0s"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(AgentText::duration(seconds), text) << seconds;
    // Absurd durations still give a text rather than an undefined conversion.
    EXPECT_FALSE(AgentText::duration(std::numeric_limits<double>::infinity()).empty());
    EXPECT_FALSE(AgentText::duration(1e300).empty());
}

}  // namespace
}  // namespace brimlet

namespace brimlet {
namespace {

TEST(AgentTextBytes, CutsAtWholeCharactersWithinTheByteLimit) {
    EXPECT_EQ(AgentText::truncateBytes("short", 10), "short");
    EXPECT_EQ(AgentText::truncateBytes("abcdefgh", 6), "abc\u2026");
    // "é" as e + combining acute is one character of three bytes: never split.
    EXPECT_EQ(AgentText::truncateBytes("ae\u0301e\u0301", 6), "a\u2026");
    // One character longer than the limit is cut between code points.
    std::string marks = "a";
    for (int i = 0; i < 100; ++i) marks += "\u0301";
    std::string cut = AgentText::truncateBytes(marks, 11);
    EXPECT_EQ(cut, "a\u0301\u0301\u0301\u2026");
    EXPECT_LE(cut.size(), 11u);
    EXPECT_EQ(AgentText::truncateBytes("abcdef", 2), "");
}

}  // namespace
}  // namespace brimlet
