#include "core/storage/JSONValue.h"

#include <simdjson.h>

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "core/storage/JSONWriter.h"

namespace brimlet {

namespace {

std::optional<JSONValue> convert(simdjson::dom::element element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
        case element_type::NULL_VALUE:
            return JSONValue();
        case element_type::BOOL: {
            bool b = false;
            if (element.get(b)) return std::nullopt;
            return JSONValue(b);
        }
        case element_type::INT64: {
            int64_t i = 0;
            if (element.get(i)) return std::nullopt;
            return JSONValue(static_cast<double>(i));
        }
        case element_type::UINT64: {
            uint64_t u = 0;
            if (element.get(u)) return std::nullopt;
            return JSONValue(static_cast<double>(u));
        }
        case element_type::DOUBLE: {
            double d = 0;
            if (element.get(d)) return std::nullopt;
            return JSONValue(d);
        }
        case element_type::STRING: {
            std::string_view s;
            if (element.get(s)) return std::nullopt;
            return JSONValue(std::string(s));
        }
        case element_type::ARRAY: {
            simdjson::dom::array array;
            if (element.get(array)) return std::nullopt;
            JSONValue::Array out;
            out.reserve(array.size());
            for (simdjson::dom::element child : array) {
                auto value = convert(child);
                if (!value) return std::nullopt;
                out.push_back(std::move(*value));
            }
            return JSONValue(std::move(out));
        }
        case element_type::OBJECT: {
            simdjson::dom::object object;
            if (element.get(object)) return std::nullopt;
            JSONValue::Object out;
            for (auto field : object) {
                auto value = convert(field.value);
                if (!value) return std::nullopt;
                // Duplicate keys: the later member wins, as with most readers.
                out.insert_or_assign(std::string(field.key), std::move(*value));
            }
            return JSONValue(std::move(out));
        }
    }
    return std::nullopt;
}

// simdjson refuses integers beyond 64 bits; JSON readers elsewhere take them
// as (imprecise) doubles. Writing such integers with a fraction makes
// simdjson take its floating-point path.
std::string widenHugeIntegers(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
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
            if (plainInteger && i - digits >= 20) out.append(".0");
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

bool isWhole(double value) {
    return std::isfinite(value) && value == std::round(value);
}

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

JSONValue JSONValue::object(std::initializer_list<std::pair<std::string, JSONValue>> members) {
    Object out;
    for (const auto& [key, value] : members) out.insert_or_assign(key, value);
    return JSONValue(std::move(out));
}

JSONValue JSONValue::array(std::initializer_list<JSONValue> elements) {
    return JSONValue(Array(elements));
}

std::optional<JSONValue> JSONValue::parse(std::string_view text) {
    // simdjson's DOM parser rejects nesting deeper than its limit with an
    // error, so no input can exhaust the stack here or in convert().
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element root;
    auto error = parser.parse(text.data(), text.size(), true).get(root);
    if (error == simdjson::NUMBER_ERROR || error == simdjson::BIGINT_ERROR) {
        std::string widened = widenHugeIntegers(text);
        if (widened.size() == text.size()) return std::nullopt;
        error = parser.parse(widened.data(), widened.size(), true).get(root);
    }
    if (error) return std::nullopt;
    return convert(root);
}

std::string JSONValue::jsonString(bool pretty) const {
    auto text = JSONWriter::write(*this, {.pretty = pretty, .escapeSlashes = false});
    return text ? *text : std::string("null");
}

JSONValue::Kind JSONValue::kind() const {
    return static_cast<Kind>(storage_.index());
}

const JSONValue* JSONValue::operator[](std::string_view key) const {
    const Object* members = asObject();
    if (!members) return nullptr;
    auto it = members->find(key);
    return it == members->end() ? nullptr : &it->second;
}

std::optional<std::string> JSONValue::stringValue() const {
    switch (kind()) {
        case Kind::String:
            return *asString();
        case Kind::Bool:
            return *asBool() ? "true" : "false";
        case Kind::Number: {
            double value = *asNumber();
            if (isWhole(value) && std::fabs(value) < 9223372036854775808.0)
                return std::to_string(static_cast<long long>(value));
            if (auto text = JSONWriter::numberText(value)) return text;
            if (std::isnan(value)) return std::string("nan");
            return std::string(value > 0 ? "inf" : "-inf");
        }
        default:
            return std::nullopt;
    }
}

std::optional<double> JSONValue::doubleValue() const {
    if (const double* number = asNumber()) return *number;
    const std::string* text = asString();
    if (!text) return std::nullopt;
    size_t begin = text->find_first_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    size_t end = text->find_last_not_of(" \t");
    std::string trimmed = text->substr(begin, end - begin + 1);
    unsigned char first = static_cast<unsigned char>(trimmed.front());
    if (std::isspace(first)) return std::nullopt;
    char* stop = nullptr;
    double value = strtod_l(trimmed.c_str(), &stop, cLocale());
    if (stop != trimmed.c_str() + trimmed.size()) return std::nullopt;
    return value;
}

std::optional<bool> JSONValue::boolValue() const {
    if (const bool* b = asBool()) return *b;
    if (const double* number = asNumber()) return *number != 0.0;  // NaN != 0 → true
    const std::string* text = asString();
    if (!text) return std::nullopt;
    std::string lower = *text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true" || lower == "yes" || lower == "1") return true;
    if (lower == "false" || lower == "no" || lower == "0") return false;
    return std::nullopt;
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case JSONValue::Kind::Bool:
            return *a.asBool() == *b.asBool();
        case JSONValue::Kind::Number:
            return *a.asNumber() == *b.asNumber();
        case JSONValue::Kind::String:
            return *a.asString() == *b.asString();
        case JSONValue::Kind::Array:
            return *a.asArray() == *b.asArray();
        case JSONValue::Kind::Object:
            return *a.asObject() == *b.asObject();
        case JSONValue::Kind::Null:
            return true;
    }
    return false;
}

}  // namespace brimlet
