/*
 * Builds the status of the calling process; when its process record cannot be read, the start time
 * stays unset and the pid stands alone.
 */
#include "core/agents/AgentAppStatus.h"

#include <unistd.h>

#include "core/agents/ProcessRecord.h"

namespace brimlet {

AgentAppStatus AgentAppStatus::current(bool approvalsEnabled, double waitSeconds, Date now) {
    auto pid = static_cast<int32_t>(::getpid());
    std::optional<uint64_t> startTime;
    if (auto record = ProcessRecord::read(pid)) startTime = record->startTime;
    return AgentAppStatus(pid, approvalsEnabled, waitSeconds, now, startTime);
}

}  // namespace brimlet
