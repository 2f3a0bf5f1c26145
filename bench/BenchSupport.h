#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <signal.h>
#include <spawn.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace brimlet::bench {

// utime + stime of a process so far, in seconds, from /proc/<pid>/stat.
inline double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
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
