/*
 * Draws a row of mode segments with a capsule behind the chosen one, and reports presses without
 * acting on them: the mode changes only when setMode() is called. Size hint, painting and hit
 * testing all build on segmentWidth(), so they agree on where a segment lies. slide_ drives
 * slideProgress_ from 0 to 1, and selectionRect() turns it into a capsule between slideFrom_ and
 * the current mode's segment.
 */
#include "app/tasks/TaskModePicker.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/kit/PanelStyle.h"
#include "app/kit/Theme.h"
#include "app/tasks/TaskViewKit.h"

namespace brimlet {

namespace {

constexpr qreal outer = 2;
constexpr qreal between = 2;
constexpr qreal padX = 9;
constexpr qreal segmentHeight = 24;
constexpr qreal countGap = 4;
// Room kept for a count of up to this many digits, shown or not.
constexpr int reservedDigits = 2;

QFont titleFont() {
    return PanelStyle::font(11.5, QFont::DemiBold);
}
QFont countFont() {
    return PanelStyle::font(9.5, QFont::Bold);
}
// The week has no number, so segmentWidth() keeps no room for one.
bool hasCount(TaskPaneMode mode) {
    return mode != TaskPaneMode::week;
}
qreal countWidth(int n) {
    return QFontMetricsF(countFont()).horizontalAdvance(QString::number(n));
}

// Blends each channel, alpha included, from a at t = 0 to b at t = 1; 0.25 gives three quarters of
// a and one of b.
QColor mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

TaskModePicker::TaskModePicker(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    slide_.setStartValue(0.0);
    slide_.setEndValue(1.0);
    slide_.setDuration(Theme::quickSpring.durationMilliseconds());
    slide_.setEasingCurve(Theme::quickSpring.easingCurve());
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        slideProgress_ = value.toDouble();
        update();
    });
    connect(&slide_, &QVariantAnimation::finished, this, [this] {
        // Set outright, so that coming to rest doesn't hang on the easing curve's last value.
        slideProgress_ = 1;
        update();
    });
}

void TaskModePicker::setMode(TaskPaneMode mode) {
    if (mode_ == mode) return;
    // Taken before mode_ and the progress change, so a choice made in mid-slide starts from where
    // the capsule is drawn.
    QRectF from = selectionRect();
    mode_ = mode;
    slide_.stop();
    if (isVisible() && Theme::motionEnabled()) {
        slideFrom_ = from;
        slideProgress_ = 0;
        slide_.start();
    } else {
        slideProgress_ = 1;
    }
    update();
}

void TaskModePicker::finishAnimation() {
    if (slide_.state() == QAbstractAnimation::Stopped) return;
    slide_.setCurrentTime(slide_.duration());
    slide_.stop();
    slideProgress_ = 1;
    update();
}

void TaskModePicker::setCounts(int today, int inbox) {
    if (today == today_ && inbox == inbox_) return;
    // The old width has to be measured before the counts are replaced, since sizeHint() reads
    // them.
    int widthBefore = sizeHint().width();
    today_ = today;
    inbox_ = inbox;
    // Only a count past the reserved digits widens its segment.
    if (sizeHint().width() != widthBefore) updateGeometry();
    update();
}

int TaskModePicker::count(TaskPaneMode mode) const {
    switch (mode) {
        case TaskPaneMode::today:
            return today_;
        case TaskPaneMode::inbox:
            return inbox_;
        case TaskPaneMode::week:
            return 0;
    }
    return 0;
}

qreal TaskModePicker::segmentWidth(TaskPaneMode mode) const {
    qreal width = 2 * padX + QFontMetricsF(titleFont()).horizontalAdvance(TaskViewKit::qt(TaskPaneModes::title(mode)));
    if (hasCount(mode)) {
        // Counts of 7 and 42 both measure as "88", while 120 measures as "888"; a count of 0 keeps
        // two digits of room as well.
        QString widest(std::max(reservedDigits, static_cast<int>(QString::number(count(mode)).size())),
                       QLatin1Char('8'));
        width += countGap + QFontMetricsF(countFont()).horizontalAdvance(widest);
    }
    // Whole pixels, so the positions in segmentRect() round nothing away and sizeHint() loses
    // nothing in its casts.
    return std::ceil(width);
}

