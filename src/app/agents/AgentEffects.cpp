/*
 * Turns each handled effect into a peek, an opened tab or a notification, as the preferences
 * allow. handle() picks one reaction by the effect's type; the reactions then act only through the
 * context, whose callbacks may be empty. Peeks and notifications are decided separately, so
 * turning one off leaves the other working.
 */
#include "app/agents/AgentEffects.h"

#include "app/panel/LiveActivityCenter.h"
#include "core/agents/AgentText.h"
#include "core/agents/AgentTracker.h"
#include "core/settings/Preferences.h"
#include "core/text/Text.h"

namespace brimlet::AgentEffects {

namespace {

using P = ClosedPresentation;

// The peek times are in seconds and go to LiveActivityCenter::show(); the last constant caps the
// detail line of a finished turn.
constexpr double kRequestPeekSeconds = 6;
constexpr double kAttentionPeekSeconds = 6;
constexpr double kFinishedPeekSeconds = 5;
constexpr size_t kFinishedDetailLimit = 90;

// Needs both the preference and a callback; if either is missing, the message is dropped silently.
void notify(const Context& context, const std::string& title, const std::string& body, bool sound) {
    if (context.prefs.agentNotify() && context.notify) context.notify(title, body, sound);
}

// The tab is enabled before anything tries to present it. presentAgentsTab does the opening
// itself, so it must stay behind the preference check in the condition. The notification at the
// end goes out whichever way the request was shown.
void approvalRequested(const AgentApproval& approval, const Context& context) {
    context.prefs.enableTab(BrimletTab::agents);
    std::string name(AgentKindInfo::shortName(approval.agent));
    bool opened = context.prefs.agentOpenOnApproval() && context.presentAgentsTab && context.presentAgentsTab();
    if (!opened) {
        // A peek is dropped while a panel is open: the open panel shows the
        // request instead, on its tab bar, so it reaches the user without
        // taking the tab they are typing in.
        bool shownInPanel = context.live.isAnyBrimletOpen() && context.showInOpenPanel && context.showInOpenPanel();
        if (!shownInPanel) {
            Peek peek;
            peek.left = P::Icon{"hand.raised.fill", P::Tint::orange};
            peek.right = P::Icon{std::string(glyph(approval.agent)), P::Tint::white};
            peek.caption = P::Caption{name + " \u00B7 " + approval.project, wantsTo(approval.summary)};
            context.live.show(peek, kRequestPeekSeconds);
        }
    }
    notify(context, name + " needs permission \u00B7 " + approval.project, approval.summary, true);
}

// The effect carries just a session ID. If the tracker no longer holds that session, there is
// neither a peek nor a notification.
void needsInput(const AgentEffect::NeedsInput& effect, const Context& context) {
    auto found = context.tracker.sessions.find(effect.sessionID);
    if (found == context.tracker.sessions.end()) return;
    const AgentSession& session = found->second;
    std::string title = std::string(AgentKindInfo::shortName(session.agent)) + " needs you \u00B7 " + session.project();
    if (context.prefs.agentAttentionPeek()) {
        Peek peek;
        peek.left = P::Icon{"exclamationmark.bubble.fill", P::Tint::yellow};
        peek.right = P::Icon{std::string(glyph(session.agent)), P::Tint::white};
        peek.caption = P::Caption{title, effect.message};
        context.live.show(peek, kAttentionPeekSeconds);
    }
    notify(context, title, effect.message, true);
}

// Like needsInput(), does nothing for an unknown session. What comes from the session is copied
// into strings before show() and notify() run, so neither depends on the tracker's entry.
void turnFinished(const AgentEffect::TurnFinished& effect, const Context& context) {
    auto found = context.tracker.sessions.find(effect.sessionID);
    if (found == context.tracker.sessions.end()) return;
    const AgentSession& session = found->second;
    // Stays empty when the session has no last message: the peek then has no detail, and the
    // notification says "Done". Taking the first line before truncating makes the limit count that
    // line alone.
    std::optional<std::string> detail;
    if (session.lastMessage)
        detail = AgentText::truncate(AgentText::firstLine(*session.lastMessage), kFinishedDetailLimit);
    std::string title = std::string(AgentKindInfo::shortName(session.agent)) + " finished \u00B7 " + session.project();
    if (context.prefs.agentFinishPeek()) {
        Peek peek;
        peek.left = P::Icon{"checkmark.circle.fill", P::Tint::green};
        // The turn's duration is preferred on the right; the agent's glyph fills the place when it
        // isn't known.
        if (session.lastTurnDuration)
            peek.right = P::Text{AgentText::duration(*session.lastTurnDuration), P::Tint::green};
        else
            peek.right = P::Icon{std::string(glyph(session.agent)), P::Tint::green};
        peek.caption = P::Caption{title, detail};
        context.live.show(peek, kFinishedPeekSeconds);
    }
    notify(context, title, detail.value_or("Done"), false);
}

}  // namespace

// Any kind other than codex gets the asterisk, so a newly added kind would too until it has a
// branch here.
std::string_view glyph(AgentKind agent) {
    return agent == AgentKind::codex ? "chevron.left.forwardslash.chevron.right" : "asterisk";
}

// "Run the tests" becomes "Wants to run the tests".
std::string wantsTo(std::string_view summary) {
    return "Wants to " + Text::lowercasingFirstCharacter(summary);
}

// An effect of any other type falls through and is ignored.
void handle(const AgentEffect& effect, const Context& context) {
    if (auto* request = effect.as<AgentEffect::ApprovalRequested>())
        return approvalRequested(request->approval, context);
    if (auto* input = effect.as<AgentEffect::NeedsInput>()) return needsInput(*input, context);
    if (auto* finished = effect.as<AgentEffect::TurnFinished>()) return turnFinished(*finished, context);
}

}  // namespace brimlet::AgentEffects
