/*
 * Runs a window manager as a child process for as long as its object lives. The constructor
 * blocks, polling until the manager answers or 30 seconds pass; on a timeout running() stays
 * false, and the destructor still ends the child.
 */
#include "support/PrivateDesktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace brimlet::test {

namespace {

pid_t spawn(std::vector<std::string> arguments, int keepFd = -1) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
    }
    // Keeps the long-lived child from holding the test's pipes and sockets open, which would hide
    // their end from a reader.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

void end(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Allows about 2 seconds (100 waits of 20 ms) for a normal exit before SIGKILL; waitpid also
    // reaps the child.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

WindowManager::WindowManager() {
    pid_ = spawn({"openbox", "--sm-disable"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (runProcess("/usr/bin/wmctrl", {"-m"}).status == 0) {
            running_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

WindowManager::~WindowManager() {
    end(pid_);
}

}  // namespace brimlet::test
