#pragma once

#include <functional>
#include <string>

namespace brimlet {

// A tool's name and description, as the help pane for AI assistants lists them.
struct MCPToolInfo {
    std::string name;
    std::string description;

    friend bool operator==(const MCPToolInfo&, const MCPToolInfo&) = default;
};

}  // namespace brimlet

template <>
struct std::hash<brimlet::MCPToolInfo> {
    size_t operator()(const brimlet::MCPToolInfo& info) const noexcept {
        size_t a = std::hash<std::string>()(info.name);
        return a ^ (std::hash<std::string>()(info.description) + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
    }
};
