#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/agents/AgentKind.h"
#include "core/agents/AgentUsage.h"
#include "core/storage/JSONValue.h"

namespace brimlet {

// Turns transcript lines (JSON Lines) into a session's token usage, by the
// rules of the agent that writes them. Lines without usage are skipped by a
// substring test before any parsing.
struct AgentTranscriptParser {
    // The counts last recorded for one Claude Code message.
    struct MessageUsage {
        int64_t input = 0;
        int64_t output = 0;
        int64_t cacheRead = 0;
        int64_t cacheWrite = 0;
        friend bool operator==(const MessageUsage&, const MessageUsage&) = default;
    };

    AgentKind agent = AgentKind::claude;
    AgentUsage usage;
    // Claude Code writes a message again as its counts grow: each counts once.
    std::unordered_map<std::string, MessageUsage> messages;
    int64_t anonymous = 0;  // Claude Code usage lines without a message key

    explicit AgentTranscriptParser(AgentKind agent) : agent(agent) {}

    void consume(std::string_view line);

    // A token count: a number, or a text holding one, truncated toward zero;
    // anything else, and any value that is not finite, gives 0. Huge values
    // saturate at the 64-bit range.
    static int64_t integer(const JSONValue* value);

private:
    void consumeClaude(std::string_view line);
    void consumeCodex(std::string_view line);
};

}  // namespace brimlet
