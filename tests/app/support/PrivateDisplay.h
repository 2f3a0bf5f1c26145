#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace brimlet::test {

// An Xvfb server of the test's own (the number picked by the server), with
// the desktop programs the test starts on it: a window manager, a client
// holding the keyboard. Everything is stopped when the object goes away.
class PrivateDisplay {
public:
    explicit PrivateDisplay(int width = 1280, int height = 800);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool running() const { return !name_.empty(); }
    // The DISPLAY value, ":N".
    const std::string& name() const { return name_; }

    // Starts the program on this display with its output in `logPath`
    // (/dev/null when empty); it is stopped with the display.
    pid_t start(const std::vector<std::string>& argv, const std::string& logPath = {});
    // Starts the window manager and waits until it has taken the screen.
    bool startWindowManager(const std::vector<std::string>& argv,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    pid_t server_ = -1;
    std::string name_;
    std::vector<pid_t> programs_;
};

}  // namespace brimlet::test
