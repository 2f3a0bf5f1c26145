#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "core/panel/ScrollGesture.h"
#include "platform/PointerMonitor.h"
#include "platform/linux/X11ScrollValuators.h"

class QSocketNotifier;
struct xcb_connection_t;

namespace brimlet {

// The pointer of the whole X display from XInput 2 raw events on the root
// window, read on a connection of its own so that Qt's selections stay
// untouched. Nothing is read while the pointer rests. The drag selection's
// owner changes (XFixes) count content drags. Scrolls come from the devices'
// smooth-scrolling valuators, or from wheel buttons where a driver has none.
class X11PointerMonitor final : public QObject, public PointerMonitor {
    Q_OBJECT
public:
    X11PointerMonitor();
    ~X11PointerMonitor() override;

    bool isAvailable() const { return connection_ != nullptr; }
    Point2D position() const override;
    int64_t dragChangeCount() const override { return dragChangeCount_; }
    bool hasDroppableContent() const override;
    // Whether the input device has natural scrolling on: its scrolls then
    // follow the content, not the fingers.
    bool scrollsNaturally(int64_t deviceID) const;
    // X11 scrolls carry no phases: a gesture ends after this quiet gap.
    static constexpr double scrollQuietGap = 0.12;
    // A step of a device's scroll increment: a wheel notch, as Qt counts it
    // (120 eighths of a degree, 15 points), and libinput's default touchpad
    // step of 15 of its units.
    static constexpr double pointsPerStep = 15;

private:
    // What a slave device scrolls with, asked once until the devices change.
    struct Device {
        std::vector<X11ScrollValuators::Axis> axes;
        bool touchpad = false;  // its scrolls are precise
    };
    const Device& device(uint16_t id);
    // Steps down and right, from the device, at the server's time.
    void deliverScroll(uint16_t source, uint32_t time, double stepsX, double stepsY);
    void endScrollWhenQuiet();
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
    std::map<uint16_t, Device> devices_;
    ScrollGesture gesture_{scrollQuietGap};
    bool gesturePrecise_ = false;
    uint64_t scrollsDelivered_ = 0;
    QTimer scrollEnd_;
};

}  // namespace brimlet
