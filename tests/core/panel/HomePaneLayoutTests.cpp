/*
 * Checks how the home pane shares its width among widgets and which key presses count as tab
 * shortcuts. The layout tests go through one helper that compares order and widths. Their numbers
 * include a gap of 12 between neighbours, and a widget that does not fit is absent from the result
 * rather than squeezed.
 */
#include <gtest/gtest.h>

#include "core/panel/HomePaneLayout.h"
#include "core/panel/PanelKeyRules.h"

using namespace brimlet;
using HW = HomeWidget;

namespace {
void expectLayout(const std::vector<HW>& widgets, Size2D pane, const std::vector<std::pair<HW, double>>& expected) {
    auto items = HomePaneLayout::layout(widgets, pane);
    // A wrong count leaves the helper here, before the loop could index past the shorter list; the
    // calling test goes on.
    ASSERT_EQ(items.size(), expected.size()) << "pane " << pane.width;
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].widget, expected[i].first);
        EXPECT_NEAR(items[i].width, expected[i].second, 0.01) << "item " << i << " of pane " << pane.width;
    }
}
}  // namespace

TEST(HomePaneLayout, GrowsTowardsPreferredThenGivesLeftoverToMedia) {
    // Two gaps take 24 of the 700. Preferred widths of 300, 220 and 150 leave 6, which media
    // receives.
    expectLayout({HW::media, HW::calendar, HW::mirror}, {700, 150},
                 {{HW::media, 306}, {HW::calendar, 220}, {HW::mirror, 150}});
    // The mirror no longer fits. Media and calendar share the remaining 488, growing in proportion
    // to how far each is from its preferred width.
    expectLayout({HW::media, HW::calendar, HW::mirror}, {500, 150}, {{HW::media, 285.45}, {HW::calendar, 202.55}});
}

TEST(HomePaneLayout, LeftoverGoesToCalendarAndTasksOrNobody) {
    expectLayout({HW::calendar, HW::tasks}, {700, 150}, {{HW::calendar, 344}, {HW::tasks, 344}});
    // Weather stays at 200 and the other 500 points remain empty.
    expectLayout({HW::weather}, {700, 150}, {{HW::weather, 200}});
}

TEST(HomePaneLayout, FirstWidgetAlwaysPlacedAndLaterNarrowOnesMayFit) {
    // The first widget is cut to the pane, below its usual minimum of 250.
    expectLayout({HW::media}, {200, 150}, {{HW::media, 200}});
    expectLayout({HW::battery, HW::media}, {300, 150}, {{HW::battery, 140}});
    // Weather is skipped, yet battery behind it fits: 250 + 12 + 120 is 382. The 18 left are
    // shared 50 to 20, the distances to the preferred widths, giving about 262.86 and 125.14.
    expectLayout({HW::media, HW::weather, HW::battery}, {400, 150},
                 {{HW::media, 250 + 50 * 18.0 / 70}, {HW::battery, 120 + 20 * 18.0 / 70}});
    expectLayout({HW::media}, {0, 150}, {});
    expectLayout({}, {700, 150}, {});
}

TEST(HomePaneLayout, MirrorFollowsThePaneHeight) {
    // The width follows the height within limits: never under 90 here, and capped at 110 for the
    // minimum and 170 for the preferred width.
    EXPECT_EQ(HomePaneLayout::minimumWidth(HW::mirror, 80), 90);
    EXPECT_EQ(HomePaneLayout::preferredWidth(HW::mirror, 80), 90);
    EXPECT_EQ(HomePaneLayout::minimumWidth(HW::mirror, 200), 110);
    EXPECT_EQ(HomePaneLayout::preferredWidth(HW::mirror, 200), 170);
}

TEST(PanelKeyRules, DigitShortcuts) {
    constexpr uint32_t primary = 4, shift = 2;
    EXPECT_EQ(PanelKeyRules::digitShortcutIndex(primary, primary, "1", 2), 0u);
    EXPECT_EQ(PanelKeyRules::digitShortcutIndex(primary, primary, "2", 2), 1u);
    EXPECT_EQ(PanelKeyRules::digitShortcutIndex(primary, primary, "3", 2), std::nullopt);
    // The modifiers must equal the primary one exactly; an extra shift disqualifies the key.
    EXPECT_EQ(PanelKeyRules::digitShortcutIndex(primary | shift, primary, "1", 9), std::nullopt);
    EXPECT_EQ(PanelKeyRules::digitShortcutIndex(0, primary, "1", 9), std::nullopt);
    // With a count of 11, the refusal comes from the key itself and not from too few tabs.
    EXPECT_EQ(PanelKeyRules::digitShortcutIndex(primary, primary, "0", 11), std::nullopt);
    EXPECT_EQ(PanelKeyRules::digitShortcutIndex(primary, primary, "a", 11), std::nullopt);
    EXPECT_EQ(PanelKeyRules::digitShortcutIndex(primary, primary, "", 11), std::nullopt);
}
