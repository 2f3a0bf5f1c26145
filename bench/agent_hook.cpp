// A hook call that only reports an event, against a bare /bin/true, in one
// run. The hook finds a live application (this process) in app.json, parses
// the event and posts it on the session bus; run under dbus-run-session.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/agents/AgentAppStatus.h"
#include "core/agents/AgentBridgeStore.h"

#include "BenchSupport.h"

namespace {

using brimlet::bench::median;
using brimlet::bench::report;

double runOnce(const char* program, std::vector<std::string> arguments, const std::string& input) {
    return brimlet::bench::runProcess(program, arguments, input).milliseconds;
}

}  // namespace

int main() {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) std::fprintf(stderr, "note: no session bus; the post does nothing\n");
    char pattern[] = "/tmp/bench-agent-hook-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    std::filesystem::path data = pattern;
    setenv("BRIMLETBRIMLET_DATA_DIR", pattern, 1);
    brimlet::AgentBridgeStore store(data / "Agents");
    if (!store.saveAppStatus(brimlet::AgentAppStatus::current(true, 120, brimlet::Date::now()))) return 1;

    const std::string event =
        R"({"session_id":"bench","hook_event_name":"PostToolUse","cwd":"/home/u/project","tool_name":"Edit",)"
        R"("tool_input":{"file_path":"/home/u/project/src/main.cpp","old_string":"a\nb\nc","new_string":"a\nx\nc"},)"
        R"("tool_response":{"filePath":"/home/u/project/src/main.cpp"}})";
    const int rounds = 60;
    std::vector<double> hook, bare, quiet, quietBare;
    for (int i = 0; i < 5; ++i) runOnce(BRIMLET_EXECUTABLE, {"--agent-hook", "claude"}, event);  // warm caches
    // Each run of the hook beside a run of /bin/true, so machine noise hits both alike.
    for (int i = 0; i < rounds; ++i) {
        hook.push_back(runOnce(BRIMLET_EXECUTABLE, {"--agent-hook", "claude"}, event));
        bare.push_back(runOnce("/bin/true", {}, ""));
    }
    // The same call with no application running: everything but the bus post.
    store.removeAppStatus();
    for (int i = 0; i < rounds; ++i) {
        quiet.push_back(runOnce(BRIMLET_EXECUTABLE, {"--agent-hook", "claude"}, event));
        quietBare.push_back(runOnce("/bin/true", {}, ""));
    }
    double h = median(hook), t = median(bare), q = median(quiet), qt = median(quietBare);
    char line[160];
    std::printf("/bin/true: median %.2f ms (beside the reporting runs), %.2f ms (beside the quiet runs)\n", t, qt);
    std::snprintf(line, sizeof line, "hook call reporting an event: %.2f ms, %.2fx /bin/true", h, h / t);
    report(line, "at most 2x /bin/true", h / t <= 2);
    std::snprintf(line, sizeof line, "hook call, no application: %.2f ms, %.2fx /bin/true", q, q / qt);
    report(line, "at most 2x /bin/true", q / qt <= 2);
    std::printf("anchors (not run here): a Node hook costs about 75x /bin/true, a Python one about 50x\n");
    std::filesystem::remove_all(data);
    return 0;
}
