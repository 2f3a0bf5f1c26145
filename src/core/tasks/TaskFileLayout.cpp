#include "core/tasks/TaskFileLayout.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/storage/BrimletDateCoding.h"
#include "core/storage/StringEnum.h"
#include "core/storage/UTF8.h"
#include "core/tasks/TaskRepeat.h"

namespace brimlet::TaskFileLayout {

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    size_t left() const { return static_cast<size_t>(end_ - p_); }
    const char* at() const { return p_; }

    // A literal of known length: compared in a few loads, not a call.
    template <size_t N>
    bool literal(const char (&s)[N]) {
        constexpr size_t n = N - 1;
        if (left() < n || std::memcmp(p_, s, n) != 0) return false;
        p_ += n;
        return true;
    }

    // One record, its members in the writer's key order (each once), the
    // four required ones present, nothing else.
    bool record() {
        if (!literal("{\n    \"")) return false;
        unsigned next = 0;  // keys are taken in order: the index of the next one allowed
        unsigned seen = 0;
        do {
            if (!member(next, seen)) return false;
        } while (literal(",\n    \""));
        constexpr unsigned required = 1u << createdAt | 1u << id | 1u << isDone | 1u << title;
        return (seen & required) == required && literal("\n  }");
    }

private:
    // The keys in the order the writer puts them.
    enum Key : unsigned {
        completedAt,
        createdAt,
        day,
        deadline,
        id,
        isDone,
        modifiedAt,
        remindAt,
        reminderID,
        repeatRule,
        title,
    };

    bool member(unsigned& next, unsigned& seen) {
        auto take = [&](Key key) {
            if (key < next) return false;  // out of order or repeated
            next = key + 1;
            seen |= 1u << key;
            return true;
        };
        if (left() == 0) return false;
        switch (*p_) {
            case 'c':
                if (literal("completedAt\" : ")) return take(completedAt) && date();
                if (literal("createdAt\" : ")) return take(createdAt) && date();
                return false;
            case 'd':
                if (literal("day\" : ")) return take(day) && date();
                if (literal("deadline\" : ")) return take(deadline) && date();
                return false;
            case 'i':
                if (literal("id\" : ")) return take(id) && uuid();
                if (literal("isDone\" : ")) return take(isDone) && (literal("true") || literal("false"));
                return false;
            case 'm':
                return literal("modifiedAt\" : ") && take(modifiedAt) && date();
            case 'r':
                if (literal("remindAt\" : ")) return take(remindAt) && date();
                if (literal("reminderID\" : ")) return take(reminderID) && text();
                if (literal("repeatRule\" : ")) return take(repeatRule) && repeat();
                return false;
            case 't':
                return literal("title\" : ") && take(title) && text();
            default:
                // A key of another version, which the next save would drop.
                return false;
        }
    }

    // The written form, as the reader reads it; its fields are in range, so
    // it writes back as the same text.
    bool date() {
        if (left() < 26 || p_[0] != '"' || p_[25] != '"') return false;
        if (!BrimletDateCoding::isWrittenForm(std::string_view(p_ + 1, 24))) return false;
        p_ += 26;
        return true;
    }

    // The canonical form: upper-case hex digits, dashes at 8, 13, 18 and 23.
    bool uuid() {
        if (left() < 38 || p_[0] != '"' || p_[37] != '"') return false;
        const char* u = p_ + 1;
#ifdef __SSE2__
        // Bytes 0-15, 16-31 and 20-35 (signed compares: bytes of 0x80 and
        // above fail every range).
        auto between = [](__m128i b, char low, char high) {
            return _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(static_cast<char>(low - 1))),
                                 _mm_cmplt_epi8(b, _mm_set1_epi8(static_cast<char>(high + 1))));
        };
        for (size_t at : {size_t{0}, size_t{16}, size_t{20}}) {
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + at));
            __m128i hex = _mm_or_si128(between(b, '0', '9'), between(b, 'A', 'F'));
            auto dashes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('-'))));
            auto digits = static_cast<unsigned>(_mm_movemask_epi8(hex));
            unsigned expected = at == 0 ? (1u << 8 | 1u << 13) : at == 16 ? (1u << 2 | 1u << 7) : (1u << 3);
            if (dashes != expected || (digits | dashes) != 0xFFFF) return false;
        }
#else
        for (size_t i = 0; i < 36; ++i) {
            char c = u[i];
            bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
        }
#endif
        p_ += 38;
        return true;
    }

    bool repeat() {
        if (!literal("\"")) return false;
        const void* close = std::memchr(p_, '"', left());
        if (!close) return false;
        std::string_view raw(p_, static_cast<size_t>(static_cast<const char*>(close) - p_));
        if (!enumFromRaw<TaskRepeat>(raw)) return false;
        p_ += raw.size() + 1;
        return true;
    }

    // A string as the writer writes it (slashes escaped): plain bytes that
    // need no escape, valid UTF-8 sequences, and only the escapes it makes.
    bool text() {
        if (!literal("\"")) return false;
        while (p_ < end_) {
#ifdef __SSE2__
            // Sixteen plain bytes at a time, up to the first that needs a look.
            while (left() >= 16) {
                __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
                // Signed: bytes of 0x80 and above count as below 0x20.
                __m128i flagged = _mm_or_si128(
                    _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))),
                    _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')),
                                 _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/'))));
                auto mask = static_cast<unsigned>(_mm_movemask_epi8(flagged));
                if (mask == 0) {
                    p_ += 16;
                    continue;
                }
                p_ += __builtin_ctz(mask);
                break;
            }
            if (p_ >= end_) break;
#endif
            auto c = static_cast<unsigned char>(*p_);
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '/') {
                ++p_;
                continue;
            }
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c >= 0x80) {
                size_t length = UTF8::validSequenceLength(std::string_view(p_, left()));
                if (length == 0) return false;
                p_ += length;
                continue;
            }
            if (c != '\\' || left() < 2) return false;
            switch (p_[1]) {
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    p_ += 2;
                    continue;
                case 'u':
                    break;
                default:
                    return false;
            }
            // \u00XX in lower-case hex, only for the controls without a short escape.
            if (left() < 6 || p_[2] != '0' || p_[3] != '0' || (p_[4] != '0' && p_[4] != '1')) return false;
            char low = p_[5];
            int digit = low >= '0' && low <= '9' ? low - '0' : low >= 'a' && low <= 'f' ? low - 'a' + 10 : -1;
            if (digit < 0) return false;
            int code = (p_[4] - '0') * 16 + digit;
            if (code == '\b' || code == '\t' || code == '\n' || code == '\f' || code == '\r') return false;
            p_ += 6;
        }
        return false;
    }

    const char* p_;
    const char* end_;
};

}  // namespace

std::optional<size_t> endOfWrittenList(std::string_view text) {
    Reader reader(text);
    if (!reader.literal("[\n  ") || !reader.record()) return std::nullopt;
    while (reader.literal(",\n  "))
        if (!reader.record()) return std::nullopt;
    size_t end = static_cast<size_t>(reader.at() - text.data());
    if (!reader.literal("\n]") || reader.left() != 0) return std::nullopt;
    return end;
}

}  // namespace brimlet::TaskFileLayout
