#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brimlet {

// The `--agent-hook <agent>` run mode: the agent's event on standard input,
// the permission reply (if any) on standard output. Always exits 0.
namespace AgentHookCommand {

// `arguments` may or may not start with the program path; the agent word is
// the one after "--agent-hook" ("codex", else Claude Code).
int32_t run(const std::vector<std::string>& arguments);

}  // namespace AgentHookCommand

}  // namespace brimlet
