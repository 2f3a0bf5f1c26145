/*
 * Builds the card's widgets once, in the constructor, from a single approval; afterwards the pager
 * and the countdown are what changes. The answer buttons and pager arrows end in press() and
 * page(), which hand the decision or the step to the decide and select callbacks, so the card
 * itself resolves nothing. A one-second timer drives refreshCountdown(), which works out the text
 * anew from the approval, the preferences and the clock.
 */
#include "app/agents/AgentApprovalCard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/agents/AgentBadge.h"
#include "app/agents/AgentEffects.h"
#include "app/agents/AgentLineLabel.h"
#include "app/agents/AgentSessionLines.h"
#include "app/kit/BrimletIconButton.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/Theme.h"
#include "core/agents/AgentVisibleText.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {

// The dark inset box that holds the request's exact text.
class DetailBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel outline on whole pixels: in a box 100 wide it
        // runs at 0.5 and 99.5, so it stays sharp and isn't cut off at the edges.
        QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Theme::white(0.08), 1));
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.45f));
        p.drawRoundedRect(r, 9, 9);
    }
};

}  // namespace

// An empty clock falls back to Date::now; passing one lets the caller decide what time the
// countdown sees. The approval is copied, but prefs is held by reference and read again on each
// tick, so it must outlive the card.
AgentApprovalCard::AgentApprovalCard(const AgentApproval& approval, int position, int count, Preferences& prefs,
                                     Clock clock, QWidget* parent)
    : QWidget(parent), approval_(approval), prefs_(prefs), clock_(clock ? std::move(clock) : Clock(&Date::now)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QString name = QString::fromUtf8(AgentKindInfo::shortName(approval.agent));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(9);
    header->addWidget(new AgentBadge(approval.agent, AgentSessionStatus::waiting, 26, prefs, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = new AgentLineLabel(PanelStyle::font(12.5, QFont::DemiBold), Qt::white, this);
    title_->setText(name + QStringLiteral(" \u00B7 ") + QString::fromStdString(approval.project));
    subtitle_ = new AgentLineLabel(PanelStyle::font(11), Theme::secondary(), this);
    subtitle_->setText(QString::fromStdString(AgentEffects::wantsTo(approval.summary)));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    // The stretch gives the two texts the width that the badge, pager and countdown leave over; a
    // project or summary too long for it ends in an ellipsis.
    header->addLayout(texts, 1);
    header->addSpacing(6);

    pager_ = new QWidget(this);
    auto* pagerLayout = new QHBoxLayout(pager_);
    pagerLayout->setContentsMargins(0, 0, 0, 0);
    pagerLayout->setSpacing(2);
    auto* previous = new BrimletIconButton("chevron.left", 20, pager_);
    auto* next = new BrimletIconButton("chevron.right", 20, pager_);
    for (auto* button : {previous, next}) button->setFocusPolicy(Qt::NoFocus);
    QFont digits = PanelStyle::font(10.5, QFont::Medium);
    pagerLabel_ = new AgentLineLabel(digits, Theme::secondary(), pager_);
    pagerLayout->addWidget(previous);
    pagerLayout->addWidget(pagerLabel_);
    pagerLayout->addWidget(next);
    connect(previous, &QAbstractButton::clicked, this, [this] { page(-1); });
    connect(next, &QAbstractButton::clicked, this, [this] { page(+1); });
    header->addWidget(pager_);

    countdown_ = new AgentLineLabel(digits, Theme::tertiary(), this);
    countdown_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countdown_->setToolTip(QStringLiteral("If you don't answer, ") + name + QStringLiteral(" asks in its terminal"));
    header->addWidget(countdown_);
    layout->addLayout(header);

    auto* box = new DetailBox(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(9, 7, 9, 7);
    detail_ = new QPlainTextEdit(box);
    detail_->setReadOnly(true);
    detail_->setFrameShape(QFrame::NoFrame);
    detail_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detail_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    detail_->setFont(agentMonospaceFont(11));
    detail_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; color: rgba(255,255,255,224); "
                       "selection-background-color: rgba(255,255,255,60); }"));
    // With no margin of its own, the text is inset by the box layout alone: 9 pixels at the sides,
    // 7 above and below.
    detail_->document()->setDocumentMargin(0);
    // Shown exactly, with invisible and reordering characters made visible.
    detail_->setPlainText(
        QString::fromStdString(AgentVisibleText::revealingInvisibles(approval.detail.value_or(approval.summary))));
    boxLayout->addWidget(detail_);
    layout->addWidget(box, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(addAnswer(QStringLiteral("Deny"), AgentDecision::deny, QString()));
    buttons->addWidget(addAnswer(QStringLiteral("Ask in Terminal"), AgentDecision::terminal,
                                 QStringLiteral("Let ") + name + QStringLiteral(" ask in its own terminal")));
    buttons->addStretch(1);
    // Without canAlwaysAllow the button isn't created at all, so buttonTitles() gives Deny, Ask in
    // Terminal, Allow; with it, Always Allow comes third.
    if (approval.canAlwaysAllow)
        buttons->addWidget(addAnswer(
            QStringLiteral("Always Allow"), AgentDecision::allowAlways,
            QStringLiteral("Allow, and add the rule ") + name + QStringLiteral(" suggests so it won't ask again")));
    PillButton* allow = addAnswer(QStringLiteral("Allow"), AgentDecision::allow, QString());
    allow->setTint(QColor::fromRgbF(0.3f, 0.85f, 0.45f));
    allow->setProminent(true);
    buttons->addWidget(allow);
    layout->addLayout(buttons);

    // Both calls write to labels made above, so they must come after them. Refreshing here also
    // fills the countdown at once instead of a second later, at the first tick.
    setPosition(position, count);
    refreshCountdown();
    countdownTimer_.setInterval(1000);
    connect(&countdownTimer_, &QTimer::timeout, this, &AgentApprovalCard::refreshCountdown);
    countdownTimer_.start();
}

// Makes a button whose click goes to press() and records it in answers_, which keeps the order of
// the calls. The caller still has to put the button in a layout.
PillButton* AgentApprovalCard::addAnswer(const QString& title, AgentDecision decision, const QString& tooltip) {
    auto* button = new PillButton(title, this);
    button->setTint(Qt::white);
    button->setToolTip(tooltip);
    // Only a pointer answers: the keyboard focus never rests on an answer.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QAbstractButton::clicked, this, [this, decision] { press(decision); });
    answers_.emplace_back(button, decision);
    return button;
}

// A lone request hides the pager, while position 2 with a count of 3 reads "2 of 3". The position
// is only displayed: page() doesn't change it, so whoever handles select must call this again.
void AgentApprovalCard::setPosition(int position, int count) {
    pager_->setVisible(count >= 2);
    pagerLabel_->setText(QString::number(position) + QStringLiteral(" of ") + QString::number(count));
}

// The wait is read from the preferences each time, so a changed setting shows at the next tick. No
// remaining time is stored, so late ticks can't make the countdown drift.
void AgentApprovalCard::refreshCountdown() {
    countdown_->setText(
        QString::fromStdString(AgentSessionLines::countdownText(approval_, prefs_.agentWaitSeconds(), clock_())));
}

// Clicks on the answer buttons come through here too, so a direct call acts just like one. With
// decide unset, nothing happens.
void AgentApprovalCard::press(AgentDecision decision) {
    if (decide) decide(decision);
}

void AgentApprovalCard::page(int step) {
    if (select) select(step);
}

QString AgentApprovalCard::titleText() const {
    return title_->text();
}
QString AgentApprovalCard::subtitleText() const {
    return subtitle_->text();
}
// isVisibleTo(this) tells whether the pager would show if the card did, so this works before the
// card is on screen, when isVisible() would be false.
QString AgentApprovalCard::pagerText() const {
    return pager_->isVisibleTo(this) ? pagerLabel_->text() : QString();
}
QString AgentApprovalCard::countdownText() const {
    return countdown_->text();
}
// Gives the text as displayed, with invisible characters already revealed, so it can differ from
// the approval's own detail.
QString AgentApprovalCard::detailText() const {
    return detail_->toPlainText();
}

QStringList AgentApprovalCard::buttonTitles() const {
    QStringList titles;
    for (const auto& [button, decision] : answers_) titles << button->text();
    return titles;
}

void AgentApprovalCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PanelStyle::drawCard(p, QRectF(rect()));
}

}  // namespace brimlet
