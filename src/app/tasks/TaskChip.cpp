/*
 * Measures and paints one chip from the look it holds. sizeHint and paintEvent lay out the same
 * run of padding, symbol box, spacing and words from shared constants, so a change to one has to
 * be made in the other or the words are cut off. Replacing the look renews tooltip, geometry and
 * picture together.
 */
#include "app/tasks/TaskChip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"

namespace brimlet {

namespace {

constexpr qreal symbolSize = 10;  // the icon font's glyphs sit smaller than text at the same size
constexpr qreal spacing = 3;
constexpr qreal chipHeight = 16;

QFont textFont() {
    return PanelStyle::font(9.5, QFont::DemiBold);
}

qreal horizontalPadding(const TaskChipLook& look) {
    return look.text ? 5 : 4;
}

}  // namespace

TaskChip::TaskChip(TaskChipLook look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(look_.toolTip);
}

void TaskChip::setLook(TaskChipLook look) {
    if (look == look_) return;
    look_ = std::move(look);
    setToolTip(look_.toolTip);
    updateGeometry();
    update();
}

QSize TaskChip::sizeHint() const {
    // Without words a chip is 2 * 4 + 10 = 18 wide; words 20.3 wide give 2 * 5 + 10 + 3 + 20.3 =
    // 43.3, rounded up to 44 so the last letter keeps its room.
    qreal width = 2 * horizontalPadding(look_) + symbolSize;
    if (look_.text) width += spacing + QFontMetricsF(textFont()).horizontalAdvance(*look_.text);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(chipHeight)};
}

void TaskChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF bounds = QRectF(rect());
    if (look_.filled) {
        QColor fill = look_.tint;
        // Scales the tint's own alpha: a half-transparent tint fills at 0.07.
        fill.setAlphaF(0.14f * look_.tint.alphaF());
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }
    qreal x = horizontalPadding(look_);
    p.setPen(look_.tint);
    QFont symbols = Symbols::font(symbolSize);
    symbols.setWeight(QFont::Bold);
    p.setFont(symbols);
    p.drawText(QRectF(x, 0, symbolSize, bounds.height()), Qt::AlignCenter, Symbols::text(look_.symbol));
    if (!look_.text) return;
    x += symbolSize + spacing;
    p.setFont(textFont());
    p.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, *look_.text);
}

}  // namespace brimlet
