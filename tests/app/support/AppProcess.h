#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brimlet::test {

// The built application running in the background, for end-to-end tests.
// Standard output and error go to a log file read on demand; the process is
// killed when the object goes away.
class AppProcess {
public:
    AppProcess(const std::vector<std::string>& arguments,
               const std::map<std::string, std::optional<std::string>>& env = {});
    // Another program (a desktop piece) by its full path, run the same way.
    AppProcess(const std::string& executable, const std::vector<std::string>& arguments,
               const std::map<std::string, std::optional<std::string>>& env = {});
    ~AppProcess();

    pid_t pid() const { return pid_; }
    bool running();
    // Sends the signal and waits for the exit; the exit status, or 128 + signal,
    // or nothing when it did not exit in time.
    std::optional<int> stop(int signal, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    std::string log() const;

    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string logPath_;
};

// Polls the condition until it holds or the timeout passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// Whether the process has the file open (read from /proc).
bool holdsOpen(pid_t pid, const std::filesystem::path& file);

// Whether some client owns the name on the session bus.
bool busNameHasOwner(const std::string& name);

}  // namespace brimlet::test
