/*
 * Paints a square icon of fixed size. Each paint asks for the application's window icon first and
 * falls back to a drawn mark whose measures are fractions of the widget's width.
 */
#include "app/settings/AppIconView.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>

namespace brimlet {

AppIconView::AppIconView(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull()) {
        icon.paint(&p, rect());
        return;
    }
    // At a size of 96 the tile starts 5.76 points in and is 84.48 points wide, so the mark keeps
    // its proportions at other sizes.
    const qreal s = width();
    QRectF tile(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, QColor(64, 156, 255));
    fill.setColorAt(1, QColor(136, 84, 232));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, s * 0.22, s * 0.22);
    // The screen and its brimlet.
    QRectF screen = tile.adjusted(s * 0.12, s * 0.2, -s * 0.12, -s * 0.2);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(screen, s * 0.05, s * 0.05);
    QRectF brimlet(screen.center().x() - s * 0.16, screen.top(), s * 0.32, s * 0.11);
    p.setBrush(QColor(10, 10, 12));
    p.drawRoundedRect(brimlet, s * 0.055, s * 0.055);
    // Covering the upper half with a plain rectangle squares off the top corners, while the bottom
    // ones stay rounded.
    p.fillRect(QRectF(brimlet.left(), brimlet.top(), brimlet.width(), brimlet.height() / 2), QColor(10, 10, 12));
}

}  // namespace brimlet
