#pragma once

#include <QObject>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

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
    bool scrollsNaturally(int64_t deviceID) const override;

private:
    void drain();
    // A request reads what the server sent meanwhile into xcb's queue, where
    // the socket notifier never sees it: read on the next turn of the loop.
    void drainLater() const;
    // The device property's values (8, 16 or 32 bits each, signed); empty
    // when the device has no such property.
    std::vector<int32_t> deviceProperty(int64_t deviceID, const char* name) const;

    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    uint8_t xinputOpcode_ = 0;
    uint8_t xfixesEventBase_ = 0;
    uint32_t dndSelection_ = 0;
    bool leftDown_ = false;
    int64_t dragChangeCount_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    // Read again a second after the last look: the user may change it.
    struct Natural {
        bool value = false;
        std::chrono::steady_clock::time_point read;
    };
    mutable std::map<int64_t, Natural> natural_;
    mutable bool drainPending_ = false;
};

}  // namespace brimlet
