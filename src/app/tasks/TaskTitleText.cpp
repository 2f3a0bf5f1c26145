/*
 * Measures a title when it changes and elides it once per width, so an ordinary repaint only draws
 * a stored string.
 */
#include "app/tasks/TaskTitleText.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "app/kit/Theme.h"

namespace brimlet {

// struck_ and metrics_ are built from font_, which works because font_ is declared before them.
TaskTitleText::TaskTitleText(QFont font, QWidget* parent)
    : QWidget(parent), font_(std::move(font)), struck_(font_), metrics_(font_) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    struck_.setStrikeOut(true);
    height_ = static_cast<int>(std::ceil(metrics_.height()));
}

void TaskTitleText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // Titles are typed text: shown as they stand, never as markup, one line.
    line_ = text_;
    line_.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Rounded up with two pixels to spare: a measured 80.3 becomes 83.
    width_ = static_cast<int>(std::ceil(metrics_.horizontalAdvance(line_))) + 2;
    // No widget has this width, so the next paint elides the new text.
    elidedFor_ = -1;
    updateGeometry();
    update();
}

void TaskTitleText::setDone(bool done) {
    if (done == done_) return;
    done_ = done;
    // The size is measured with the plain font in both states, so no new layout is needed.
    update();
}

QSize TaskTitleText::sizeHint() const {
    return {width_, height_};
}

QSize TaskTitleText::minimumSizeHint() const {
    // Lets a layout squeeze the title far below its full width; eliding takes care of the rest.
    return {24, height_};
}

void TaskTitleText::paintEvent(QPaintEvent*) {
    // Measured once per title and width, not on every frame.
    if (elidedFor_ != width()) {
        elided_ = metrics_.elidedText(line_, Qt::ElideRight, width());
        elidedFor_ = width();
    }
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(done_ ? struck_ : font_);
    p.setPen(done_ ? Theme::tertiary() : QColor(Qt::white));
    p.drawText(QRectF(rect()), Qt::AlignVCenter | Qt::AlignLeft, elided_);
}

void TaskTitleText::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onDoubleClick) {
        event->accept();
        onDoubleClick();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace brimlet
