/*
 * Carries the user's answer to the hook that waits for it, as a JSON file named after the id. The
 * constructor and both directions of the codec cover the same four members, so a new member has to
 * be added to each of them.
 */
#pragma once

#include <optional>
#include <string>

#include "core/agents/AgentDecision.h"
#include "core/storage/Date.h"
#include "core/storage/JSONCoding.h"

namespace brimlet {

// The user's answer to one parked permission request, as a decision file.
struct AgentDecisionRecord {
    std::string id;  // the request's id
    // A default-built record grants nothing: terminal leaves the question to the agent's own
    // prompt.
    AgentDecision decision = AgentDecision::terminal;
    std::optional<std::string> message;  // the reason given with a denial
    Date date;

    AgentDecisionRecord() = default;
    AgentDecisionRecord(std::string id, AgentDecision decision, std::optional<std::string> message, Date date)
        : id(std::move(id)), decision(decision), message(std::move(message)), date(date) {}

    friend bool operator==(const AgentDecisionRecord&, const AgentDecisionRecord&) = default;
};

template <>
struct JSONCoding<AgentDecisionRecord> {
    static JSONValue encode(const AgentDecisionRecord& d) {
        return JSONObjectWriter()
            .set("id", d.id)
            .set("decision", d.decision)
            .set("message", d.message)
            .set("date", d.date)
            .build();
    }
    static std::expected<AgentDecisionRecord, std::string> decode(JSONView v) {
        JSONObjectReader r(v);
        AgentDecisionRecord d;
        d.id = r.required<std::string>("id");
        d.decision = r.required<AgentDecision>("decision");
        // Only the message may be absent; an answer without a reason has none to write.
        d.message = r.optional<std::string>("message");
        d.date = r.required<Date>("date");
        return r.finish(std::move(d));
    }
};

}  // namespace brimlet
