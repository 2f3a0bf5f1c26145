/*
 * Turns the store's list into counts, texts and rectangles, then paints from those alone.
 * refresh() reads the store and calls arrange(), which places the parts for the current size; a
 * resize runs arrange() again without reading the store. The ring's fill is kept apart from the
 * counts in shownProgress_, so it can move to a new value over several frames while the numbers
 * change at once.
 */
#include "app/tasks/TaskSummaryCard.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/tasks/TaskStore.h"
#include "core/tasks/TaskPlanner.h"

namespace brimlet {

namespace {

constexpr qreal padding = 10;
constexpr qreal spacing = 7;
// Also the size at which the ring's texts have scale 1 in paintEvent().
constexpr qreal fullRing = 64;
// Below this the ring's numbers crowd its track.
constexpr qreal smallestRing = 46;
constexpr qreal ringWidth = 6;
constexpr qreal traySize = 12;
constexpr qreal trayGap = 4;

QFont statusFont() {
    return PanelStyle::font(11.5, QFont::Medium);
}
QFont inboxFont() {
    return PanelStyle::font(10, QFont::Medium);
}
// Rounded up to whole pixels, so a line's rectangle is not shorter than its font.
qreal lineHeight(const QFont& font) {
    return std::ceil(QFontMetricsF(font).height());
}

}  // namespace

TaskSummaryCard::TaskSummaryCard(TaskStore& store, Preferences& prefs, QWidget* parent)
    : QWidget(parent), store_(store), prefs_(prefs) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(cardWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    ringAnimation_ = new QVariantAnimation(this);
    ringAnimation_->setDuration(Theme::spring.durationMilliseconds());
    ringAnimation_->setEasingCurve(Theme::spring.easingCurve());
    // Each step repaints the ring's square alone. That is enough because paintEvent() keeps the
    // stroke inside ringRect_.
    connect(ringAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shownProgress_ = value.toDouble();
        update(ringRect_.toAlignedRect());
    });
    clear_ = new PillButton(QStringLiteral("Clear Done"), this);
    clear_->setTint(Qt::white);
    clear_->setProminent(false);
    connect(clear_, &QAbstractButton::clicked, this, [this] { store_.clearCompleted(); });
    // Comes last: refresh() uses both the animation and the button. The card is not visible yet,
    // so the ring takes its fill without moving.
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
    if (doneChanged && isVisible() && Theme::motionEnabled()) {
        // Starts from the fill as drawn, so a second change in the middle of a run carries on from
        // there instead of jumping back.
        ringAnimation_->stop();
        ringAnimation_->setStartValue(shownProgress_);
        ringAnimation_->setEndValue(progress());
        ringAnimation_->start();
    } else if (ringAnimation_->state() != QAbstractAnimation::Running) {
        // Same done count, or nobody to see the move. With 2 of 4 done, adding a task for today
        // takes the fill from 0.5 to 0.4 without animation.
        shownProgress_ = progress();
    } else {
        // A run under way is only given a new target, so it ends at the current fraction and not
        // at the one it started for.
        ringAnimation_->setEndValue(progress());
    }
    status_ = left ? QStringLiteral("%1 left today").arg(left) : QStringLiteral("All clear");
    size_t inbox = TaskPlanner::inbox(store_.tasks(), store_.calendar()).size();
    inbox_ = inbox > 0 ? QStringLiteral("%1 in Inbox").arg(inbox) : QString();
    showsClear_ = std::any_of(store_.tasks().begin(), store_.tasks().end(), [](const auto& t) { return t.isDone; });
    // Needed even when the size stays the same: the Inbox line and the button may have come or
    // gone, which moves everything else.
    arrange();
    update();
}

QSize TaskSummaryCard::sizeHint() const {
    qreal height = 2 * padding + fullRing + spacing + lineHeight(statusFont());
    // Asks inbox_, not showsInbox_: a card that dropped the line for lack of room still asks for
    // the height to show it.
    if (!inbox_.isEmpty()) height += spacing + lineHeight(inboxFont());
    if (showsClear_) height += spacing + clear_->sizeHint().height();
    return {cardWidth, static_cast<int>(std::ceil(height))};
}

// The least arrange() can work with: the smallest ring and no Inbox line. The button counts,
// because it is never dropped.
QSize TaskSummaryCard::minimumSizeHint() const {
    qreal height = 2 * padding + smallestRing + spacing + lineHeight(statusFont());
    if (showsClear_) height += spacing + clear_->sizeHint().height();
    return {cardWidth, static_cast<int>(std::ceil(height))};
}

void TaskSummaryCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// With a status line of 14, an Inbox line of 12, no button and a room of 75, the full content
// needs 64 + 7 + 14 + 7 + 12 = 104. The ring would have to shrink to 35, stops at 46, and 86 is
// still too much. So the Inbox line goes, the content needs 85, and the ring grows back to 54,
// which fills the 75 exactly.
void TaskSummaryCard::arrange() {
    qreal statusHeight = lineHeight(statusFont());
    qreal inboxHeight = lineHeight(inboxFont());
    QSize clearSize = clear_->sizeHint();
    auto contentHeight = [&](qreal ring, bool inbox) {
        qreal h = ring + spacing + statusHeight;
        if (inbox) h += spacing + inboxHeight;
        if (showsClear_) h += spacing + clearSize.height();
        return h;
    };
    qreal room = height() - 2 * padding;
    // The ring gives way first, down to its smallest; then the Inbox line goes.
    showsInbox_ = !inbox_.isEmpty();
    qreal ring = std::clamp(fullRing - (contentHeight(fullRing, showsInbox_) - room), smallestRing, fullRing);
    if (showsInbox_ && contentHeight(ring, true) > room) {
        showsInbox_ = false;
        ring = std::clamp(fullRing - (contentHeight(fullRing, false) - room), smallestRing, fullRing);
    }
    // Rounding down after the fit is settled can only free room, and the smallest ring is already
    // a whole number.
    ring = std::floor(ring);
    qreal total = contentHeight(ring, showsInbox_);
    // Centred in the card; from the top when even the smallest does not fit.
    qreal y = padding + std::max<qreal>(0, (room - total) / 2);
    qreal middle = width() / 2.0;
    ringRect_ = QRectF(middle - ring / 2, y, ring, ring);
    y += ring + spacing;
    statusRect_ = QRectF(padding, y, width() - 2 * padding, statusHeight);
    y += statusHeight;
    // Cleared first, so a dropped line does not leave its old rectangle behind.
    inboxRect_ = QRectF();
    if (showsInbox_) {
        y += spacing;
        inboxRect_ = QRectF(padding, y, width() - 2 * padding, inboxHeight);
        y += inboxHeight;
    }
    clear_->setVisible(showsClear_);
    if (showsClear_) {
        y += spacing;
        clear_->setGeometry(
            QRectF(middle - clearSize.width() / 2.0, y, clearSize.width(), clearSize.height()).toAlignedRect());
    }
}

// Jumps to the end of a run; the stop comes first so no later step overwrites the fill.
void TaskSummaryCard::finishAnimation() {
    ringAnimation_->stop();
    shownProgress_ = progress();
    update();
}

QString TaskSummaryCard::statusText() const {
    return status_;
}

QString TaskSummaryCard::inboxText() const {
    // Follows the layout: a count that exists but found no room reads as empty.
    return showsInbox_ ? inbox_ : QString();
}

bool TaskSummaryCard::showsClearDone() const {
    return showsClear_;
}

void TaskSummaryCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    PanelStyle::drawCard(p, QRectF(rect()));

    // The ring: its track, the fill from the top clockwise, done/total over "today".
    qreal scale = ringRect_.width() / fullRing;
    // A pen draws half its width on each side of the path. Moved in by 3, a ring of 64 gives a
    // circle of 58 whose outer edge is 64 again.
    QRectF circle = ringRect_.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2);
    p.setPen(QPen(Theme::white(0.1), ringWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);
    // At zero the round caps would still leave a dot at the top.
    if (shownProgress_ > 0) {
        QPen arc(PanelStyle::accent(prefs_), ringWidth);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        // Qt counts angles in sixteenths of a degree, from three o'clock, anticlockwise when
        // positive. So 90 * 16 is the top and the minus sign runs clockwise: a fill of 0.25 spans
        // -1440 and ends at three o'clock. A fill above 1 is drawn as a full circle.
        p.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(std::min(shownProgress_, 1.0) * 360 * 16)));
    }
    // The texts shrink with the ring only down to a floor. At the smallest ring the scale is about
    // 0.72, but the numbers stay at 12.75 and the word at 8.55.
    QFont numbers = PanelStyle::font(15 * std::max(scale, 0.85), QFont::DemiBold);
    QFont word = PanelStyle::font(9.5 * std::max(scale, 0.9));
    qreal numbersHeight = QFontMetricsF(numbers).height();
    qreal wordHeight = QFontMetricsF(word).height();
    qreal top = ringRect_.center().y() - (numbersHeight + wordHeight) / 2 + 1;
    p.setPen(Qt::white);
    PanelStyle::drawFittedText(p, QRectF(circle.left() + ringWidth, top, circle.width() - 2 * ringWidth, numbersHeight),
                               QStringLiteral("%1/%2").arg(done_).arg(total_), numbers, 0.7);
    p.setFont(word);
    p.setPen(Theme::tertiary());
    p.drawText(QRectF(ringRect_.left(), top + numbersHeight - 1, ringRect_.width(), wordHeight), Qt::AlignCenter,
               QStringLiteral("today"));

    p.setPen(Theme::secondary());
    PanelStyle::drawFittedText(p, statusRect_, status_, statusFont(), 0.85);

    if (showsInbox_) {
        // The tray symbol and the count, centred together.
        QFont font = inboxFont();
        // Limited to what the symbol and gap leave over, 96 of the line's 112, so the pair stays
        // inside the line and longer text is elided.
        qreal textWidth =
            std::min(QFontMetricsF(font).horizontalAdvance(inbox_), inboxRect_.width() - traySize - trayGap);
        qreal x = inboxRect_.center().x() - (traySize + trayGap + textWidth) / 2;
        p.setPen(Theme::tertiary());
        p.setFont(Symbols::font(traySize));
        p.drawText(QRectF(x, inboxRect_.top(), traySize, inboxRect_.height()), Qt::AlignCenter, Symbols::text("tray"));
        p.setFont(font);
        p.drawText(QRectF(x + traySize + trayGap, inboxRect_.top(), textWidth, inboxRect_.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(inbox_, Qt::ElideRight, textWidth));
    }
}

}  // namespace brimlet
