/*
 * Checks that names sort by a locale's alphabet and that the order is the same whatever order they
 * arrive in. A Collation is passed straight to std::sort as its comparator, so the tests cover
 * both the comparison calls and the sorting built on them. The last test takes the locale from
 * environment variables.
 */
#include "core/text/Collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace brimlet {
namespace {

std::vector<std::string> sorted(std::vector<std::string> names, const Collation& collation) {
    std::sort(names.begin(), names.end(), collation);
    return names;
}

const std::vector<std::string> kFruit = {"zoo", "Zebra", "Äpfel", "apple"};

TEST(TextCollation, OrdersByTheLocalesAlphabet) {
    const std::vector<std::string> germanic = {"Äpfel", "apple", "Zebra", "zoo"};
    EXPECT_EQ(sorted(kFruit, Collation("en_US")), germanic);
    EXPECT_EQ(sorted(kFruit, Collation("de_DE")), germanic);
    EXPECT_EQ(sorted(kFruit, Collation("")), germanic);
    EXPECT_EQ(sorted(kFruit, Collation("xx_YY")), germanic);  // unknown: the root order
    // In Swedish "ä" is a letter after "z".
    EXPECT_EQ(sorted(kFruit, Collation("sv_SE")), (std::vector<std::string>{"apple", "Zebra", "zoo", "Äpfel"}));
    // The region adds nothing here: the language alone selects the Swedish order.
    EXPECT_EQ(sorted(kFruit, Collation("sv")), sorted(kFruit, Collation("sv_SE")));
}

TEST(TextCollation, IgnoringCaseKeepsAccentsAndTheTieBreakIsTotal) {
    const Collation caseless("en_US", Collation::Strength::ignoringCase);
    EXPECT_EQ(caseless.compare("note", "NOTE"), std::weak_ordering::equivalent);
    // Base letters decide before accents: after "ec", l sorts behind h.
    EXPECT_EQ(caseless.compare("Éclair", "echo"), std::weak_ordering::greater);
    EXPECT_NE(caseless.compare("resume", "résumé"), std::weak_ordering::equivalent);
    EXPECT_EQ(caseless.compare("é", "e\u0301"), std::weak_ordering::equivalent);

    const Collation full("en_US");
    EXPECT_EQ(full.compare("note", "Note"), std::weak_ordering::less);  // lower case first

    // Ties are broken by case, then by code points: the same set sorts the
    // same whatever order it comes in.
    const std::vector<std::string> expected = {"e\u0301", "é", "note", "Note", "NOTE"};
    std::vector<std::string> names = expected;
    std::reverse(names.begin(), names.end());
    // std::sort doesn't keep equal elements in order, so the comparator itself must break ties.
    // Without that, the three spellings of "note" could come out in any order.
    EXPECT_EQ(sorted(names, caseless), expected);
    EXPECT_EQ(sorted(names, full), expected);
    // The precomposed letter is U+00E9 and the other starts with U+0065, so the code points put it
    // second.
    EXPECT_EQ(caseless.compareWithTieBreak("é", "e\u0301"), std::strong_ordering::greater);
    EXPECT_EQ(caseless.compareWithTieBreak("note", "note"), std::strong_ordering::equal);
}

TEST(TextCollation, CurrentLocaleComesFromTheCollationVariables) {
    // LC_ALL outranks the other two, so a value inherited from the shell would decide the result
    // if it stayed set.
    test::ScopedEnv all("LC_ALL", std::nullopt);
    test::ScopedEnv collate("LC_COLLATE", "sv_SE.UTF-8");
    test::ScopedEnv lang("LANG", "en_US.UTF-8");
    // Swedish puts "Äpfel" last and English would put it first, which shows that LC_COLLATE is
    // taken before LANG.
    EXPECT_EQ(sorted(kFruit, Collation::forCurrentLocale()).back(), "Äpfel");
    {
        test::ScopedEnv overriding("LC_ALL", "de_DE.UTF-8");
        EXPECT_EQ(sorted(kFruit, Collation::forCurrentLocale()).front(), "Äpfel");
    }
    {
        // Not byte order, which would put "Zebra" before "apple".
        test::ScopedEnv posix("LC_ALL", "C");
        EXPECT_EQ(sorted(kFruit, Collation::forCurrentLocale()),
                  (std::vector<std::string>{"Äpfel", "apple", "Zebra", "zoo"}));
    }
}

}  // namespace
}  // namespace brimlet
