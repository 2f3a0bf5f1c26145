#include "app/tasks/TaskModePicker.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "app/panel/PanelStyle.h"
#include "app/shell/Theme.h"
#include "app/tasks/TaskViewKit.h"

namespace brimlet {

namespace {

constexpr qreal outer = 2;
constexpr qreal between = 2;
constexpr qreal padX = 9;
constexpr qreal segmentHeight = 24;
constexpr qreal countGap = 4;

QFont titleFont() {
    return PanelStyle::font(11.5, QFont::DemiBold);
}
QFont countFont() {
    return PanelStyle::font(9.5, QFont::Bold);
}

}  // namespace

TaskModePicker::TaskModePicker(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void TaskModePicker::setMode(TaskPaneMode mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    update();
}

void TaskModePicker::setCounts(int today, int inbox) {
    if (today == today_ && inbox == inbox_) return;
    today_ = today;
    inbox_ = inbox;
    updateGeometry();
    update();
}

int TaskModePicker::count(TaskPaneMode mode) const {
    switch (mode) {
        case TaskPaneMode::today:
            return today_;
        case TaskPaneMode::inbox:
            return inbox_;
        case TaskPaneMode::week:
            return 0;
    }
    return 0;
}

qreal TaskModePicker::segmentWidth(TaskPaneMode mode) const {
    qreal width = 2 * padX + QFontMetricsF(titleFont()).horizontalAdvance(TaskViewKit::qt(TaskPaneModes::title(mode)));
    if (int n = count(mode); n > 0)
        width += countGap + QFontMetricsF(countFont()).horizontalAdvance(QString::number(n));
    return std::ceil(width);
}

QRect TaskModePicker::segmentRect(TaskPaneMode mode) const {
    qreal x = outer;
    for (TaskPaneMode m : allCases<TaskPaneMode>()) {
        qreal w = segmentWidth(m);
        if (m == mode) return QRectF(x, outer, w, segmentHeight).toRect();
        x += w + between;
    }
    return {};
}

QSize TaskModePicker::sizeHint() const {
    qreal width = 2 * outer;
    for (TaskPaneMode m : allCases<TaskPaneMode>()) width += segmentWidth(m);
    width += between * (allCases<TaskPaneMode>().size() - 1);
    return {static_cast<int>(width), static_cast<int>(segmentHeight + 2 * outer)};
}

void TaskModePicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF bounds = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::cardFill());
    p.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    for (TaskPaneMode m : allCases<TaskPaneMode>()) {
        QRectF segment = segmentRect(m);
        bool selected = m == mode_;
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::white(0.16));
            p.drawRoundedRect(segment, segment.height() / 2, segment.height() / 2);
        }
        QString title = TaskViewKit::qt(TaskPaneModes::title(m));
        p.setFont(titleFont());
        p.setPen(selected ? QColor(Qt::white) : Theme::secondary());
        QRectF text = segment.adjusted(padX, 0, -padX, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, title);
        if (int n = count(m); n > 0) {
            p.setFont(countFont());
            p.setPen(Theme::secondary());
            p.drawText(text, Qt::AlignVCenter | Qt::AlignRight, QString::number(n));
        }
    }
}

void TaskModePicker::mousePressEvent(QMouseEvent* event) {
    for (TaskPaneMode m : allCases<TaskPaneMode>()) {
        if (!segmentRect(m).contains(event->position().toPoint())) continue;
        if (onSelect) onSelect(m);
        return;
    }
}

}  // namespace brimlet
