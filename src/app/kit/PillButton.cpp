/*
 * Draws a capsule button and keeps its size and clickable area in step with the drawing. The tint,
 * the prominent and hover flags and Qt's down state feed fillColor() and textColor(), which are
 * read at each repaint, so setters and hover events just store a value and ask for an update.
 * sizeHint() and paintEvent() share labelFont() and the icon spacing, so the space measured is the
 * space painted.
 */
#include "app/kit/PillButton.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/Theme.h"

namespace brimlet {

namespace {
constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 6;
constexpr int kIconSpacing = 5;  // between an icon and the title
}  // namespace

PillButton::PillButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Fixed both ways, so a layout keeps the button at its sizeHint() instead of stretching the
    // capsule.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillButton::setProminent(bool prominent) {
    if (prominent_ == prominent) return;  // views set it again on every refresh
    prominent_ = prominent;
    update();
}

void PillButton::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

// Keeps the widget's font family but overrides its size and weight, so measuring and painting must
// both go through here.
QFont PillButton::labelFont() const {
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize PillButton::sizeHint() const {
    QFontMetrics metrics(labelFont());
    int iconWidth = icon().isNull() ? 0 : iconSize().width() + kIconSpacing;
    // A title 40 wide with a 16-pixel icon gives 40 + 21 + 24 = 85; without an icon, its width and
    // spacing both fall away.
    return {metrics.horizontalAdvance(text()) + iconWidth + 2 * kHorizontalPadding,
            std::max(metrics.height(), icon().isNull() ? 0 : iconSize().height()) + 2 * kVerticalPadding};
}

QColor PillButton::fillColor() const {
    if (prominent_) {
        QColor color = tint_;
        // Pressed is tested before hovered, since a button held down is usually under the pointer
        // too. The alpha set here replaces the tint's own.
        color.setAlphaF(isDown() ? 0.75f : hovered_ ? 1.0f : 0.9f);
        return color;
    }
    return Theme::white(isDown() ? 0.2 : hovered_ ? 0.15 : 0.09);
}

QColor PillButton::textColor() const {
    return prominent_ ? Qt::black : Qt::white;
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF bounds = QRectF(rect());
    // Shrinks the picture to 96 % while pressed. Scaling works about the origin, so the centre is
    // moved there and back to stay in place.
    if (isDown()) {
        painter.translate(bounds.center());
        painter.scale(0.96, 0.96);
        painter.translate(-bounds.center());
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    qreal radius = bounds.height() / 2;
    painter.drawRoundedRect(bounds, radius, radius);
    painter.setFont(labelFont());
    painter.setPen(textColor());
    if (icon().isNull()) {
        painter.drawText(bounds, Qt::AlignCenter, text());
        return;
    }
    // An icon leads the title, the two centred together.
    QSize iconArea = iconSize();
    qreal textWidth = QFontMetricsF(labelFont()).horizontalAdvance(text());
    qreal x = bounds.center().x() - (iconArea.width() + kIconSpacing + textWidth) / 2;
    QRect iconRect(qRound(x), qRound(bounds.center().y() - iconArea.height() / 2.0), iconArea.width(),
                   iconArea.height());
    icon().paint(&painter, iconRect);
    // The extra pixel leaves room for rounding at the end of the title.
    painter.drawText(QRectF(x + iconArea.width() + kIconSpacing, bounds.top(), textWidth + 1, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

// Leaves the rectangle's corners outside the capsule unclickable. It tests the full-size shape, so
// the pressed shrink does not move the edge of the hit area.
bool PillButton::hitButton(const QPoint& position) const {
    QPainterPath capsule;
    qreal radius = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    return capsule.contains(position);
}

void PillButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PillButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace brimlet
