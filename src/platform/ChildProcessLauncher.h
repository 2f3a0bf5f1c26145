#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace brimlet {

struct ProcessRequest {
    std::string executable;              // full path
    std::vector<std::string> arguments;  // without the program name
    std::optional<std::string> currentDirectory;
    // After this the child (and its process group) is killed.
    std::chrono::milliseconds timeLimit{10000};
};

struct ProcessOutcome {
    int status = -1;     // exit status; -1 when it could not start or was killed
    std::string output;  // standard output and error together, raw bytes
    bool timedOut = false;
    bool launched = false;
};

// Runs a child process with one pipe for its standard output and error and
// waits for it, never longer than the request's time limit; or starts one
// and lets it run.
class ChildProcessLauncher {
public:
    virtual ~ChildProcessLauncher() = default;
    virtual ProcessOutcome run(const ProcessRequest& request) = 0;
    // Starts a program that outlives the request (an application the user
    // launched): no pipes, a session of its own, reaped when it ends; the
    // time limit does not apply. Whether it started.
    virtual bool start(const ProcessRequest& request) = 0;
};

}  // namespace brimlet
