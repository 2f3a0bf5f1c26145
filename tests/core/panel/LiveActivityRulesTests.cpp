/*
 * Checks what the closed shape shows when several things compete for it. Each test sets fields of
 * a shared state and switches in the preferences, then asks for the presentation again, so the
 * steps within a test build on one another. The order that emerges is peek, pending approvals,
 * focus, agent work, then media.
 */
#include <gtest/gtest.h>

#include "PanelTestPrefs.h"
#include "core/panel/LiveActivityRules.h"

using namespace brimlet;
using P = ClosedPresentation;

namespace {

// A new fixture is made for each test, so switches turned off in one do not reach the next. The
// reference must stay declared after the object it refers to.
struct LiveActivityRulesTest : ::testing::Test {
    test::PanelTestPrefs p;
    Preferences& prefs = p.prefs;
    LiveActivityState state;
    P presentation(const std::optional<Peek>& peek = std::nullopt) {
        return LiveActivityRules::presentation(peek, state, prefs);
    }
};

}  // namespace

TEST_F(LiveActivityRulesTest, PeekWinsOverEverything) {
    state.pendingApprovals = 3;
    state.focusActive = true;
    Peek peek;
    peek.left = P::Icon{"sparkles", P::Tint::accent};
    peek.caption = P::Caption{"BrimletBrimlet is ready", "Hover over the brimlet to open it"};
    EXPECT_EQ(presentation(peek), peek.presentation());
}

TEST_F(LiveActivityRulesTest, PendingApprovalsIgnoreTheFocusGateAndYieldWhenAnswered) {
    state.pendingApprovals = 2;
    state.focusActive = true;
    EXPECT_EQ(presentation(), (P{P::Icon{"hand.raised.fill", P::Tint::orange}, P::Text{"2", P::Tint::orange}, {}}));
    // Turning off the focus activity must not hide approvals; it is turned on again so that focus
    // can appear once the count is zero.
    prefs.setLiveFocus(false);
    state.pendingApprovals = 1;
    EXPECT_EQ(presentation().right, (P::Side{P::Text{"1", P::Tint::orange}}));
    prefs.setLiveFocus(true);
    state.pendingApprovals = 0;
    EXPECT_EQ(presentation(), (P{P::FocusRing{}, P::FocusTime{}, {}}));
}

// Everything is active from the start, and turning off one gate at a time uncovers the next
// activity in line. Media needs no change of state to appear last.
TEST_F(LiveActivityRulesTest, ActivitiesInPriorityOrderBehindTheirGates) {
    Date start = Date::fromSecondsSince1970(1'700'000'000);
    state.focusActive = true;
    state.focusPaused = true;  // a paused timer still shows
    state.agentWorkingSince = start;
    state.mediaPlaying = true;
    state.mediaTitle = "Song";
    EXPECT_EQ(presentation(), (P{P::FocusRing{}, P::FocusTime{}, {}}));
    prefs.setLiveFocus(false);
    EXPECT_EQ(presentation(), (P{P::Spinner{P::Tint::accent}, P::Elapsed{start, P::Tint::accent}, {}}));
    prefs.setLiveAgents(false);
    EXPECT_EQ(presentation(), (P{P::Artwork{}, P::Visualizer{}, {}}));
    // Affects the right side alone: the artwork stays and an icon takes the visualizer's place.
    prefs.setShowVisualizer(false);
    EXPECT_EQ(presentation(), (P{P::Artwork{}, P::Icon{"music.note", P::Tint::artwork}, {}}));
    EXPECT_FALSE(presentation().caption) << "live activities never carry a caption";
}

// Both conditions are tried one at a time before the gate, so each of the three empty results has
// a single cause.
TEST_F(LiveActivityRulesTest, MediaNeedsPlayingWithATitle) {
    state.mediaPlaying = false;
    state.mediaTitle = "Song";
    EXPECT_TRUE(presentation().isEmpty());
    state.mediaPlaying = true;
    state.mediaTitle.clear();
    EXPECT_TRUE(presentation().isEmpty());
    state.mediaTitle = "Song";
    prefs.setLiveMedia(false);
    EXPECT_TRUE(presentation().isEmpty());
}
