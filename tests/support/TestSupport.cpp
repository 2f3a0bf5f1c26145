/*
 * Gives tests surroundings of their own: scratch folders, a disk that can run full, changed
 * environment variables, child processes, and private D-Bus and X servers. The two server classes
 * share startServer, which forks the program and waits for the one line it writes to a pipe, and
 * stopServer. The address from that line goes into the environment, where later connections and
 * child processes find it. The environment belongs to the whole process, so objects that change
 * the same variable must end in the reverse order of their creation. NotificationRecorder sets up
 * the private bus first and then collects what arrives on it.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace brimlet::test {

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the six X's, so it needs a writable string of our own.
    std::string pattern = (std::filesystem::temp_directory_path() / "brimlet-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // A test may have taken away its own rights to the folder, which would stop the removal.
    // Errors are dropped, since a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
}

// Names come back sorted, as listFolder gives them. A missing folder gives an empty list.
std::vector<std::string> namesStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& name : listFolder(folder))
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    return names;
}

SmallDisk::SmallDisk(size_t bytes) {
    std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    // Mounting needs privileges. When it is refused, the folder stays an ordinary one without a
    // size limit and mounted_ is false.
    mounted_ = ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    // Runs before folder_ is destroyed, so the scratch folder is removed after the mount is gone
    // from it. Detaching works even while a file there is still open.
    if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
}

void SmallDisk::fill() {
    int fd = ::open((folder_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    static const std::string block(4096, 'x');
    // Ends only when a write fails, which the size limit of the mount brings about.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last few bytes too, so not even a small file fits.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

// Gives back the space that fill() took and leaves the test's other files alone.
void SmallDisk::empty() {
    std::error_code error;
    std::filesystem::remove(folder_ / ".filler", error);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // Copied, because the pointer from getenv may not outlive the setenv below. A variable that
    // was unset stays apart from one that was empty, so each is restored as it was.
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (previous_)
        setenv(name_.c_str(), previous_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A missing file reads as an empty string, the same as an empty file.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Sorted, because a folder is listed in no fixed order. The error overload turns a missing folder
// into an empty list.
std::vector<std::string> listFolder(const std::filesystem::path& path) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs a program to its end with the given input and collects both outputs. The child gets a copy
// of the current environment with `env` applied: a value sets a variable, an empty optional
// removes it.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, const std::map<std::string, std::optional<std::string>>& env) {
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec keeps the child from inheriting the spare ends; the copies made as 0, 1 and 2
    // lose the flag. A child holding the write end of its own input would never see that input
    // end.
    if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");

    std::map<std::string, std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos) environment[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env) {
        if (value)
            environment[name] = *value;
        else
            environment.erase(name);
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : environment) envStrings.push_back(name + "=" + value);
    // Points into envStrings, which must not grow any more: short strings move with their storage.
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = 0;
    // Does not search PATH, so `program` has to be a path.
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held the write ends, reading the outputs would never come to an end.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) throw std::runtime_error("posix_spawn failed: " + std::string(strerror(rc)));

    // A program that exits without reading its input then makes write fail instead of killing the
    // test. This holds for the whole process from here on.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    if (input.empty()) {
        // Closing at once lets the program see the end of its input. poll skips the -1 left in its
        // place.
        close(inPipe[1]);
        inPipe[1] = -1;
    }
    ProcessResult result;
    pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
    int open = 2;
    // A quiet program is not a finished one: on a loaded machine a run may
    // print nothing for minutes. Output is read until it ends, or, once the
    // program has exited, until a process it left behind is all that holds
    // the pipes open.
    std::optional<int> exitStatus;
    while (open > 0 || fds[2].fd >= 0) {
        int ready = poll(fds, 3, 1000);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) {
            // The first quiet second after the exit records the status, and the next quiet one
            // ends the loop; output arriving in between is still read.
            if (exitStatus) break;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) exitStatus = status;
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read as well, because output may still be waiting in the pipe after the
            // program has closed it.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                char buffer[4096];
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                } else {
                    (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
                }
            }
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n =
                (fds[2].revents & POLLOUT) ? write(fds[2].fd, input.data() + written, input.size() - written) : -1;
            if (n > 0) written += static_cast<size_t>(n);
            // Closes the input when all of it is written, or when the program no longer reads; the
            // rest is then dropped.
            if (n <= 0 || written == input.size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    // The child was already reaped in the loop, so waiting for it again would fail.
    if (exitStatus)
        status = *exitStatus;
    else
        waitpid(pid, &status, 0);
    // A death by signal is reported as shells do: signal 9 gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

namespace {

// The bus address the process started with (from dbus-run-session, say).
// A test that has set up a bus of its own since then is left alone.
const std::string initialBusAddress = [] {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return std::string(address ? address : "");
}();

}  // namespace

PrivateSessionBus::PrivateSessionBus(bool exportAddress) {
    launch({"--session"});
    // Without an address the variable keeps its old value.
    if (exportAddress && !address_.empty()) env_.emplace("DBUS_SESSION_BUS_ADDRESS", address_);
}

// Runs a bus from a configuration of its own and exports it under the given variable, so it can
// stand in for the system bus too. The policy lets any client own any name and listen in on
// messages.
PrivateSessionBus::PrivateSessionBus(std::string variable, std::optional<std::filesystem::path> serviceDirectory) {
    config_.emplace();
    std::string services = serviceDirectory ? "<servicedir>" + serviceDirectory->string() + "</servicedir>" : "";
    writeFile(config_->path() / "bus.conf",
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>" +
                  services +
                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    launch({"--config-file=" + (config_->path() / "bus.conf").string()});
    if (!address_.empty()) env_.emplace(std::move(variable), address_);
}

namespace {

// Starts a server that tells on a pipe when it is ready: `arguments` is
// given the pipe's write end. Returns its process id and the first line it
// wrote there (empty when it wrote none within the wait). The server dies
// with this process, even when a test crashes.
std::pair<pid_t, std::string> startServer(const std::string& program,
                                          const std::function<std::vector<std::string>(int fd)>& arguments,
                                          std::chrono::seconds wait) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {-1, {}};
    std::vector<std::string> argv{program};
    // The pipe's number is only known now, which is why the arguments come from a function.
    for (auto& argument : arguments(fds[1])) argv.push_back(std::move(argument));
    // Built before the fork: in the child, allocating memory could hang on a lock that another
    // thread held.
    std::vector<char*> pointers;
    for (auto& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before the prctl call, its signal would never come, so the child
        // checks and leaves by itself.
        if (getppid() != parent) _exit(127);
        fcntl(fds[1], F_SETFD, 0);  // keep the write end across exec
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);  // start-up warnings are noise
        execvp(program.c_str(), pointers.data());
        _exit(127);
    }
    // With only the server holding the write end, a server that dies early ends the read at once
    // instead of using up the whole wait.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return {-1, {}};
    }
    // A loaded machine can take seconds to start a server: wait for its line, not a fixed time per byte.
    std::string line;
    char c;
    auto deadline = std::chrono::steady_clock::now() + wait;
    pollfd p{fds[0], POLLIN, 0};
    while (true) {
        // Counted down from one deadline, so the wait covers the line as a whole.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        line.push_back(c);
    }
    close(fds[0]);
    return {pid, line};
}

void stopServer(pid_t pid) {
    // A failed start leaves -1, and kill(-1) would signal every process this user may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}  // namespace

void PrivateSessionBus::launch(const std::vector<std::string>& arguments) {
    auto [pid, address] = startServer(
        "dbus-daemon",
        [&](int fd) {
            std::vector<std::string> argv = arguments;
            // Without --nofork the daemon would go on under another process id than the one kept
            // for stopServer.
            for (const char* fixed : {"--nofork", "--nopidfile", "--nosyslog"}) argv.emplace_back(fixed);
            argv.push_back("--print-address=" + std::to_string(fd));
            return argv;
        },
        std::chrono::seconds(30));
    pid_ = pid;
    address_ = address;
}

PrivateXServer::PrivateXServer() {
    auto [pid, number] = startServer(
        "Xvfb",
        [](int fd) {
            // With -displayfd the server picks a free display itself and writes its number, so
            // parallel tests do not clash. "99" becomes ":99".
            return std::vector<std::string>{"-displayfd",   std::to_string(fd), "-screen", "0",
                                            "1920x1080x24", "-nolisten",        "tcp",     "-noreset"};
        },
        std::chrono::seconds(60));
    pid_ = pid;
    if (number.empty()) {
        // Resets pid_ as well, so the destructor does not signal an id that may by then belong to
        // another process.
        stopServer(std::exchange(pid_, -1));
        return;
    }
    display_ = ":" + number;
    env_.emplace("DISPLAY", display_);
}

PrivateXServer::~PrivateXServer() {
    // DISPLAY gets its old value back before the server goes, so nothing started later is pointed
    // at a dead one.
    env_.reset();
    stopServer(pid_);
}

PrivateSessionBus::~PrivateSessionBus() {
    env_.reset();
    stopServer(pid_);
}

bool ensurePrivateSessionBus() {
    // Lives until the process ends; tests run one per process under ctest.
    static std::unique_ptr<PrivateSessionBus> bus;
    static bool tried = false;
    // The first attempt settles it: a failed start is not tried again.
    if (tried) return bus && bus->running();
    const char* current = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Another address than the one at start-up means the test made its own bus, which counts as
    // private. `tried` stays false, so the next call looks again.
    if (current && *current && current != initialBusAddress) return true;
    tried = true;
    bus = std::make_unique<PrivateSessionBus>();
    return bus->running();
}

bool ensurePrivateSystemBus() {
    // Started on the first call and kept until the process ends.
    static std::unique_ptr<PrivateSessionBus> bus =
        std::make_unique<PrivateSessionBus>("DBUS_SYSTEM_BUS_ADDRESS", std::nullopt);
    return bus->running();
}

NotificationRecorder::NotificationRecorder() {
    ensurePrivateSessionBus();
    // The callback holds `this`, so the recorder must stay where it is while the listener lives.
    listener_ = BrimletIPC::Listener::connect([this](const BrimletIPC::Notification& n) { received_.push_back(n); });
}

void NotificationRecorder::pump(std::chrono::milliseconds timeout) {
    if (!listener_) return;
    pollfd fd{listener_->fd(), static_cast<short>(listener_->events()), 0};
    poll(&fd, 1, static_cast<int>(timeout.count()));
    listener_->dispatch();
}

// Returns as soon as `count` notifications have come in since the recorder was made, or at the
// timeout with fewer, so callers check the size. The reference is to the live list, which later
// calls extend.
const std::vector<BrimletIPC::Notification>& NotificationRecorder::waitFor(size_t count,
                                                                           std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (received_.size() < count && std::chrono::steady_clock::now() < deadline) pump(std::chrono::milliseconds(20));
    return received_;
}

// Waits out the whole time even when something arrives, to show that nothing more comes than
// expected.
const std::vector<BrimletIPC::Notification>& NotificationRecorder::settle(std::chrono::milliseconds quiet) {
    auto deadline = std::chrono::steady_clock::now() + quiet;
    while (std::chrono::steady_clock::now() < deadline) pump(std::chrono::milliseconds(20));
    return received_;
}

bool sessionBusAvailable() {
    if (ensurePrivateSessionBus()) return true;
    // When no private bus could be started, an address in the environment is enough; whether a bus
    // answers there is not tried.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

}  // namespace brimlet::test
