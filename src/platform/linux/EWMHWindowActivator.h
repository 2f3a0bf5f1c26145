#pragma once

#include "platform/WindowActivator.h"

namespace brimlet {

// Windows by _NET_WM_PID (the window manager's client list, else the root's
// children), activated with a _NET_ACTIVE_WINDOW request to the root window
// and named as the clipboard names the application that copied.
class EWMHWindowActivator final : public WindowActivator {
public:
    bool activateWindowOf(const std::vector<int32_t>& pids) override;
    std::optional<std::string> applicationNameOf(const std::vector<int32_t>& pids) override;
};

}  // namespace brimlet
