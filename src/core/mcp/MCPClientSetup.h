#pragma once

#include <string>
#include <string_view>

namespace brimlet {

// The texts a user copies to register the MCP server with a client.
namespace MCPClientSetup {

// Where the executable is installed when the running one cannot be read.
inline constexpr std::string_view fallbackExecutable = "/usr/bin/brimletbrimlet";

// The command-line executable, else the fallback.
std::string executablePath();
// The path as one word of a POSIX shell: single-quoted unless it holds only
// characters no shell interprets.
std::string shellQuoted(std::string_view text);
// "claude mcp add brimletbrimlet -- <path> --mcp", safe to paste.
std::string claudeCommand(std::string_view executable);
// The "mcpServers" object for other clients; every control character, quote
// and backslash of the path escaped.
std::string configSnippet(std::string_view executable);

}  // namespace MCPClientSetup

}  // namespace brimlet
