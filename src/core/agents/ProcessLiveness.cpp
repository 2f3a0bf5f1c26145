/*
 * Probes a pid with signal 0, which delivers nothing, then compares start times where one was
 * recorded.
 */
#include "core/agents/ProcessLiveness.h"

#include <signal.h>

#include <cerrno>

#include "core/agents/ProcessRecord.h"

namespace brimlet::ProcessLiveness {

bool isAlive(int32_t pid) {
    // kill takes 0 and negative ids as process groups, so they stop here.
    if (pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool isSameProcess(int32_t pid, std::optional<uint64_t> startTime) {
    if (!isAlive(pid)) return false;
    if (!startTime) return true;
    auto record = ProcessRecord::read(pid);
    if (!record) return true;
    return record->startTime == *startTime;
}

}  // namespace brimlet::ProcessLiveness
