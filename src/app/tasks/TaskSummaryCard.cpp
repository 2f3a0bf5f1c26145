#include "app/tasks/TaskSummaryCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/panel/PanelStyle.h"
#include "app/shell/PillButton.h"
#include "app/shell/Symbols.h"
#include "app/shell/Theme.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskViewKit.h"
#include "core/tasks/TaskPlanner.h"

namespace brimlet {

namespace {

// The progress ring with done/total and "today" in its middle.
class ProgressRing : public QWidget {
public:
    ProgressRing(const TaskSummaryCard& card, const Preferences& prefs, QWidget* parent)
        : QWidget(parent), card_(card), prefs_(prefs) {
        setFixedSize(64, 64);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
        p.setPen(QPen(Theme::white(0.1), 6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
        if (card_.shownProgress() > 0) {
            QPen arc(PanelStyle::accent(prefs_), 6);
            arc.setCapStyle(Qt::RoundCap);
            p.setPen(arc);
            // From the top, clockwise.
            p.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(card_.shownProgress() * 360 * 16)));
        }
        QFont numbers = PanelStyle::font(15, QFont::DemiBold);
        p.setFont(numbers);
        p.setPen(Qt::white);
        QRectF upper(0, 14, width(), 22);
        p.drawText(upper, Qt::AlignCenter, QStringLiteral("%1/%2").arg(card_.done()).arg(card_.total()));
        p.setFont(PanelStyle::font(9.5));
        p.setPen(Theme::tertiary());
        p.drawText(QRectF(0, 35, width(), 14), Qt::AlignCenter, QStringLiteral("today"));
    }

private:
    const TaskSummaryCard& card_;
    const Preferences& prefs_;
};

}  // namespace

TaskSummaryCard::TaskSummaryCard(TaskStore& store, Preferences& prefs, QWidget* parent)
    : QWidget(parent), store_(store), prefs_(prefs) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(cardWidth);
    ringAnimation_ = new QVariantAnimation(this);
    ringAnimation_->setDuration(Theme::spring.durationMilliseconds());
    ringAnimation_->setEasingCurve(Theme::spring.easingCurve());
    connect(ringAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shownProgress_ = value.toDouble();
        ring_->update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(7);
    column->addStretch(1);
    ring_ = new ProgressRing(*this, prefs_, this);
    column->addWidget(ring_, 0, Qt::AlignHCenter);
    status_ = TaskViewKit::label(QString(), 11.5, QFont::Medium, Theme::secondary(), this);
    status_->setAlignment(Qt::AlignCenter);
    column->addWidget(status_, 0, Qt::AlignHCenter);

    inboxRow_ = new QWidget(this);
    auto* inboxLine = new QHBoxLayout(inboxRow_);
    inboxLine->setContentsMargins(0, 0, 0, 0);
    inboxLine->setSpacing(4);
    auto* tray = new QLabel(Symbols::text("tray"), inboxRow_);
    tray->setFont(Symbols::font(12));
    TaskViewKit::setTextColor(*tray, Theme::tertiary());
    inboxLine->addWidget(tray);
    inbox_ = TaskViewKit::label(QString(), 10, QFont::Medium, Theme::tertiary(), inboxRow_);
    inboxLine->addWidget(inbox_);
    column->addWidget(inboxRow_, 0, Qt::AlignHCenter);

    clear_ = new PillButton(QStringLiteral("Clear Done"), this);
    clear_->setTint(Qt::white);
    clear_->setProminent(false);
    connect(clear_, &QAbstractButton::clicked, this, [this] { store_.clearCompleted(); });
    column->addWidget(clear_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    refresh();
}

void TaskSummaryCard::refresh() {
    int left = static_cast<int>(store_.openToday().size());
    int done = store_.completedToday();
    bool doneChanged = done != done_;
    done_ = done;
    total_ = left + done_;
    // A change of the done count springs the ring to its new fill; drawn
    // before it is shown (or for a picture), it stands at the fill at once.
    if (doneChanged && isVisible()) {
        ringAnimation_->stop();
        ringAnimation_->setStartValue(shownProgress_);
        ringAnimation_->setEndValue(progress());
        ringAnimation_->start();
    } else if (ringAnimation_->state() != QAbstractAnimation::Running) {
        shownProgress_ = progress();
    } else {
        ringAnimation_->setEndValue(progress());
    }
    status_->setText(left ? QStringLiteral("%1 left today").arg(left) : QStringLiteral("All clear"));
    size_t inbox = TaskPlanner::inbox(store_.tasks(), store_.calendar()).size();
    inbox_->setText(QStringLiteral("%1 in Inbox").arg(inbox));
    inboxRow_->setVisible(inbox > 0);
    bool anyDone = false;
    for (const auto& task : store_.tasks()) anyDone = anyDone || task.isDone;
    clear_->setVisible(anyDone);
    ring_->update();
}

void TaskSummaryCard::finishAnimation() {
    ringAnimation_->stop();
    shownProgress_ = progress();
    ring_->update();
}

QString TaskSummaryCard::statusText() const {
    return status_->text();
}

QString TaskSummaryCard::inboxText() const {
    return inboxRow_->isVisibleTo(this) ? inbox_->text() : QString();
}

bool TaskSummaryCard::showsClearDone() const {
    return clear_->isVisibleTo(this);
}

void TaskSummaryCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PanelStyle::drawCard(p, QRectF(rect()));
}

}  // namespace brimlet
