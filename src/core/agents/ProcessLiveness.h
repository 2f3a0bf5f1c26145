#pragma once

#include <cstdint>
#include <optional>

namespace brimlet {

namespace ProcessLiveness {

// Greater than 0 and signal 0 reaches it (or is refused with EPERM: another
// user's process is alive too).
bool isAlive(int32_t pid);

// Alive, and when a start time was recorded, still the process that started
// then rather than a later one that reuses the id. A record that cannot be
// read (a /proc mounted with hidepid) falls back to the plain test.
bool isSameProcess(int32_t pid, std::optional<uint64_t> startTime);

}  // namespace ProcessLiveness

}  // namespace brimlet
