#pragma once

#include <QObject>
#include <memory>

#include "platform/PointerMonitor.h"

class QSocketNotifier;
struct xcb_connection_t;

namespace brimlet {

// The pointer of the whole X display from XInput 2 raw events on the root
// window, read on a connection of its own so that Qt's selections stay
// untouched. Nothing is read while the pointer rests. The drag selection's
// owner changes (XFixes) count content drags.
class X11PointerMonitor final : public QObject, public PointerMonitor {
    Q_OBJECT
public:
    X11PointerMonitor();
    ~X11PointerMonitor() override;

    bool isAvailable() const { return connection_ != nullptr; }
    Point2D position() const override;
    int64_t dragChangeCount() const override { return dragChangeCount_; }
    bool hasDroppableContent() const override;

private:
    void drain();

    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    uint8_t xinputOpcode_ = 0;
    uint8_t xfixesEventBase_ = 0;
    uint32_t dndSelection_ = 0;
    bool leftDown_ = false;
    int64_t dragChangeCount_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace brimlet
