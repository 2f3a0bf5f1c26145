/*
 * Paints a symbol over a circle and works out both colours at each paint from the active, pressed
 * and hover state. Entering or leaving the widget starts an animation that moves the hover
 * progress between 0 and 1. Each animation step stores its value and asks for a repaint, as the
 * setters do for their own fields.
 */
#include "app/kit/BrimletIconButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"

namespace brimlet {

BrimletIconButton::BrimletIconButton(std::string symbol, int size, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), size_(size) {
    setFixedSize(size_, size_);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    hoverAnimation_.setDuration(Theme::quickSpring.durationMilliseconds());
    hoverAnimation_.setEasingCurve(Theme::quickSpring.easingCurve());
    connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverProgress_ = value.toDouble();
        update();
    });
}

// Starts from the present progress, so a pointer that leaves at 0.4 fades from 0.4 to 0 without a
// jump.
void BrimletIconButton::animateHover(bool hovered) {
    hovered_ = hovered;
    // Needed with motion off too: an animation still running would overwrite the progress set
    // below.
    hoverAnimation_.stop();
    double target = hovered ? 1 : 0;
    if (!Theme::motionEnabled()) {
        hoverProgress_ = target;
        update();
        return;
    }
    hoverAnimation_.setStartValue(hoverProgress_);
    hoverAnimation_.setEndValue(target);
    hoverAnimation_.start();
}

void BrimletIconButton::setSymbol(std::string symbol) {
    symbol_ = std::move(symbol);
    update();
}

void BrimletIconButton::setActive(bool active) {
    active_ = active;
    update();
}

void BrimletIconButton::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

// The active state wins over tint and hover. A tint of alpha 0.5 gives 0.39 at rest and 0.5 at
// full hover.
QColor BrimletIconButton::symbolColor() const {
    if (active_) return Qt::black;
    QColor color = tint_;
    // A translucent tint dims the symbol (a button that cannot act now).
    color.setAlphaF(static_cast<float>(tint_.alphaF() * (0.78 + 0.22 * std::clamp(hoverProgress_, 0.0, 1.0))));
    return color;
}

QColor BrimletIconButton::circleColor() const {
    if (active_) return Qt::white;
    if (isDown()) return Theme::white(0.22);
    return Theme::white(0.12 * std::clamp(hoverProgress_, 0.0, 1.0));
}

void BrimletIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPointF centre = QRectF(rect()).center();
    if (isDown()) {
        // Scales about the centre; without the two moves the button would shrink towards its top
        // left corner.
        painter.translate(centre);
        painter.scale(0.9, 0.9);
        painter.translate(-centre);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(circleColor());
    painter.drawEllipse(QRectF(0, 0, size_, size_));
    QFont font = Symbols::font(size_ * 0.46);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(symbolColor());
    painter.drawText(QRectF(0, 0, size_, size_), Qt::AlignCenter, Symbols::text(symbol_));
}

// The corners of the square do not take clicks: at size 28, the point (2, 2) lies about 17 from
// the centre, beyond the radius of 14.
bool BrimletIconButton::hitButton(const QPoint& position) const {
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, size_, size_));
    return circle.contains(position);
}

void BrimletIconButton::enterEvent(QEnterEvent* event) {
    animateHover(true);
    QAbstractButton::enterEvent(event);
}

void BrimletIconButton::leaveEvent(QEvent* event) {
    animateHover(false);
    QAbstractButton::leaveEvent(event);
}

}  // namespace brimlet
