/*
 * Paints a checkbox as a sliding switch: the base class keeps the checked state, focus and clicks,
 * while the painting here replaces its look entirely.
 */
#include "app/kit/SettingsSwitch.h"

#include <QPainter>

#include "app/kit/SettingsStyle.h"
#include "app/kit/Theme.h"

namespace brimlet {

SettingsSwitch::SettingsSwitch(QWidget* parent) : QCheckBox(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    QColor on = SettingsStyle::accent();
    if (!isEnabled()) on.setAlphaF(0.4);
    p.setBrush(isChecked() ? on : Theme::white(isEnabled() ? 0.18 : 0.08));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob keeps 2 pixels from the track on every side. A widget 22 high has a track of 20 and
    // a knob of 16, starting at x 3 when off.
    double knob = track.height() - 4;
    double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(isEnabled() ? QColor(Qt::white) : Theme::white(0.45));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(10, 132, 255, 160), 1.5));
        p.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), track.height() / 2, track.height() / 2);
    }
}

}  // namespace brimlet
