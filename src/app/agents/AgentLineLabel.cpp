/*
 * A one-line text widget that asks its layout for the full width of its text but accepts less, and
 * then shortens what it draws. The stored text stays whole, so widening the label brings the rest
 * back.
 */
#include "app/agents/AgentLineLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace brimlet {

QFont agentMonospaceFont(int pixelSize, QFont::Weight weight) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    // If the named family isn't installed, the hint makes Qt look for another monospaced font.
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

AgentLineLabel::AgentLineLabel(const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), color_(color) {
    setFont(font);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AgentLineLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setToolTip(QString());
    // The size hint depends on the text, so the layout must be told to ask for it again.
    updateGeometry();
    update();
}

void AgentLineLabel::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void AgentLineLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

// Rounds up and adds a spare pixel: a text 40.3 wide asks for 42, so rounding can't cause an
// ellipsis at full width.
QSize AgentLineLabel::sizeHint() const {
    QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1,
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize AgentLineLabel::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void AgentLineLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(color_);
    QString line = text_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString shown = p.fontMetrics().elidedText(line, Qt::ElideRight, width());
    p.drawText(rect(), static_cast<int>(alignment_ | Qt::TextSingleLine), shown);
}

}  // namespace brimlet
