/*
 * Pins down the numbers behind the panel's look and reach: where the cut-out is, how large the
 * closed body gets, how its outline is drawn and which rectangles react to the pointer. Screens
 * are built by hand, and the results are compared with values worked out in advance. Coordinates
 * run downwards from the top of the screen, so a greater y is lower.
 */
#include <gtest/gtest.h>

#include "core/panel/BrimletGeometry.h"
#include "core/panel/BrimletMetrics.h"
#include "core/panel/BrimletShape.h"
#include "core/panel/BrimletZones.h"

using namespace brimlet;
using P = ClosedPresentation;

namespace {

// The gap between the two top areas is what remains of the width of 1512: 600 and 871 leave 41.
ScreenDescription laptop(double leftArea, double rightArea) {
    ScreenDescription s;
    s.frame = {0, 0, 1512, 982};
    s.visibleFrame = {0, 38, 1512, 944};
    s.safeAreaTop = 38;
    s.auxiliaryTopLeftWidth = leftArea;
    s.auxiliaryTopRightWidth = rightArea;
    return s;
}

// A negative top bar gives a visible frame that starts above the screen, an odd input the height
// rule has to survive. The x offset places the screen beside another one.
ScreenDescription plainScreen(double topBar, double x = 0) {
    ScreenDescription s;
    s.frame = {x, 0, 1920, 1080};
    s.visibleFrame = {x, topBar, 1920, 1080 - topBar};
    return s;
}

}  // namespace

TEST(BrimletGeometry, RealCutOutNeedsInsetBothAreasAndAGapAbove40) {
    auto real = BrimletGeometry::measure(laptop(600, 871), 190);  // gap 41
    EXPECT_TRUE(real.isHardware);
    // The size comes from the gap and the inset of 38; the width setting of 190 plays no part for
    // a real cut-out.
    EXPECT_EQ(real.size, (Size2D{41, 38}));
    EXPECT_DOUBLE_EQ(real.centerX, 600 + 20.5);

    EXPECT_FALSE(BrimletGeometry::measure(laptop(600, 872), 190).isHardware);  // gap exactly 40

    // These areas leave a gap of 212, far above the limit, so the missing area is the sole reason
    // for the refusal. The same holds for the missing inset below.
    auto oneArea = laptop(600, 700);
    oneArea.auxiliaryTopRightWidth.reset();
    EXPECT_FALSE(BrimletGeometry::measure(oneArea, 190).isHardware);

    auto noInset = laptop(600, 700);
    noInset.safeAreaTop = 0;
    EXPECT_FALSE(BrimletGeometry::measure(noInset, 190).isHardware);
}

TEST(BrimletGeometry, SimulatedHeightFollowsTheTopBarWithinLimits) {
    // Heights are kept between 22 and 32, so 20 becomes 22 and 37 becomes 32. Zero or less is not
    // clamped to 22 but takes the default of 24.
    struct Case {
        double topBar, height;
    } cases[] = {{0, 24}, {-5, 24}, {20, 22}, {24, 24}, {28, 28}, {37, 32}};
    for (auto c : cases) {
        auto g = BrimletGeometry::measure(plainScreen(c.topBar), 190);
        EXPECT_FALSE(g.isHardware);
        EXPECT_EQ(g.size, (Size2D{190, c.height})) << "top bar " << c.topBar;
    }
}

TEST(BrimletGeometry, SimulatedCutOutIsCentredOnItsScreenWithTheSettingWidth) {
    // The centre includes the screen's own x, 1920 + 960 = 2880, and the fractional width passes
    // through without rounding.
    auto g = BrimletGeometry::measure(plainScreen(0, 1920), 333.5);
    EXPECT_DOUBLE_EQ(g.centerX, 1920 + 960);
    EXPECT_DOUBLE_EQ(g.size.width, 333.5);
}

TEST(BrimletMetrics, ClosedBodySizeTable) {
    P nothing;
    P oneSide{P::Artwork{}, std::nullopt, std::nullopt};
    P captionOnly{std::nullopt, std::nullopt, P::Caption{"Hi", std::nullopt}};
    P everything{P::Artwork{}, P::Visualizer{}, P::Caption{"Hi", "there"}};
    // Both slots are added even if one side is filled, or just a caption, so the body stays
    // centred: 200 + 2 × 48 = 296. The slot is 48 at height 32. A caption adds 30 to the height,
    // and hovering adds 12 to the width and 3 to the height, hence 308 × 65 for everything at
    // once.
    struct Case {
        Size2D brimlet;
        P presentation;
        bool hovering;
        Size2D expected;
    } cases[] = {
        {{200, 32}, nothing, false, {200, 32}},     {{200, 32}, oneSide, false, {296, 32}},
        {{200, 32}, captionOnly, false, {296, 62}}, {{200, 32}, everything, true, {308, 65}},
        {{200, 32}, nothing, true, {212, 35}},      {{190, 24}, oneSide, false, {282, 24}},  // slot 46, not 40
        {{100, 40}, oneSide, false, {212, 40}},                                              // slot 56
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrimletMetrics::closedBodySize(c.brimlet, c.presentation, c.hovering), c.expected)
            << c.brimlet.width << "x" << c.brimlet.height;
}

