#include "app/tasks/TaskCheckBox.h"

#include <QPainter>
#include <cmath>

#include "app/shell/Symbols.h"
#include "app/shell/Theme.h"

namespace brimlet {

TaskCheckBox::TaskCheckBox(qreal symbolSize, QWidget* parent)
    : QAbstractButton(parent), symbolSize_(symbolSize), accent_(QColor::fromRgbF(0.25f, 0.55f, 1.0f)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TaskCheckBox::setDone(bool done) {
    if (done_ == done) return;
    done_ = done;
    setToolTip(done ? QStringLiteral("Mark as Not Done") : QStringLiteral("Mark as Done"));
    update();
}

void TaskCheckBox::setAccent(const QColor& accent) {
    if (accent == accent_) return;
    accent_ = accent;
    update();
}

QColor TaskCheckBox::symbolColor() const {
    if (done_) return accent_;
    return hovered_ ? Theme::white(0.85) : Theme::secondary();
}

QSize TaskCheckBox::sizeHint() const {
    int side = static_cast<int>(std::ceil(symbolSize_ * 1.3));
    return {side, side};
}

void TaskCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(symbolColor());
    // The icon font draws a little smaller than text of the same size.
    p.setFont(Symbols::font(symbolSize_ * 1.25));
    p.drawText(QRectF(rect()), Qt::AlignCenter, Symbols::text(done_ ? "checkmark.circle.fill" : "circle"));
}

void TaskCheckBox::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void TaskCheckBox::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

}  // namespace brimlet
