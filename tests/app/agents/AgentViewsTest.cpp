/*
 * Feeds agent events to a real AgentMonitor under a panel and checks what the Agents tab then
 * shows: status lines, approval cards, session rows, animations and the closed panel's peeks.
 * AgentsView ties it together: events go in through monitor.handle, the pane it opens follows the
 * monitor, and presses on cards and rows change the monitor's tracker in turn. Time stands still
 * unless a test moves the clock, so durations can be checked exactly, while animations run in real
 * time and are waited for or finished by hand. Pictures are saved for viewing, not compared.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "../panel/PanelFixture.h"
#include "app/agents/AgentApprovalCard.h"
#include "app/agents/AgentEffects.h"
#include "app/agents/AgentMonitor.h"
#include "app/agents/AgentSessionLines.h"
#include "app/agents/AgentSessionRow.h"
#include "app/agents/AgentsPane.h"
#include "app/kit/ScaleFadeTransition.h"
#include "app/kit/Theme.h"
#include "app/panel/BrimletPanes.h"
#include "app/panel/BrimletTabContent.h"
#include "app/shell/LiveActivityFeeds.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

using Kind = AgentEventKind;
using S = AgentSessionStatus;

QString outputPath(const QString& name) {
    QDir dir(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/agents"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// A panel open on the Agents tab over a monitor with a fixed clock.
struct AgentsView {
    PanelFixture panel;
    TempDir data;
    Date clock = Date::fromSecondsSince1970(1750000000);
    // The lambda holds this object's address, so a view must stay where it was made: in a copy it
    // would still read the first one's clock.
    AgentMonitor monitor{panel.prefs, data.path(), [this] { return clock; }};

    explicit AgentsView(PanelSize size = PanelSize::regular) : panel(size) {
        // Pointers to the members, so that the factory copies these and not references to
        // variables that end with this constructor. The clock is read through its pointer at each
        // call, so the pane sees it when a test moves it.
        Date* now = &clock;
        AgentMonitor* agents = &monitor;
        Preferences* prefs = &panel.prefs;
        // The factory has to be registered before the root is built and the tab opened, or there
        // would be no AgentsPane to find.
        BrimletPanes::registerTabPane(BrimletTab::agents, [=](BrimletViewModel& vm, QWidget* parent) {
            return new AgentsPane(
                vm, *agents, *prefs, [now] { return *now; }, parent);
        });
        panel.prefs.enableTab(BrimletTab::agents);
        panel.makeRoot();
        panel.vm->open(BrimletTab::agents);
        panel.root->finishAnimations();
        // Shown (offscreen), so layouts follow rows that grow and shrink as on screen.
        panel.root->show();
    }
    // The registration outlives the view, and its lambda points into it, so an empty factory
    // replaces it.
    ~AgentsView() { BrimletPanes::registerTabPane(BrimletTab::agents, {}); }

    AgentsPane* pane() {
        auto* content = panel.root->findChild<BrimletTabContent*>();
        return content ? qobject_cast<AgentsPane*>(content->pane()) : nullptr;
    }
    // The session id doubles as the last folder of the working directory, and the date is counted
    // back from the view's clock: 40 gives an event 40 seconds old.
    AgentEvent event(const std::string& session, Kind kind, double secondsAgo = 0,
                     AgentKind agent = AgentKind::claude) {
        AgentEvent e(makeUUIDString(), agent, kind, std::string(rawValue(kind)), session, clock.adding(-secondsAgo));
        e.cwd = "/home/mira/code/" + session;
        return e;
    }
    // A request that waits for an answer. The card offers "Always Allow" only if always is set,
    // and an absent detail makes it show the summary instead. The bridge pid is this process's
    // own, so it names one that is alive.
    AgentEvent request(const std::string& session, const std::string& summary, bool always,
                       std::optional<std::string> detail) {
        AgentEvent e = event(session, Kind::permissionRequest);
        e.toolName = "Bash";
        e.toolSummary = summary;
        e.toolDetail = std::move(detail);
        e.canAlwaysAllow = always;
        e.waitsForDecision = true;
        e.bridgePID = static_cast<int32_t>(::getpid());
        return e;
    }
    QImage save(const QString& name) {
        // Layout requests travel up one level per pass.
        for (int pass = 0; pass < 4; ++pass) QApplication::processEvents();
        QImage image = panel.render();
        EXPECT_TRUE(image.save(outputPath(name)));
        return image;
    }
};

TEST(AgentSessionLines, StatusAndUsageLinesFollowTheSession) {
    AgentSession s("s", AgentKind::claude, Date());
    struct Case {
        S status;
        std::optional<std::string> activity, attention, message;
        std::optional<double> duration;
        std::string line;
    };
    // An idle session shows the first line of its last message before anything else, so
    // "Done.\nMore" becomes "Done. …" even though a duration is set. An empty message gives way to
    // the duration, 75 seconds as 1m 15s, and with neither it is "Ready". For a working session,
    // only a missing activity becomes "Thinking…"; an empty one stays empty.
    const Case cases[] = {
        {S::working, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Thinking\u2026"},
        {S::working, "Run tests", std::nullopt, std::nullopt, std::nullopt, "Run tests"},
        {S::working, "", std::nullopt, std::nullopt, std::nullopt, ""},
        {S::waiting, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Waiting for your OK: a tool"},
        {S::needsInput, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Needs your input"},
        {S::idle, std::nullopt, std::nullopt, "Done.\nMore", 10.0, "Done. \u2026"},
        {S::idle, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Ready"},
        {S::idle, std::nullopt, std::nullopt, "", 75.0, "Finished in 1m 15s"},
        {S::ended, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Session ended"},
    };
    for (const Case& c : cases) {
        s.status = c.status;
        s.activity = c.activity;
        s.attention = c.attention;
        s.lastMessage = c.message;
        s.lastTurnDuration = c.duration;
        EXPECT_EQ(AgentSessionLines::statusLine(s), c.line);
    }

    struct UsageCase {
        int64_t output, context;
        std::optional<double> limit;
        std::optional<std::string> line;
    };
    // Thousands are shortened to at most one decimal, 18400 to 18.4k and 84000 to 84k, and zero
    // counts are left out. When output and a limit are both known, the limit takes the place of
    // the context. The percentage is rounded to the nearest whole, 12.49 down and 12.5 up, and
    // held between 0 and 100. With nothing to show there is no line at all rather than an empty
    // one.
    const UsageCase usages[] = {
        {18400, 84000, std::nullopt, "18.4k out \u00B7 84k context"},
        {6200, 31000, 34.0, "6.2k out \u00B7 5h limit 34%"},
        {0, 5, std::nullopt, "5 context"},
        {0, 0, std::nullopt, std::nullopt},
        {0, 0, 12.5, "5h limit 13%"},
        {0, 0, 12.49, "5h limit 12%"},
        {0, 0, 1e30, "5h limit 100%"},  // out of range: clamped, never an overflowed integer
        {0, 0, -3, "5h limit 0%"},
        {0, 0, 99.6, "5h limit 100%"},
    };
    for (const UsageCase& u : usages) {
        AgentUsage usage;
        usage.outputTokens = u.output;
        usage.contextTokens = u.context;
        usage.primaryLimitPercent = u.limit;
        s.usage = usage;
        EXPECT_EQ(AgentSessionLines::usageLine(s), u.line);
    }
    s.usage.reset();
    EXPECT_EQ(AgentSessionLines::usageLine(s), std::nullopt);
}

TEST(AgentSessionLines, TheCountdownShowsTheShorterOfTheSettingAndTheHooksOwnLimit) {
    AgentApproval approval;
    Date now = Date::fromSecondsSince1970(1750000000);
    approval.createdAt = now.adding(-30);
    struct Case {
        double wait, age;
        std::string text;
    };
    // What is left is the smaller of the wait and 650, less the age: 120 - 30 is 90 seconds, or 1m
    // 30s, and 3600 is cut to 650, or 10m 50s. Zero and anything below it read "now".
    const Case cases[] = {
        {120, 30, "1m 30s"}, {120, 120, "now"},
        {120, 500, "now"},   {3600, 0, "10m 50s"},  // the hook never waits longer than 650 s
        {0, 0, "now"},       {-5, 0, "now"},
    };
    for (const Case& c : cases) {
        approval.createdAt = now.adding(-c.age);
        EXPECT_EQ(AgentSessionLines::countdownText(approval, c.wait, now), c.text) << c.wait << " " << c.age;
    }
}

TEST(AgentsPane, EmptyStatesSayWhetherTheAgentsAreConnected) {
    AgentsView view;
    ASSERT_TRUE(view.pane());
    EXPECT_EQ(view.pane()->mode(), AgentsPane::Mode::emptyNotConnected);
    view.save("agents-empty-not-connected.png");
    view.pane()->pressSetUp();
    EXPECT_EQ(view.pane()->mode(), AgentsPane::Mode::setUp);
    view.save("agents-set-up-snippet.png");
    view.monitor.setConnected(true);
    EXPECT_EQ(view.pane()->mode(), AgentsPane::Mode::emptyConnected);
    view.save("agents-empty-connected.png");
}

TEST(AgentsPane, TheCardStandsAloneWhileRequestsWaitAndPagesAround) {
    AgentsView view;
    view.monitor.handle(view.event("api", Kind::prompt, 40));
    AgentEvent first = view.request("site", "Run npm run deploy -- --preview", false, std::nullopt);
    view.monitor.handle(first);
    AgentsPane* pane = view.pane();
    ASSERT_EQ(pane->mode(), AgentsPane::Mode::approval);
    AgentApprovalCard* card = pane->card();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->pagerText(), QString());
    EXPECT_EQ(card->buttonTitles(), (QStringList{"Deny", "Ask in Terminal", "Allow"}));
    // The summary goes into a sentence, so its first letter becomes small; the detail below keeps
    // it as sent.
    EXPECT_EQ(card->subtitleText(), QStringLiteral("Wants to run npm run deploy -- --preview"));
    EXPECT_EQ(card->detailText(), QStringLiteral("Run npm run deploy -- --preview"));  // no detail: the summary
    EXPECT_EQ(card->countdownText(), QStringLiteral("2m 00s"));
    view.save("approval-1-of-1-no-detail.png");

    // The detail ends with U+202E, which turns the text after it right to left and could make one
    // command look like another. The card must show it as a visible code.
    AgentEvent second = view.request("site", "Write src/app.ts", true,
                                     "// Deploy a preview build\nnpm run build && npm run deploy -- --preview "
                                     "--branch claude/planner\necho done\u202E");
    AgentEvent third = view.request("api", "Run go test ./...", true, "go test ./...");
    view.monitor.handle(second);
    view.monitor.handle(third);
    card = pane->card();
    EXPECT_EQ(card->approval().id, first.id);
    EXPECT_EQ(card->pagerText(), QStringLiteral("1 of 3"));
    card->page(-1);  // wraps to the last
    EXPECT_EQ(pane->card()->pagerText(), QStringLiteral("3 of 3"));
    // From 3 of 3 the first step wraps to the first request and the next reaches the second.
    pane->card()->page(+1);
    pane->card()->page(+1);
    card = pane->card();
    EXPECT_EQ(card->approval().id, second.id);
    EXPECT_EQ(card->pagerText(), QStringLiteral("2 of 3"));
    EXPECT_EQ(card->buttonTitles(), (QStringList{"Deny", "Ask in Terminal", "Always Allow", "Allow"}));
    EXPECT_TRUE(card->detailText().endsWith(QStringLiteral("echo done<U+202E>")));
    view.save("approval-2-of-3-always-allow.png");

    // Return answers nothing: no button takes the keyboard.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(card, &enter);
    QApplication::processEvents();
    EXPECT_EQ(view.monitor.tracker().approvals.size(), 3u);

    // Past the 120-second wait. The clock is only a value and starts no timer, so the countdown
    // has to be refreshed by hand.
    view.clock = view.clock.adding(200);
    card->refreshCountdown();
    EXPECT_EQ(card->countdownText(), QStringLiteral("now"));
    view.save("approval-at-now.png");

    // Answering the shown request moves to the first one left.
    card->press(AgentDecision::allowAlways);
    // The answer lies in the bridge store under the request's id, which shows that the press
    // answered the second request and not the first in line.
    EXPECT_EQ(view.monitor.bridgeStore.takeDecision(second.id)->decision, AgentDecision::allowAlways);
    EXPECT_EQ(pane->card()->approval().id, first.id);
    // The card is asked for again each time: the first press answers the first request and leaves
    // the third, which the second press answers. With none left the pane shows the list.
    pane->card()->press(AgentDecision::deny);
    pane->card()->press(AgentDecision::terminal);
    EXPECT_EQ(pane->mode(), AgentsPane::Mode::sessions);
}

// Answers and removals run with the spring; paging and arrivals do not, and
// with motion off (snapshots) every change is settled at once.
TEST(AgentsPane, AnswersAndRemovalsAnimateAndSettle) {
    AgentsView view;
    AgentEvent first = view.request("site", "Run npm run deploy -- --preview", true, "npm run deploy -- --preview");
    AgentEvent second = view.request("api", "Run go test ./...", false, "go test ./...");
    view.monitor.handle(first);
    view.monitor.handle(second);
    AgentsPane* pane = view.pane();
    EXPECT_FALSE(pane->isAnimating()) << "a request arriving is not an answer";
    pane->card()->page(+1);
    EXPECT_FALSE(pane->isAnimating()) << "paging";
    // With two requests a second step is back at the first, so the press below answers that one.
    pane->card()->page(+1);

    pane->card()->press(AgentDecision::allow);
    EXPECT_EQ(pane->card()->approval().id, second.id) << "the next card is there at once";
    EXPECT_TRUE(pane->isAnimating());
    QTest::qWait(Theme::spring.durationMilliseconds() / 8);
    (void)view.panel.root->grab().toImage().save(outputPath("approval-answered-mid-spring.png"));
    pane->finishAnimations();
    EXPECT_FALSE(pane->isAnimating());
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pane->findChildren<ScaleFadeTransition*>().empty()) << "overlays go when settled";
    EXPECT_EQ(pane->card()->graphicsEffect(), nullptr) << "the entered card draws itself again";

    // The last answer shows the list, with the card shrinking out over it.
    view.monitor.handle(view.event("done", Kind::prompt, 90));
    view.monitor.handle(view.event("done", Kind::stop, 30));
    view.monitor.handle(view.event("old", Kind::prompt, 300));
    view.monitor.handle(view.event("old", Kind::sessionEnd, 200));
    view.monitor.handle(view.event("busy", Kind::prompt, 20));
    pane->card()->press(AgentDecision::deny);
    EXPECT_EQ(pane->mode(), AgentsPane::Mode::sessions);
    EXPECT_TRUE(pane->isAnimating());
    pane->finishAnimations();

    // Removing a row: it leaves the list at once and closes up; the others stay.
    QPointer<AgentSessionRow> old = pane->row("old");
    ASSERT_TRUE(old);
    // The index relies on the order in which the row holds its buttons, where the reply button
    // comes first; a button added before this one shifts it.
    QTest::mouseClick(old->findChildren<QAbstractButton*>()[2], Qt::LeftButton);  // the remove button
    EXPECT_FALSE(view.monitor.tracker().sessions.count("old"));
    // The closing row still exists as a widget but is already out of the ordered list, so this
    // count matches the tracker at once.
    EXPECT_EQ(pane->rowsInOrder().size(), view.monitor.tracker().sessions.size());
    auto listed = pane->rowsInOrder();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), old.data()), 0);
    EXPECT_TRUE(pane->isAnimating());
    QTest::qWait(Theme::spring.durationMilliseconds() / 4);
    EXPECT_GT(old->height(), 0);
    (void)view.panel.root->grab().toImage().save(outputPath("agents-row-closing.png"));
    // Nothing finishes the animation by hand here: the wait runs the event loop until the spring
    // ends and the row is deleted, which empties the QPointer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return old.isNull(); }, 10000)) << "the spring ends by itself";

    // "Clear finished" with motion off: no animation, the row is gone at once.
    Theme::setMotionEnabled(false);
    QPointer<AgentSessionRow> done = pane->row("done");
    pane->clearFinished();
    EXPECT_FALSE(pane->isAnimating());
    EXPECT_EQ(pane->rowsInOrder().size(), view.monitor.tracker().sessions.size());
    EXPECT_TRUE(view.monitor.tracker().sessions.count("busy"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(done.isNull());
    view.monitor.handle(view.request("busy", "Run make", false, "make"));
    view.monitor.handle(view.request("busy", "Run make install", false, "make install"));
    pane->card()->press(AgentDecision::allow);
    EXPECT_FALSE(pane->isAnimating());
    // The setting is shared by the whole process, so it must be on again for the tests that
    // follow.
    Theme::setMotionEnabled(true);
}

TEST(AgentsPane, RowsKeepTheirTypedReplyAndFocusAcrossEvents) {
    AgentsView view(PanelSize::large);
    view.monitor.handle(view.event("brimletbrimlet", Kind::prompt, 154));
    // Four seconds old, while the working time counts from the prompt: 154 seconds is the 2m 34s
    // checked below.
    AgentEvent tool = view.event("brimletbrimlet", Kind::toolStart, 4);
    tool.toolSummary = "Run ctest --test-dir build";
    view.monitor.handle(tool);
    AgentEvent attention = view.event("website", Kind::notification, 10);
    attention.message = "Claude is waiting for your input";
    attention.notificationType = "agent_needs_input";
    // The prompt goes in before the notification, although it is built later, so that needing
    // input is the session's latest state.
    view.monitor.handle(view.event("website", Kind::prompt, 30));
    view.monitor.handle(attention);
    AgentEvent done = view.event("api", Kind::stop, 5, AgentKind::codex);
    done.message = "The test waited on a real clock. It now uses a fake one.";
    view.monitor.handle(view.event("api", Kind::prompt, 400, AgentKind::codex));
    view.monitor.handle(done);
    AgentUsage usage;
    usage.outputTokens = 6200;
    usage.contextTokens = 31000;
    usage.primaryLimitPercent = 34;
    // Usage and changed lines as the monitor stores them.
    AgentEvent edit = view.event("brimletbrimlet", Kind::toolEnd, 60);
    edit.change = AgentChange{128, 14, {"src/planner/WeekView.cpp"}};
    view.monitor.handle(edit);
    // Handed over again, so that the tool start follows the edit's end and its summary is the
    // status line checked below.
    view.monitor.handle(tool);

    AgentsPane* pane = view.pane();
    ASSERT_EQ(pane->mode(), AgentsPane::Mode::sessions);
    auto rows = pane->rowsInOrder();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->session().id, "website");  // needs input first
    EXPECT_EQ(rows[1]->session().id, "brimletbrimlet");
    EXPECT_EQ(rows[2]->session().id, "api");
    EXPECT_EQ(rows[1]->statusText(), QStringLiteral("Run ctest --test-dir build"));
    EXPECT_EQ(rows[1]->workingText(), QStringLiteral("2m 34s"));
    EXPECT_TRUE(pane->showsClearFinished());
    EXPECT_TRUE(rows[2]->hasRemoveButton());
    EXPECT_FALSE(rows[1]->hasRemoveButton());
    view.save("agents-list-large.png");

    AgentsView regular;
    for (const AgentEvent& e : {view.event("website", Kind::prompt, 30), attention,
                                view.event("brimletbrimlet", Kind::prompt, 154), edit, tool})
        regular.monitor.handle(e);
    regular.save("agents-list-regular.png");

    AgentSessionRow* row = pane->row("brimletbrimlet");
    QTest::mouseClick(row->findChildren<QAbstractButton*>().front(), Qt::LeftButton);  // the reply button
    ASSERT_EQ(pane->replyingTo(), std::optional<std::string>("brimletbrimlet"));
    QTest::keyClicks(row->replyField(), "yes, and then");
    view.save("agents-reply-open.png");
    view.monitor.handle(view.event("brimletbrimlet", Kind::toolStart, 1));  // an event meanwhile
    // The row must be updated in place. A rebuilt one would lose the typed text, the focus and the
    // open field.
    EXPECT_EQ(pane->row("brimletbrimlet"), row);
    EXPECT_EQ(row->replyField()->text(), QStringLiteral("yes, and then"));
    EXPECT_TRUE(row->replyField()->isVisibleTo(pane));

    // Blank replies are not sent; a sent one closes the field and shows its fate.
    std::vector<std::string> sent;
    // Takes the place of real typing: it notes the text and answers as if it had been copied.
    view.monitor.replier = [&](const std::string& text, const std::optional<AgentTerminal>&) {
        sent.push_back(text);
        return AgentMonitor::ReplyResult::copied("your terminal");
    };
    row->replyField()->setText("   ");
    row->send();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(pane->replyingTo());
    row->replyField()->setText("  run the tests \n");
    row->send();
    EXPECT_EQ(sent, (std::vector<std::string>{"run the tests"}));
    EXPECT_FALSE(pane->replyingTo());
    EXPECT_TRUE(row->replyField()->text().isEmpty());
    EXPECT_EQ(row->statusText(), QStringLiteral("Copied. Paste it in your terminal with Ctrl+Shift+V"));
    EXPECT_EQ(row->terminalTooltip(), QStringLiteral("Show terminal"));
}

// The window showing the agent names the button; asked once, not on every
// event, and again when the session moves to another terminal.
TEST(AgentsPane, TheTerminalButtonNamesTheTerminalTheAgentRunsIn) {
    AgentsView view;
    int asked = 0;
    // The count shows how often the monitor looks up a name. Terminals are told apart by their
    // tty, and without one there is no name.
    view.monitor.namer = [&](const std::optional<AgentTerminal>& terminal) -> std::optional<std::string> {
        ++asked;
        if (!terminal || !terminal->tty) return std::nullopt;
        return *terminal->tty == "/dev/pts/4" ? "kitty" : "Konsole";
    };
    AgentEvent start = view.event("site", Kind::sessionStart);
    start.terminal = AgentTerminal{};
    start.terminal->tty = "/dev/pts/4";
    view.monitor.handle(start);
    // These events carry no terminal, so the session keeps the one from its start and the name
    // isn't asked for again.
    for (int i = 0; i < 3; ++i) view.monitor.handle(view.event("site", Kind::toolStart));
    AgentSessionRow* row = view.pane()->row("site");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->terminalTooltip(), QStringLiteral("Show in kitty"));
    EXPECT_EQ(asked, 1);

    AgentEvent moved = view.event("site", Kind::prompt);
    moved.terminal = AgentTerminal{};
    moved.terminal->tty = "/dev/pts/9";
    view.monitor.handle(moved);
    EXPECT_EQ(row->terminalTooltip(), QStringLiteral("Show in Konsole"));
}

TEST(AgentsPane, TextFromAgentsIsNeverMarkup) {
    AgentsView view;
    AgentEvent prompt = view.event("site", Kind::prompt);
    prompt.cwd = "/home/u/<b>bold</b>";
    view.monitor.handle(prompt);
    AgentEvent tool = view.event("site", Kind::toolStart);
    // The entity must show as sent too; read as markup it would turn into a single ampersand.
    tool.toolSummary = "<i>Run</i> &amp;";
    view.monitor.handle(tool);
    AgentSessionRow* row = view.pane()->row("site");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->statusText(), QStringLiteral("<i>Run</i> &amp;"));
    // A QLabel left at its default guesses from the text whether it is markup, so each label has
    // to be set to plain text.
    for (QLabel* label : row->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(AgentsRender, TheClosedShapeShowsAWaitingRequestAndThePeeks) {
    AgentsView view;
    view.panel.vm->close();
    view.panel.root->finishAnimations();
    LiveActivityFeeds::connectAgents(view.panel.live, view.monitor);
    view.monitor.handle(view.request("site", "Run make deploy", false, "make deploy"));
    view.save("closed-approval-waiting.png");
    using P = ClosedPresentation;
    EXPECT_EQ(view.panel.live.presentation().right, P::Side(P::Text{"1", P::Tint::orange}));

    view.panel.prefs.setAgentOpenOnApproval(false);
    AgentEffects::Context context{
        .prefs = view.panel.prefs, .live = view.panel.live, .tracker = view.monitor.tracker()};
    // The effects are handed over by hand, each after the events it speaks of: the request is in
    // the tracker, and "api" has its final message, before their peeks are asked for.
    AgentEffects::handle(AgentEffect::approvalRequested(view.monitor.tracker().approvals.front()), context);
    view.save("peek-permission.png");
    view.monitor.handle(view.event("api", Kind::prompt, 75, AgentKind::codex));
    AgentEvent stop = view.event("api", Kind::stop, 0, AgentKind::codex);
    stop.message = "The flaky login test now uses a fake clock and passes 200 runs in a row.";
    view.monitor.handle(stop);
    AgentEffects::handle(AgentEffect::turnFinished("api"), context);
    view.save("peek-finished.png");
    AgentEffects::handle(AgentEffect::needsInput("api", "Codex is waiting for your input"), context);
    view.save("peek-needs-input.png");
    // The title is made from the session's agent kind and name, here codex and api.
    EXPECT_EQ(view.panel.live.peek()->caption->title, "Codex needs you \u00B7 api");
}

}  // namespace
}  // namespace brimlet::test
