// The idle application: no panel open, nothing playing. Measures the time
// from launch to the first turn of the event loop (the launch-time restore
// writes focus-status.json on that turn), then CPU time and resident memory
// over an idle window (30 s unless given). Run under a session bus and an X
// server: dbus-run-session -- xvfb-run -a build/bin/bench_app_idle [seconds]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

using brimlet::bench::cpuSeconds;

// A "VmRSS"-style line of /proc/<pid>/status, in MB.
double statusMegabytes(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1) / 1024.0;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("skipped: no X display (run under xvfb-run -a)\n");
        return 0;
    }
    char pattern[] = "/tmp/brimlet-bench-idle-XXXXXX";
    std::filesystem::path home = ::mkdtemp(pattern);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    ::setenv("BRIMLETBRIMLET_DATA_DIR", (home / "data").c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    std::filesystem::path status = home / "data/focus-status.json";

    std::string program = BRIMLET_EXECUTABLE;
    auto launched = Clock::now();
    auto started = brimlet::bench::launchApplication(program, status);
    if (!started) return 1;
    pid_t pid = *started;
    double startup = std::chrono::duration<double, std::milli>(Clock::now() - launched).count();

    std::this_thread::sleep_for(std::chrono::seconds(2));  // let start-up work settle
    double cpuBefore = cpuSeconds(pid);
    auto windowStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double cpuAfter = cpuSeconds(pid);
    double window = std::chrono::duration<double>(Clock::now() - windowStart).count();
    double rss = statusMegabytes(pid, "VmRSS");
    double peak = statusMegabytes(pid, "VmHWM");
    double percent = 100.0 * (cpuAfter - cpuBefore) / window;

    ::kill(pid, SIGTERM);
    int exitStatus = 0;
    ::waitpid(pid, &exitStatus, 0);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);

    std::printf("start-up to the first event-loop turn: %.1f ms\n", startup);
    std::printf("idle CPU over %.1f s: %.3f %% of one core (target < 0.5 %%): %s\n", window, percent,
                percent < 0.5 ? "met" : "NOT met");
    std::printf("resident memory: %.1f MB, peak %.1f MB (target < 80 MB): %s\n", rss, peak,
                rss < 80 ? "met" : "NOT met");
    std::printf("exit after SIGTERM: %d\n", WIFEXITED(exitStatus) ? WEXITSTATUS(exitStatus) : -1);
    return 0;
}
