#include "core/storage/JSONDocument.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace brimlet {

namespace {

// simdjson refuses integers beyond 64 bits; JSON readers elsewhere take them
// as (imprecise) doubles. Writing such integers with a fraction makes
// simdjson take its floating-point path.
std::string widenHugeIntegers(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16 + simdjson::SIMDJSON_PADDING);
    bool inString = false;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (inString) {
            out.push_back(c);
            if (c == '\\' && i + 1 < text.size())
                out.push_back(text[++i]);
            else if (c == '"')
                inString = false;
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            size_t start = i;
            if (c == '-') ++i;
            size_t digits = i;
            auto skipDigits = [&] {
                while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
            };
            skipDigits();
            bool plainInteger = i >= text.size() || (text[i] != '.' && text[i] != 'e' && text[i] != 'E');
            // Only the integers that 64 bits cannot hold: the others keep their digits.
            std::string_view magnitude = text.substr(digits, i - digits);
            std::string_view limit = c == '-' ? "9223372036854775808" : "18446744073709551615";
            bool tooBig = magnitude.size() > limit.size() || (magnitude.size() == limit.size() && magnitude > limit);
            // The fraction and exponent belong to this number: their digits
            // must not be read as an integer of their own.
            if (i < text.size() && text[i] == '.') {
                ++i;
                skipDigits();
            }
            if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
                ++i;
                if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
                skipDigits();
            }
            out.append(text.substr(start, i - start));
            if (plainInteger && tooBig) out.append(".0");
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

bool isJSONWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The pieces of a text whose top level is an array: byte ranges of up to
// `perPiece` whole elements each, between the commas that separate elements.
// Nothing when the text is not plainly such an array; the caller then parses
// it whole, which decides whether it is valid.
struct ArrayPieces {
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t elements = 0;
};

// `resumed`: the text goes on an array after one of its separating commas
// (elements came before it), rather than beginning one.
std::optional<ArrayPieces> arrayPieces(std::string_view text, size_t perPiece, bool resumed = false) {
    const char* data = text.data();
    const size_t n = text.size();
    size_t i = 0;
    if (!resumed) {
        while (i < n && isJSONWhitespace(data[i])) ++i;
        if (i == n || data[i] != '[') return std::nullopt;
        ++i;
    }
    ArrayPieces out;
    size_t pieceStart = i, inPiece = 0;
    bool blank = true;  // nothing but white space since the last separating comma
    int depth = 1;
    // 0: white space, 1: any other byte of a value, 2: a quote or a structural byte.
    static constexpr auto kClass = [] {
        std::array<unsigned char, 256> table{};
        table.fill(1);
        for (unsigned char c : {' ', '\t', '\n', '\r'}) table[c] = 0;
        for (unsigned char c : {'"', '[', ']', '{', '}', ','}) table[c] = 2;
        return table;
    }();
    while (i < n) {
        char c = data[i];
        unsigned char kind = kClass[static_cast<unsigned char>(c)];
        if (kind != 2) {
            if (kind == 1) blank = false;
            ++i;
            continue;
        }
        if (c == '"') {
            // On to the closing quote: the first one after an even run of backslashes.
            size_t from = i + 1;
            for (;;) {
                const void* quote = nullptr;
#ifdef __SSE2__
                // Most texts here are short: a look at the next sixteen bytes first.
                if (from + 16 <= n) {
                    auto quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from)), _mm_set1_epi8('"'))));
                    if (quotes) quote = data + from + __builtin_ctz(quotes);
                }
#endif
                if (!quote) quote = std::memchr(data + from, '"', n - from);
                if (!quote) return std::nullopt;
                size_t at = static_cast<size_t>(static_cast<const char*>(quote) - data);
                size_t slashes = 0;
                while (at - slashes > i + 1 && data[at - slashes - 1] == '\\') ++slashes;
                from = at + 1;
                if (slashes % 2 == 0) break;
            }
            i = from;
            blank = false;
            continue;
        }
        if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth == 0) {
                if (c != ']') return std::nullopt;
                if (blank && (inPiece > 0 || !out.ranges.empty() || resumed)) return std::nullopt;  // "[1,]"
                if (!blank) {
                    ++inPiece;
                    out.ranges.emplace_back(pieceStart, i);
                }
                out.elements += inPiece;
                for (size_t j = i + 1; j < n; ++j)
                    if (!isJSONWhitespace(data[j])) return std::nullopt;
                return out;
            }
        } else if (c == ',' && depth == 1) {
            if (blank) return std::nullopt;  // "[,1]" or "[1,,2]"
            blank = true;
            if (++inPiece == perPiece) {
                out.ranges.emplace_back(pieceStart, i);
                out.elements += inPiece;
                inPiece = 0;
                pieceStart = i + 1;
            }
            ++i;
            continue;
        }
        blank = false;
        ++i;
    }
    return std::nullopt;
}

