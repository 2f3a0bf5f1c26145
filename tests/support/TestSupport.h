#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/storage/BrimletIPC.h"

namespace brimlet::test {

// A fresh folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A small file system of its own (a tmpfs; needs the right to mount, which
// CI's root has), to fill up. mounted() is false where it cannot be made.
class SmallDisk {
public:
    explicit SmallDisk(size_t bytes);
    ~SmallDisk();
    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }
    // Takes every free byte with a file of its own; empty() gives them back.
    void fill();
    void empty();

private:
    TempDir folder_;
    bool mounted_ = false;
};

// Sets (or with nullopt unsets) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> previous_;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);
std::vector<std::string> listFolder(const std::filesystem::path& path);
// The names in the folder that begin with `prefix`, sorted.
std::vector<std::string> namesStartingWith(const std::filesystem::path& folder, const std::string& prefix);

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs the program with the arguments, feeding `input` to standard input.
// `env` entries are added to (or, with an empty optional, removed from) the
// inherited environment.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input = {},
                         const std::map<std::string, std::optional<std::string>>& env = {});

// Collects the channel's notifications on the session bus.
class NotificationRecorder {
public:
    NotificationRecorder();
    bool connected() const { return listener_ != nullptr; }
    // Waits until at least `count` have arrived or the timeout passes.
    const std::vector<BrimletIPC::Notification>& waitFor(
        size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    // Gives stragglers a moment, then returns all received.
    const std::vector<BrimletIPC::Notification>& settle(
        std::chrono::milliseconds quiet = std::chrono::milliseconds(200));
    const std::vector<BrimletIPC::Notification>& received() const { return received_; }

private:
    void pump(std::chrono::milliseconds timeout);
    std::vector<BrimletIPC::Notification> received_;
    std::unique_ptr<BrimletIPC::Listener> listener_;
};

// A dbus-daemon of the test's own. With `exportAddress`, DBUS_SESSION_BUS_ADDRESS
// points at it while it lives (and the processes the test starts inherit it).
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(bool exportAddress = true);
    // A bus exported under `variable` (DBUS_SYSTEM_BUS_ADDRESS for a system
    // bus of the test's own) that activates services from `serviceDirectory`
    // when one is given.
    PrivateSessionBus(std::string variable, std::optional<std::filesystem::path> serviceDirectory);
    ~PrivateSessionBus();
    bool running() const { return !address_.empty(); }
    const std::string& address() const { return address_; }

    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

private:
    void launch(const std::vector<std::string>& arguments);

    pid_t pid_ = -1;
    std::string address_;
    std::optional<ScopedEnv> env_;
    std::optional<TempDir> config_;
};

// An X server of this test process's own (Xvfb, 1920x1080, a bare server
// with no window manager), exported as DISPLAY while it lives: X tests then
// run the same whatever display the developer's shell has.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

private:
    pid_t pid_ = -1;
    std::string display_;
    std::optional<ScopedEnv> env_;
};

// Gives this test process a session bus of its own (a private dbus-daemon,
// inherited by the processes it starts), so tests running in parallel never
// see each other's signals. Returns false when no dbus-daemon can be started.
bool ensurePrivateSessionBus();

// Points DBUS_SYSTEM_BUS_ADDRESS at a bus of this test process's own, for
// fake system services (call before anything opens the system bus). Returns
// false when no dbus-daemon can be started.
bool ensurePrivateSystemBus();

// True when a session bus is reachable; starts the private one first.
bool sessionBusAvailable();

}  // namespace brimlet::test
