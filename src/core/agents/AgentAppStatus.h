#pragma once

#include <cstdint>
#include <optional>

#include "core/storage/Date.h"
#include "core/storage/JSONCoding.h"

namespace brimlet {

// The running application's status in "app.json": whether anybody is there
// to answer a permission request, and for how long hooks may wait.
struct AgentAppStatus {
    int32_t pid = 0;
    bool approvalsEnabled = true;
    double waitSeconds = 120;
    Date updatedAt;
    // The application process's start time (clock ticks after boot), so a
    // hook can tell the live application from a later process that reuses
    // the pid of a crashed one. Older readers ignore the key.
    std::optional<uint64_t> processStartTime;

    AgentAppStatus() = default;
    AgentAppStatus(int32_t pid, bool approvalsEnabled, double waitSeconds, Date updatedAt,
                   std::optional<uint64_t> processStartTime = std::nullopt)
        : pid(pid),
          approvalsEnabled(approvalsEnabled),
          waitSeconds(waitSeconds),
          updatedAt(updatedAt),
          processStartTime(processStartTime) {}

    // The status of this process, with its start time read from /proc.
    static AgentAppStatus current(bool approvalsEnabled, double waitSeconds, Date now);

    friend bool operator==(const AgentAppStatus&, const AgentAppStatus&) = default;
};

template <>
struct JSONCoding<AgentAppStatus> {
    static JSONValue encode(const AgentAppStatus& s) {
        return JSONObjectWriter()
            .set("pid", s.pid)
            .set("approvalsEnabled", s.approvalsEnabled)
            .set("waitSeconds", s.waitSeconds)
            .set("updatedAt", s.updatedAt)
            .set("processStartTime", s.processStartTime)
            .build();
    }
    static std::expected<AgentAppStatus, std::string> decode(JSONView v) {
        JSONObjectReader r(v);
        AgentAppStatus s;
        s.pid = r.required<int32_t>("pid");
        s.approvalsEnabled = r.required<bool>("approvalsEnabled");
        s.waitSeconds = r.required<double>("waitSeconds");
        s.updatedAt = r.required<Date>("updatedAt");
        // An unusable start time only weakens the liveness test; it never hides the status.
        if (auto start = v.member("processStartTime"); start && start->number())
            s.processStartTime = JSONCoding<uint64_t>::checkedInteger(*start->number());
        return r.finish(std::move(s));
    }
};

}  // namespace brimlet
