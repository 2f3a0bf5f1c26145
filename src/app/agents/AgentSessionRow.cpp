/*
 * Shows one session as a card with its badge, texts, figures, buttons and a reply field that opens
 * below. The constructor builds the widgets once, and update() then fills, shows and hides them
 * for each new state. Clicks leave through callbacks, and the row does not open or close its own
 * field: it calls toggleReply and waits for the next update(). A one-second timer moves the turn's
 * time on between updates.
 */
#include "app/agents/AgentSessionRow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/agents/AgentBadge.h"
#include "app/agents/AgentLineLabel.h"
#include "app/agents/AgentSessionLines.h"
#include "app/agents/AgentTerminalController.h"
#include "app/kit/BrimletIconButton.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Theme.h"
#include "core/agents/AgentText.h"
#include "core/text/Text.h"

namespace brimlet {

namespace {

// The capsule behind the reply field.
class FieldCapsule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A radius of half the height makes both ends full half circles at whatever height the
        // field gets.
        PanelStyle::drawCard(p, QRectF(rect()), height() / 2.0, Theme::white(0.08));
    }
};

QFont digitsFont(double size, QFont::Weight weight) {
    QFont font = PanelStyle::font(size, weight);
    return font;
}

// The states in which the row offers its remove button, the same two that
// AgentMonitor::clearFinished() removes.
bool isFinished(AgentSessionStatus status) {
    return status == AgentSessionStatus::idle || status == AgentSessionStatus::ended;
}

}  // namespace

