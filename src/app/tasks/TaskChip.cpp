#include "app/tasks/TaskChip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "app/panel/PanelStyle.h"
#include "app/shell/Symbols.h"

namespace brimlet {

namespace {

constexpr qreal symbolSize = 10;  // the icon font's glyphs sit smaller than text at the same size
constexpr qreal spacing = 3;
constexpr qreal chipHeight = 16;

QFont textFont() {
    return PanelStyle::font(9.5, QFont::DemiBold);
}

qreal horizontalPadding(const TaskChipSpec& spec) {
    return spec.text ? 5 : 4;
}

}  // namespace

TaskChip::TaskChip(TaskChipSpec spec, QWidget* parent) : QWidget(parent), spec_(std::move(spec)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(spec_.toolTip);
}

void TaskChip::setSpec(TaskChipSpec spec) {
    if (spec == spec_) return;
    spec_ = std::move(spec);
    setToolTip(spec_.toolTip);
    updateGeometry();
    update();
}

QSize TaskChip::sizeHint() const {
    qreal width = 2 * horizontalPadding(spec_) + symbolSize;
    if (spec_.text) width += spacing + QFontMetricsF(textFont()).horizontalAdvance(*spec_.text);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(chipHeight)};
}

void TaskChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF bounds = QRectF(rect());
    if (spec_.filled) {
        QColor fill = spec_.tint;
        fill.setAlphaF(0.14f * spec_.tint.alphaF());
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }
    qreal x = horizontalPadding(spec_);
    p.setPen(spec_.tint);
    QFont symbols = Symbols::font(symbolSize);
    symbols.setWeight(QFont::Bold);
    p.setFont(symbols);
    p.drawText(QRectF(x, 0, symbolSize, bounds.height()), Qt::AlignCenter, Symbols::text(spec_.symbol));
    if (!spec_.text) return;
    x += symbolSize + spacing;
    p.setFont(textFont());
    p.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, *spec_.text);
}

}  // namespace brimlet
