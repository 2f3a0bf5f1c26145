#include "core/storage/JSONDocument.h"

#include <simdjson.h>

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
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
            out.append(text.substr(start, i - start));
            bool plainInteger = i >= text.size() || (text[i] != '.' && text[i] != 'e' && text[i] != 'E');
            // Only the integers that 64 bits cannot hold: the others keep their digits.
            std::string_view magnitude = text.substr(digits, i - digits);
            std::string_view limit = c == '-' ? "9223372036854775808" : "18446744073709551615";
            bool tooBig = magnitude.size() > limit.size() || (magnitude.size() == limit.size() && magnitude > limit);
            if (plainInteger && tooBig) out.append(".0");
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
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
};

JSONDocument::JSONDocument(std::unique_ptr<Parsed> parsed) : parsed_(std::move(parsed)) {}
JSONDocument::JSONDocument(JSONDocument&&) noexcept = default;
JSONDocument& JSONDocument::operator=(JSONDocument&&) noexcept = default;
JSONDocument::~JSONDocument() = default;

std::optional<JSONDocument> JSONDocument::parse(std::string&& text) {
    auto parsed = std::make_unique<Parsed>();
    parsed->text = std::move(text);
    auto error = parsed->parseText();
    if (error == simdjson::NUMBER_ERROR) {
        std::string widened = widenHugeIntegers(parsed->text);
        if (widened.size() == parsed->text.size()) return std::nullopt;
        parsed->text = std::move(widened);
        error = parsed->parseText();
    }
    if (error) return std::nullopt;
    return JSONDocument(std::move(parsed));
}

std::optional<JSONDocument> JSONDocument::parse(std::string_view text) {
    std::string copy;
    copy.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    copy.assign(text);
    return parse(std::move(copy));
}

JSONView JSONDocument::root() const {
    return JSONView::ofElement(&parsed_->root, sizeof parsed_->root);
}

}  // namespace brimlet
