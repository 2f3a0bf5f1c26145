/*
 * Starts an X server as a child, learns its display number through a pipe and runs further
 * programs against it. The constructor blocks until the number arrives; an empty name afterwards
 * means there is no server, and start then refuses to launch anything. Each program's pid is kept
 * so that the destructor can stop them all ahead of the server.
 */
#include "support/PrivateDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "support/AppProcess.h"

namespace brimlet::test {

namespace {

// Asks politely, polls for about 2 seconds (100 times 20 ms), then kills. The waitpid calls also
// reap the child, so no zombie remains.
void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        ::usleep(20000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Whether a window manager announces itself on the root window (EWMH).
bool hasWindowManager(const std::string& display) {
    // xcb_connect returns an object even on failure, so the error is checked separately and the
    // disconnect is needed either way.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool found = false;
    if (!xcb_connection_has_error(c)) {
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char* name = "_NET_SUPPORTING_WM_CHECK";
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        if (atom) {
            auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                                             nullptr);
            // The property holds one 32-bit window id, hence 4 bytes; a missing property has
            // length 0.
            found = r && xcb_get_property_value_length(r) == 4;
            std::free(r);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return found;
}

}  // namespace

PrivateDisplay::PrivateDisplay(int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = ::fork();
    if (server_ == 0) {
        ::close(fds[0]);
        int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        // The write end stays open across exec, so the server can be told its descriptor number.
        std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes its number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The 30 seconds apply to each byte. Reading "99" and a newline gives ":99". If the server
    // dies, the read returns 0 and ends the loop, because the parent has closed its own write end.
    while (::poll(&p, 1, 30000) > 0) {
        char ch = 0;
        if (::read(fds[0], &ch, 1) != 1 || ch == '\n') break;
        number += ch;
    }
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
    // Last started, first stopped, and the server after them all, so that programs do not lose
    // their display while shutting down.
    for (auto it = programs_.rbegin(); it != programs_.rend(); ++it) stop(*it);
    stop(server_);
}

pid_t PrivateDisplay::start(const std::vector<std::string>& argv, const std::string& logPath) {
    if (!running() || argv.empty()) return -1;
    pid_t pid = ::fork();
    // DISPLAY is changed in the child only; the test process keeps its own.
    if (pid == 0) {
        ::setenv("DISPLAY", name_.c_str(), 1);
        int devNull = ::open("/dev/null", O_RDWR);
        int out = logPath.empty() ? devNull : ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        std::vector<char*> args;
        std::vector<std::string> copies = argv;
        for (auto& a : copies) args.push_back(a.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    // A pid only proves that the fork worked: a program that cannot be executed exits with 127
    // afterwards.
    if (pid > 0) programs_.push_back(pid);
    return pid;
}

bool PrivateDisplay::startWindowManager(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    if (start(argv) <= 0) return false;
    return waitUntil([&] { return hasWindowManager(name_); }, timeout);
}

}  // namespace brimlet::test
