#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/storage/JSONValue.h"

namespace brimlet {

// A tool call in words: "Edit" + "README.md", with a longer detail.
struct AgentToolDescription {
    std::string verb;
    std::optional<std::string> subject;
    std::optional<std::string> detail;

    // The verb, then a space and the subject when there is one.
    std::string activity() const;

    friend bool operator==(const AgentToolDescription&, const AgentToolDescription&) = default;
};

// Turns the tool calls that agents report into descriptions. Pure functions.
namespace AgentToolDescriber {

// A missing input counts as JSON null.
AgentToolDescription describe(std::string_view toolName, const JSONValue* input);

// The command of a shell call: "command" or "cmd", as text or as an argument
// list (the script of a trailing "sh -c script" when there is one).
std::optional<std::string> shellCommand(const JSONValue& input);

// The patch text of a patch call, wherever the agent put it.
std::optional<std::string> patchText(const JSONValue& input);

// Up to 8 lines of each side, prefixed "- " and "+ ".
std::string diffPreview(std::string_view oldText, std::string_view newText);

}  // namespace AgentToolDescriber

}  // namespace brimlet