// In the layout this program writes, a list's elements are objects at an
// indent of two spaces: each after the first begins ",\n  {". The position of
// the first such comma in [from, to) (the caller leaves four bytes after `to`),
// or npos. A comma found here is only a candidate: a piece cut at one is
// parsed, which shows whether it was a separator.
size_t findWrittenSeparator(const char* data, size_t from, size_t to) {
    size_t i = from;
#ifdef __SSE2__
    for (; i + 16 <= to; i += 16) {
        auto at = [&](size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + k)); };
        __m128i hits = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(at(0), _mm_set1_epi8(',')), _mm_cmpeq_epi8(at(1), _mm_set1_epi8('\n'))),
            _mm_and_si128(_mm_cmpeq_epi8(at(2), _mm_set1_epi8(' ')), _mm_cmpeq_epi8(at(4), _mm_set1_epi8('{'))));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask; mask &= mask - 1) {
            size_t comma = i + static_cast<size_t>(__builtin_ctz(mask));
            if (data[comma + 3] == ' ') return comma;
        }
    }
#endif
    for (; i < to; ++i)
        if (data[i] == ',' && data[i + 1] == '\n' && data[i + 2] == ' ' && data[i + 3] == ' ' && data[i + 4] == '{')
            return i;
    return std::string_view::npos;
}

bool hasPadding(const std::string& text) {
    return text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING;
}

}  // namespace

struct JSONDocument::Parsed {
    // simdjson's DOM parser rejects nesting deeper than its limit with an
    // error, so no input can exhaust the stack.
    simdjson::dom::parser parser;
    std::string text;  // the parsed bytes when owned, with the padding after them
    simdjson::dom::element root;

    simdjson::error_code parseText() {
        if (!hasPadding(text)) text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
        return parser.parse(text.data(), text.size(), false).get(root);
    }
    // The elements of a piece of an array's text, parsed as an array of their own.
    bool parsePiece(std::string_view elements) {
        text.clear();
        text.reserve(elements.size() + 2 + simdjson::SIMDJSON_PADDING);
        text.push_back('[');
        text.append(elements);
        text.push_back(']');
        return parseWidening();
    }
    // parseText, with integers beyond 64 bits taken as numbers.
    bool parseWidening() {
        auto error = parseText();
        if (error == simdjson::NUMBER_ERROR) {
            std::string widened = widenHugeIntegers(text);
            if (widened.size() == text.size()) return false;
            text = std::move(widened);
            error = parseText();
        }
        return !error;
    }
};

JSONDocument::JSONDocument(std::unique_ptr<Parsed> parsed) : parsed_(std::move(parsed)) {}
JSONDocument::JSONDocument(JSONDocument&&) noexcept = default;
JSONDocument& JSONDocument::operator=(JSONDocument&&) noexcept = default;
JSONDocument::~JSONDocument() = default;

std::optional<JSONDocument> JSONDocument::parse(std::string&& text) {
    auto parsed = std::make_unique<Parsed>();
    parsed->text = std::move(text);
    if (!parsed->parseWidening()) return std::nullopt;
    return JSONDocument(std::move(parsed));
}

std::optional<JSONDocument> JSONDocument::parse(std::string_view text) {
    std::string copy;
    copy.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    copy.assign(text);
    return parse(std::move(copy));
}

namespace {

bool visitElements(JSONView array, const std::function<bool(JSONView)>& each) {
    for (JSONView element : array.elements())
        if (!each(element)) return false;
    return true;
}

}  // namespace

bool JSONDocument::forEachElement(std::string_view text, const std::function<void(size_t)>& count,
                                  const std::function<bool(JSONView)>& each, size_t elementsPerPiece) {
    auto pieces = arrayPieces(text, std::max<size_t>(elementsPerPiece, 1));
    if (!pieces) {
        // Not plainly an array: parsed whole, which decides.
        auto whole = parse(text);
        if (!whole || !whole->root().isArray()) return false;
        if (count) count(whole->root().elements().size());
        return visitElements(whole->root(), each);
    }
    if (count) count(pieces->elements);
    // One parser and one buffer serve every piece.
    Parsed piece;
    for (auto [begin, end] : pieces->ranges) {
        if (!piece.parsePiece(text.substr(begin, end - begin))) return false;
        JSONView root = JSONView::ofElement(&piece.root, sizeof piece.root);
        if (!root.isArray() || !visitElements(root, each)) return false;
    }
    return true;
}