AgentSessionRow::AgentSessionRow(const AgentSession& session, Preferences& prefs, Clock clock, QWidget* parent)
    : QWidget(parent), session_(session), prefs_(prefs), clock_(clock ? std::move(clock) : Clock(&Date::now)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);

    auto* main = new QHBoxLayout;
    main->setSpacing(10);
    badge_ = new AgentBadge(session.agent, session.status, 28, prefs, this);
    main->addWidget(badge_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    project_ = new AgentLineLabel(PanelStyle::font(12.5, QFont::DemiBold), Qt::white, this);
    agentName_ = new AgentLineLabel(PanelStyle::font(10.5), Theme::tertiary(), this);
    working_ = new AgentLineLabel(digitsFont(10.5, QFont::Medium), PanelStyle::accent(prefs), this);
    // The agent name and the time keep the width of their size hints, so in a narrow row the
    // project name is the one that gives way and is elided.
    project_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    agentName_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    working_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    titleLine->addWidget(project_, 0, Qt::AlignBaseline);
    titleLine->addWidget(agentName_, 0, Qt::AlignBaseline);
    titleLine->addWidget(working_, 0, Qt::AlignBaseline);
    titleLine->addStretch(1);
    status_ = new AgentLineLabel(PanelStyle::font(11), Theme::secondary(), this);
    texts->addLayout(titleLine);
    texts->addWidget(status_);
    main->addLayout(texts, 1);
    main->addSpacing(8);

    auto* figures = new QVBoxLayout;
    figures->setSpacing(2);
    auto* lines = new QHBoxLayout;
    lines->setSpacing(4);
    added_ = new AgentLineLabel(agentMonospaceFont(11, QFont::DemiBold), QColor::fromRgbF(0.35f, 0.85f, 0.5f), this);
    removed_ = new AgentLineLabel(agentMonospaceFont(11, QFont::DemiBold), QColor::fromRgbF(1, 0.45f, 0.45f), this);
    lines->addStretch(1);
    lines->addWidget(added_);
    lines->addWidget(removed_);
    usage_ = new AgentLineLabel(PanelStyle::font(10), Theme::tertiary(), this);
    usage_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figures->addStretch(1);
    figures->addLayout(lines);
    figures->addWidget(usage_, 0, Qt::AlignRight);
    figures->addStretch(1);
    main->addLayout(figures);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    replyButton_ = new BrimletIconButton("arrowshape.turn.up.left.fill", 24, this);
    replyButton_->setToolTip(QStringLiteral("Reply"));
    terminalButton_ = new BrimletIconButton("arrow.up.forward.app", 24, this);
    removeButton_ = new BrimletIconButton("xmark", 24, this);
    removeButton_->setToolTip(QStringLiteral("Remove from the list"));
    // Without focus of their own, these buttons do not take the keyboard from the reply field when
    // clicked.
    for (auto* button : {replyButton_, terminalButton_, removeButton_}) {
        button->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(button);
    }
    // The callbacks are tested at the click, so they can be assigned after construction or left
    // empty.
    connect(replyButton_, &QAbstractButton::clicked, this, [this] {
        if (toggleReply) toggleReply();
    });
    connect(terminalButton_, &QAbstractButton::clicked, this, [this] {
        if (showTerminal) showTerminal();
    });
    connect(removeButton_, &QAbstractButton::clicked, this, [this] {
        if (remove) remove();
    });
    main->addLayout(buttons);
    layout->addLayout(main);

    fieldBox_ = new FieldCapsule(this);
    auto* fieldLayout = new QHBoxLayout(fieldBox_);
    fieldLayout->setContentsMargins(10, 6, 10, 6);
    fieldLayout->setSpacing(8);
    field_ = new QLineEdit(fieldBox_);
    field_->setFrame(false);
    field_->setFont(PanelStyle::font(12));
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; color: white; "
                       "selection-background-color: rgba(255,255,255,70); }"));
    field_->setPlaceholderText(QStringLiteral("Reply to ") +
                               QString::fromUtf8(AgentKindInfo::shortName(session.agent)) + QStringLiteral("\u2026"));
    sendButton_ = new BrimletIconButton("arrow.up.circle.fill", 22, fieldBox_);
    sendButton_->setTint(PanelStyle::accent(prefs));
    sendButton_->setFocusPolicy(Qt::NoFocus);
    fieldLayout->addWidget(field_, 1);
    fieldLayout->addWidget(sendButton_);
    // Return still arrives while the send button is disabled, so send() checks for empty text
    // itself.
    connect(field_, &QLineEdit::returnPressed, this, &AgentSessionRow::send);
    connect(sendButton_, &QAbstractButton::clicked, this, &AgentSessionRow::send);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Line breaks count here as text, as they do not in send().
        sendButton_->setEnabled(!Text::trimmed(text.toStdString(), Text::TrimSet::whitespace).empty());
    });
    // textChanged has not fired for the initially empty field, so the disabled state is set by
    // hand.
    sendButton_->setEnabled(false);
    fieldBox_->hide();
    layout->addWidget(fieldBox_);

    // Left stopped here; update() runs it only while a turn is being timed.
    workingTimer_ = new QTimer(this);
    workingTimer_->setInterval(1000);
    connect(workingTimer_, &QTimer::timeout, this, &AgentSessionRow::refreshWorkingTime);

    update(session, false, std::nullopt);
}

