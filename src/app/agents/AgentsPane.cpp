/*
 * Shows one of five stacked pages, chosen anew from the monitor's state by each refresh(): a
 * waiting approval comes first, then the session list, then the set-up page, then one of two empty
 * pages. The monitor's change signals lead to refresh(), and the callbacks of cards and rows go
 * back to the monitor with a copied id. The approval card is replaced when its approval changes,
 * while session rows are kept by id. Changes the user makes run inside withSpring(), whose flag
 * tells a refresh during that call to animate what leaves, so the refresh has to come before the
 * change returns.
 */
#include "app/agents/AgentsPane.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/agents/AgentApprovalCard.h"
#include "app/agents/AgentLineLabel.h"
#include "app/agents/AgentMonitor.h"
#include "app/agents/AgentSessionRow.h"
#include "app/kit/EmptyPaneView.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/ScaleFadeTransition.h"
#include "app/kit/SectionTitle.h"
#include "app/kit/Theme.h"
#include "core/agents/AgentHookSetup.h"
#include "core/panel/BrimletViewModel.h"

namespace brimlet {

namespace {

// Takes ownership of the content, which callers therefore create without a parent.
QScrollArea* makeScrollArea(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content follow the viewport's width, so word-wrapped text breaks at the edge; with
    // the horizontal bar off, wider content would be cut.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() switches the content's background filling on, so the flag has to be cleared
    // after this call and not before.
    scroll->setWidget(content);
    // The area fills its content by default; the panel's black shows through instead.
    content->setAutoFillBackground(false);
    return scroll;
}

// Out of the layout and out of sight at once; deleted on a later turn, since
// the widget may be the sender of the call that retires it.
void retire(QWidget* widget) {
    widget->hide();
    // Looks only at the parent's top-level layout, which is where both the card and the rows sit.
    if (QWidget* parent = widget->parentWidget())
        if (parent->layout()) parent->layout()->removeWidget(widget);
    widget->deleteLater();
}

// Decides only whether "Clear finished" is shown; which sessions go is up to the monitor. An idle
// session counts as finished here, so the button can appear while sessions are still open.
bool isFinished(AgentSessionStatus status) {
    return status == AgentSessionStatus::idle || status == AgentSessionStatus::ended;
}

// The card grows in from, and shrinks out to, this size.
constexpr double cardTransitionScale = 0.97;

}  // namespace

// An empty clock is replaced with Date::now, so the cards and rows built later are handed one they
// can call.
AgentsPane::AgentsPane(BrimletViewModel& vm, AgentMonitor& agents, Preferences& prefs, Clock clock, QWidget* parent)
    : QWidget(parent), vm_(vm), agents_(agents), prefs_(prefs), clock_(clock ? std::move(clock) : Clock(&Date::now)) {
    setAttribute(Qt::WA_TranslucentBackground);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    cardPage_ = new QWidget(this);
    cardLayout_ = new QVBoxLayout(cardPage_);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(cardPage_);

    listPage_ = new QWidget(this);
    auto* list = new QVBoxLayout(listPage_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(makeSectionTitle(QStringLiteral("Agents")));
    header->addStretch(1);
    clearFinished_ = new QPushButton(QStringLiteral("Clear finished"), listPage_);
    clearFinished_->setFlat(true);
    clearFinished_->setFont(PanelStyle::font(11, QFont::Medium));
    clearFinished_->setCursor(Qt::PointingHandCursor);
    clearFinished_->setStyleSheet(
        QStringLiteral("QPushButton { color: rgba(255,255,255,153); background: transparent; "
                       "border: none; padding: 0 2px; }"
                       "QPushButton:hover { color: white; }"));
    // A click leaves the keyboard focus where it is, for example in an open reply field.
    clearFinished_->setFocusPolicy(Qt::NoFocus);
    connect(clearFinished_, &QAbstractButton::clicked, this, &AgentsPane::clearFinished);
    header->addWidget(clearFinished_);
    list->addLayout(header);
    rowsBox_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(4);
    // The stretch stays last and pushes the rows to the top. Rows are therefore inserted by index
    // and never appended, which would put them below it.
    rowsLayout_->addStretch(1);
    list->addWidget(makeScrollArea(rowsBox_, listPage_), 1);
    stack_->addWidget(listPage_);

    emptyConnected_ = new EmptyPaneView(
        "terminal", QStringLiteral("No agent sessions"),
        QStringLiteral("Start Claude Code or Codex in a terminal. Sessions show up here while they work."), this);
    stack_->addWidget(emptyConnected_);

    emptyNotConnected_ = new QWidget(this);
    auto* notConnected = new QVBoxLayout(emptyNotConnected_);
    notConnected->setContentsMargins(0, 0, 0, 6);
    notConnected->setSpacing(10);
    notConnected->addWidget(
        new EmptyPaneView("terminal", QStringLiteral("Connect a coding agent"),
                          QStringLiteral("Follow Claude Code and Codex sessions here and answer their "
                                         "permission requests."),
                          emptyNotConnected_),
        1);
    auto* setUp = new PillButton(QStringLiteral("Set Up\u2026"), emptyNotConnected_);
    setUp->setTint(Qt::white);
    connect(setUp, &QAbstractButton::clicked, this, &AgentsPane::pressSetUp);
    notConnected->addWidget(setUp, 0, Qt::AlignHCenter);
    notConnected->addStretch(1);
    stack_->addWidget(emptyNotConnected_);

    setUpPage_ = new QWidget(this);
    auto* setUpLayout = new QVBoxLayout(setUpPage_);
    setUpLayout->setContentsMargins(0, 0, 0, 0);
    setUpLayout->setSpacing(6);
    auto* setUpHeader = new QHBoxLayout;
    setUpHeader->addWidget(makeSectionTitle(QStringLiteral("Connect by hand")));
    setUpHeader->addStretch(1);
    for (AgentKind agent : {AgentKind::claude, AgentKind::codex}) {
        auto* copy = new PillButton(QStringLiteral("Copy for ") + QString::fromUtf8(AgentKindInfo::displayName(agent)),
                                    setUpPage_);
        copy->setTint(Qt::white);
        copy->setFocusPolicy(Qt::NoFocus);
        // The agent is captured by value, since the loop variable is gone when the click comes.
        connect(copy, &QAbstractButton::clicked, this, [this, agent] {
            (void)AgentHookSetup::writeScript();
            // The result of writeScript() is dropped, so the snippet is shown and copied even if
            // the script could not be written.
            QString text = QString::fromStdString(AgentHookSetup::manualSnippet(agent));
            snippet_->setText(QStringLiteral("Paste into the \"hooks\" of ") +
                              QString::fromStdString(AgentHookSetup::tildePath(AgentHookSetup::settingsFile(agent))) +
                              QStringLiteral(":\n\n") + text);
            // Only the snippet is copied. The label also carries the line naming the settings
            // file, which must not be pasted into it.
            if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
        });
        setUpHeader->addWidget(copy);
    }
    auto* back = new PillButton(QStringLiteral("Done"), setUpPage_);
    back->setTint(Qt::white);
    back->setFocusPolicy(Qt::NoFocus);
    connect(back, &QAbstractButton::clicked, this, [this] {
        showingSetUp_ = false;
        refresh();
    });
    setUpHeader->addWidget(back);
    setUpLayout->addLayout(setUpHeader);
    snippet_ = new QLabel;
    // Keeps Qt from guessing the format and reading something in the snippet as rich text markup.
    snippet_->setTextFormat(Qt::PlainText);
    snippet_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    snippet_->setWordWrap(true);
    snippet_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    snippet_->setFont(agentMonospaceFont(10));
    snippet_->setStyleSheet(
        QStringLiteral("color: rgba(255,255,255,210); background: rgba(0,0,0,115); "
                       "border-radius: 9px; padding: 7px 9px;"));
    setUpLayout->addWidget(makeScrollArea(snippet_, setUpPage_), 1);
    stack_->addWidget(setUpPage_);

    // The signals can share one slot because refresh() works from the monitor's present state and
    // not from what changed; an extra call does no harm.
    connect(&agents_, &AgentMonitor::trackerChanged, this, &AgentsPane::refresh);
    connect(&agents_, &AgentMonitor::replyResultsChanged, this, &AgentsPane::refresh);
    connect(&agents_, &AgentMonitor::connectedChanged, this, &AgentsPane::refresh);
    // Chooses the first page. It has to come last, since it touches the widgets built above.
    refresh();
}

void AgentsPane::refresh() {
    const AgentTracker& tracker = agents_.tracker();
    // An approval outranks everything else, including a set-up page or a reply field that is open
    // at the moment.
    if (!tracker.approvals.empty()) return showCard();
    if (card_) {
        // The transition starts while the card is still shown, because retire() hides it at once.
        if (springing_) track(ScaleFadeTransition::leave(card_, this, cardTransitionScale));
        retire(card_);
        // The card is deleted on a later turn, so a pointer kept here would dangle.
        card_ = nullptr;
    }
    if (!tracker.sessions.empty()) return showSessions();
    // showingSetUp_ is not cleared when sessions appear or an agent connects. If both go away
    // again, the set-up page returns until Done is pressed.
    if (showingSetUp_ && !agents_.isConnected()) return showSetUp();
    mode_ = agents_.isConnected() ? Mode::emptyConnected : Mode::emptyNotConnected;
    stack_->setCurrentWidget(agents_.isConnected() ? emptyConnected_ : emptyNotConnected_);
}

void AgentsPane::showCard() {
    const auto& approvals = agents_.tracker().approvals;
    auto current = std::find_if(approvals.begin(), approvals.end(), [&](const AgentApproval& a) {
        return selectedApprovalID_ && a.id == *selectedApprovalID_;
    });
    // Nothing was paged to, or the chosen approval has been answered: show the first. The list is
    // not empty, as refresh() has checked.
    if (current == approvals.end()) current = approvals.begin();
    int position = static_cast<int>(current - approvals.begin()) + 1;
    int count = static_cast<int>(approvals.size());
    bool springing = false, created = false;
    // Compares whole approvals, not just ids. New contents under the same id also build a new
    // card, but without the spring, because the ids match.
    if (!card_ || card_->approval() != *current) {
        // An answer changes the card with the spring: the answered one shrinks
        // and fades out while the next grows in. Paging and arrivals do not.
        springing = springing_ && card_ && card_->approval().id != current->id;
        created = true;
        if (card_) {
            if (springing) track(ScaleFadeTransition::leave(card_, this, cardTransitionScale));
            retire(card_);
        }
        card_ = new AgentApprovalCard(*current, position, count, prefs_, clock_, cardPage_);
        // Copied because current points into the monitor's list, which a decision changes.
        std::string id = current->id;
        // The decision can retire this very card while its own callback runs, which works because
        // retire() puts off the deletion.
        card_->decide = [this, id](AgentDecision decision) { withSpring([&] { agents_.decide(id, decision); }); };
        card_->select = [this, id](int step) {
            const auto& list = agents_.tracker().approvals;
            auto at = std::find_if(list.begin(), list.end(), [&](const AgentApproval& a) { return a.id == id; });
            if (at == list.end()) return;
            int size = static_cast<int>(list.size());
            // Adding size keeps a step back from going negative: with three approvals, at index 0
            // and step -1, (0 - 1 + 3) % 3 is 2, the last. This holds for steps down to -size.
            int index = (static_cast<int>(at - list.begin()) + step + size) % size;
            selectedApprovalID_ = list[static_cast<size_t>(index)].id;
            refresh();
        };
        cardLayout_->addWidget(card_);
    } else {
        // The approval is the same, but others may have come or gone around it, so only its place
        // and the count are renewed.
        card_->setPosition(position, count);
    }
    mode_ = Mode::approval;
    stack_->setCurrentWidget(cardPage_);
    if (!created) return;
    // Shown and laid out now, not on a later turn: its buttons take a click
    // at once, and an entering card's picture is the card as it will stand.
    card_->show();
    // Runs the pending layout now; otherwise the card would get its size only when the event loop
    // came round to it.
    cardLayout_->activate();
    if (springing) track(ScaleFadeTransition::enter(card_, this, cardTransitionScale));
}

// Matches the rows on screen to the monitor's sessions: known ids keep their widget, new ones get
// a row, and rows without a session leave.
void AgentsPane::showSessions() {
    auto ordered = agents_.tracker().orderedSessions();
    std::map<std::string, AgentSessionRow*> kept;
    for (const AgentSession& session : ordered) {
        auto found = rows_.find(session.id);
        AgentSessionRow* row = nullptr;
        if (found != rows_.end()) {
            row = found->second;
            // Each matched row is taken out of rows_, so what remains there after the loop are the
            // rows whose sessions are gone.
            rows_.erase(found);
        } else {
            row = new AgentSessionRow(session, prefs_, clock_, rowsBox_);
            // The session belongs to the local list, which is gone when a callback runs, so the
            // callbacks hold a copy of the id.
            std::string id = session.id;
            row->toggleReply = [this, id] { toggleReply(id); };
            row->sendReply = [this, id](const std::string& text) { agents_.reply(id, text); };
            row->showTerminal = [this, id] { agents_.focusTerminal(id); };
            row->terminalName = [this, id] { return agents_.terminalName(id); };
            row->remove = [this, id] { withSpring([&] { agents_.dismiss(id); }); };
        }
        kept[session.id] = row;
    }
    // A closing row drops out of rows_ at once. A later refresh neither updates it nor closes it a
    // second time, and a session that returns under the same id gets a new row.
    for (auto& [id, row] : rows_) springing_ ? collapse(row) : retire(row);
    rows_ = std::move(kept);

    // Re-order in place: moving a widget inside its layout keeps its state
    // and focus. Rows closing up stay where they were, after the live ones.
    std::vector<AgentSessionRow*> shown = rowsInOrder();
    // A new row is not in the layout yet, so the sizes differ and the placing below runs.
    bool inOrder = shown.size() == ordered.size();
    for (size_t i = 0; inOrder && i < ordered.size(); ++i) inOrder = shown[i] == rows_[ordered[i].id];
    for (size_t i = 0; i < ordered.size(); ++i) {
        AgentSessionRow* row = rows_[ordered[i].id];
        int at = rowsLayout_->indexOf(row);
        // The index alone is not enough: with a closing row B between A and C, C stands at 2
        // instead of 1, yet the order is right and nothing moves. When A, B, C becomes C, A, B,
        // only C is moved: after that A is at 1 and B at 2.
        if (!inOrder && at != static_cast<int>(i)) {
            if (at >= 0) rowsLayout_->removeWidget(row);
            rowsLayout_->insertWidget(static_cast<int>(i), row);
        }
        auto message = agents_.replyResults().find(ordered[i].id);
        // Every listed row is updated on each refresh, before it is shown, so a new row appears
        // with its state already set.
        row->update(
            ordered[i], replyingTo_ == ordered[i].id,
            message == agents_.replyResults().end() ? std::nullopt : std::optional<std::string>(message->second));
        row->show();
    }
    clearFinished_->setVisible(
        std::any_of(ordered.begin(), ordered.end(), [](const AgentSession& s) { return isFinished(s.status); }));
    mode_ = Mode::sessions;
    stack_->setCurrentWidget(listPage_);
}

void AgentsPane::showSetUp() {
    mode_ = Mode::setUp;
    // Filled only while empty, so a snippet copied earlier is still there when the page is opened
    // again.
    if (snippet_->text().isEmpty())
        snippet_->setText(
            QStringLiteral("Choose an agent above: its hook entries are copied, ready to paste into "
                           "its settings file."));
    stack_->setCurrentWidget(setUpPage_);
}

void AgentsPane::toggleReply(const std::string& sessionID) {
    // One id is held, so at most one field is open: with A open, toggling B closes A and opens B,
    // and toggling B again closes it.
    replyingTo_ = replyingTo_ == sessionID ? std::nullopt : std::optional<std::string>(sessionID);
    refresh();
}

void AgentsPane::clearFinished() {
    withSpring([this] { agents_.clearFinished(); });
}

// refresh(), showCard() and showSessions() read the flag while change() runs. A refresh that
// arrives after it returns swaps cards and rows without animation.
void AgentsPane::withSpring(const std::function<void()>& change) {
    springing_ = true;
    change();
    springing_ = false;
}

void AgentsPane::track(ScaleFadeTransition* transition) {
    if (transition) transitions_.push_back(transition);
}

// A row that leaves with the spring fades while its height closes, so the
// rows below move up with it; it goes when it is closed.
void AgentsPane::collapse(AgentSessionRow* row) {
    // Without motion, or when the row is not on screen, there is nothing to see, so it goes at
    // once.
    if (!Theme::motionEnabled() || !row->isVisible()) return retire(row);
    auto* fade = new QGraphicsOpacityEffect(row);
    row->setGraphicsEffect(fade);
    // A child of the row, as the effect is, so both are deleted along with it.
    auto* animation = new QVariantAnimation(row);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(Theme::spring.easingCurve());
    animation->setDuration(Theme::spring.durationMilliseconds());
    // Taken before the animation starts, because row->height() shrinks with each step and would
    // compound the closing.
    int height = row->height();
    connect(animation, &QVariantAnimation::valueChanged, row, [row, fade, height](const QVariant& value) {
        // An easing curve may run past its ends, so the value is held between 0 and 1: -0.05 gives
        // height 0, and 0.5 gives a 60-pixel row a maximum of 30.
        double left = std::max(0.0, value.toDouble());
        fade->setOpacity(std::min(1.0, left));
        row->setMaximumHeight(static_cast<int>(std::lround(height * std::min(1.0, left))));
    });
    // Only now does the row leave the layout; until then its shrinking maximum height draws the
    // rows below upwards.
    connect(animation, &QVariantAnimation::finished, row, [row] { retire(row); });
    collapsing_.push_back(animation);
    animation->start();
}

// Finished entries stay in both lists until finishAnimations() clears them, so each one is tested
// for being there and still running.
bool AgentsPane::isAnimating() const {
    for (const auto& transition : transitions_)
        if (transition && transition->isRunning()) return true;
    for (const auto& animation : collapsing_)
        if (animation && animation->state() == QAbstractAnimation::Running) return true;
    return false;
}

void AgentsPane::finishAnimations() {
    for (const auto& transition : transitions_)
        if (transition) transition->finish();
    // Jumping to the end, instead of calling stop(), applies the last value and emits finished,
    // which is what retires the row.
    for (const auto& animation : collapsing_)
        if (animation && animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->duration());
    transitions_.clear();
    collapsing_.clear();
}

void AgentsPane::pressSetUp() {
    // Asked at the press, not when the pane was built: a panel that starts on
    // this tab builds the pane before its settings window is wired.
    if (vm_.openSettingsPane) {
        vm_.close();
        vm_.openSettingsPane(SettingsPane::agents);
        return;
    }
    // Only a wish: refresh() shows the page as long as there are no approvals or sessions and no
    // agent is connected.
    showingSetUp_ = true;
    refresh();
}

QString AgentsPane::setUpText() const {
    return snippet_->text();
}

// Null for an unknown id, and also for a session whose row is still closing up.
AgentSessionRow* AgentsPane::row(const std::string& sessionID) const {
    auto found = rows_.find(sessionID);
    return found == rows_.end() ? nullptr : found->second;
}

// The order is read from the layout, because rows_ is sorted by id. The stretch at the end has no
// widget, so the cast gives null and it is passed over.
std::vector<AgentSessionRow*> AgentsPane::rowsInOrder() const {
    std::vector<AgentSessionRow*> ordered;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* row = qobject_cast<AgentSessionRow*>(rowsLayout_->itemAt(i)->widget())) {
            // Rows still closing up after they left are not listed.
            bool live = std::any_of(rows_.begin(), rows_.end(), [row](const auto& kept) { return kept.second == row; });
            if (live) ordered.push_back(row);
        }
    return ordered;
}

bool AgentsPane::showsClearFinished() const {
    // isVisibleTo(this) leaves aside whether the pane itself is on screen; isVisible() would be
    // false in a hidden panel.
    return mode_ == Mode::sessions && clearFinished_->isVisibleTo(this);
}

}  // namespace brimlet
