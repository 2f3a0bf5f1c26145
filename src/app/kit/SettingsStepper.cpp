/*
 * Lets the spin box paint itself, then lays two triangles over its buttons, each bright or dim by
 * whether a step that way is possible.
 */
#include "app/kit/SettingsStepper.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSpinBox>

namespace brimlet {

namespace {

// A small triangle centred in `button`, pointing up or down.
void drawArrow(QPainter& painter, const QRectF& button, bool up, bool enabled) {
    // For a button centred at y 10, the up arrow has its tip at 7.5 and its base at 12.5; the down
    // arrow swaps them.
    const qreal halfWidth = 4, height = 5;
    QPointF centre = button.center();
    qreal tipY = up ? centre.y() - height / 2 : centre.y() + height / 2;
    qreal baseY = up ? centre.y() + height / 2 : centre.y() - height / 2;
    QPainterPath arrow;
    arrow.moveTo(centre.x() - halfWidth, baseY);
    arrow.lineTo(centre.x() + halfWidth, baseY);
    arrow.lineTo(centre.x(), tipY);
    arrow.closeSubpath();
    painter.fillPath(arrow, enabled ? QColor(255, 255, 255, 230) : QColor(255, 255, 255, 70));
}

}  // namespace

void SettingsStepper::paintEvent(QPaintEvent* event) {
    QSpinBox::paintEvent(event);
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled box gets no step flags, so both arrows are dimmed.
    StepEnabled steps = isEnabled() ? stepEnabled() : StepEnabled();
    // Asking the style for the button rectangles keeps the arrows centred when the style sheet
    // changes their width.
    QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
    QRect down = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, this);
    drawArrow(painter, up, true, steps.testFlag(StepUpEnabled));
    drawArrow(painter, down, false, steps.testFlag(StepDownEnabled));
}

}  // namespace brimlet
