#include "core/storage/JSONDocument.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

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

std::optional<ArrayPieces> arrayPieces(std::string_view text, size_t perPiece) {
    const char* data = text.data();
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && isJSONWhitespace(data[i])) ++i;
    if (i == n || data[i] != '[') return std::nullopt;
    ++i;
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
                const void* quote = std::memchr(data + from, '"', n - from);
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
                if (blank && (inPiece > 0 || !out.ranges.empty())) return std::nullopt;  // "[1,]"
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

bool JSONDocument::forEachElement(std::string_view text, const std::function<void(size_t)>& count,
                                  const std::function<bool(JSONView)>& each, size_t elementsPerPiece) {
    auto visit = [&](JSONView array) {
        for (JSONView element : array.elements())
            if (!each(element)) return false;
        return true;
    };
    auto pieces = arrayPieces(text, std::max<size_t>(elementsPerPiece, 1));
    if (!pieces) {
        // Not plainly an array: parsed whole, which decides.
        auto whole = parse(text);
        if (!whole || !whole->root().isArray()) return false;
        if (count) count(whole->root().elements().size());
        return visit(whole->root());
    }
    if (count) count(pieces->elements);
    // One parser and one buffer serve every piece.
    Parsed piece;
    for (auto [begin, end] : pieces->ranges) {
        piece.text.clear();
        piece.text.reserve(end - begin + 2 + simdjson::SIMDJSON_PADDING);
        piece.text.push_back('[');
        piece.text.append(text.substr(begin, end - begin));
        piece.text.push_back(']');
        if (!piece.parseWidening()) return false;
        JSONView root = JSONView::ofElement(&piece.root, sizeof piece.root);
        if (!root.isArray() || !visit(root)) return false;
    }
    return true;
}

JSONView JSONDocument::root() const {
    return JSONView::ofElement(&parsed_->root, sizeof parsed_->root);
}

}  // namespace brimlet