QRect TaskModePicker::segmentRect(TaskPaneMode mode) const {
    qreal x = outer;
    // With widths of 60, 50 and 58 the segments start at 2, 64 and 116.
    for (TaskPaneMode m : allCases<TaskPaneMode>()) {
        qreal w = segmentWidth(m);
        if (m == mode) return QRectF(x, outer, w, segmentHeight).toRect();
        x += w + between;
    }
    return {};
}

QRectF TaskModePicker::selectionRect() const {
    QRectF to = segmentRect(mode_);
    if (slideProgress_ >= 1 || slideFrom_.isNull()) return to;
    // The spring may overshoot a little: the capsule follows it.
    double t = slideProgress_;
    // Left edge and width move together: from left 2, width 60 to left 64, width 50, a progress of
    // 0.5 gives left 33, width 55.
    return QRectF(slideFrom_.left() + (to.left() - slideFrom_.left()) * t, to.top(),
                  slideFrom_.width() + (to.width() - slideFrom_.width()) * t, to.height());
}

QSize TaskModePicker::sizeHint() const {
    qreal width = 2 * outer;
    for (TaskPaneMode m : allCases<TaskPaneMode>()) width += segmentWidth(m);
    // One gap fewer than there are segments: widths of 60, 50 and 58 come to 4 + 168 + 4 = 176.
    width += between * (allCases<TaskPaneMode>().size() - 1);
    return {static_cast<int>(width), static_cast<int>(segmentHeight + 2 * outer)};
}

void TaskModePicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF bounds = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::cardFill());
    p.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    QRectF selection = selectionRect();
    p.setBrush(Theme::white(0.16));
    p.drawRoundedRect(selection, selection.height() / 2, selection.height() / 2);

    QFontMetricsF titleMetrics(titleFont());
    for (TaskPaneMode m : allCases<TaskPaneMode>()) {
        // As a QRectF its right() is left plus width; QRect's own right() is one less and would
        // skew the overlap below.
        QRectF segment = segmentRect(m);
        // A title turns white as the capsule comes over it.
        double covered =
            std::max(0.0, std::min(segment.right(), selection.right()) - std::max(segment.left(), selection.left())) /
            segment.width();
        QString title = TaskViewKit::qt(TaskPaneModes::title(m));
        int n = count(m);
        qreal titleWidth = titleMetrics.horizontalAdvance(title);
        // With a count of 0 the title is centred alone, though its segment still holds the
        // reserved room.
        qreal labelWidth = titleWidth + (n > 0 ? countGap + countWidth(n) : 0);
        // Title and count sit together in the middle of their segment.
        qreal x = segment.center().x() - labelWidth / 2;
        p.setFont(titleFont());
        p.setPen(mix(Theme::secondary(), Qt::white, covered));
        // One spare pixel, so that rounding doesn't clip the last letter.
        p.drawText(QRectF(x, segment.top(), titleWidth + 1, segment.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        if (n > 0) {
            p.setFont(countFont());
            p.setPen(Theme::secondary());
            p.drawText(QRectF(x + titleWidth + countGap, segment.top(), countWidth(n) + 1, segment.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, QString::number(n));
        }
    }
}

void TaskModePicker::mousePressEvent(QMouseEvent* event) {
    for (TaskPaneMode m : allCases<TaskPaneMode>()) {
        // Presses in the margins and in the gaps between segments match none and select nothing.
        if (!segmentRect(m).contains(event->position().toPoint())) continue;
        if (onSelect) onSelect(m);
        return;
    }
}

}  // namespace brimlet
