#pragma once

#include <memory>

#include "platform/PanelWindowSystem.h"
#include "platform/PointerMonitor.h"
#include "platform/WindowList.h"

namespace brimlet {

// The facilities the panels are built on, owned together.
struct PanelPlatform {
    std::unique_ptr<PointerMonitor> pointer;
    std::unique_ptr<WindowList> windows;
    std::unique_ptr<PanelWindowSystem> windowSystem;

    // The X11 backends (after the QApplication exists).
    static PanelPlatform makeX11();
};

}  // namespace brimlet
