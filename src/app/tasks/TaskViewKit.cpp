/*
 * Builds the task views' plain labels and bare scroll areas, and holds back a widget's deletion
 * while it is in use. BusyScope and retire() meet in a counter stored as a property on the widget:
 * a scope raises it for its lifetime, and retire() hides the widget at once but deletes it only
 * when neither it nor a descendant has a count above zero.
 */
#include "app/tasks/TaskViewKit.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include "app/kit/PanelStyle.h"

namespace brimlet::TaskViewKit {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent) {
    auto* made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(PanelStyle::font(size, weight));
    setTextColor(*made, color);
    return made;
}

QScrollArea* scrollArea(QWidget* content, Qt::Orientation direction, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // Along the scrolling axis the size hint is a lower bound, so long content overflows and
    // scrolls; across it the content follows the viewport.
    content->setSizePolicy(direction == Qt::Horizontal ? QSizePolicy::Minimum : QSizePolicy::Expanding,
                           direction == Qt::Horizontal ? QSizePolicy::Expanding : QSizePolicy::Minimum);
    scroll->setWidget(content);
    // The area fills its content by default; the panel's black shows through instead.
    content->setAutoFillBackground(false);
    return scroll;
}

namespace {

constexpr const char* busyProperty = "brimletBusy";

bool isBusy(const QWidget* widget) {
    // An unset property reads as 0, so a widget no scope has touched is not busy.
    if (widget->property(busyProperty).toInt() > 0) return true;
    for (const QWidget* child : widget->findChildren<QWidget*>())
        if (child->property(busyProperty).toInt() > 0) return true;
    return false;
}

// A count, not a flag: two scopes on one widget take it through 1, 2, 1, 0, and it stays busy
// until both have ended.
void adjustBusy(QWidget* widget, int step) {
    widget->setProperty(busyProperty, widget->property(busyProperty).toInt() + step);
}

}  // namespace

BusyScope::BusyScope(QWidget* widget) : widget_(widget), guard_(new QObject) {
    adjustBusy(widget_, 1);
    // The guard goes with the widget, so the scope knows when not to touch it.
    QObject::connect(widget_, &QObject::destroyed, guard_, [this] { widget_ = nullptr; });
}

BusyScope::~BusyScope() {
    // Goes first: it is the context of the connection whose lambda captures this scope, so
    // deleting it disconnects the lambda.
    delete guard_;
    if (widget_) adjustBusy(widget_, -1);
}

void retire(QWidget* widget) {
    widget->hide();
    if (!isBusy(widget)) {
        widget->deleteLater();
        return;
    }
    // A child of the widget, so the polling ends with it.
    auto* wait = new QTimer(widget);
    wait->setInterval(50);
    QObject::connect(wait, &QTimer::timeout, widget, [widget, wait] {
        if (isBusy(widget)) return;
        wait->stop();
        widget->deleteLater();
    });
    wait->start();
}

}  // namespace brimlet::TaskViewKit
