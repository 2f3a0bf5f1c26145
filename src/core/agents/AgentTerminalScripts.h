#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/agents/AgentTerminal.h"

namespace brimlet {

// The scripts that type into and raise the two scriptable terminal
// applications of the other desktop. Kept as tested texts; nothing on Linux
// runs them.
namespace AgentTerminalScripts {

inline constexpr std::string_view itermBundleID = "com.googlecode.iterm2";
inline constexpr std::string_view terminalBundleID = "com.apple.Terminal";

// "Apple_Terminal" and "iTerm.app" name the two; anything else nothing.
std::optional<std::string> bundleID(const std::optional<std::string>& program);
// The terminal's bundle identifier, else the one its program names.
std::optional<std::string> bundleID(const AgentTerminal& terminal);

// For a script string: backslashes doubled, then double quotes escaped.
std::string quoted(std::string_view text);

std::string itermType(std::string_view tty, std::string_view text);
std::string terminalType(std::string_view tty, std::string_view text);
std::string itermFocus(std::string_view tty);
std::string terminalFocus(std::string_view tty);

}  // namespace AgentTerminalScripts

}  // namespace brimlet
