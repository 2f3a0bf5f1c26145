/*
 * Animates a picture of a widget on an overlay that lets the mouse through. The static enter and
 * leave take the picture, start the spring and return the overlay, or null when there is nothing
 * to animate. Each step stores the progress and repaints; the end of the animation or an early
 * call leads to finish, after which the overlay deletes itself, so callers must not keep a plain
 * pointer to it.
 */
#include "app/shell/ScaleFadeTransition.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <algorithm>

#include "app/shell/Theme.h"

namespace brimlet {

ScaleFadeTransition::ScaleFadeTransition(QWidget* target, QWidget* host, Direction direction, double scale)
    : QWidget(host), target_(target), direction_(direction), scale_(scale) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    picture_ = target->grab();
    // mapTo needs the host to be an ancestor of the target.
    setGeometry(QRect(target->mapTo(host, QPoint(0, 0)), target->size()));
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setEasingCurve(Theme::spring.easingCurve());
    animation_.setDuration(Theme::spring.durationMilliseconds());
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
    connect(&animation_, &QVariantAnimation::finished, this, &ScaleFadeTransition::finish);
}

ScaleFadeTransition* ScaleFadeTransition::leave(QWidget* target, QWidget* host, double scale) {
    if (!Theme::motionEnabled() || !target->isVisible() || target->size().isEmpty()) return nullptr;
    auto* transition = new ScaleFadeTransition(target, host, Direction::leave, scale);
    transition->start();
    return transition;
}

ScaleFadeTransition* ScaleFadeTransition::enter(QWidget* target, QWidget* host, double scale) {
    // Unlike leave, this asks whether the host is visible, so the target itself need not be shown
    // yet.
    if (!Theme::motionEnabled() || !host->isVisible() || target->size().isEmpty()) return nullptr;
    auto* transition = new ScaleFadeTransition(target, host, Direction::enter, scale);
    // The widget itself stays clear while its picture grows in over it.
    auto* clear = new QGraphicsOpacityEffect(target);
    // Set only after the constructor has taken its picture, which would otherwise come out blank.
    clear->setOpacity(0);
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
    // Stopping short of the end does not emit finished, so this does not call itself again.
    if (animation_.state() == QAbstractAnimation::Running) animation_.stop();
    // Removing the effect also deletes it and reveals the real widget, unless that is already
    // gone.
    if (direction_ == Direction::enter && target_) target_->setGraphicsEffect(nullptr);
    hide();
    deleteLater();
}

void ScaleFadeTransition::paintEvent(QPaintEvent*) {
    // The spring may overshoot a little: the scale follows it, the opacity stops at 1.
    double t = progress_;
    double opacity = std::clamp(direction_ == Direction::enter ? t : 1 - t, 0.0, 1.0);
    // With a scale_ of 0.8, entering at t 0.5 draws at 0.9 and half opacity, and an overshoot to
    // 1.05 draws at 1.01 and full opacity. Leaving runs from 1 down to 0.8.
    double scale = direction_ == Direction::enter ? scale_ + (1 - scale_) * t : 1 - (1 - scale_) * t;
    if (opacity <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(opacity);
    QRectF area(rect());
    p.translate(area.center());
    p.scale(scale, scale);
    p.translate(-area.center());
    p.drawPixmap(area, picture_, QRectF(picture_.rect()));
}

}  // namespace brimlet
