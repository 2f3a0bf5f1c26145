/*
 * Pins down how JSON text becomes a JSONValue and how values become text again. Parsing yields a
 * value or a failure, jsonString and JSONWriter turn values back into text, and many tests close
 * the loop by parsing what was written. Numbers get the most care: a value is a double unless that
 * would lose digits of a 64-bit integer, in which case the digits are kept beside it. The
 * accessors at the end turn values into strings, numbers or booleans under looser rules than the
 * parser's.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/storage/JSONValue.h"
#include "core/storage/JSONWriter.h"

namespace brimlet {
namespace {

TEST(JSONValue, ParsesEveryKindIncludingBareScalars) {
    EXPECT_EQ(JSONValue::parse("5"), JSONValue(5));
    EXPECT_EQ(JSONValue::parse("\"hi\""), JSONValue("hi"));
    EXPECT_EQ(JSONValue::parse("null"), JSONValue());
    EXPECT_EQ(JSONValue::parse("[true, 1.5, \"x\"]"), JSONValue::array({true, 1.5, "x"}));
    EXPECT_EQ(JSONValue::parse("{\"b\": {\"c\": []}}"),
              JSONValue::object({{"b", JSONValue::object({{"c", JSONValue::Array{}}})}}));
    // Integers beyond 64 bits still read, as imprecise doubles (2^64 on, and
    // below -2^63 even with 19 digits), while those that fit keep their digits.
    auto big = JSONValue::parse(
        "[123456789012345678901234567890, \"12345678901234567890123\", 18446744073709551616, "
        "-18446744073709551617, 99999999999999999999, -9300000000000000000, 18446744073709551615]");
    ASSERT_TRUE(big);
    const auto& numbers = *big->asArray();
    EXPECT_DOUBLE_EQ(*numbers[0].asNumber(), 1.2345678901234568e29);
    // The digits inside a string look like an oversized integer but must come through untouched.
    EXPECT_EQ(*numbers[1].asString(), "12345678901234567890123");
    // This is 2^64, one more than the largest unsigned 64-bit integer, so it becomes a double; the
    // last element, one less, still fits and keeps its digits.
    EXPECT_DOUBLE_EQ(*numbers[2].asNumber(), 18446744073709551616.0);
    EXPECT_DOUBLE_EQ(*numbers[3].asNumber(), -18446744073709551617.0);
    EXPECT_DOUBLE_EQ(*numbers[4].asNumber(), 1e20);
    // It has 19 digits, just like -2^63 (-9223372036854775808), so counting digits is not enough
    // to tell that it does not fit.
    EXPECT_DOUBLE_EQ(*numbers[5].asNumber(), -9.3e18);
    ASSERT_TRUE(numbers[6].integerText());
    EXPECT_EQ(*numbers[6].integerText(), "18446744073709551615");
    // Beside such an integer, long runs of digits in a fraction or an
    // exponent are parts of their own numbers, not integers to widen.
    auto mixed = JSONValue::parse("[6345656789002345678978900234567890, 3.890234565675656789002367810, "
                                  "1e0000000000000000000000000002, 2.5E-000000000000000000000001]");
    ASSERT_TRUE(mixed);
    EXPECT_DOUBLE_EQ(*(*mixed->asArray())[1].asNumber(), 3.890234565675656789002367810);
    // With its leading zeros the exponent is still 2, which makes 100; in the next number it is
    // -1, which makes 0.25.
    EXPECT_DOUBLE_EQ(*(*mixed->asArray())[2].asNumber(), 100.0);
    EXPECT_DOUBLE_EQ(*(*mixed->asArray())[3].asNumber(), 0.25);
}

TEST(JSONValue, IntegersADoubleCannotHoldKeepTheirDigits) {
    struct Case {
        const char* text;
        // True when a double would round the number. 2^53 + 1 has no double of its own, while 2^53
        // and -2^63 are powers of two and are held exactly, so no digits are stored for them.
        bool keepsDigits;
    };
    const Case cases[] = {
        {"12345678901234567890", true},  // was written back as 12345678901234567168
        {"18446744073709551615", true}, {"-9223372036854775807", true},  {"9007199254740993", true},  // 2^53 + 1
        {"9007199254740992", false},    {"-9223372036854775808", false}, {"42", false},
    };
    for (const Case& c : cases) {
        auto value = JSONValue::parse(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->integerText() != nullptr, c.keepsDigits) << c.text;
        EXPECT_EQ(value->jsonString(), c.text);
        // Text, value and text again must agree, or a file would change a little with each load
        // and save.
        EXPECT_EQ(*JSONValue::parse(value->jsonString()), *value);
    }
    auto big = JSONValue::parse("12345678901234567890");
    EXPECT_DOUBLE_EQ(*big->asNumber(), 12345678901234567890.0);
    // Both sides give the same double, but only the parsed one carries digits, and equality takes
    // these into account.
    EXPECT_NE(*big, JSONValue(12345678901234567890.0));  // the digits are part of the value

    // Below -2^63 with 19 digits, as the writer writes a double: read as that double.
    for (const char* text : {"-9567824567890122752", "[-9223372036854775809, 1]"}) {
        auto below = JSONValue::parse(text);
        ASSERT_TRUE(below) << text;
        // The number in the array lies one below -2^63 and rounds to it. Written again it is
        // -9223372036854775808, which reads as the same double, so the value is stable after the
        // first rounding.
        EXPECT_EQ(*JSONValue::parse(below->jsonString()), *below) << text;
    }
    EXPECT_EQ(JSONValue::parse("-9567824567890122752")->jsonString(), "-9567824567890122752");
}

TEST(JSONValue, RejectsInvalidText) {
    // Among these are a trailing comma, an unknown escape, a second value after the first and a
    // byte that is not UTF-8; none of them is skipped or repaired.
    for (const char* text : {"", " ", "{", "[1,]", "tru", "{\"a\" 1}", "\"\\x\"", "1 2", "\xff"}) {
        EXPECT_FALSE(JSONValue::parse(text).has_value()) << text;
    }
}

TEST(JSONValue, DeepNestingIsAParseErrorNotACrash) {
    // The brackets balance, so depth is the only reason to refuse the text. A parser that calls
    // itself for each level without a bound would run out of stack here.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    EXPECT_FALSE(JSONValue::parse(deep).has_value());
    std::string deepObjects;
    for (int i = 0; i < 50000; ++i) deepObjects += "{\"a\":";
    deepObjects += "1" + std::string(50000, '}');
    EXPECT_FALSE(JSONValue::parse(deepObjects).has_value());
}

TEST(JSONValue, WritesSortedCompactTextWithBareSlashes) {
    auto value = JSONValue::parse(R"({"b": 1, "a": {"z": "x/y", "m": [3.0, 2.5]}})");
    ASSERT_TRUE(value);
    // Keys are sorted in the inner object too, while array elements keep their order. The slash
    // stays bare, unlike in the data files the store writes.
    EXPECT_EQ(value->jsonString(), R"({"a":{"m":[3,2.5],"z":"x/y"},"b":1})");
}

TEST(JSONValue, PrettyTextSortsEveryLevelAndEndsWithoutNewline) {
    JSONValue value = JSONValue::object({{"b", JSONValue::object({{"y", 1}, {"x", 2}})}, {"a", true}});
    std::string text = value.jsonString(true);
    EXPECT_LT(text.find("\"a\""), text.find("\"b\""));
    EXPECT_LT(text.find("\"x\""), text.find("\"y\""));
    EXPECT_NE(text.back(), '\n');
    // Layout and key order are not part of the value, so the indented text parses back to an equal
    // one.
    EXPECT_EQ(JSONValue::parse(text), value);
}

TEST(JSONValue, NonFiniteNumberMakesTheWholeTextNull) {
    JSONValue value = JSONValue::object({{"ok", 1}, {"bad", std::nan("")}});
    // One NaN costs the whole object, including the valid ok field: the text is a plain null and
    // not an object with one null in it.
    EXPECT_EQ(value.jsonString(), "null");
    EXPECT_EQ(JSONValue(std::numeric_limits<double>::infinity()).jsonString(), "null");
}

TEST(JSONValue, NumbersWrittenAsIntegersOnlyWhenWholeAndBelowTwoTo53) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3"},
        {-7, "-7"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-0.0, "0"},
        {9007199254740991.0, "9007199254740991"},
        {9007199254740992.0, "9007199254740992"},
        {1e300, "1e+300"},
    };
    for (const auto& c : cases) {
        auto text = JSONWriter::numberText(c.value);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, c.text) << c.value;
        EXPECT_EQ(std::stod(*text), c.value) << "reads back exactly";
    }
}

TEST(JSONValue, EscapesControlCharactersAndRepairsInvalidUTF8) {
    std::string out;
    // The length of 9 counts the bytes given, the two of the accented letter included. The last
    // argument decides whether slashes are escaped.
    JSONWriter::appendString(out, std::string("a\"\\\n\x01/\xC3\xA9\xFF", 9), true);
    // The stray FF becomes EF BF BD, the replacement character U+FFFD, so the output is valid
    // UTF-8 whatever went in.
    EXPECT_EQ(out, "\"a\\\"\\\\\\n\\u0001\\/\xC3\xA9\xEF\xBF\xBD\"");
    // Every character below U+0020 is escaped, so the text always reads back.
    for (int c = 0; c < 0x20; ++c) {
        std::string text(1, static_cast<char>(c));
        std::string written;
        JSONWriter::appendString(written, text, false);
        EXPECT_EQ(written.find(static_cast<char>(c)), std::string::npos) << c;
        EXPECT_EQ(JSONValue::parse(written), JSONValue(text)) << c;
    }
    std::string space;
    JSONWriter::appendString(space, " ", false);
    EXPECT_EQ(space, "\" \"");

    // A long text is written in pieces: sequences and escapes that straddle
    // a piece's end come out whole, the same as in a short text.
    for (size_t at : {4094u, 4095u, 4096u, 8191u}) {
        std::string longText(at, 'x');
        longText += "\xE2\x82\xAC\"\xFF\x01";  // a euro sign, a quote, a stray byte, a control
        // Escaping doubles these slashes to 10000 characters, so the output keeps growing well
        // past the sequence under test.
        longText += std::string(5000, '/');
        std::string written;
        JSONWriter::appendString(written, longText, true);
        std::string expected = "\"" + std::string(at, 'x') + "\xE2\x82\xAC\\\"\xEF\xBF\xBD\\u0001";
        for (int i = 0; i < 5000; ++i) expected += "\\/";
        EXPECT_EQ(written, expected + "\"") << at;
    }
}

TEST(JSONValue, StringValueAccessor) {
    // Whole numbers come out without a decimal point, as in JSON text. Arrays and null have no
    // string form, which is reported as no value and not as an empty string.
    EXPECT_EQ(JSONValue(3).stringValue(), "3");
    EXPECT_EQ(JSONValue(-7).stringValue(), "-7");
    EXPECT_EQ(JSONValue(-0.5).stringValue(), "-0.5");
    EXPECT_EQ(JSONValue(1.5).stringValue(), "1.5");
    EXPECT_EQ(JSONValue(true).stringValue(), "true");
    EXPECT_EQ(JSONValue("x").stringValue(), "x");
    EXPECT_FALSE(JSONValue::array({1}).stringValue());
    EXPECT_FALSE(JSONValue().stringValue());
    // Must not fail for values beyond 64-bit integers or infinities.
    EXPECT_TRUE(JSONValue(1e30).stringValue());
    // Infinity has a string form here, although jsonString writes it as null.
    EXPECT_TRUE(JSONValue(std::numeric_limits<double>::infinity()).stringValue());
}

TEST(JSONValue, DoubleValueAccessor) {
    // Spaces and tabs around the number are skipped, but a newline is not. What remains has to be
    // a number to its last character, so 12abc gives nothing instead of 12, and a boolean is never
    // taken for 1 or 0.
    struct Case {
        JSONValue value;
        std::optional<double> expected;
    } cases[] = {
        {JSONValue(4.25), 4.25},
        {JSONValue("  12.5\t"), 12.5},
        {JSONValue("12.5\n"), std::nullopt},
        {JSONValue("\n12.5"), std::nullopt},
        {JSONValue("0x10"), 16.0},
        {JSONValue("1e3"), 1000.0},
        {JSONValue("12abc"), std::nullopt},
        {JSONValue(""), std::nullopt},
        {JSONValue(true), std::nullopt},
        {JSONValue(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.doubleValue(), c.expected) << c.value.jsonString();
    EXPECT_TRUE(std::isinf(*JSONValue("inf").doubleValue()));
    // NaN is not equal to itself, so it cannot be checked through the table's comparison.
    EXPECT_TRUE(std::isnan(*JSONValue("nan").doubleValue()));
}

TEST(JSONValue, BoolValueAccessor) {
    // Words match in any case but are not trimmed, unlike numbers in doubleValue. The string "2"
    // has no truth value, while the number 2 does: a number is false only when it equals zero, so
    // -0.0 is false and NaN is true.
    struct Case {
        JSONValue value;
        std::optional<bool> expected;
    } cases[] = {
        {JSONValue("YES"), true},       {JSONValue("Yes"), true},
        {JSONValue("true"), true},      {JSONValue("1"), true},
        {JSONValue("No"), false},       {JSONValue("0"), false},
        {JSONValue("2"), std::nullopt}, {JSONValue(" yes"), std::nullopt},
        {JSONValue(2), true},           {JSONValue(0), false},
        {JSONValue(-0.0), false},       {JSONValue(std::nan("")), true},
        {JSONValue(), std::nullopt},    {JSONValue::array({}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.boolValue(), c.expected) << c.value.stringValue().value_or("?");
}

TEST(JSONValue, SubscriptAndEquality) {
    JSONValue object = JSONValue::object({{"a", 1}, {"a", 2}});  // the later pair wins
    ASSERT_NE(object["a"], nullptr);
    EXPECT_EQ(*object["a"], JSONValue(2));
    EXPECT_EQ(object["missing"], nullptr);
    // Looking up a key in something that is not an object gives a null pointer, the same answer as
    // for a missing key, so callers need not check the kind first.
    EXPECT_EQ(JSONValue::array({1})["a"], nullptr);
    EXPECT_NE(JSONValue(std::nan("")), JSONValue(std::nan("")));
    EXPECT_NE(JSONValue(1), JSONValue("1"));
    // Values of different kinds are never equal here, even where an accessor would turn one into
    // the other.
    EXPECT_NE(JSONValue(true), JSONValue(1));
}

}  // namespace
}  // namespace brimlet
