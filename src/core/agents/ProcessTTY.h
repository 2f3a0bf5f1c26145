#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/agents/ProcessRecord.h"

namespace brimlet {

// The terminal device of the agent that ran the hook.
namespace ProcessTTY {

// Walks up from this process (at most eight processes) to the first with a
// controlling terminal, and names its device: "/dev/pts/3".
std::optional<std::string> controllingTerminal();

// The same walk over any process table, for tests.
std::optional<std::string> controllingTerminal(int32_t startPID,
                                               const std::function<std::optional<ProcessRecord>(int32_t)>& readRecord,
                                               const std::function<std::optional<std::string>(uint32_t)>& deviceName);

// "/dev/pts/3" for a tty_nr, when such a character device exists.
std::optional<std::string> deviceName(uint32_t terminalDevice);

}  // namespace ProcessTTY

}  // namespace brimlet
