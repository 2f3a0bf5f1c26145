/*
 * Checks the swipe detector and the full-screen detector with hand-picked input and no real events
 * or windows. The swipe tests feed one detector a timed series of movements, so each expectation
 * depends on the total, the cooldown and the gesture state left by the calls before it. The window
 * test compares single windows with a screen in a table, then tries lists.
 */
#include <gtest/gtest.h>

#include "core/panel/FullScreenDetector.h"
#include "core/panel/SwipeDetector.h"

using namespace brimlet;
using Phase = SwipeDetector::Phase;
using Dir = SwipeDetector::Direction;

namespace {
Date at(double seconds) {
    return Date::fromSecondsSince1970(1'000'000 + seconds);
}
}  // namespace

TEST(SwipeDetector, FiresOncePerGestureInTheFingersDirection) {
    SwipeDetector d(45, 0.5);
    EXPECT_EQ(d.feed(-10, 0, Phase::began, at(0)), std::nullopt);
    EXPECT_EQ(d.feed(-20, 2, Phase::changed, at(0.02)), std::nullopt);
    // 10 + 20 + 15 makes 45, so meeting the threshold is enough.
    EXPECT_EQ(d.feed(-15, 0, Phase::changed, at(0.04)), Dir::left);  // |−45| reaches the threshold
    // At 0.9 the cooldown of 0.5 since the fire at 0.04 is over, so it is the once-per-gesture
    // rule that holds this back.
    EXPECT_EQ(d.feed(-80, 0, Phase::changed, at(0.9)), std::nullopt) << "one fire per gesture";
    EXPECT_EQ(d.feed(0, 0, Phase::ended, at(1.0)), std::nullopt);
    EXPECT_EQ(d.feed(50, 0, Phase::began, at(1.1)), Dir::right);
}

TEST(SwipeDetector, CooldownMomentumAndVerticalSwipesDoNotFire) {
    SwipeDetector d(45, 0.5);
    EXPECT_EQ(d.feed(60, 0, Phase::began, at(0)), Dir::right);
    d.feed(0, 0, Phase::ended, at(0.1));
    EXPECT_EQ(d.feed(60, 0, Phase::began, at(0.3)), std::nullopt) << "within the cooldown";
    // The 10 alone is far below 45: the 60 refused at 0.3 stayed in the total. Exactly 0.5 after
    // the last fire already counts as over.
    EXPECT_EQ(d.feed(10, 0, Phase::changed, at(0.5)), Dir::right) << "cooldown over, same gesture may still fire";
    d.feed(0, 0, Phase::ended, at(0.6));

    EXPECT_EQ(d.feed(500, 0, Phase::momentum, at(2)), std::nullopt);
    EXPECT_EQ(d.feed(500, 0, Phase::other, at(2)), std::nullopt);
    EXPECT_EQ(d.accumulatedX(), 0) << "momentum changes nothing";

    EXPECT_EQ(d.feed(60, 40, Phase::began, at(3)), std::nullopt) << "60 is not above 1.5 × 40";
    // The total is now 61 across and 40 down, just above the 60 that the ratio demands.
    EXPECT_EQ(d.feed(1, 0, Phase::changed, at(3.1)), Dir::right);
}

TEST(FullScreenDetector, CoverageTable) {
    // The screen starts at x 1920, so a window has to match its position as well as its size.
    Rect2D screen{1920, 0, 2560, 1440};
    using W = FullScreenDetector::Window;
    struct Case {
        const char* name;
        W window;
        bool full;
    } cases[] = {
        {"covers exactly", {42, 0, 1920, 0, 2560, 1440, 1}, true},
        {"one point short on every edge", {42, 0, 1921, 1, 2558, 1438, 1}, true},
        {"two points short on the right", {42, 0, 1920, 0, 2558, 1440, 1}, false},
        {"starts two points in", {42, 0, 1922, 0, 2560, 1440, 1}, false},
        {"layer 25", {42, 25, 1920, 0, 2560, 1440, 1}, false},
        {"layer 24", {42, 24, 1920, 0, 2560, 1440, 1}, true},
        {"negative layer", {42, -1, 1920, 0, 2560, 1440, 1}, false},
        {"another process", {43, 0, 1920, 0, 2560, 1440, 1}, false},
        {"invisible", {42, 0, 1920, 0, 2560, 1440, 0.01}, false},
        {"other screen", {42, 0, 0, 0, 1920, 1080, 1}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(FullScreenDetector::isFullScreen({c.window}, 42, screen), c.full) << c.name;
    EXPECT_FALSE(FullScreenDetector::isFullScreen({}, 42, screen));
    // A window that does not qualify must not end the search. The indexes point into the table
    // above, so a row inserted before the invisible one changes what is tested.
    EXPECT_TRUE(FullScreenDetector::isFullScreen({cases[8].window, cases[0].window}, 42, screen));
}
