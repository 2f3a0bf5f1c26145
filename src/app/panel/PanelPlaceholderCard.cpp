/*
 * Paints a card with an upper-case heading at the top left and a faint symbol in the middle, in
 * that order so the text lies over the card.
 */
#include "app/panel/PanelPlaceholderCard.h"

#include <QFontMetricsF>
#include <QPainter>

#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"

namespace brimlet {

PanelPlaceholderCard::PanelPlaceholderCard(const QString& symbol, const QString& title, QWidget* parent)
    : QWidget(parent), symbol_(symbol), title_(title) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void PanelPlaceholderCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QRectF r(rect());
    PanelStyle::drawCard(p, r);
    p.setPen(Theme::secondary());
    p.setFont(PanelStyle::font(11, QFont::DemiBold));
    p.drawText(r.adjusted(14, 12, -14, -12), Qt::AlignLeft | Qt::AlignTop, title_.toUpper());
    p.setPen(Theme::white(0.16));
    // The shorter side sets the symbol size, so a 200 × 100 card gets 34 pixels and a narrow one
    // does not overflow.
    p.setFont(Symbols::font(std::min(r.width(), r.height()) * 0.34));
    p.drawText(r.adjusted(0, 14, 0, 0), Qt::AlignCenter, symbol_);
}

}  // namespace brimlet
