/*
 * Turns a JSONValue tree into text by appending to one string. Writer walks the tree depth first,
 * sends numbers through numberText and strings and keys through appendString, and lays out pretty
 * text with appendNewline; a number that is not finite makes false travel up through the calls and
 * ends the walk. Short string content gets a quick look and is appended whole if clean; the rest
 * goes through a loop that copies plain runs and rewrites other bytes. The byte tables and the
 * SSE2 tests describe the same set of bytes and must change together.
 */
#include "core/storage/JSONWriter.h"

#include "core/storage/UTF8.h"

#include <algorithm>
#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace brimlet::JSONWriter {

namespace {

// Below this every whole number has a double of its own, so the integer form is exact.
constexpr double kTwoTo53 = 9007199254740992.0;

// Bytes that end a run of text copied as it stands: controls, quote,
// backslash, slash (escaped on request) and every byte of a multi-byte
// sequence (checked as UTF-8).
constexpr std::array<bool, 256> endsRun(bool escapeSlashes) {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || (escapeSlashes && c == '/');
    return table;
}
constexpr auto kEndsRun = endsRun(false);
constexpr auto kEndsRunEscapingSlashes = endsRun(true);

class Writer {
public:
    Writer(std::string& out, Options options) : out(out), options_(options) {}

    bool write(const JSONValue& value, int depth) {
        switch (value.kind()) {
            case JSONValue::Kind::Null:
                out.append("null");
                return true;
            case JSONValue::Kind::Bool:
                out.append(*value.asBool() ? "true" : "false");
                return true;
            case JSONValue::Kind::Number: {
                // The digits go first: the double beside them is only the nearest one and would
                // lose the exact integer.
                if (const std::string* digits = value.integerText()) {
                    out.append(*digits);
                    return true;
                }
                auto text = numberText(*value.asNumber());
                if (!text) return false;
                out.append(*text);
                return true;
            }
            case JSONValue::Kind::String:
                appendString(out, *value.asString(), options_.escapeSlashes);
                return true;
            case JSONValue::Kind::Array: {
                const auto& elements = *value.asArray();
                // Without this case pretty text would break the line between the two brackets.
                if (elements.empty()) {
                    out.append("[]");
                    return true;
                }
                out.push_back('[');
                bool first = true;
                for (const auto& element : elements) {
                    if (!first) out.push_back(',');
                    first = false;
                    // Children stand one level deeper than the brackets: a pretty [1,2] at depth 0
                    // has its numbers after two spaces and the closing bracket at the margin.
                    newline(depth + 1);
                    if (!write(element, depth + 1)) return false;
                }
                newline(depth);
                out.push_back(']');
                return true;
            }
            case JSONValue::Kind::Object: {
                const auto& members = *value.asObject();  // std::map: keys already ascending
                if (members.empty()) {
                    out.append("{}");
                    return true;
                }
                out.push_back('{');
                bool first = true;
                for (const auto& [key, member] : members) {
                    if (!first) out.push_back(',');
                    first = false;
                    newline(depth + 1);
                    appendString(out, key, options_.escapeSlashes);
                    out.append(options_.pretty ? " : " : ":");
                    if (!write(member, depth + 1)) return false;
                }
                newline(depth);
                out.push_back('}');
                return true;
            }
        }
        return false;
    }

    std::string& out;

private:
    void newline(int depth) { appendNewline(out, options_, depth); }

    Options options_;
};

}  // namespace

std::optional<std::string> numberText(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // Roomy enough for either call, as a double's shortest form takes at most 24 characters, so
    // result.ec needs no test.
    char buffer[64];
    std::to_chars_result result;
    // to_chars on a double picks the shorter notation and would give "1e+05" for 100000; the
    // integer branch gives "100000".
    if (value == std::round(value) && std::fabs(value) < kTwoTo53) {
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    } else {
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    return std::string(buffer, result.ptr);
}

// No byte of the text needs a look: no control, quote, backslash, byte of a
// multi-byte sequence or (when escaped) slash.
bool standsAsItIs(std::string_view text, bool escapeSlashes) {
    const char* p = text.data();
    size_t n = text.size();
#ifdef __SSE2__
    // Bit i of the result stands for byte i of the block.
    auto flagged = [escapeSlashes](__m128i bytes) {
        // Signed: bytes of 0x80 and above count as below 0x20.
        __m128i f = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))),
                                 _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
        if (escapeSlashes) f = _mm_or_si128(f, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')));
        return static_cast<unsigned>(_mm_movemask_epi8(f));
    };
    if (n >= 16) {
        size_t i = 0;
        // With 20 bytes the loop looks at 0 to 15 and the last load at 4 to 19; the overlap does
        // no harm, and no read leaves the text.
        for (; i + 16 <= n; i += 16)
            if (flagged(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))) return false;
        // The last bytes, read as the final sixteen of the text.
        return i == n || !flagged(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)));
    }
    if (n == 0) return true;
    // A short text is copied first, as a load of sixteen bytes could read past its end. The zero
    // padding counts as control bytes, so the mask keeps the low n bits alone: n = 3 gives binary
    // 111.
    alignas(16) char padded[16] = {};
    std::memcpy(padded, p, n);
    return (flagged(_mm_load_si128(reinterpret_cast<const __m128i*>(padded))) & ((1u << n) - 1)) == 0;
