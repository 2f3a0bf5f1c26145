/*
 * Paints the timer's ring and text, letting the arc glide to the controller's progress instead of
 * jumping. Both controller signals call follow(), which starts an animation from shown_ to the new
 * target; each animation step writes shown_ and asks for a repaint. paintEvent() reads shown_ for
 * the arc but takes the text straight from the controller, so the clock is never behind.
 */
#include "app/focus/FocusRing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/focus/FocusController.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Theme.h"

namespace brimlet {

FocusRing::FocusRing(FocusController& focus, double size, double lineWidth, QWidget* parent)
    : QWidget(parent), focus_(focus), size_(size), lineWidth_(lineWidth) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    // Starting at the target means a ring created during a session does not sweep up from zero.
    shown_ = targetProgress();
    // Text scales with the ring: at size 100 the clock font is 20 and the caption font 9.
    clockFont_ = PanelStyle::font(0.2 * size_, QFont::DemiBold);
    captionFont_ = PanelStyle::font(0.09 * size_);
    clockHeight_ = QFontMetricsF(clockFont_).height();
    captionHeight_ = QFontMetricsF(captionFont_).height();
    // A little shorter than the one-second tick, so a step ends before the next begins, and at
    // even speed the arc seems to move steadily.
    animation_.setDuration(900);
    animation_.setEasingCurve(QEasingCurve::Linear);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
    connect(&focus_, &FocusController::nowChanged, this, [this] { follow(); });
    connect(&focus_, &FocusController::engineChanged, this, [this](bool) { follow(); });
}

QSize FocusRing::sizeHint() const {
    // A fractional size is rounded up, so 100.5 gives 101 and the ring is not clipped; painting
    // centres it in the spare space.
    int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

double FocusRing::targetProgress() const {
    if (!focus_.engine().isActive()) return 0;
    return std::clamp(focus_.progress(), 0.0, 1.0);
}

QString FocusRing::clockText() const {
    return focus_.engine().isActive() ? focus_.clockTextForViews() : QStringLiteral("Ready");
}

QString FocusRing::caption() const {
    if (!focus_.engine().isActive()) return {};
    return focus_.engine().mode == FocusMode::stopwatch ? QStringLiteral("elapsed") : QStringLiteral("left");
}

void FocusRing::follow() {
    double target = targetProgress();
    // An animation already heading for this target is left running, since a restart would stretch
    // its time. With a new target it starts again from where the arc is: at 0.41 on the way to
    // 0.42, a target of 0.43 continues from 0.41.
    if (target != animation_.endValue().toDouble() || animation_.state() != QAbstractAnimation::Running) {
        if (target != shown_) {
            animation_.stop();
            animation_.setStartValue(shown_);
            animation_.setEndValue(target);
            animation_.start();
        }
    }
    // The clock or caption may have changed even when the arc has not.
    update();
}

void FocusRing::finishAnimation() {
    animation_.stop();
    // Stopping leaves the arc partway, so the end position is set by hand.
    shown_ = targetProgress();
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QRectF square((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    // A pen is centred on its path, so the circle moves in by half the stroke: at size 100 and
    // width 7 its diameter is 93 and the outer edge touches 100.
    QRectF circle = square.adjusted(lineWidth_ / 2, lineWidth_ / 2, -lineWidth_ / 2, -lineWidth_ / 2);
    QColor orange = PanelStyle::systemOrange();

    QColor track = orange;
    track.setAlphaF(0.18f);
    QPen trackPen(track, lineWidth_, Qt::SolidLine, Qt::FlatCap);
    // Device pixels per point: the screen's ratio and any scale of the painter.
    const QTransform toDevice = p.deviceTransform();
    const qreal ratio = toDevice.m11();
    // The cached picture suits an even, unrotated scale; under any other transform it would be
    // resampled, so the track is stroked directly.
    if (toDevice.type() > QTransform::TxScale || ratio <= 0 || !qFuzzyCompare(ratio, toDevice.m22())) {
        p.setPen(trackPen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    } else {
        // At ratio 1.5 a ring of 100 needs 150 pixels; moving to a screen with another ratio makes
        // a new picture.
        if (track_.isNull() || !qFuzzyCompare(track_.devicePixelRatio(), ratio)) {
            int side = static_cast<int>(std::ceil(size_ * ratio));
            track_ = QPixmap(side, side);
            track_.setDevicePixelRatio(ratio);
            // A new pixmap's content is undefined until it is filled.
            track_.fill(Qt::transparent);
            QPainter t(&track_);
            t.setRenderHint(QPainter::Antialiasing);
            t.setPen(trackPen);
            t.setBrush(Qt::NoBrush);
            // The picture starts at its own origin, so the ring's offset within the widget is
            // taken off here and put back by drawPixmap().
            t.drawEllipse(circle.translated(-square.topLeft()));
        }
        p.drawPixmap(square.topLeft(), track_);
    }

    // With round caps even an arc of zero length would leave a dot at the top.
    if (shown_ > 0) {
        p.setPen(QPen(orange, lineWidth_, Qt::SolidLine, Qt::RoundCap));
        // From the top, clockwise: Qt's angles run counter-clockwise in 1/16 degrees.
        int span = -static_cast<int>(std::lround(std::min(shown_, 1.0) * 360 * 16));
        // A progress of 0.25 gives 0.25 * 360 * 16 = 1440, negated to -1440: a quarter turn from
        // the top to the right.
        p.drawArc(circle, 90 * 16, span);
    }

    QString caption = this->caption();
    // While idle the caption is empty and takes no height, so "Ready" sits in the exact middle;
    // otherwise clock, 1 point gap and caption are centred as one block.
    double blockHeight = clockHeight_ + (caption.isEmpty() ? 0 : 1 + captionHeight_);
    double top = square.center().y() - blockHeight / 2;
    p.setPen(Qt::white);
    // Leaves the stroke's width free on both sides, so at size 100 and width 7 the clock has 86 to
    // fit in.
    QRectF clockRect(square.left() + lineWidth_, top, square.width() - 2 * lineWidth_, clockHeight_);
    PanelStyle::drawFittedText(p, clockRect, clockText(), clockFont_, 0.6);
    if (!caption.isEmpty()) {
        p.setPen(Theme::tertiary());
        p.setFont(captionFont_);
        p.drawText(QRectF(square.left(), clockRect.bottom() + 1, square.width(), captionHeight_), Qt::AlignCenter,
                   caption);
    }
}

}  // namespace brimlet
