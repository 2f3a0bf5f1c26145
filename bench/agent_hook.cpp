// A hook call that only reports an event, against a bare /bin/true, in one
// run. The hook finds a live application (this process) in app.json, parses
// the event and posts it on the session bus; run under dbus-run-session.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/agents/AgentAppStatus.h"
#include "core/agents/AgentBridgeStore.h"

namespace {

double runOnce(const char* program, std::vector<std::string> arguments, const std::string& input) {
    return brimlet::bench::runWithInput(program, std::move(arguments), input).wallSeconds * 1000;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    std::vector<double> hook, bare, quiet;
    for (int i = 0; i < 5; ++i) runOnce(BRIMLET_EXECUTABLE, {"--agent-hook", "claude"}, event);  // warm caches
    for (int i = 0; i < rounds; ++i) {
        hook.push_back(runOnce(BRIMLET_EXECUTABLE, {"--agent-hook", "claude"}, event));
        bare.push_back(runOnce("/bin/true", {}, ""));
    }
    // The same call with no application running: everything but the bus post.
    store.removeAppStatus();
    for (int i = 0; i < rounds; ++i) quiet.push_back(runOnce(BRIMLET_EXECUTABLE, {"--agent-hook", "claude"}, event));
    double h = median(hook), t = median(bare);
    std::printf("hook call reporting an event: median %.2f ms over %d runs\n", h, rounds);
    std::printf("/bin/true:                    median %.2f ms over %d runs\n", t, rounds);
    std::printf("ratio hook / true:            %.2fx\n", h / t);
    std::printf("hook call, no application:    median %.2f ms (%.2fx /bin/true): the rest is the session-bus post\n",
                median(quiet), median(quiet) / t);
    std::filesystem::remove_all(data);
    return 0;
}
