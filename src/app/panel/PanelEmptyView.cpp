#include "app/panel/PanelEmptyView.h"

#include <QFontMetricsF>
#include <QPainter>

#include "app/panel/PanelStyle.h"
#include "app/panel/PanelSymbols.h"

namespace brimlet {

PanelEmptyView::PanelEmptyView(const QString& symbol, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), symbol_(symbol), title_(title), subtitle_(subtitle) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void PanelEmptyView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont symbolFont = PanelSymbols::font(22 * 1.3);
    QFont titleFont = PanelStyle::font(13, QFont::DemiBold);
    QFont subtitleFont = PanelStyle::font(11);
    double hs = QFontMetricsF(symbolFont).height(), ht = QFontMetricsF(titleFont).height();
    double hsub = subtitle_.isEmpty() ? 0 : QFontMetricsF(subtitleFont).height();
    // The second gap counts only with a subtitle. With line heights 30, 16 and 14 the total is 72,
    // so in a height of 200 the symbol starts at 64, the title at 100 and the subtitle at 122.
    double total = hs + 6 + ht + (subtitle_.isEmpty() ? 0 : 6 + hsub);
    double y = height() / 2.0 - total / 2;
    double w = width();
    p.setPen(PanelStyle::tertiary());
    p.setFont(symbolFont);
    p.drawText(QRectF(0, y, w, hs), Qt::AlignCenter, symbol_);
    y += hs + 6;
    p.setPen(PanelStyle::secondary());
    p.setFont(titleFont);
    p.drawText(QRectF(0, y, w, ht), Qt::AlignCenter, title_);
    if (!subtitle_.isEmpty()) {
        y += ht + 6;
        p.setPen(PanelStyle::tertiary());
        p.setFont(subtitleFont);
        p.drawText(QRectF(0, y, w, hsub), Qt::AlignCenter, subtitle_);
    }
}

PanelPlaceholderCard::PanelPlaceholderCard(const QString& symbol, const QString& title, QWidget* parent)
    : QWidget(parent), symbol_(symbol), title_(title) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void PanelPlaceholderCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QRectF r(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(PanelStyle::cardFill());
    p.drawRoundedRect(r, PanelStyle::cardRadius, PanelStyle::cardRadius);
    p.setPen(PanelStyle::secondary());
    p.setFont(PanelStyle::font(11, QFont::DemiBold));
    p.drawText(r.adjusted(14, 12, -14, -12), Qt::AlignLeft | Qt::AlignTop, title_.toUpper());
    p.setPen(PanelStyle::white(0.16));
    p.setFont(PanelSymbols::font(std::min(r.width(), r.height()) * 0.34));
    // Lowering only the top edge by 14 moves the centre down by 7, which keeps the symbol off the
    // heading.
    p.drawText(r.adjusted(0, 14, 0, 0), Qt::AlignCenter, symbol_);
}

}  // namespace brimlet