bool JSONDocument::forEachElement(const Read& read, size_t sizeHint, size_t maxBytes,
                                  const std::function<void(size_t)>& reserve,
                                  const std::function<bool(JSONView)>& each, size_t elementsPerPiece) {
    const size_t perPiece = std::max<size_t>(elementsPerPiece, 1);
    constexpr size_t kChunk = 256 * 1024;
    std::string window;  // the text from the start of the piece being gathered
    size_t total = 0;
    bool ended = false, failed = false;
    // Appends up to `bytes` more of the text; false at its end or on a failure.
    auto fill = [&](size_t bytes) {
        if (ended) return false;
        size_t base = window.size();
        ssize_t n = 0;
        window.resize_and_overwrite(base + bytes, [&](char* data, size_t) {
            n = read(data + base, bytes);
            return base + (n > 0 ? static_cast<size_t>(n) : 0);
        });
        if (n <= 0) {
            ended = true;
            failed = n < 0;
            return false;
        }
        total += static_cast<size_t>(n);
        if (total > maxBytes) {
            ended = failed = true;
            return false;
        }
        return true;
    };
    auto readRest = [&] {
        while (fill(kChunk)) {
        }
        return !failed;
    };
    auto whole = [&] {
        if (!readRest()) return false;
        return forEachElement(std::string_view(window), reserve, each, perPiece);
    };

    // Room for a part and what is left of the piece before it.
    window.reserve(std::min(sizeHint + 1, 2 * kChunk) + simdjson::SIMDJSON_PADDING);
    fill(std::min(std::max(sizeHint, size_t{1}), kChunk));
    // Only a text in the written layout is read a window at a time; any other
    // is read whole, and the reading of a whole text decides.
    size_t start = 0;
    while (start < window.size() && isJSONWhitespace(window[start])) ++start;
    static constexpr std::string_view kOpening = "[\n  {";
    if (window.compare(start, kOpening.size(), kOpening) != 0) return whole();

    Parsed piece;
    size_t pieceStart = start + 1, scanned = pieceStart, inPiece = 0;
    size_t visited = 0;  // pieces
    // Parses window[begin, end) as the elements of a piece; false when it is
    // not a run of one or more whole elements.
    auto parsePiece = [&](size_t begin, size_t end) {
        if (!piece.parsePiece(std::string_view(window).substr(begin, end - begin))) return false;
        simdjson::dom::array array;
        return !piece.root.get(array) && array.size() > 0;
    };
    auto visitPiece = [&] { return visitElements(JSONView::ofElement(&piece.root, sizeof piece.root), each); };
    // Not what it seemed (a comma inside a value, say): the reading of a
    // whole text goes on from the piece that failed, and decides.
    auto resume = [&] {
        if (!readRest()) return false;
        if (visited == 0) return forEachElement(std::string_view(window), reserve, each, perPiece);
        auto pieces = arrayPieces(std::string_view(window).substr(pieceStart), perPiece, true);
        if (!pieces) return false;
        for (auto [begin, end] : pieces->ranges)
            if (!parsePiece(pieceStart + begin, pieceStart + end) || !visitPiece()) return false;
        return true;
    };

    for (;;) {
        size_t limit = window.size() >= 5 ? window.size() - 4 : 0;
        size_t separator = std::string_view::npos;
        while (scanned < limit) {
            size_t comma = findWrittenSeparator(window.data(), scanned, limit);
            if (comma == std::string_view::npos) {
                scanned = limit;
                break;
            }
            scanned = comma + 1;
            if (++inPiece == perPiece) {
                separator = comma;
                break;
            }
        }
        size_t end = separator;
        if (end == std::string_view::npos) {
            if (!ended) {
                // On with the next part; what the pieces before took is let go
                // (the first piece keeps the text from its start, for resume).
                if (visited > 0) {
                    window.erase(0, pieceStart);
                    scanned -= pieceStart;
                    pieceStart = 0;
                }
                fill(kChunk);
                if (failed) return false;
                continue;
            }
            if (failed) return false;
            // The end: the last piece runs to the closing bracket.
            end = window.size();
            while (end > pieceStart && isJSONWhitespace(window[end - 1])) --end;
            if (end == pieceStart || window[end - 1] != ']') return resume();
            --end;
        }
        if (!parsePiece(pieceStart, end)) return resume();
        if (visited == 0 && reserve) {
            // The first piece tells about how long an element is: room for
            // the whole text's elements at that length, and a tenth more.
            size_t count = JSONView::ofElement(&piece.root, sizeof piece.root).elements().size();
            double perElement = static_cast<double>(end - pieceStart) / static_cast<double>(count);
            double estimate = static_cast<double>(std::max(sizeHint, total)) / perElement * 1.1 + 1;
            // Never more than an element for every 64 bytes: a short first piece misleads.
            reserve(static_cast<size_t>(std::min(estimate, static_cast<double>(std::max(sizeHint, total) / 64 + 1))));
        }
        if (!visitPiece()) return false;
        ++visited;
        if (separator == std::string_view::npos) return true;
        pieceStart = scanned = separator + 1;
        inPiece = 0;
    }
}

JSONView JSONDocument::root() const {
    return JSONView::ofElement(&parsed_->root, sizeof parsed_->root);
}

}  // namespace brimlet
