// The pointer monitor against the X server's own input devices: whether a
// device scrolls naturally or is a touchpad, from the properties its driver
// publishes (set here by the test, as libinput or synaptics would), and its
// scrolls.
#include <gtest/gtest.h>

#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/linux/X11PointerMonitor.h"
#include "platform/linux/X11ScrollValuators.h"
#include "support/X11Client.h"
#include "support/X11PointerDevice.h"

namespace brimlet::test {
namespace {

TEST(X11PointerMonitor, NaturalScrollingIsReadFromTheDevicesDriverProperties) {
    // The properties are set on this one device and build up through the test, so the order of the
    // steps below matters.
    PointerDevice device;
    if (!device.x.ok()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(device.id) << "the server has a slave pointer";
    // A fresh monitor for each look: it reads a device again only a second later.
    auto natural = [&] { return X11PointerMonitor().scrollsNaturally(*device.id); };

    EXPECT_FALSE(natural()) << "a device that says nothing scrolls traditionally";
    device.set<int32_t>("Synaptics Scrolling Distance", {-100, -100});
    EXPECT_TRUE(natural()) << "synaptics: a negative distance";
    // The negative synaptics distance from the step before is still set and still says natural, so
    // a false answer here shows which property takes precedence.
    device.set<int8_t>("libinput Natural Scrolling Enabled", {0});
    EXPECT_FALSE(natural()) << "libinput's own word wins";
    device.set<int8_t>("libinput Natural Scrolling Enabled", {1});
    EXPECT_TRUE(natural());
    EXPECT_FALSE(X11PointerMonitor().scrollsNaturally(0x7fff)) << "an unknown device";
}

using Phase = SwipeDetector::Phase;

// The compared part of a scroll. Equality on the doubles is exact, which works because the
// expected distances are whole numbers.
struct Seen {
    double dx, dy;
    Phase phase;
    bool precise;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// Lets a failed comparison print the scrolls in readable form instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "{" << s.dx << ", " << s.dy << ", phase " << int(s.phase) << (s.precise ? ", precise}" : "}");
}

// The scrolls of one gesture of wheel clicks from another client, up to its end.
std::vector<Seen> gesture(X11PointerMonitor& monitor, X11& client, uint8_t button, int clicks) {
    std::vector<Seen> seen;
    // The handler holds a reference to the local vector. It is cleared before returning, or a
    // later scroll on the same monitor would write to a vector that is gone.
    monitor.onScroll = [&](const PointerMonitor::Scroll& s) { seen.push_back({s.dx, s.dy, s.phase, s.precise}); };
    client.wheel(button, clicks);
    // Waiting runs the Qt event loop, through which the monitor delivers its scrolls. No click
    // ends a gesture; the end comes once the wheel has been quiet for a while.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.empty() && seen.back().phase == Phase::ended; }, 10000))
        << "the gesture ends";
    monitor.onScroll = nullptr;
    return seen;
}

TEST(X11PointerMonitor, WheelClicksScrollInFingerDirectionWithPhasesAroundAQuietGap) {
    PointerDevice device;
    if (!device.x.ok()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(device.id);
    X11 client;
    {
        X11PointerMonitor monitor;
        ASSERT_TRUE(monitor.isAvailable());
        // X reports wheel notches as buttons: 4 up, 5 down, 6 left, 7 right. Two clicks of button
        // 5 give began and changed with 15 each, then an end that carries no distance.
        EXPECT_EQ(gesture(monitor, client, 5, 2),
                  (std::vector<Seen>{
                      {0, 15, Phase::began, false}, {0, 15, Phase::changed, false}, {0, 0, Phase::ended, false}}))
            << "a notch down is 15 points; a mouse's wheel is not precise";
        EXPECT_EQ(gesture(monitor, client, 6, 1),
                  (std::vector<Seen>{{-15, 0, Phase::began, false}, {0, 0, Phase::ended, false}}))
            << "after the quiet gap a new gesture begins";
        // Only the first scroll is compared: it already shows the direction, and gesture() has
        // checked the end.
        EXPECT_EQ(gesture(monitor, client, 4, 1).front(), (Seen{0, -15, Phase::began, false}));
    }
    // The drivers' word, as the device would carry it; a fresh monitor asks again.
    device.set<int8_t>("libinput Tapping Enabled", {1});
    {
        X11PointerMonitor monitor;
        EXPECT_EQ(gesture(monitor, client, 7, 1).front(), (Seen{15, 0, Phase::began, true})) << "a touchpad";
    }
    // The tapping property set above remains, so the scroll is still precise; only the sign
    // changes, from -15 for button 4 to 15.
    device.set<int8_t>("libinput Natural Scrolling Enabled", {1});
    {
        X11PointerMonitor monitor;
        EXPECT_EQ(gesture(monitor, client, 4, 1).front(), (Seen{0, 15, Phase::began, true}))
            << "scrolled up naturally: the fingers moved down";
    }
}

TEST(X11ScrollValuators, ScrollsAreReadOffTheDevicesScrollAxes) {
    using X11ScrollValuators::Axis;
    // Builds the protocol's 32.32 fixed point number: a signed whole part and an unsigned fraction
    // that is added to it. Rounding down keeps the fraction positive: -7.5 becomes -8 and 0.5,
    // stored as 2147483648.
    auto fixed = [](double v) {
        double whole = std::floor(v);
        return xcb_input_fp3232_t{static_cast<int32_t>(whole), static_cast<uint32_t>((v - whole) * 4294967296.0)};
    };
    // Valuator number, whether it is horizontal, and the distance that makes one step: 30 on
    // valuator 2 is two steps down.
    const std::vector<Axis> libinput = {{2, false, 15}, {3, true, 15}};
    struct Case {
        const char* name;
        std::vector<Axis> axes;
        std::vector<uint32_t> mask;
        std::vector<double> values;
        X11ScrollValuators::Steps expected;
    };
    // Bit n of the mask, counted across its 32-bit words, says that valuator n is present, and the
    // values hold one entry per set bit in that order. With {0b10, 0b10} these are valuators 1 and
    // 33, so 9 belongs to the first and is passed over, and -5 / 2 gives -2.5 steps.
    const std::vector<Case> cases = {
        {"a move with a scroll down", libinput, {0b111}, {5, 7, 30}, {0, 2, true}},
        {"left alone", libinput, {0b1000}, {-7.5}, {-0.5, 0, true}},
        {"both", libinput, {0b1100}, {15, 45}, {3, 1, true}},
        {"a move only", libinput, {0b11}, {5, 7}, {0, 0, false}},
        {"no valuators", libinput, {}, {}, {0, 0, false}},
        {"an axis that runs the other way", {{2, false, -1}}, {0b100}, {3}, {0, -3, true}},
        {"a valuator past the first mask word", {{33, false, 2}}, {0b10, 0b10}, {9, -5}, {0, -2.5, true}},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since all cases share the same checks.
        SCOPED_TRACE(c.name);
        std::vector<xcb_input_fp3232_t> values;
        for (double v : c.values) values.push_back(fixed(v));
        auto steps = X11ScrollValuators::steps(c.axes, c.mask, values);
        EXPECT_DOUBLE_EQ(steps.x, c.expected.x);
        EXPECT_DOUBLE_EQ(steps.y, c.expected.y);
        EXPECT_EQ(steps.any, c.expected.any);
    }
}

}  // namespace
}  // namespace brimlet::test
