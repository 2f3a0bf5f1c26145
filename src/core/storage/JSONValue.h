#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brimlet {

// The untyped JSON tree for every JSON whose shape no record fixes: MCP
// requests, hook events, agent settings files, forecast answers.
// Immutable value with structural equality; every number is a double.
class JSONValue {
public:
    enum class Kind { Bool, Number, String, Array, Object, Null };
    using Array = std::vector<JSONValue>;
    using Object = std::map<std::string, JSONValue, std::less<>>;

    JSONValue() = default;  // null
    JSONValue(std::nullptr_t) {}
    JSONValue(bool value) : storage_(value) {}
    JSONValue(double value) : storage_(value) {}
    JSONValue(int value) : storage_(static_cast<double>(value)) {}
    JSONValue(long value) : storage_(static_cast<double>(value)) {}
    JSONValue(long long value) : storage_(static_cast<double>(value)) {}
    JSONValue(unsigned value) : storage_(static_cast<double>(value)) {}
    JSONValue(unsigned long value) : storage_(static_cast<double>(value)) {}
    JSONValue(unsigned long long value) : storage_(static_cast<double>(value)) {}
    JSONValue(const char* text) : storage_(std::string(text)) {}
    JSONValue(std::string_view text) : storage_(std::string(text)) {}
    JSONValue(std::string text) : storage_(std::move(text)) {}
    JSONValue(Array elements) : storage_(std::move(elements)) {}
    JSONValue(Object members) : storage_(std::move(members)) {}

    // Builds an object from key-value pairs; a repeated key keeps the later value.
    static JSONValue object(std::initializer_list<std::pair<std::string, JSONValue>> members);
    static JSONValue array(std::initializer_list<JSONValue> elements);

    // Nothing when the text is not one valid JSON text (a bare scalar is fine).
    // Nesting deeper than the parser's limit is invalid, never a crash.
    static std::optional<JSONValue> parse(std::string_view text);

    // Sorted keys, bare slashes. The text "null" when any number is not finite.
    std::string jsonString(bool pretty = false) const;

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    // An integer read from text that no double holds exactly
    // (12345678901234567890): the number is its nearest double, and writing
    // it gives back the original digits.
    static JSONValue exactInteger(double nearest, std::string digits);
    // Those digits, or nullptr for every other value.
    const std::string* integerText() const { return integerText_.empty() ? nullptr : &integerText_; }

    // Direct access to the payload when the case matches, else nullptr.
    const bool* asBool() const { return std::get_if<bool>(&storage_); }
    const double* asNumber() const { return std::get_if<double>(&storage_); }
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const Array* asArray() const { return std::get_if<Array>(&storage_); }
    const Object* asObject() const { return std::get_if<Object>(&storage_); }

    // The member under the key, or nullptr (not an object, or no such key).
    const JSONValue* operator[](std::string_view key) const;

    // Lenient accessors for loosely typed peers.
    std::optional<std::string> stringValue() const;
    std::optional<double> doubleValue() const;
    std::optional<bool> boolValue() const;

    friend bool operator==(const JSONValue& a, const JSONValue& b);

private:
    std::variant<bool, double, std::string, Array, Object, std::monostate> storage_{std::monostate{}};
    std::string integerText_;  // numbers only; empty unless a double cannot hold the integer
};

}  // namespace brimlet
