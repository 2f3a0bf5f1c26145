// The idle application: no panel open, nothing playing. Measures the time
// from launch to the first turn of the event loop (the launch-time restore
// writes focus-status.json on that turn), then CPU time and resident memory
// over an idle window (10 s unless given) after the first-launch greeting,
// and the wake-ups of all its threads, and reports the median of several
// starts (3 unless given). Run under a
// session bus and an X server:
//   dbus-run-session -- xvfb-run -a build/bin/bench_app_idle [seconds] [starts]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// Times the application's threads went to sleep and were woken since they
// started: the voluntary context switches of every thread, summed.
long wakeUps(pid_t pid) {
    long total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atol(line.c_str() + 24);
    }
    return total;
}

// One first launch: the greeting peek (shown 1.2 s after start, for 6 s) runs
// its course before the idle window opens.
struct IdleRun {
    bool ok = false;
    double startupMs = 0, cpuPercent = 0, rssMB = 0, peakMB = 0, wakeUpsPerSecond = 0;
    int exitCode = -1;
};

IdleRun measureOnce(int seconds) {
    IdleRun run;
    char pattern[] = "/tmp/brimlet-bench-idle-XXXXXX";
    std::filesystem::path home = ::mkdtemp(pattern);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    ::setenv("BRIMLETBRIMLET_DATA_DIR", (home / "data").c_str(), 1);
    std::filesystem::path status = home / "data/focus-status.json";

    auto launched = Clock::now();
    auto started = brimlet::bench::launchApplication(BRIMLET_EXECUTABLE, status);
    if (!started) return run;
    pid_t pid = *started;
    run.startupMs = std::chrono::duration<double, std::milli>(Clock::now() - launched).count();

    std::this_thread::sleep_for(std::chrono::seconds(10));  // the greeting ends, start-up work settles
    double cpuBefore = cpuSeconds(pid);
    long wokenBefore = wakeUps(pid);
    auto windowStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double cpuAfter = cpuSeconds(pid);
    long wokenAfter = wakeUps(pid);
    double window = std::chrono::duration<double>(Clock::now() - windowStart).count();
    run.wakeUpsPerSecond = double(wokenAfter - wokenBefore) / window;
    run.rssMB = statusMegabytes(pid, "VmRSS");
    run.peakMB = statusMegabytes(pid, "VmHWM");
    run.cpuPercent = 100.0 * (cpuAfter - cpuBefore) / window;

    int exitStatus = 0;
    run.ok = ::waitpid(pid, &exitStatus, WNOHANG) == 0;  // alive through the window
    if (run.ok) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &exitStatus, 0);
    }
    run.exitCode = WIFEXITED(exitStatus) ? WEXITSTATUS(exitStatus) : -1;
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    int starts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("skipped: no X display (run under xvfb-run -a)\n");
        return 0;
    }
    ::unsetenv("QT_QPA_PLATFORM");
    std::vector<double> startup, cpu, rss, peak, wakes;
    bool exitsCleanly = true;
    for (int i = 0; i < starts; ++i) {
        IdleRun run = measureOnce(seconds);
        if (!run.ok) {
            std::printf("start %d: the application did not stay alive through the window\n", i + 1);
            return 1;
        }
        startup.push_back(run.startupMs);
        cpu.push_back(run.cpuPercent);
        rss.push_back(run.rssMB);
        peak.push_back(run.peakMB);
        wakes.push_back(run.wakeUpsPerSecond);
        exitsCleanly = exitsCleanly && run.exitCode == 0;
    }
    using brimlet::bench::median;
    char line[160];
    std::printf("medians of %d first launches, idle window of %d s after the greeting\n", starts, seconds);
    std::printf("start-up to the first event-loop turn: %.1f ms\n", median(startup));
    std::snprintf(line, sizeof line, "idle CPU: %.3f %% of one core", median(cpu));
    brimlet::bench::report(line, "below 0.08 % of one core", median(cpu) < 0.08);
    std::snprintf(line, sizeof line, "idle wake-ups of all threads: %.2f per second", median(wakes));
    brimlet::bench::report(line, "at most 0.1 per second", median(wakes) <= 0.1);
    std::snprintf(line, sizeof line, "resident memory: %.1f MB (peak %.1f MB)", median(rss), median(peak));
    brimlet::bench::report(line, "below 80 MB", median(rss) < 80);
    brimlet::bench::report("exit after SIGTERM", "status 0 every time", exitsCleanly);
    return 0;
}
