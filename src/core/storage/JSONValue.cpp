/*
 * Builds, reads and compares the JSON tree. Text comes in through JSONDocument, whose root is
 * copied into a value of its own, and goes out through JSONWriter. The payload sits in one
 * variant, reached through kind() and the typed pointers, so asking for the wrong kind gives
 * nothing instead of throwing. The lenient accessors convert between scalars, and an integer that
 * no double holds exactly carries its digits beside the number.
 */
#include "core/storage/JSONValue.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "core/storage/JSONDocument.h"
#include "core/storage/JSONWriter.h"

namespace brimlet {

namespace {

// NaN and the infinities must be ruled out first: an infinity equals its own round() and would
// pass as whole.
bool isWhole(double value) {
    return std::isfinite(value) && value == std::round(value);
}

// Made once, on first use, and kept for the life of the process. With it strtod_l reads "1.5" with
// a point even when the process locale writes decimals with a comma.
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
    auto document = JSONDocument::parse(text);
    if (!document) return std::nullopt;
    return document->root().value();
}

std::string JSONValue::jsonString(bool pretty) const {
    auto text = JSONWriter::write(*this, {.pretty = pretty, .escapeSlashes = false});
    return text ? *text : std::string("null");
}

JSONValue::Kind JSONValue::kind() const {
    // Holds only while Kind lists its cases in the order of the variant's alternatives: bool is
    // index 0 and std::monostate, for Null, is index 5. Change both together.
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
            // The bound is 2^63, from where the cast to long long would be undefined. 1e18 passes
            // and gives "1000000000000000000", where numberText would give "1e+18".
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
    // strtod_l skips leading white space itself, line breaks included, so a line break before the
    // number has to be turned away here.
    if (std::isspace(first)) return std::nullopt;
    char* stop = nullptr;
    double value = strtod_l(trimmed.c_str(), &stop, cLocale());
    // "12px" stops at the p, short of the end, and gives nothing.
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

JSONValue JSONValue::exactInteger(double nearest, std::string digits) {
    JSONValue value(nearest);
    value.integerText_ = std::move(digits);
    return value;
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case JSONValue::Kind::Bool:
            return *a.asBool() == *b.asBool();
        case JSONValue::Kind::Number:
            // Neighbouring big integers can share a nearest double, so the digits decide:
            // 12345678901234567890 and 12345678901234567891 differ only there.
            return *a.asNumber() == *b.asNumber() && a.integerText_ == b.integerText_;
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