// Can be repeated with an unchanged session: taking the focus and starting the timer, the steps
// that act on a transition, are guarded below.
void AgentSessionRow::update(const AgentSession& session, bool isReplying,
                             const std::optional<std::string>& replyMessage) {
    // Kept because painting and the timer run later, without a session passed in.
    session_ = session;
    badge_->setAgent(session.agent);
    if (badge_->status() != session.status) badge_->setStatus(session.status);
    project_->setText(QString::fromStdString(session.project()));
    agentName_->setText(QString::fromUtf8(AgentKindInfo::shortName(session.agent)));
    bool needsInput = session.status == AgentSessionStatus::needsInput;
    // A reply message, while there is one, stands in for the status line. The yellow still follows
    // the session's status.
    status_->setText(QString::fromStdString(replyMessage.value_or(AgentSessionLines::statusLine(session))));
    status_->setColor(needsInput ? [] {
        QColor yellow = PanelStyle::systemYellow();
        yellow.setAlphaF(0.9f);
        return yellow;
    }()
                                 : Theme::secondary());

    // Both counts appear as soon as either is above zero, so 9 added and none removed reads "+9"
    // and "−0".
    bool hasLines = session.linesAdded + session.linesRemoved > 0;
    added_->setVisible(hasLines);
    removed_->setVisible(hasLines);
    added_->setText(QStringLiteral("+") + QString::number(session.linesAdded));
    removed_->setText(QStringLiteral("\u2212") + QString::number(session.linesRemoved));
    auto usage = AgentSessionLines::usageLine(session);
    usage_->setVisible(usage.has_value());
    usage_->setText(QString::fromStdString(usage.value_or("")));

    replyButton_->setVisible(session.status != AgentSessionStatus::ended);
    replyButton_->setActive(isReplying);
    removeButton_->setVisible(isFinished(session.status));
    // Once the terminalName callback is set, its answer is final: an empty one gives "Show
    // terminal" and does not fall back to the session's own terminal.
    auto appName = terminalName ? terminalName() : session.terminal ? session.terminal->appName() : std::nullopt;
    terminalButton_->setToolTip(appName ? QStringLiteral("Show in ") + QString::fromStdString(*appName)
                                        : QStringLiteral("Show terminal"));
    fieldBox_->setToolTip(AgentTerminalController::canType(session.terminal)
                              ? QStringLiteral("Typed into the session's terminal")
                              : QStringLiteral("Copied, and the terminal brought forward for you to paste"));

    // Compared with the previous value before that is overwritten. Focus moves only when the field
    // opens; updates that arrive while it is open would otherwise pull the keyboard back from
    // wherever the user has gone.
    bool opening = isReplying && !isReplying_;
    isReplying_ = isReplying;
    fieldBox_->setVisible(isReplying);
    if (opening) field_->setFocus(Qt::OtherFocusReason);

    bool timing = session.status == AgentSessionStatus::working && session.turnStartedAt;
    working_->setVisible(timing);
    // Starting an active QTimer restarts its interval, so updates coming faster than once a second
    // would keep it from firing.
    if (timing && !workingTimer_->isActive()) workingTimer_->start();
    if (!timing) workingTimer_->stop();
    // Fills in the time now, so a newly shown label does not wait a second for the first timeout.
    refreshWorkingTime();
    // Named with its class because the row's own update() hides it. The repaint is needed since
    // the card's fill depends on the status.
    QWidget::update();
}

void AgentSessionRow::refreshWorkingTime() {
    if (!session_.turnStartedAt) return working_->setText(QString());
    working_->setText(QString::fromStdString(AgentText::duration(clock_().secondsSince(*session_.turnStartedAt))));
}

// Line breaks at the ends are trimmed too, and text that is then empty leaves the field open. The
// text is handed over before the field is cleared, and toggleReply comes last to ask for the field
// to close.
void AgentSessionRow::send() {
    std::string text = Text::trimmed(field_->text().toStdString(), Text::TrimSet::whitespaceAndNewlines);
    if (text.empty()) return;
    if (sendReply) sendReply(text);
    field_->clear();
    if (toggleReply) toggleReply();
}

QString AgentSessionRow::statusText() const {
    return status_->text();
}
// isVisibleTo() tells whether the label would show if the row did, so the answer also holds while
// the row is not on screen. A hidden label gives an empty text.
QString AgentSessionRow::usageText() const {
    return usage_->isVisibleTo(this) ? usage_->text() : QString();
}
QString AgentSessionRow::workingText() const {
    return working_->isVisibleTo(this) ? working_->text() : QString();
}
bool AgentSessionRow::hasReplyButton() const {
    return replyButton_->isVisibleTo(this);
}
bool AgentSessionRow::hasRemoveButton() const {
    return removeButton_->isVisibleTo(this);
}
QString AgentSessionRow::terminalTooltip() const {
    return terminalButton_->toolTip();
}
QString AgentSessionRow::fieldTooltip() const {
    return fieldBox_->toolTip();
}

void AgentSessionRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor fill = Theme::cardFill();
    // A session that needs input gets a faint yellow card, 8 percent opaque, to go with its yellow
    // status line.
    if (session_.status == AgentSessionStatus::needsInput) {
        fill = PanelStyle::systemYellow();
        fill.setAlphaF(0.08f);
    }
    PanelStyle::drawCard(p, QRectF(rect()), 11, fill);
}

}  // namespace brimlet
