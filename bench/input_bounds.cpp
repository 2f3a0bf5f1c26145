// Inputs far larger than any real one must cost linear time and bounded
// memory: a hook call for an apply_patch of 160,000 files, 100 million blank
// lines and one 512 MB line to the MCP server. Each runs the real executable.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "core/agents/AgentAppStatus.h"
#include "core/agents/AgentBridgeStore.h"

namespace {

using brimlet::bench::runProcess;

void verdict(const char* what, double value, const char* unit, double target) {
    char figure[96], bound[32];
    std::snprintf(figure, sizeof figure, "%s %.2f %s", what, value, unit);
    std::snprintf(bound, sizeof bound, "< %g %s", target, unit);
    brimlet::bench::report(figure, bound, value < target);
}

}  // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);  // a program that stops reading ends the run, not the benchmark
    char pattern[] = "/tmp/bench-input-bounds-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    std::filesystem::path data = pattern;
    setenv("BRIMLETBRIMLET_DATA_DIR", pattern, 1);
    brimlet::AgentBridgeStore store(data / "Agents");
    if (!store.saveAppStatus(brimlet::AgentAppStatus::current(true, 120, brimlet::Date::now()))) return 1;

    std::string patch = "*** Begin Patch\\n";
    for (int i = 0; i < 160000; ++i) patch += "*** Update File: src/file" + std::to_string(i) + ".cpp\\n+x\\n";
    patch += "*** End Patch";
    std::string hook = R"({"session_id":"bench","hook_event_name":"PostToolUse","cwd":"/p","tool_name":"apply_patch",)"
                       R"("tool_input":{"input":")" +
                       patch + R"("}})";
    auto patched = runProcess(BRIMLET_EXECUTABLE, {"--agent-hook", "codex"}, hook);
    verdict("hook, apply_patch of 160,000 files: CPU", patched.cpuSeconds, "s", 1);
    std::printf("%-44s %9.2f s  (wall clock, on this machine's load)\n", "", patched.milliseconds / 1000);

    auto blank = runProcess(BRIMLET_EXECUTABLE, {"--mcp"}, std::string(1 << 20, '\n'), false, 100);
    verdict("MCP, 100 million blank lines: CPU", blank.cpuSeconds, "s", 10);
    auto huge = runProcess(BRIMLET_EXECUTABLE, {"--mcp"}, std::string(1 << 20, 'x'), false, 512);
    // About three times today's figures (38 MiB, 0.2 s): keeping the line, or
    // scanning it again on each read, crosses them.
    verdict("MCP, one 512 MB line: peak memory", huge.peakMegabytes, "MiB", 100);
    verdict("MCP, one 512 MB line: CPU", huge.cpuSeconds, "s", 0.6);
    std::filesystem::remove_all(data);
    return 0;
}
