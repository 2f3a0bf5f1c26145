/*
 * Draws a rounded fill behind whatever the row contains and takes its size hint from the row's
 * layout when there is one. Enter and leave set a hover flag and ask for a repaint. The fill
 * colour is worked out at paint time from that flag and the pressed state.
 */
#include "app/kit/HoverRowButton.h"

#include <QEnterEvent>
#include <QLayout>
#include <QPainter>

#include "app/kit/Theme.h"

namespace brimlet {

HoverRowButton::HoverRowButton(qreal radius, QWidget* parent) : QAbstractButton(parent), radius_(radius) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QColor HoverRowButton::fillColor() const {
    // Pressed wins over hover; at rest the alpha is 0 and no fill shows.
    return Theme::white(isDown() ? 0.14 : hovered_ ? 0.08 : 0);
}

QSize HoverRowButton::sizeHint() const {
    if (layout()) return layout()->sizeHint();
    return {100, 32};
}

void HoverRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

void HoverRowButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverRowButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace brimlet
