#include <gtest/gtest.h>

#include "AgentsFixture.h"
#include "app/agents/AgentEffects.h"
#include "app/panel/LiveActivityCenter.h"

namespace brimlet::test {
namespace {

using Kind = AgentEventKind;
using P = ClosedPresentation;

struct Notification {
    std::string title, body;
    bool sound;
    friend bool operator==(const Notification&, const Notification&) = default;
};

// The effects over a fixture's monitor, with the panel calls recorded.
struct EffectsFixture : AgentsFixture {
    LiveActivityCenter live{prefs};
    bool panelOpens = false;      // presenting the tab succeeds
    bool openPanelShows = false;  // an open panel shows the request on its tab bar
    int presents = 0, switches = 0;
    std::vector<Notification> notifications;

    // The agents tab starts out disabled, so finding it enabled later proves that handling the
    // effect enabled it.
    EffectsFixture() { prefs.setEnabledTabs({BrimletTab::home}); }

    void handle(const AgentEffect& effect) {
        // The callbacks read the fixture's flags when they are called, so a test can set them at
        // any time before handle. The comma expressions count the attempt first and then return
        // the flag, so a refused attempt is counted too.
        AgentEffects::Context context{
            .prefs = prefs,
            .live = live,
            .tracker = monitor.tracker(),
            .presentAgentsTab = [this] { return ++presents, panelOpens; },
            .showInOpenPanel = [this] { return ++switches, openPanelShows; },
            .notify =
                [this](const std::string& t, const std::string& b, bool s) {
                    notifications.push_back({t, b, s});
                },
        };
        AgentEffects::handle(effect, context);
    }
    AgentApproval approval(const std::string& summary) {
        AgentApproval a(request("s", summary), "site");
        return a;
    }
    bool tabEnabled() {
        auto tabs = prefs.enabledTabs();
        return std::find(tabs.begin(), tabs.end(), BrimletTab::agents) != tabs.end();
    }
};

TEST(AgentEffects, ARequestOpensTheAgentsTabOrElseRaisesAPeek) {
    struct Case {
        bool openOnApproval, panelOpens, attentionPeek;
        bool peek;
    };
    // In the second row the tab should open but can't, so the peek stands in for it. In the third
    // the setting forbids opening, so it does not matter that the panel could.
    const Case cases[] = {
        {true, true, true, false},
        {true, false, true, true},
        {false, true, false, true},  // the peek needs no peek setting
    };
    for (const Case& c : cases) {
        EffectsFixture f;
        f.prefs.setAgentOpenOnApproval(c.openOnApproval);
        f.prefs.setAgentAttentionPeek(c.attentionPeek);
        f.prefs.setAgentNotify(true);
        f.panelOpens = c.panelOpens;
        f.handle(AgentEffect::approvalRequested(f.approval("Run the tests")));
        // This holds in the third row as well: the tab is enabled even where the request may not
        // open it.
        EXPECT_TRUE(f.tabEnabled());
        EXPECT_EQ(f.live.peek().has_value(), c.peek);
        if (c.peek) {
            EXPECT_EQ(f.live.peek()->left, P::Side(P::Icon{"hand.raised.fill", P::Tint::orange}));
            EXPECT_EQ(f.live.peek()->right, P::Side(P::Icon{"asterisk", P::Tint::white}));
            EXPECT_EQ(f.live.peek()->caption, (P::Caption{"Claude \u00B7 site", "Wants to run the tests"}));
        }
        // The notification comes in all three rows, even when the tab opened. Its body keeps the
        // summary as given, while the peek's caption puts it in lower case after "Wants to".
        EXPECT_EQ(f.notifications,
                  (std::vector<Notification>{{"Claude needs permission \u00B7 site", "Run the tests", true}}));
    }
}

TEST(AgentEffects, ARequestReachesAPanelOpenOnAnotherTab) {
    EffectsFixture f;
    f.live.setAnyBrimletOpen(true);  // peeks are dropped now
    f.openPanelShows = true;
    f.handle(AgentEffect::approvalRequested(f.approval("")));
    EXPECT_EQ(f.switches, 1);
    EXPECT_FALSE(f.live.peek());

    EffectsFixture closedPanel;
    // With no panel open, the open panel is not asked to show the request, and presenting the tab
    // fails by the fixture's default, which leaves the peek.
    closedPanel.handle(AgentEffect::approvalRequested(closedPanel.approval("")));
    EXPECT_EQ(closedPanel.switches, 0);
    ASSERT_TRUE(closedPanel.live.peek());
    // An empty summary leaves the bare prefix, including its trailing space.
    EXPECT_EQ(closedPanel.live.peek()->caption->subtitle, "Wants to ");
}

TEST(AgentEffects, NeedsInputAndFinishedTurnsPeekAsTheirSettingsSay) {
    EffectsFixture f;
    f.prefs.setAgentNotify(true);
    // The prompt is 75 seconds older than the stop below, which gives the "1m 15s" on the right of
    // the peek.
    AgentEvent prompt = f.event("s", Kind::prompt, 75);
    f.monitor.handle(prompt);
    f.monitor.handle(f.event("s", Kind::stop));
    f.handle(AgentEffect::turnFinished("s"));
    ASSERT_TRUE(f.live.peek());
    EXPECT_EQ(f.live.peek()->right, P::Side(P::Text{"1m 15s", P::Tint::green}));
    EXPECT_EQ(f.live.peek()->caption, (P::Caption{"Claude finished \u00B7 s", std::nullopt}));
    // Without a message the peek has no subtitle, but the notification falls back to "Done". It is
    // silent, unlike the ones that ask something of the user.
    EXPECT_EQ(f.notifications.back(), (Notification{"Claude finished \u00B7 s", "Done", false}));

    AgentEvent stop = f.event("s", Kind::stop);
    // Of a message with several lines the peek shows the first, with an ellipsis standing for the
    // rest.
    stop.message = "All tests pass now.\nDetails follow";
    f.monitor.handle(stop);
    f.handle(AgentEffect::turnFinished("s"));
    EXPECT_EQ(f.live.peek()->caption->subtitle, "All tests pass now. \u2026");

    f.handle(AgentEffect::needsInput("s", "Claude is waiting for your input"));
    EXPECT_EQ(f.live.peek()->left, P::Side(P::Icon{"exclamationmark.bubble.fill", P::Tint::yellow}));
    EXPECT_EQ(f.live.peek()->caption, (P::Caption{"Claude needs you \u00B7 s", "Claude is waiting for your input"}));
    EXPECT_EQ(f.notifications.back(),
              (Notification{"Claude needs you \u00B7 s", "Claude is waiting for your input", true}));

    // The last peek is still up and would fail the check below, so it is dismissed before the
    // settings go off.
    f.live.dismissPeek();
    f.prefs.setAgentAttentionPeek(false);
    f.prefs.setAgentFinishPeek(false);
    f.prefs.setAgentNotify(false);
    // Earlier notifications stay in the list, so silence is shown by an unchanged count rather
    // than an empty list.
    size_t posted = f.notifications.size();
    f.handle(AgentEffect::needsInput("s", "again"));
    f.handle(AgentEffect::turnFinished("s"));
    f.handle(AgentEffect::needsInput("unknown", "nobody"));
    EXPECT_FALSE(f.live.peek());
    EXPECT_EQ(f.notifications.size(), posted);
}

}  // namespace
}  // namespace brimlet::test
