#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/storage/JSONCoding.h"

namespace brimlet {

// What one finished tool call changed in files.
struct AgentChange {
    int64_t added = 0;
    int64_t removed = 0;
    std::vector<std::string> files;  // in the order found

    friend bool operator==(const AgentChange&, const AgentChange&) = default;
};

// All three members are always written and required when read.
template <>
struct JSONCoding<AgentChange> {
    static JSONValue encode(const AgentChange& c) {
        return JSONObjectWriter().set("added", c.added).set("removed", c.removed).set("files", c.files).build();
    }
    static std::expected<AgentChange, std::string> decode(JSONView v) {
        JSONObjectReader r(v);
        AgentChange c;
        c.added = r.required<int64_t>("added");
        c.removed = r.required<int64_t>("removed");
        c.files = r.required<std::vector<std::string>>("files");
        return r.finish(std::move(c));
    }
};

}  // namespace brimlet
