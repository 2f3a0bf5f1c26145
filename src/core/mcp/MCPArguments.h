#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/storage/JSONValue.h"

namespace brimlet {

// The arguments of one tool call, read in the three lenient forms of
// JSONValue. Only an object carries arguments; for anything else every
// argument is absent, and so is a member with no value in the form asked.
class MCPArguments {
public:
    explicit MCPArguments(const JSONValue& arguments) : arguments_(arguments.isObject() ? &arguments : nullptr) {}

    std::optional<std::string> text(std::string_view key) const {
        const JSONValue* member = find(key);
        return member ? member->stringValue() : std::nullopt;
    }
    std::optional<double> number(std::string_view key) const {
        const JSONValue* member = find(key);
        return member ? member->doubleValue() : std::nullopt;
    }
    std::optional<bool> boolean(std::string_view key) const {
        const JSONValue* member = find(key);
        return member ? member->boolValue() : std::nullopt;
    }

private:
    const JSONValue* find(std::string_view key) const { return arguments_ ? (*arguments_)[key] : nullptr; }

    const JSONValue* arguments_;
};

}  // namespace brimlet
