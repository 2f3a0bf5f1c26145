#include "app/agents/AgentsPane.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "app/agents/AgentApprovalCard.h"
#include "app/agents/AgentLineLabel.h"
#include "app/agents/AgentMonitor.h"
#include "app/agents/AgentSessionRow.h"
#include "app/panel/PanelStyle.h"
#include "app/shell/EmptyPaneView.h"
#include "app/shell/PillButton.h"
#include "app/shell/SectionTitle.h"
#include "app/shell/Theme.h"
#include "core/agents/AgentHookSetup.h"
#include "core/panel/BrimletViewModel.h"

namespace brimlet {

namespace {

QScrollArea* makeScrollArea(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // The area fills its content by default; the panel's black shows through instead.
    content->setAutoFillBackground(false);
    return scroll;
}

// Out of the layout and out of sight at once; deleted on a later turn, since
// the widget may be the sender of the call that retires it.
void retire(QWidget* widget) {
    widget->hide();
    if (QWidget* parent = widget->parentWidget())
        if (parent->layout()) parent->layout()->removeWidget(widget);
    widget->deleteLater();
}

bool isFinished(AgentSessionStatus status) {
    return status == AgentSessionStatus::idle || status == AgentSessionStatus::ended;
}

}  // namespace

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
    clearFinished_->setFocusPolicy(Qt::NoFocus);
    connect(clearFinished_, &QAbstractButton::clicked, this, &AgentsPane::clearFinished);
    header->addWidget(clearFinished_);
    list->addLayout(header);
    rowsBox_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(4);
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
        connect(copy, &QAbstractButton::clicked, this, [this, agent] {
            (void)AgentHookSetup::writeScript();
            QString text = QString::fromStdString(AgentHookSetup::manualSnippet(agent));
            snippet_->setText(QStringLiteral("Paste into the \"hooks\" of ") +
                              QString::fromStdString(AgentHookSetup::tildePath(AgentHookSetup::settingsFile(agent))) +
                              QStringLiteral(":\n\n") + text);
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

    connect(&agents_, &AgentMonitor::trackerChanged, this, &AgentsPane::refresh);
    connect(&agents_, &AgentMonitor::replyResultsChanged, this, &AgentsPane::refresh);
    connect(&agents_, &AgentMonitor::connectedChanged, this, &AgentsPane::refresh);
    refresh();
}

void AgentsPane::refresh() {
    const AgentTracker& tracker = agents_.tracker();
    if (!tracker.approvals.empty()) return showCard();
    if (card_) {
        retire(card_);
        card_ = nullptr;
    }
    if (!tracker.sessions.empty()) return showSessions();
    if (showingSetUp_ && !agents_.isConnected()) return showSetUp();
    mode_ = agents_.isConnected() ? Mode::emptyConnected : Mode::emptyNotConnected;
    stack_->setCurrentWidget(agents_.isConnected() ? emptyConnected_ : emptyNotConnected_);
}

void AgentsPane::showCard() {
    const auto& approvals = agents_.tracker().approvals;
    auto current = std::find_if(approvals.begin(), approvals.end(), [&](const AgentApproval& a) {
        return selectedApprovalID_ && a.id == *selectedApprovalID_;
    });
    if (current == approvals.end()) current = approvals.begin();
    int position = static_cast<int>(current - approvals.begin()) + 1;
    int count = static_cast<int>(approvals.size());
    if (!card_ || card_->approval() != *current) {
        if (card_) retire(card_);
        card_ = new AgentApprovalCard(*current, position, count, prefs_, clock_, cardPage_);
        std::string id = current->id;
        card_->decide = [this, id](AgentDecision decision) { agents_.decide(id, decision); };
        card_->select = [this, id](int step) {
            const auto& list = agents_.tracker().approvals;
            auto at = std::find_if(list.begin(), list.end(), [&](const AgentApproval& a) { return a.id == id; });
            if (at == list.end()) return;
            int size = static_cast<int>(list.size());
            int index = (static_cast<int>(at - list.begin()) + step + size) % size;
            selectedApprovalID_ = list[static_cast<size_t>(index)].id;
            refresh();
        };
        cardLayout_->addWidget(card_);
    } else {
        card_->setPosition(position, count);
    }
    mode_ = Mode::approval;
    stack_->setCurrentWidget(cardPage_);
}

void AgentsPane::showSessions() {
    auto ordered = agents_.tracker().orderedSessions();
    std::map<std::string, AgentSessionRow*> kept;
    for (const AgentSession& session : ordered) {
        auto found = rows_.find(session.id);
        AgentSessionRow* row = nullptr;
        if (found != rows_.end()) {
            row = found->second;
            rows_.erase(found);
        } else {
            row = new AgentSessionRow(session, prefs_, clock_, rowsBox_);
            std::string id = session.id;
            row->toggleReply = [this, id] { toggleReply(id); };
            row->sendReply = [this, id](const std::string& text) { agents_.reply(id, text); };
            row->showTerminal = [this, id] { agents_.focusTerminal(id); };
            row->remove = [this, id] { agents_.dismiss(id); };
        }
        kept[session.id] = row;
    }
    for (auto& [id, row] : rows_) retire(row);
    rows_ = std::move(kept);

    // Re-order in place: moving a widget inside its layout keeps its state and focus.
    for (size_t i = 0; i < ordered.size(); ++i) {
        AgentSessionRow* row = rows_[ordered[i].id];
        int at = rowsLayout_->indexOf(row);
        if (at != static_cast<int>(i)) {
            if (at >= 0) rowsLayout_->removeWidget(row);
            rowsLayout_->insertWidget(static_cast<int>(i), row);
        }
        auto message = agents_.replyResults().find(ordered[i].id);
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
    if (snippet_->text().isEmpty())
        snippet_->setText(
            QStringLiteral("Choose an agent above: its hook entries are copied, ready to paste into "
                           "its settings file."));
    stack_->setCurrentWidget(setUpPage_);
}

void AgentsPane::toggleReply(const std::string& sessionID) {
    replyingTo_ = replyingTo_ == sessionID ? std::nullopt : std::optional<std::string>(sessionID);
    refresh();
}

void AgentsPane::clearFinished() {
    agents_.clearFinished();
}

void AgentsPane::pressSetUp() {
    if (openSettings) {
        vm_.close();
        openSettings();
        return;
    }
    showingSetUp_ = true;
    refresh();
}

QString AgentsPane::setUpText() const {
    return snippet_->text();
}

AgentSessionRow* AgentsPane::row(const std::string& sessionID) const {
    auto found = rows_.find(sessionID);
    return found == rows_.end() ? nullptr : found->second;
}

std::vector<AgentSessionRow*> AgentsPane::rowsInOrder() const {
    std::vector<AgentSessionRow*> ordered;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* row = qobject_cast<AgentSessionRow*>(rowsLayout_->itemAt(i)->widget())) ordered.push_back(row);
    return ordered;
}

bool AgentsPane::showsClearFinished() const {
    return mode_ == Mode::sessions && clearFinished_->isVisibleTo(this);
}

}  // namespace brimlet
