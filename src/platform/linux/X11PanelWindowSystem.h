#pragma once

#include "platform/PanelWindowSystem.h"

struct xcb_connection_t;

namespace brimlet {

// Compositing from the owner of the _NET_WM_CM_Sn selection; input regions
// through the X Shape extension's input kind.
class X11PanelWindowSystem final : public PanelWindowSystem {
public:
    X11PanelWindowSystem();

    bool isCompositing() const override;
    void setInputRegion(QWidget& window, const QRegion& region) override;
    void resignFocus(QWidget& window) override;

private:
    xcb_connection_t* connection_ = nullptr;
    int screenNumber_ = 0;
    bool hasShape_ = false;
};

}  // namespace brimlet
