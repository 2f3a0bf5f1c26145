#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/agents/AgentChange.h"
#include "core/storage/JSONValue.h"

namespace brimlet {

// Counts the lines and files that one finished tool call changed.
namespace AgentChangeCounter {

// Nothing for a call that edits no file (a shell command without a patch).
std::optional<AgentChange> change(std::string_view toolName, const JSONValue* input, const JSONValue* response);

// Lines of a text; a final line feed starts no further line. 0 for "".
int64_t lineCount(std::string_view text);

// Lines added and removed between two texts, after equal leading and trailing lines.
std::pair<int64_t, int64_t> diffCount(std::string_view oldText, std::string_view newText);

// The counts and touched paths of a "*** Begin Patch" text.
AgentChange patchChange(std::string_view patch);

}  // namespace AgentChangeCounter

}  // namespace brimlet
