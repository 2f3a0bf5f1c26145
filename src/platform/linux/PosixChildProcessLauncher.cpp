/*
 * Runs other programs in two ways: run() waits for the child and gathers its output under a time
 * limit, while start() lets it go on alone and tells only whether it could be spawned. Both
 * describe the child's streams as file actions and pass them to spawn(), which adds the signal
 * setup and the argument list. run() then reads the pipe, polls for the exit and finally kills,
 * with one deadline shared by the reading and the polling.
 */
#include "platform/linux/PosixChildProcessLauncher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace brimlet {

namespace {

using Clock = std::chrono::steady_clock;

// At most one second per call, which also keeps the cast within int; the caller loops, so 2500 ms
// left simply means several polls. A passed deadline gives 0.
int millisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000));
}

// Signals are mapped as shells do it: an exit with 3 gives 3, an end by SIGKILL (9) gives 137.
int decodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Spawns the request's program with the actions, every signal unblocked and
// the usual ones at their defaults, and `flags` (a process group or a
// session of its own). The error number, 0 when it started.
int spawn(const ProcessRequest& request, posix_spawn_file_actions_t& actions, short flags, pid_t& pid) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    // Blocked and ignored signals are inherited across exec. Without the empty mask and the
    // defaults, the child would start with whatever this process blocks or ignores.
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 means a new group numbered like the child's pid, which is what lets run() signal the
    // whole group through -pid.
    if (flags & POSIX_SPAWN_SETPGROUP) posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | flags));

    std::vector<std::string> argumentCopies;
    argumentCopies.push_back(request.executable);
    argumentCopies.insert(argumentCopies.end(), request.arguments.begin(), request.arguments.end());
    // The pointers are taken only once all copies are in place: a vector that grows may move its
    // strings and leave earlier pointers dangling.
    std::vector<char*> argv;
    for (auto& argument : argumentCopies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The error comes back as the result, not through errno. The executable is used as a path,
    // without a search through PATH.
    int error = ::posix_spawn(&pid, request.executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return error;
}

}  // namespace

ProcessOutcome PosixChildProcessLauncher::run(const ProcessRequest& request) {
    ProcessOutcome outcome;
    int fds[2];
    // Close-on-exec keeps both ends out of programs spawned meanwhile by other threads. The copies
    // made by dup2 below lose the flag, so the child keeps its streams.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        outcome.output = std::strerror(errno);
        return outcome;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    if (request.currentDirectory) posix_spawn_file_actions_addchdir_np(&actions, request.currentDirectory->c_str());

    pid_t pid = -1;
    int spawnError = spawn(request, actions, POSIX_SPAWN_SETPGROUP, pid);
    // The parent's write end has to go along with the actions: while it stays open the pipe never
    // reports its end, and the loop below would last until the deadline.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawnError != 0) {
        ::close(fds[0]);
        outcome.output = std::strerror(spawnError);
        return outcome;
    }
    outcome.launched = true;

    // Read to the end first, so a child that writes more than the pipe holds
    // cannot block; never past the deadline.
    const auto deadline = Clock::now() + request.timeLimit;
    char buffer[65536];
    bool open = true;
    while (open && Clock::now() < deadline) {
        pollfd entry{fds[0], POLLIN, 0};
        int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        // The end of the pipe comes only when every holder of the write end has closed it, the
        // child's own children included.
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            outcome.output.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            open = false;
    }
    ::close(fds[0]);

    int status = 0;
    while (true) {
        // A child may close its output and still run, so its exit is awaited separately, in short
        // steps because waitpid takes no timeout. It is tried once even after the deadline, so a
        // child that has already ended keeps its real status.
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            outcome.status = decodeStatus(status);
            return outcome;
        }
        if (done < 0 && errno != EINTR) return outcome;
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    // Until this wait the pid still belongs to the child, so the kills above could not reach a
    // newer process with the same number.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.timedOut = true;
    outcome.status = -1;
    return outcome;
}

bool PosixChildProcessLauncher::start(const ProcessRequest& request) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (request.currentDirectory) posix_spawn_file_actions_addchdir_np(&actions, request.currentDirectory->c_str());

    // Its own session: quitting this application never takes it along.
    pid_t pid = -1;
    int spawnError = spawn(request, actions, POSIX_SPAWN_SETSID, pid);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) return false;
    // The pid is captured by value and the thread uses nothing of the launcher, which may
    // therefore be gone before the program ends.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace brimlet
