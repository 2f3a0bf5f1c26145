// Inputs far larger than any real one must cost linear time and bounded
// memory: a hook call for an apply_patch of 160,000 files, 100 million blank
// lines and one 512 MB line to the MCP server. Each runs the real executable.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/agents/AgentAppStatus.h"
#include "core/agents/AgentBridgeStore.h"

extern char** environ;

namespace {

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system: what the call costs, however loaded the machine
    double peakMiB = 0;
};

// Feeds `input` (repeated `repeat` times) to the program's standard input.
Run run(std::vector<std::string> arguments, const std::string& input, size_t repeat = 1) {
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) std::exit(1);
    int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, devnull, 1);
    std::vector<char*> argv{const_cast<char*>(BRIMLET_EXECUTABLE)};
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, BRIMLET_EXECUTABLE, &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
    close(in[0]);
    for (size_t i = 0; i < repeat; ++i) {
        std::string_view rest = input;
        while (!rest.empty()) {
            ssize_t n = write(in[1], rest.data(), rest.size());
            if (n <= 0) std::exit(1);
            rest.remove_prefix(static_cast<size_t>(n));
        }
    }
    close(in[1]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Run result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    posix_spawn_file_actions_destroy(&actions);
    close(devnull);
    return result;
}

void verdict(const char* what, double value, const char* unit, double target) {
    std::printf("%-44s %9.2f %s  (target < %.0f %s: %s)\n", what, value, unit, target, unit,
                value < target ? "met" : "NOT met");
}

}  // namespace

int main() {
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
    Run patched = run({"--agent-hook", "codex"}, hook);
    verdict("hook, apply_patch of 160,000 files: CPU", patched.cpuSeconds, "s", 1);
    std::printf("%-44s %9.2f s  (wall clock, on this machine's load)\n", "", patched.seconds);

    Run blank = run({"--mcp"}, std::string(1 << 20, '\n'), 100);
    verdict("MCP, 100 million blank lines: CPU", blank.cpuSeconds, "s", 10);
    Run huge = run({"--mcp"}, std::string(1 << 20, 'x'), 512);
    verdict("MCP, one 512 MB line: peak memory", huge.peakMiB, "MiB", 256);
    verdict("MCP, one 512 MB line: CPU", huge.cpuSeconds, "s", 10);
    std::filesystem::remove_all(data);
    return 0;
}
