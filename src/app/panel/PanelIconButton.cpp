/*
 * Draws a round, fixed-size button whose look depends on four things: active, hovered, pressed and
 * badge. Each setter returns early when nothing changes and otherwise asks for a repaint, and
 * paintEvent derives every colour from the current state. Clicks count only inside the circle, not
 * in the corners of the square widget.
 */
#include "app/panel/PanelIconButton.h"

#include <QPainter>
#include <cmath>

#include "app/panel/PanelStyle.h"
#include "app/panel/PanelSymbols.h"

namespace brimlet {

PanelIconButton::PanelIconButton(const QString& symbol, double size, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), size_(size) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    int side = static_cast<int>(std::lround(size));
    setFixedSize(side, side);
}

QSize PanelIconButton::sizeHint() const {
    int side = static_cast<int>(std::lround(size_));
    return {side, side};
}

void PanelIconButton::setSymbol(const QString& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    update();
}

void PanelIconButton::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    update();
}

void PanelIconButton::setTint(const QColor& tint) {
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

void PanelIconButton::setBadge(bool badge) {
    if (badge == badge_) return;
    badge_ = badge;
    update();
}

void PanelIconButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void PanelIconButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

// Measures from the exact centre in floating point, as QRect::center() would be half a pixel off
// for even sides. At size 28 the point (2, 2) is about 17 away, beyond the radius 14, and misses.
bool PanelIconButton::hitButton(const QPoint& pos) const {
    QPointF d = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(d.x(), d.y()) <= size_ / 2;
}

void PanelIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r(rect());
    double scale = isDown() ? 0.9 : 1.0;
    // Scaling about the centre needs the shift there and back; without it the pressed button would
    // shrink towards its top-left corner.
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-r.center());

    QColor circle = active_ ? QColor(Qt::white)
                            : PanelStyle::white(isDown() ? 0.22 : hovered_ ? 0.12 : 0.0);
    if (circle.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(circle);
        p.drawEllipse(r);
    }
    QColor symbolColor = active_ ? QColor(Qt::black) : tint_;
    // This replaces any alpha the tint had of its own.
    if (!active_) symbolColor.setAlphaF(hovered_ ? 1.0f : 0.78f);
    p.setPen(symbolColor);
    // The icon font's glyphs fill their em; 1.3 matches a symbol of 0.46 × size.
    p.setFont(PanelSymbols::font(size_ * 0.46 * 1.3));
    p.drawText(r, Qt::AlignCenter, symbol_);

    if (badge_) {
        p.setPen(Qt::NoPen);
        p.setBrush(PanelStyle::systemOrange());
        // At size 28 the dot spans 20 to 27 across and 2 to 9 down.
        p.drawEllipse(QRectF(r.right() - 7 - 1, r.top() + 2, 7, 7));
    }
}

}  // namespace brimlet
