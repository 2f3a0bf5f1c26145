#pragma once

#include <sys/types.h>

#include <string>

namespace brimlet::test {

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
