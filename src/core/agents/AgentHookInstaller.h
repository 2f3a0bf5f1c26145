#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/agents/AgentKind.h"
#include "core/storage/JSONValue.h"

namespace brimlet {

// The pure rules of our hook entries in the agents' settings documents: the
// event lists, the command and script texts, and how entries are recognised,
// added and removed. No file access.
namespace AgentHookInstaller {

// The script's file name, and the mark that tells a handler is ours.
inline constexpr std::string_view scriptName = "brimletbrimlet-hook";
// Seconds the agent gives the hook: a permission request, every other event.
inline constexpr int permissionTimeout = 660;
inline constexpr int eventTimeout = 15;

const std::vector<std::string>& events(AgentKind agent);

// The quoted script path, a space, and the agent's name.
std::string command(std::string_view scriptPath, AgentKind agent);
// Single-quoted for a POSIX shell; a quote inside becomes '\''.
std::string shellQuote(std::string_view text);
// The hook script that hands the event to the executable in hook mode.
std::string script(std::string_view appExecutable);

// A handler object whose "command" text contains scriptName.
bool isOurs(const JSONValue& handler);

// Our groups appended once per event of the agent (ours removed first from
// every event); everything else of the document is kept.
JSONValue install(const JSONValue* document, AgentKind agent, std::string_view command);
// The document without our handlers; groups and events left empty by that go.
JSONValue uninstall(const JSONValue& document);

std::set<std::string> installedEvents(const JSONValue* document);
bool isInstalled(const JSONValue* document, AgentKind agent);

}  // namespace AgentHookInstaller

}  // namespace brimlet
