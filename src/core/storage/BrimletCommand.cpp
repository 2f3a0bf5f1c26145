/*
 * Makes and checks the ids of commands that one process sends to another, and converts the
 * commands to and from JSON text. Ids come from system randomness or from hashing a name, and both
 * ways end in the same formatter, so they share one upper-case layout. Encoding goes from command
 * to JSON value to text, and decoding goes back the same way. Shortening a command to a size limit
 * encodes it again for each trial length, since only the real encoding shows how many bytes
 * escapes add.
 */
#include "core/storage/BrimletCommand.h"

#include <array>

#include <sys/random.h>

#include <cstdint>
#include <cstring>
#include <random>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/items/StableHash.h"
#include "core/storage/JSONCoding.h"
#include "core/storage/JSONWriter.h"

namespace brimlet {

namespace {

// Writes the high half of each byte first, with a dash before bytes 4, 6, 8 and 10: 32 digits and
// 4 dashes fill the 36 reserved characters. Byte 0xA7 becomes "A7".
std::string uuidText(const uint8_t (&bytes)[16]) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0xF]);
    }
    return out;
}

}  // namespace

std::string nameBasedUUIDString(std::string_view name) {
    uint8_t bytes[16];
    // One 64-bit hash fills half the id, so the name is hashed twice under different prefixes to
    // make the halves differ. Changing a prefix would change the ids made from the same names, and
    // they would no longer match records already saved.
    for (int half = 0; half < 2; ++half) {
        std::string salted = (half == 0 ? "uuid-high:" : "uuid-low:") + std::string(name);
        uint64_t value =
            StableHash::fnv1aValue(std::span(reinterpret_cast<const uint8_t*>(salted.data()), salted.size()));
        // Most significant byte first, so the id does not depend on the machine's byte order.
        for (int i = 0; i < 8; ++i) bytes[half * 8 + i] = static_cast<uint8_t>(value >> (56 - 8 * i));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x80);  // version 8: custom
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return uuidText(bytes);
}

std::string makeUUIDString() {
    uint8_t bytes[16];
    size_t filled = 0;
    // getrandom may give fewer bytes than asked, so the loop asks for the rest; an error or zero
    // ends it.
    while (filled < sizeof bytes) {
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
    }
    // A partial fill is not kept: all 16 bytes are drawn again from the other source.
    if (filled < sizeof bytes) {
        std::random_device device;
        for (auto& b : bytes) b = static_cast<uint8_t>(device());
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return uuidText(bytes);
}

std::optional<std::string> canonicalUUIDString(std::string_view text) {
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
#ifdef __SSE2__
    // Bytes 0-15, 16-31 and 20-35: each a hex digit, or a dash where one
    // belongs (signed compares: bytes of 0x80 and above fail every range).
    auto between = [](__m128i b, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(b, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    std::string out(text);
    bool valid = true;
    // Two loads cannot cover 36 bytes, so the third overlaps the second in bytes 20-31. Each load
    // reads the input, not the output, so the overlap is stored twice with the same result.
    for (size_t at : {size_t{0}, size_t{16}, size_t{20}}) {
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        __m128i lower = between(b, 'a', 'f');
        __m128i hex = _mm_or_si128(_mm_or_si128(between(b, '0', '9'), between(b, 'A', 'F')), lower);
        auto dashes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('-'))));
        auto digits = static_cast<unsigned>(_mm_movemask_epi8(hex));
        // The dashes of bytes 8, 13, 18 and 23, as they fall in each sixteen.
        unsigned expected = at == 0 ? (1u << 8 | 1u << 13) : at == 16 ? (1u << 2 | 1u << 7) : (1u << 3);
        valid &= dashes == expected && (digits | dashes) == 0xFFFF;
        // Upper case: a lower-case hex digit less 0x20.
        b = _mm_sub_epi8(b, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + at), b);
    }
    if (!valid) return std::nullopt;
    return out;
#else
    // 1: an upper-case hex digit or a decimal one, 2: a lower-case hex digit, 3: a dash, 0: anything else.
    static constexpr auto kKind = [] {
        std::array<unsigned char, 256> table{};
        for (int c = '0'; c <= '9'; ++c) table[c] = 1;
        for (int c = 'A'; c <= 'F'; ++c) table[c] = 1;
        for (int c = 'a'; c <= 'f'; ++c) table[c] = 2;
        table['-'] = 3;
        return table;
    }();
    bool valid = true, lower = false;
    int dashes = 0;
    for (char c : text) {
        unsigned char kind = kKind[static_cast<unsigned char>(c)];
        valid &= kind != 0;
        lower |= kind == 2;
        dashes += kind == 3;
    }
    valid &= dashes == 4;  // the four checked above and no other
    if (!valid) return std::nullopt;
    std::string out(text);
    if (lower)
        for (char& c : out)
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return out;
#endif
}

// Must stand before the encoding and decoding members below, since a specialization has to be
// declared before the first use that would instantiate the template.
template <>
struct JSONCoding<BrimletCommand> {
    static JSONValue encode(const BrimletCommand& c) {
        return JSONObjectWriter()
            .set("id", c.id)
            .set("action", c.action)
            .set("minutes", c.minutes)
            .set("label", c.label)
            .set("tab", c.tab)
            .build();
    }
    static std::expected<BrimletCommand, std::string> decode(JSONView v) {
        JSONObjectReader r(v);
        BrimletCommand c;
        c.id = r.required<std::string>("id");
        c.action = r.required<BrimletCommand::Action>("action");
        c.minutes = r.optional<double>("minutes");
        c.label = r.optional<std::string>("label");
        c.tab = r.optional<std::string>("tab");
        return r.finish(std::move(c));
    }
};

std::optional<std::string> BrimletCommand::encodedString() const {
    return JSONWriter::write(toJSON(*this), {.pretty = false, .escapeSlashes = true});
}

bool BrimletCommand::fitEncoding(size_t maxBytes) {
    auto text = encodedString();
    if (!text) return false;
    if (text->size() <= maxBytes) return true;
    if (!label || label->empty()) return false;
    // The longest prefix that fits, by halving: escapes make the encoded
    // length of a prefix up to six times its own.
    const std::string whole = std::move(*label);
    auto boundary = [&whole](size_t length) {
        while (length > 0 && length < whole.size() && (static_cast<unsigned char>(whole[length]) & 0xC0) == 0x80)
            --length;
        return length;
    };
    // Puts the trial prefix into the label itself and leaves it there, so the label must be set
    // again once the search ends.
    auto fits = [&](size_t length) {
        label = whole.substr(0, length);
        auto encoded = encodedString();
        return encoded && encoded->size() <= maxBytes;
    };
    size_t good = 0;
    size_t bad = whole.size();
    if (!fits(0)) return false;
    // Here good fits and bad does not, as the whole label was already too long. A label of 10
    // bytes first tries 5, then 7 or 2, until the two are neighbours.
    while (bad - good > 1) {
        size_t middle = good + (bad - good) / 2;
        (fits(middle) ? good : bad) = middle;
    }
    // The cut may fall inside a UTF-8 character, so it moves back over continuation bytes: with a
    // two-byte character at bytes 4-5, a length of 5 becomes 4.
    label = whole.substr(0, boundary(good));
    return true;
}

std::optional<BrimletCommand> BrimletCommand::decode(std::string_view text) {
    auto json = JSONValue::parse(text);
    if (!json) return std::nullopt;
    auto command = fromJSON<BrimletCommand>(*json);
    if (!command) return std::nullopt;
    return std::move(*command);
}

}  // namespace brimlet
