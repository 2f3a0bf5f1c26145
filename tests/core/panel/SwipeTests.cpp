/*
 * Replays scroll input against the panel's swipe rules and against the helper that cuts a stream
 * of scrolls into gestures. Most swipe cases are rows in a table: a panel state plus timed steps,
 * each with the action expected in return. The steps of a row share one recogniser, as totals and
 * waiting times carry over from step to step, while another row starts afresh. The panel itself
 * never changes during a row, even after an action that would open it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/panel/BrimletZones.h"
#include "core/panel/PanelSwipes.h"
#include "core/panel/ScrollGesture.h"

using namespace brimlet;
using Phase = SwipeDetector::Phase;
using Action = PanelSwipes::Action;

namespace {

Date at(double seconds) {
    return Date::fromSecondsSince1970(1'000'000 + seconds);
}

// A screen 1920 wide whose closed shape is 190 × 32 at the top centre:
// x 865 to 1055, y 0 to 32.
const BrimletZones zones{960, 0, {660, 244}, {190, 32}};
const Size2D closedSize{190, 32};
const Point2D onShape{960, 10};

// Header and swipe zone are set for both states, and the open panel differs just by its flag. This
// lets the tests show that the state decides which area counts.
PanelSwipes::Panel closedPanel() {
    PanelSwipes::Panel p;
    p.header = zones.headerRect();
    p.swipeZone = zones.swipeZone(closedSize);
    return p;
}

PanelSwipes::Panel openPanel() {
    PanelSwipes::Panel p = closedPanel();
    p.open = true;
    return p;
}

// The last two members have defaults, so a step names a position or a wheel only where it matters.
struct Step {
    double dx, dy;
    Phase phase;
    double time;
    Action expected;
    Point2D where = onShape;
    bool precise = true;
};

struct Case {
    std::string name;
    PanelSwipes::Panel panel;
    std::vector<Step> steps;
};

}  // namespace

TEST(PanelSwipes, OpenCloseSwitchAndSkipByTheGesturesTotals) {
    PanelSwipes::Panel tracks = closedPanel();
    tracks.skipsTracks = true;
    PanelSwipes::Panel hidden = closedPanel();
    hidden.hiddenForFullScreen = true;
    PanelSwipes::Panel off = closedPanel();
    off.swipeGestures = false;
    // Both points have x 700, left of the swipe zone that begins at 835, so what happens there
    // depends on the header alone.
    Point2D header{700, 20}, belowHeader{700, 60};

    // Vertical totals must pass their limit: 10 + 9 = 19 opens while 18 does not, and −20 − 5 =
    // −25 closes. For tabs, the −56 at 0.2 s is refused but kept, which is why a mere −1 at 0.4 s
    // switches. After a skip the downward part is used up: 15 + 10 would otherwise be enough to
    // open. With no track loaded, 10 + 10 down opens in spite of 100 sideways.
    const std::vector<Case> cases = {
        {"down more than 18 over the closed shape opens",
         closedPanel(),
         {{0, 10, Phase::began, 0, Action::none}, {0, 9, Phase::changed, 0.02, Action::open}}},
        {"exactly 18 does not",
         closedPanel(),
         {{0, 10, Phase::began, 0, Action::none}, {0, 8, Phase::changed, 0.02, Action::none}}},
        {"a wheel never opens", closedPanel(), {{0, 30, Phase::began, 0, Action::none, onShape, false}}},
        {"swipes off", off, {{0, 30, Phase::began, 0, Action::none}}},
        {"hidden for full screen", hidden, {{0, 30, Phase::began, 0, Action::none}}},
        {"each gesture counts from its beginning",
         closedPanel(),
         {{0, 10, Phase::began, 0, Action::none},
          {0, 0, Phase::ended, 0.2, Action::none},
          {0, 10, Phase::began, 1, Action::none}}},
        {"an end resets the totals",
         closedPanel(),
         {{0, 10, Phase::changed, 0, Action::none},
          {0, 0, Phase::ended, 0.2, Action::none},
          {0, 10, Phase::changed, 1, Action::none}}},
        {"scrolls outside the zone leave the totals alone",
         closedPanel(),
         {{0, 10, Phase::began, 0, Action::none},
          {0, 50, Phase::changed, 0.02, Action::none, {500, 10}},
          {0, 0, Phase::ended, 0.04, Action::none, {500, 10}},
          {0, 9, Phase::changed, 0.06, Action::open}}},
        {"fingers up over the closed shape do nothing", closedPanel(), {{0, -40, Phase::began, 0, Action::none}}},
        {"up more than 24 on the header closes",
         openPanel(),
         {{0, -20, Phase::began, 0, Action::none, header}, {0, -5, Phase::changed, 0.02, Action::close, header}}},
        {"up below the header does not", openPanel(), {{0, -40, Phase::began, 0, Action::none, belowHeader}}},
        {"fingers left switch to the next tab, at most every 0.35 s, the total kept meanwhile",
         openPanel(),
         {{-56, 0, Phase::began, 0, Action::nextTab, header},
          {-56, 0, Phase::changed, 0.2, Action::none, header},
          {-1, 0, Phase::changed, 0.4, Action::nextTab, header}}},
        {"fingers right to the previous tab",
         openPanel(),
         {{30, 0, Phase::began, 0, Action::none, header}, {30, 0, Phase::changed, 0.02, Action::previousTab, header}}},
        {"a track loaded: sideways skips once per gesture",
         tracks,
         {{-50, 0, Phase::began, 0, Action::nextTrack},
          {-80, 0, Phase::changed, 0.02, Action::none},
          {0, 0, Phase::ended, 0.1, Action::none},
          {50, 0, Phase::began, 0.7, Action::previousTrack}}},
        {"a skip takes the gesture's downward part with it",
         tracks,
         {{-50, 15, Phase::began, 0, Action::nextTrack}, {0, 10, Phase::changed, 0.02, Action::none}}},
        {"a mostly downward swipe with a track opens", tracks, {{40, 30, Phase::began, 0, Action::open}}},
        {"nothing loaded: sideways does not skip, its downward part opens",
         closedPanel(),
         {{-50, 10, Phase::began, 0, Action::none}, {-50, 10, Phase::changed, 0.02, Action::open}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row; otherwise leftover totals or the wait after a tab switch would
        // leak into the next one.
        PanelSwipes swipes;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            PanelSwipes::Scroll scroll{s.dx, s.dy, s.phase, s.precise, s.where, at(s.time)};
            // The action is compared after each step, so a swipe that fires too early fails as
            // well as one that never fires.
            EXPECT_EQ(swipes.feed(scroll, c.panel), s.expected) << "step " << i;
        }
    }
}

TEST(PanelSwipes, TheZoneReachesThirtyBesideEighteenBelowAndTenAbove) {
    // The closed shape spans x 865 to 1055 and y 0 to 32; one swipe of 30
    // down at each point.
    struct Where {
        Point2D p;
        bool opens;
    };
    // The points come in pairs, the last one inside and the first one outside. The edge itself
    // belongs to the zone: 865 − 30 = 835 opens and 834 does not, and 32 + 18 = 50 opens while 51
    // does not.
    const std::vector<Where> points = {
        {{835, 10}, true},  {{834, 10}, false},   // 30 left of the shape
        {{1085, 10}, true}, {{1086, 10}, false},  // 30 right
        {{960, 50}, true},  {{960, 51}, false},   // 18 below
        {{960, -10}, true}, {{960, -11}, false},  // 10 above (a screen higher up)
        {{835, 50}, true},  {{834, 51}, false},   // the corners
    };
    for (const Where& w : points) {
        SCOPED_TRACE(testing::Message() << w.p.x << ", " << w.p.y);
        PanelSwipes swipes;
        // A single scroll of 30 is well over the 18 needed, so the position alone decides the
        // outcome.
        EXPECT_EQ(swipes.feed({0, 30, Phase::began, true, w.p, at(0)}, closedPanel()) == Action::open, w.opens);
    }
}

TEST(ScrollGesture, BeginsAfterAQuietGapAndEndsOnceItPasses) {
    ScrollGesture g(0.12);
    EXPECT_EQ(g.endsAt(), std::nullopt);
    EXPECT_FALSE(g.end()) << "no gesture to end";

    // One scroll can report two things, that the previous gesture is over and that a new one
    // begins. A burst read late needs this, as no timer had the chance to end the first gesture in
    // between.
    struct Expect {
        double time;
        bool endsPrevious;
        Phase phase;
    };
    // Times as a burst read late would bring them: one gesture, a gap, the next.
    const std::vector<Expect> burst = {
        {10.00, false, Phase::began},   {10.05, false, Phase::changed},
        {10.17, false, Phase::changed},  // the gap counts from the last scroll
        {10.30, true, Phase::began},    {10.30, false, Phase::changed},
    };
    // 10.17 is 0.17 after the start but 0.12 after the last scroll, so the gesture goes on. 10.30
    // comes 0.13 after that and starts a new one.
    for (const Expect& e : burst) {
        SCOPED_TRACE(e.time);
        auto step = g.feed(e.time);
        EXPECT_EQ(step.endsPrevious, e.endsPrevious);
        EXPECT_EQ(step.phase, e.phase);
    }
    // Guards the dereference below. The end lies 0.12 after the latest scroll, 10.30 + 0.12.
    ASSERT_TRUE(g.endsAt());
    EXPECT_DOUBLE_EQ(*g.endsAt(), 10.42);
    EXPECT_TRUE(g.end());
    EXPECT_EQ(g.endsAt(), std::nullopt);
    // Just 0.05 after the last scroll, which would normally continue the gesture; the explicit end
    // makes it a new beginning.
    auto after = g.feed(10.35);
    EXPECT_FALSE(after.endsPrevious) << "its end was told already";
    EXPECT_EQ(after.phase, Phase::began);
}
