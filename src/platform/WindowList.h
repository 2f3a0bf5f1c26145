#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/panel/FullScreenDetector.h"

namespace brimlet {

// The desktop's windows as the window manager reports them, for telling
// whether the application in front covers a screen.
class WindowList {
public:
    virtual ~WindowList() = default;

    // The process of the active window, when there is one and it is known.
    virtual std::optional<int32_t> frontmostPID() const = 0;
    // The visible windows of the process, top-left coordinates; empty when the
    // list is unavailable.
    virtual std::vector<FullScreenDetector::Window> onScreenWindows(int32_t pid) const = 0;
    // The active window itself when it is visible, its owner 0 when it names
    // no process (some toolkits never say); judged alone in that case.
    virtual std::optional<FullScreenDetector::Window> activeWindow() const = 0;

    // Whether onActiveChange reports every change that decides full screen
    // (the active window, each window's state and geometry, the stacking
    // order): then nobody needs to ask again on a timer.
    virtual bool reportsChanges() const { return false; }

    // The active window, the workspace, the stacking order or a window's
    // state or geometry changed (main thread).
    std::function<void()> onActiveChange;
};

}  // namespace brimlet
