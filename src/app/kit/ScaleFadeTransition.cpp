/*
 * Animates a picture of a widget on an overlay that ignores the mouse. enter() and leave() build
 * and start the overlay, or return null when motion is off or there is nothing to show. The
 * animation drives progress_ from 0 to 1, and opacity() and scale() derive from it, by direction,
 * what paintEvent() draws. finish() runs at the natural end or on an early call and schedules the
 * overlay's deletion, so callers must not keep the returned pointer past that.
 */
#include "app/kit/ScaleFadeTransition.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <algorithm>

#include "app/kit/Theme.h"

namespace brimlet {

ScaleFadeTransition::ScaleFadeTransition(QWidget* target, QWidget* host, Direction direction, double scale,
                                         const Theme::Spring& spring, Qt::Alignment anchor)
    : QWidget(host), target_(target), direction_(direction), scale_(scale), anchor_(anchor) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // Taken before enter() makes the target transparent; a later grab would come out empty.
    picture_ = target->grab();
    // The host must be an ancestor of the target for mapTo(). The place is fixed here, so the
    // overlay does not follow a target that moves later.
    setGeometry(QRect(target->mapTo(host, QPoint(0, 0)), target->size()));
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setEasingCurve(spring.easingCurve());
    animation_.setDuration(spring.durationMilliseconds());
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
    connect(&animation_, &QVariantAnimation::finished, this, &ScaleFadeTransition::finish);
}

ScaleFadeTransition* ScaleFadeTransition::leave(QWidget* target, QWidget* host, double scale,
                                                const Theme::Spring& spring, Qt::Alignment anchor) {
    if (!Theme::motionEnabled() || !target->isVisible() || target->size().isEmpty()) return nullptr;
    auto* transition = new ScaleFadeTransition(target, host, Direction::leave, scale, spring, anchor);
    transition->start();
    return transition;
}

ScaleFadeTransition* ScaleFadeTransition::enter(QWidget* target, QWidget* host, double scale,
                                                const Theme::Spring& spring, Qt::Alignment anchor) {
    // Here the host's visibility counts, not the target's as in leave(), so a target that is not
    // showing yet can still enter.
    if (!Theme::motionEnabled() || !host->isVisible() || target->size().isEmpty()) return nullptr;
    auto* transition = new ScaleFadeTransition(target, host, Direction::enter, scale, spring, anchor);
    // The widget itself stays clear while its picture grows in over it.
    auto* clear = new QGraphicsOpacityEffect(target);
    clear->setOpacity(0);
    // The target takes ownership of the effect and loses any it had before; clearing it in
    // finish() also deletes it.
    target->setGraphicsEffect(clear);
    transition->start();
    return transition;
}

void ScaleFadeTransition::start() {
    show();
    raise();
    animation_.start();
}

void ScaleFadeTransition::finish() {
    // Stopping short of the end does not emit finished, so an early call does not come back into
    // this method.
    if (animation_.state() == QAbstractAnimation::Running) animation_.stop();
    // target_ is null if the widget was destroyed during the run.
    if (direction_ == Direction::enter && target_) target_->setGraphicsEffect(nullptr);
    hide();
    deleteLater();
}

// The spring may overshoot a little: the scale follows it, the opacity stops at 1.
double ScaleFadeTransition::opacity() const {
    return std::clamp(direction_ == Direction::enter ? progress_ : 1 - progress_, 0.0, 1.0);
}

double ScaleFadeTransition::scale() const {
    // With scale_ at 0.8, entering gives 0.9 at progress 0.5 and 1.01 at an overshoot of 1.05;
    // leaving runs from 1 down to 0.8.
    return direction_ == Direction::enter ? scale_ + (1 - scale_) * progress_ : 1 - (1 - scale_) * progress_;
}

void ScaleFadeTransition::paintEvent(QPaintEvent*) {
    double alpha = opacity();
    if (alpha <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(alpha);
    QRectF area(rect());
    // The centre stands on each axis that names no edge, so AlignLeft alone fixes the middle of
    // the left edge.
    QPointF fixed = area.center();
    if (anchor_ & Qt::AlignLeft) fixed.setX(area.left());
    if (anchor_ & Qt::AlignRight) fixed.setX(area.right());
    if (anchor_ & Qt::AlignTop) fixed.setY(area.top());
    if (anchor_ & Qt::AlignBottom) fixed.setY(area.bottom());
    double factor = scale();
    p.translate(fixed);
    p.scale(factor, factor);
    p.translate(-fixed);
    // The source is given in the picture's own pixels and the target in widget units, so a grab
    // from a high-density screen still fits the overlay.
    p.drawPixmap(area, picture_, QRectF(picture_.rect()));
}

}  // namespace brimlet
