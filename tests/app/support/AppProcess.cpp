/*
 * Forks and execs a program with its output going to a temporary log file, then follows the child
 * until it has been reaped. running() does the reaping and keeps the decoded result in status_;
 * waitForExit and stop reach it by polling through waitUntil. Once status_ is set, no method
 * signals or waits for that pid again. The free functions at the end are separate probes of a
 * process's open files and of the session bus.
 */
#include "support/AppProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/TestSupport.h"

namespace brimlet::test {

namespace {

// Folds both ways of ending into one number: an exit code of 3 stays 3, while death by SIGKILL (9)
// gives 137.
int decodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

AppProcess::AppProcess(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::optional<std::string>>& env)
    : AppProcess(BRIMLET_EXECUTABLE, arguments, env) {}

AppProcess::AppProcess(const std::string& executable, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::optional<std::string>>& env) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array and logPath_
    // can only be copied afterwards.
    char pattern[] = "/tmp/brimlet-app-log-XXXXXX";
    int logFD = ::mkstemp(pattern);
    logPath_ = pattern;
    pid_ = ::fork();
    // The child never leaves this branch: execv replaces it, or _exit(127) ends it without running
    // the exit handlers inherited from the test.
    if (pid_ == 0) {
        for (const auto& [name, value] : env) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(logFD, STDOUT_FILENO);
        ::dup2(logFD, STDERR_FILENO);
        std::vector<char*> argv;
        std::string program = executable;
        argv.push_back(program.data());
        // argv only points into these strings, so the copies have to live until execv.
        std::vector<std::string> copies = arguments;
        for (auto& argument : copies) argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(logFD);
}

AppProcess::~AppProcess() {
    // A reaped child is left alone because its pid may belong to another process by now. Otherwise
    // the blocking wait after SIGKILL keeps a zombie from staying behind.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ::unlink(logPath_.c_str());
}

bool AppProcess::running() {
    if (status_) return false;
    int status = 0;
    // WNOHANG makes this return 0 at once while the child is still running.
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        status_ = decodeStatus(status);
        return false;
    }
    return true;
}

std::optional<int> AppProcess::waitForExit(std::chrono::milliseconds timeout) {
    // The result can be ignored: status_ is filled exactly when running() saw the exit, and stays
    // empty on a timeout.
    waitUntil([this] { return !running(); }, timeout);
    return status_;
}

std::optional<int> AppProcess::stop(int signal, std::chrono::milliseconds timeout) {
    if (running()) ::kill(pid_, signal);
    return waitForExit(timeout);
}

std::string AppProcess::log() const {
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last check catches a condition that came true during the final sleep, and gives a zero
    // timeout its single try.
    return condition();
}

bool holdsOpen(pid_t pid, const std::filesystem::path& file) {
    std::error_code ec;
    // The links under /proc name resolved paths, so symlinks in `file` must be resolved before
    // comparing.
    const auto target = std::filesystem::weakly_canonical(file, ec);
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd.path(), linkError) == target) return true;
    }
    return false;
}

bool busNameHasOwner(const std::string& name) {
    auto* interface = QDBusConnection::sessionBus().interface();
    return interface && interface->isServiceRegistered(QString::fromStdString(name)).value();
}

}  // namespace brimlet::test
