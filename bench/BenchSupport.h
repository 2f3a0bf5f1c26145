#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace brimlet::bench {

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

// One figure with its target and the computed verdict, on one line.
inline void report(const std::string& figure, const std::string& target, bool met) {
    std::printf("%-58s target: %-26s %s\n", figure.c_str(), target.c_str(), verdict(met));
}

// One run of a program to its exit: wall time from spawn to exit, the
// child's peak resident memory, its status and (when asked) its output.
struct ProcessRun {
    double milliseconds = 0;
    double cpuSeconds = 0;  // user and system: what the run costs, however loaded the machine
    double peakMegabytes = 0;
    int status = -1;
    std::string out;
};

// `input` is sent `repeat` times, all before the output is read.
inline ProcessRun runProcess(const std::string& program, const std::vector<std::string>& arguments,
                             std::string_view input = {}, bool captureOutput = false, size_t repeat = 1) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::exit(1);
    int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, captureOutput ? out[1] : devnull, 1);
    std::vector<std::string> strings{program};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    ProcessRun run;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(devnull);
    // Input small enough for the pipe, or written before the output is read.
    for (size_t i = 0; i < repeat; ++i) {
        for (std::string_view rest = input; !rest.empty();) {
            ssize_t n = write(in[1], rest.data(), rest.size());
            if (n <= 0) break;  // the program stopped reading
            rest.remove_prefix(static_cast<size_t>(n));
        }
    }
    close(in[1]);
    char chunk[65536];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) run.out.append(chunk, static_cast<size_t>(n));
    close(out[0]);
    struct rusage usage {};
    wait4(pid, &run.status, 0, &usage);
    run.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

// CPU time of a whole process (every thread) so far, in seconds, from the
// kernel's per-process CPU clock: nanoseconds, where /proc/<pid>/stat counts
// 10 ms ticks, too coarse for an idle figure of a tenth of a percent.
inline double cpuSeconds(pid_t pid) {
    clockid_t clock;
    timespec now {};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0) return 0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Starts the application and waits until it has written `statusFile` (on its
// first event-loop turn). Nothing when it does not start within 20 s.
inline std::optional<pid_t> launchApplication(const std::string& program, const std::filesystem::path& statusFile) {
    std::string path = program;
    char* arguments[] = {path.data(), nullptr};
    auto launched = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        std::perror("posix_spawn");
        return std::nullopt;
    }
    while (!std::filesystem::exists(statusFile)) {
        if (std::chrono::steady_clock::now() - launched > std::chrono::seconds(20)) {
            std::fprintf(stderr, "the application did not start (is there an X server and a session bus?)\n");
            ::kill(pid, SIGKILL);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pid;
}

}  // namespace brimlet::bench
