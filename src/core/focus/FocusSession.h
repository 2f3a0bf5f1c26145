#pragma once

#include <expected>
#include <optional>
#include <string>

#include "core/focus/FocusMode.h"
#include "core/storage/Date.h"
#include "core/storage/JSONCoding.h"

namespace brimlet {

// The record of one finished focus session, as kept in focus-sessions.json.
struct FocusSession {
    std::string id;  // upper-case UUID text
    Date startedAt;
    Date endedAt;
    double duration = 0;  // running time without pauses; a countdown's is at most its target
    FocusMode mode = FocusMode::countdown;
    std::optional<std::string> label;
    bool completed = false;  // a countdown whose running time reached its target

    friend bool operator==(const FocusSession&, const FocusSession&) = default;
};

template <>
struct JSONCoding<FocusSession> {
    static JSONValue encode(const FocusSession& s);
    static std::expected<FocusSession, std::string> decode(JSONView v);
};

}  // namespace brimlet
