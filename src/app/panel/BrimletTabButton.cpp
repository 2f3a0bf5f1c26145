/*
 * Lays a small dot over the icon button's own painting, repainting only when setBadge really
 * changes the flag.
 */
#include "app/panel/BrimletTabButton.h"

#include <QPainter>

namespace brimlet {

void BrimletTabButton::setBadge(bool badge) {
    if (badge == badge_) return;
    badge_ = badge;
    update();
}

void BrimletTabButton::paintEvent(QPaintEvent* event) {
    // Painted first, so the dot lies on top. In a button 28 wide it starts at x = 20.
    BrimletIconButton::paintEvent(event);
    if (!badge_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1.0f, 0.584f, 0.0f));
    // 7 × 7 over the top-right corner, moved 1 left and 2 down.
    p.drawEllipse(QRectF(width() - 7 - 1, 2, 7, 7));
}

}  // namespace brimlet