#else
    const std::array<bool, 256>& ends = escapeSlashes ? kEndsRunEscapingSlashes : kEndsRun;
    for (size_t i = 0; i < n; ++i)
        if (ends[static_cast<unsigned char>(p[i])]) return false;
    return true;
#endif
}

void appendString(std::string& out, std::string_view text, bool escapeSlashes) {
    out.push_back('"');
    appendStringContent(out, text, escapeSlashes);
    out.push_back('"');
}

void appendStringContent(std::string& out, std::string_view text, bool escapeSlashes) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Most texts of the data files (keys, dates, ids, short titles) go as they stand.
    if (text.size() <= 256 && standsAsItIs(text, escapeSlashes)) {
        out.append(text);
        return;
    }
    const std::array<bool, 256>& ends = escapeSlashes ? kEndsRunEscapingSlashes : kEndsRun;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // A byte becomes at most 6; taken in pieces, so a long text never
        // reserves six times its size. A sequence begun in a piece may run
        // 3 bytes past it.
        size_t piece = std::min<size_t>(static_cast<size_t>(end - p), 4096);
        const char* const stop = p + piece;
        size_t base = out.size();
        out.resize_and_overwrite(base + piece * 6 + 4, [&](char* buffer, size_t) {
            char* o = buffer + base;
            while (p < stop) {
#ifdef __SSE2__
                // Sixteen bytes at a time: copied whole, then cut at the first
                // that needs a look (the room reserved takes the overrun).
                while (stop - p >= 16) {
                    // At least sixteen bytes are left in the piece, so neither the load nor the
                    // store of sixteen leaves its buffer.
                    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                    // Signed: bytes of 0x80 and above count as below 0x20.
                    __m128i flagged = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
                    if (escapeSlashes) flagged = _mm_or_si128(flagged, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
                    auto mask = static_cast<unsigned>(_mm_movemask_epi8(flagged));
                    if (mask == 0) {
                        o += 16;
                        p += 16;
                        continue;
                    }
                    // The lowest set bit gives the number of plain bytes ahead: a mask of binary
                    // 1000 gives 3. A mask of 0, for which __builtin_ctz is undefined, was dealt
                    // with above.
                    auto plain = static_cast<unsigned>(__builtin_ctz(mask));
                    o += plain;
                    p += plain;
                    break;
                }
                // A piece of 32 clean bytes ends exactly at stop; reading on would take a byte of
                // the next piece or past the text.
                if (p >= stop) break;
#endif
                unsigned char c = static_cast<unsigned char>(*p);
                if (!ends[c]) {
                    *o++ = static_cast<char>(c);
                    ++p;
                    continue;
                }
                if (c >= 0x80) {
                    // Measured against end, not stop, so a sequence cut by the piece boundary is
                    // still seen whole. p may then pass stop, and the next piece starts from
                    // there.
                    size_t length = UTF8::validSequenceLength(std::string_view(p, static_cast<size_t>(end - p)));
                    // One bad byte is replaced at a time and the scan resumes at the next, so two
                    // stray 0xFF bytes give two U+FFFD.
                    if (length == 0) {
                        std::memcpy(o, "\xEF\xBF\xBD", 3);
                        o += 3;
                        ++p;
                    } else {
                        std::memcpy(o, p, length);
                        o += length;
                        p += length;
                    }
                    continue;
                }
                *o++ = '\\';
                switch (c) {
                    case '"':
                    case '\\':
                    case '/':
                        *o++ = static_cast<char>(c);
                        break;
                    case '\n':
                        *o++ = 'n';
                        break;
                    case '\r':
                        *o++ = 'r';
                        break;
                    case '\t':
                        *o++ = 't';
                        break;
                    case '\b':
                        *o++ = 'b';
                        break;
                    case '\f':
                        *o++ = 'f';
                        break;
                    default:
                        std::memcpy(o, "u00", 3);
                        o += 3;
                        *o++ = kHex[c >> 4];
                        *o++ = kHex[c & 0xF];
                }
                ++p;
            }
            // The length counts from the start of the string, earlier text included, and cuts off
            // the room not used.
            return static_cast<size_t>(o - buffer);
        });
    }
}

std::optional<std::string> write(const JSONValue& value, Options options) {
    std::string out;
    if (!append(out, value, options)) return std::nullopt;
    return out;
}

bool append(std::string& out, const JSONValue& value, Options options, int depth) {
    Writer writer(out, options);
    return writer.write(value, depth);
}

void appendNewline(std::string& out, Options options, int depth) {
    if (!options.pretty) return;
    // A newline and the indent in one append; deeper levels add spaces.
    static constexpr std::string_view kIndent = "\n                                ";
    size_t spaces = static_cast<size_t>(depth) * 2;
    if (spaces < kIndent.size()) {
        // Depth 2 takes the first 5 characters: the line break and 4 spaces. The test above keeps
        // spaces + 1 within kIndent.
        out.append(kIndent.data(), spaces + 1);
        return;
    }
    out.push_back('\n');
    out.append(spaces, ' ');
}

}  // namespace brimlet::JSONWriter
