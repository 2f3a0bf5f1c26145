#pragma once

#include <sys/types.h>

#include <string>

namespace brimlet::test {

// An X server of the process's own (Xvfb on a free display, found through
// -displayfd), made the process's DISPLAY; stopped with the object.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    bool running() const { return pid_ > 0 && !display_.empty(); }
    const std::string& display() const { return display_; }

    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

private:
    pid_t pid_ = -1;
    std::string display_;
};

// openbox on the process's DISPLAY, running once it has claimed the screen
// (its _NET_SUPPORTING_WM_CHECK window exists); stopped with the object.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    bool running() const { return running_; }

    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    pid_t pid_ = -1;
    bool running_ = false;
};

}  // namespace brimlet::test
