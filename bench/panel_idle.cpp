// The application with its panel closed and idle (not the first launch, so
// no greeting peek; nothing playing, pointer away): CPU time and wake-ups
// (voluntary context switches of all its threads) over 30 s unless given.
// Pass another build's executable to compare, for example the shell alone:
//   dbus-run-session -- xvfb-run -a build/bin/bench_panel_idle [seconds] [executable]
#include <dirent.h>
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

#include "BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

using brimlet::bench::cpuSeconds;

// Voluntary context switches summed over the process's threads: how often it woke.
long long wakeups(pid_t pid) {
    long long total = 0;
    std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atoll(line.c_str() + 24);
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    std::string program = argc > 2 ? argv[2] : BRIMLET_EXECUTABLE;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("skipped: no X display (run under xvfb-run -a)\n");
        return 0;
    }
    char pattern[] = "/tmp/brimlet-bench-panel-idle-XXXXXX";
    std::filesystem::path home = ::mkdtemp(pattern);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    ::setenv("BRIMLETBRIMLET_DATA_DIR", (home / "data").c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    std::filesystem::create_directories(home / "config/BrimletBrimlet");
    std::ofstream(home / "config/BrimletBrimlet/app.brimletbrimlet.json") << R"({"hasLaunchedBefore": true})";
    std::filesystem::path status = home / "data/focus-status.json";

    auto started = brimlet::bench::launchApplication(program, status);
    if (!started) return 1;
    pid_t pid = *started;
    std::this_thread::sleep_for(std::chrono::seconds(2));  // let start-up work settle

    double cpuBefore = cpuSeconds(pid);
    long long wakeupsBefore = wakeups(pid);
    auto windowStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double cpu = cpuSeconds(pid) - cpuBefore;
    long long woke = wakeups(pid) - wakeupsBefore;
    double window = std::chrono::duration<double>(Clock::now() - windowStart).count();

    // A figure from an application that died in the window means nothing.
    int exitStatus = 0;
    bool alive = ::waitpid(pid, &exitStatus, WNOHANG) == 0;
    if (alive) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &exitStatus, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);

    std::printf("%s\n", program.c_str());
    if (!alive) {
        std::printf("the application was not alive at the end of the window (status %d): no figure\n", exitStatus);
        return 1;
    }
    double percent = 100.0 * cpu / window;
    char line[160];
    std::snprintf(line, sizeof line, "closed, idle over %.1f s: CPU %.0f ms, %.3f %% of one core", window, cpu * 1000,
                  percent);
    brimlet::bench::report(line, "at most 0.5 % of one core", percent <= 0.5);
    std::printf("  %lld wake-ups (%.2f per second)\n", woke, static_cast<double>(woke) / window);
    return 0;
}
