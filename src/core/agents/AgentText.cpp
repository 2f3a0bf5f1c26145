/*
 * Trims and shortens UTF-8 text and formats counts and durations for display. The loops here that
 * walk bytes share decodeAt, which steps over a malformed byte singly, so they keep advancing and
 * leave such bytes in place. Limits differ in unit: truncate counts grapheme clusters,
 * truncateBytes counts bytes, and both include the ellipsis in the limit. trimmed returns a view
 * into its argument, which must outlive it.
 */
#include "core/agents/AgentText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/text/Text.h"

namespace brimlet::AgentText {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

struct CodePoint {
    char32_t value;
    size_t length;
};

// Decodes one UTF-8 sequence; a malformed byte counts as itself, never as space.
CodePoint decodeAt(std::string_view text, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) return {lead, 1};
    // The lead byte's high bits give the length, so 0xE2 means 3. A stray continuation byte gives
    // 0 and is treated as malformed.
    size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return {0xFFFD, 1};
    char32_t value = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {0xFFFD, 1};
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    return {value, length};
}

// The Unicode White_Space property.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isLineBreak(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Last code point's start before `end`.
size_t previousStart(std::string_view text, size_t end) {
    // Needs end above 0, or the subtraction wraps. The walk covers at most four bytes, the longest
    // UTF-8 sequence.
    size_t i = end - 1;
    while (i > 0 && end - i < 4 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return i;
}

std::string oneDecimal(double value) {
    char buffer[64];
    // to_chars ignores the locale, so the decimal sign is always a point.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    std::string text(buffer, result.ptr);
    if (text.size() >= 2 && text.ends_with(".0")) text.resize(text.size() - 2);
    return text;
}

std::string twoDigits(int64_t value) {
    return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

}  // namespace

std::string_view trimmed(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        CodePoint c = decodeAt(text, begin);
        if (!isWhiteSpace(c.value)) break;
        begin += c.length;
    }
    size_t end = text.size();
    while (end > begin) {
        size_t start = previousStart(text, end);
        CodePoint c = decodeAt(text, start);
        // If the decoded length does not reach end exactly, the tail is not one whole character,
        // and trimming stops rather than cut into malformed bytes.
        if (start + c.length != end || !isWhiteSpace(c.value)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string truncate(std::string_view text, size_t limit) {
    // A text of at most `limit` bytes cannot hold more characters than that.
    if (limit <= 1 || text.size() <= limit) return std::string(text);
    if (Text::graphemeCount(text) <= limit) return std::string(text);
    // One place is kept for the ellipsis: "abcdefg" with a limit of 5 gives "abcd" and the
    // ellipsis.
    std::string out = Text::graphemePrefix(text, limit - 1);
    out.append(kEllipsis);
    return out;
}

std::string truncateBytes(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // The ellipsis takes three bytes, so with less room the result is empty.
    if (maxBytes < kEllipsis.size()) return {};
    size_t budget = maxBytes - kEllipsis.size();
    std::string out;
    for (const std::string& cluster : Text::graphemeClusters(text)) {
        if (out.size() + cluster.size() > budget) {
            // The first cluster alone can exceed the budget. With maxBytes 10 the budget is 7: of
            // two four-byte emoji linked by a three-byte joiner, the first and the joiner are
            // kept.
            if (out.empty()) {
                // Whole code points of the first character only.
                size_t end = 0;
                while (end < cluster.size()) {
                    size_t length = decodeAt(cluster, end).length;
                    if (end + length > budget) break;
                    end += length;
                }
                out.assign(cluster, 0, end);
            }
            break;
        }
        out += cluster;
    }
    out.append(kEllipsis);
    return out;
}

std::string firstLine(std::string_view text) {
    // Trimming first keeps leading blank lines from giving an empty result and a final line break
    // from adding an ellipsis: "\n\nfoo\n" gives "foo".
    std::string_view body = trimmed(text);
    for (size_t i = 0; i < body.size();) {
        CodePoint c = decodeAt(body, i);
        if (isLineBreak(c.value)) return std::string(body.substr(0, i)) + " " + std::string(kEllipsis);
        i += c.length;
    }
    return std::string(body);
}

std::string tokens(int64_t count) {
    if (count <= 999) return std::to_string(count);
    // One decimal, dropped when it is zero: 12345 gives "12.3k", while 99999 rounds to 100.0 and
    // gives "100k".
    if (count <= 99999) return oneDecimal(static_cast<double>(count) / 1000.0) + "k";
    // Integer division cuts instead of rounding, so 999999 gives "999k" and never "1000k".
    if (count <= 999999) return std::to_string(count / 1000) + "k";
    return oneDecimal(static_cast<double>(count) / 1000000.0) + "M";
}

std::string duration(double seconds) {
    // Beyond this the text would be meaningless anyway; it keeps the cast defined.
    constexpr double kLongest = 9.0e15;
    // Not-a-number becomes 0 here because it would pass both range checks below and make the cast
    // undefined.
    double whole = std::isnan(seconds) ? 0.0 : std::floor(seconds);
    if (whole < 0) whole = 0;
    if (whole > kLongest) whole = kLongest;
    auto s = static_cast<int64_t>(whole);
    if (s < 60) return std::to_string(s) + "s";
    // Seconds are padded, so 65.9 is floored to 65 and gives "1m 05s".
    if (s < 3600) return std::to_string(s / 60) + "m " + twoDigits(s % 60) + "s";
    // From an hour on the seconds are dropped: 3725 gives "1h 02m".
    return std::to_string(s / 3600) + "h " + twoDigits((s % 3600) / 60) + "m";
}

}  // namespace brimlet::AgentText
