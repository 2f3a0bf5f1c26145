#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brimlet {

// The fields of a process's /proc/<pid>/stat line that the agents need.
struct ProcessRecord {
    int32_t pid = 0;
    int32_t parentPID = 0;
    uint32_t terminalDevice = 0;  // tty_nr: 0 when there is no controlling terminal
    uint64_t startTime = 0;       // clock ticks after boot; tells a reused pid apart

    // Nothing when the process is gone or its record cannot be read.
    static std::optional<ProcessRecord> read(int32_t pid);
    // Parses one stat line; the command name may hold spaces and parentheses.
    static std::optional<ProcessRecord> parse(std::string_view statLine);

    friend bool operator==(const ProcessRecord&, const ProcessRecord&) = default;
};

}  // namespace brimlet