// An earlier flag outranks the later ones, as the first two rows show with the rest still set.
TEST(BrimletMetrics, RadiiAndIdleOpacity) {
    EXPECT_EQ(BrimletMetrics::shapeRadii(true, true, true), (BrimletMetrics::Radii{12, 26}));
    EXPECT_EQ(BrimletMetrics::shapeRadii(false, true, true), (BrimletMetrics::Radii{6, 16}));
    EXPECT_EQ(BrimletMetrics::shapeRadii(false, false, true), (BrimletMetrics::Radii{6, 12}));
    EXPECT_EQ(BrimletMetrics::shapeRadii(false, false, false), (BrimletMetrics::Radii{6, 10}));

    P nothing;
    P something{P::Artwork{}, std::nullopt, std::nullopt};
    // The one case here that hides the shape: no flag set and nothing to show. Each line after it
    // changes a single argument and gets full opacity.
    EXPECT_EQ(BrimletMetrics::idleOpacity(false, false, false, nothing, false), 0);
    EXPECT_EQ(BrimletMetrics::idleOpacity(false, false, false, nothing, true), 1);
    EXPECT_EQ(BrimletMetrics::idleOpacity(false, false, false, something, false), 1);
    EXPECT_EQ(BrimletMetrics::idleOpacity(false, true, false, nothing, false), 1);  // a real cut-out is always drawn
    EXPECT_EQ(BrimletMetrics::idleOpacity(false, false, true, nothing, false), 1);
    EXPECT_EQ(BrimletMetrics::idleOpacity(true, false, false, nothing, false), 1);
}

// The outline starts at the top left, runs down, along the bottom and up the right side, and
// closing it draws the top edge. The top corners curve inwards, so the body is 12 narrower on each
// side than the rectangle: x 22 to 682 within 10 to 694.
TEST(BrimletShape, PathFollowsTheOutlineWithQuadraticCorners) {
    using K = BrimletShape::Element::Kind;
    BrimletShape shape{12, 26};
    auto path = shape.path({10, 0, 684, 244});
    // Stops the test on a wrong count, since the lines below index up to 8.
    ASSERT_EQ(path.size(), 9u);
    EXPECT_EQ(path[0], (BrimletShape::Element{K::move, {10, 0}, {}}));
    // The first point is where the curve ends, the second its control point.
    EXPECT_EQ(path[1], (BrimletShape::Element{K::quad, {22, 12}, {22, 0}}));
    EXPECT_EQ(path[2], (BrimletShape::Element{K::line, {22, 218}, {}}));
    EXPECT_EQ(path[3], (BrimletShape::Element{K::quad, {48, 244}, {22, 244}}));
    EXPECT_EQ(path[4], (BrimletShape::Element{K::line, {694 - 12 - 26, 244}, {}}));
    EXPECT_EQ(path[5], (BrimletShape::Element{K::quad, {682, 218}, {682, 244}}));
    EXPECT_EQ(path[6], (BrimletShape::Element{K::line, {682, 12}, {}}));
    EXPECT_EQ(path[7], (BrimletShape::Element{K::quad, {694, 0}, {682, 0}}));
    EXPECT_EQ(path[8].kind, K::close);
}

TEST(BrimletShape, RadiiClampToSmallRectangles) {
    BrimletShape shape{12, 26};
    Rect2D narrow{0, 0, 20, 100};
    // Two top and two bottom radii share the width, so 20 leaves 5 for each. In the low rectangle
    // one of each shares the height of 10, again 5.
    EXPECT_DOUBLE_EQ(shape.effectiveTopRadius(narrow), 5);
    EXPECT_DOUBLE_EQ(shape.effectiveBottomRadius(narrow), 5);
    Rect2D low{0, 0, 300, 10};
    EXPECT_DOUBLE_EQ(shape.effectiveTopRadius(low), 5);
    EXPECT_DOUBLE_EQ(shape.effectiveBottomRadius(low), 5);
    Rect2D empty{0, 0, 0, 0};
    EXPECT_DOUBLE_EQ(shape.effectiveTopRadius(empty), 0);
    EXPECT_DOUBLE_EQ(shape.effectiveBottomRadius(empty), 0);
    // Halfway between the shapes: (6 + 12) / 2 = 9 and (10 + 26) / 2 = 18.
    EXPECT_EQ(BrimletShape::interpolated({6, 10}, {12, 26}, 0.5), (BrimletShape{9, 18}));
}

TEST(BrimletZones, RectanglesHangFromTheScreenTop) {
    // The screen top is at 100 rather than 0, so a zone that forgot the offset would fail.
    BrimletZones z{960, 100, {660, 244}, {190, 24}};
    EXPECT_EQ(z.body(), (Rect2D{630, 100, 660, 244}));
    Size2D closed{190, 24};
    EXPECT_EQ(z.closedRect(closed), (Rect2D{865, 100, 190, 24}));
    // Grows 10 to each side and 8 below, but not above. The drag zone takes 36 and 30 instead; the
    // swipe zone takes 30 to each side, 18 below and also 10 above, so it starts at y 90.
    EXPECT_EQ(z.hoverZone(closed), (Rect2D{855, 100, 210, 32}));
    EXPECT_EQ(z.dragZone(closed), (Rect2D{829, 100, 262, 54}));
    EXPECT_EQ(z.swipeZone(closed), (Rect2D{835, 90, 250, 52}));
    EXPECT_EQ(z.headerRect(), (Rect2D{630, 100, 660, 36}));
    // The header grows with a taller cut-out: 44 for a height of 38, against 36 for 24 above.
    EXPECT_EQ((BrimletZones{0, 0, {600, 200}, {200, 38}}).headerRect().height, 44);
    // 960 − 358.5 is 601.5, and the frame lands on the whole point 602.
    EXPECT_EQ(BrimletZones::windowFrame(960, 0, {717, 272}), (Rect2D{602, 0, 717, 272}));
}
