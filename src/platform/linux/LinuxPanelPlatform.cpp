/*
 * Builds the X11 set of panel services, making a new pointer monitor, window list and window
 * system on each call.
 */
#include "platform/PanelPlatform.h"
#include "platform/linux/EWMHWindowList.h"
#include "platform/linux/X11PanelWindowSystem.h"
#include "platform/linux/X11PointerMonitor.h"

namespace brimlet {

PanelPlatform PanelPlatform::makeX11() {
    PanelPlatform platform;
    platform.pointer = std::make_unique<X11PointerMonitor>();
    platform.windows = std::make_unique<EWMHWindowList>();
    platform.windowSystem = std::make_unique<X11PanelWindowSystem>();
    return platform;
}

}  // namespace brimlet
