#include "app/tasks/TaskTitleText.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "app/shell/Theme.h"

namespace brimlet {

TaskTitleText::TaskTitleText(QFont font, QWidget* parent) : QWidget(parent), font_(std::move(font)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TaskTitleText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void TaskTitleText::setDone(bool done) {
    if (done == done_) return;
    done_ = done;
    update();
}

QSize TaskTitleText::sizeHint() const {
    QFontMetricsF metrics(font_);
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 2,
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize TaskTitleText::minimumSizeHint() const {
    return {24, sizeHint().height()};
}

void TaskTitleText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = font_;
    font.setStrikeOut(done_);
    p.setFont(font);
    p.setPen(done_ ? Theme::tertiary() : QColor(Qt::white));
    QFontMetricsF metrics(font);
    // Titles are typed text: shown as they stand, never as markup, one line.
    QString line = text_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    p.drawText(QRectF(rect()), Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(line, Qt::ElideRight, width()));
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
