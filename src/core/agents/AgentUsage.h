/*
 * Holds a session's token counts and limits, and converts them to and from JSON. The transcript
 * parser fills the record, and encode and decode have to agree on the key names and on which
 * values may be absent.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "core/storage/JSONCoding.h"

namespace brimlet {

// Token usage of a session, read from the agent's transcript.
struct AgentUsage {
    int64_t inputTokens = 0;
    int64_t outputTokens = 0;
    int64_t cacheReadTokens = 0;
    int64_t cacheWriteTokens = 0;
    int64_t contextTokens = 0;  // tokens in the current context
    // Empty until a positive window size is read, so an unknown size is not mistaken for zero.
    std::optional<int64_t> contextWindow;
    // Empty means no figure has been read, which differs from 0 percent used.
    std::optional<double> primaryLimitPercent;
    std::optional<double> secondaryLimitPercent;

    // Input, output, cache read and cache write (not the context); saturates.
    int64_t totalTokens() const;

    friend bool operator==(const AgentUsage&, const AgentUsage&) = default;
};

template <>
struct JSONCoding<AgentUsage> {
    static JSONValue encode(const AgentUsage& u) {
        return JSONObjectWriter()
            .set("inputTokens", u.inputTokens)
            .set("outputTokens", u.outputTokens)
            .set("cacheReadTokens", u.cacheReadTokens)
            .set("cacheWriteTokens", u.cacheWriteTokens)
            .set("contextTokens", u.contextTokens)
            .set("contextWindow", u.contextWindow)
            .set("primaryLimitPercent", u.primaryLimitPercent)
            .set("secondaryLimitPercent", u.secondaryLimitPercent)
            .build();
    }
    static std::expected<AgentUsage, std::string> decode(JSONView v) {
        JSONObjectReader r(v);
        AgentUsage u;
        // The five counts are required: zero is written out as a number, so a missing key is an
        // error and not a zero.
        u.inputTokens = r.required<int64_t>("inputTokens");
        u.outputTokens = r.required<int64_t>("outputTokens");
        u.cacheReadTokens = r.required<int64_t>("cacheReadTokens");
        u.cacheWriteTokens = r.required<int64_t>("cacheWriteTokens");
        u.contextTokens = r.required<int64_t>("contextTokens");
        // These three may be absent, matching the optional fields.
        u.contextWindow = r.optional<int64_t>("contextWindow");
        u.primaryLimitPercent = r.optional<double>("primaryLimitPercent");
        u.secondaryLimitPercent = r.optional<double>("secondaryLimitPercent");
        return r.finish(std::move(u));
    }
};

}  // namespace brimlet
