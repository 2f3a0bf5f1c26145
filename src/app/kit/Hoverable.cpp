/*
 * Watches a widget through an event filter and folds its enter and leave events into one flag,
 * calling back when that flag flips.
 */
#include "app/kit/Hoverable.h"

#include <QEvent>
#include <QWidget>

namespace brimlet {

Hoverable::Hoverable(QWidget* widget, std::function<void(bool hovering)> onChange)
    : QObject(widget), onChange_(std::move(onChange)) {
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
}

bool Hoverable::eventFilter(QObject* watched, QEvent* event) {
    bool now = hovering_;
    // With WA_Hover on, one crossing can deliver both Enter and HoverEnter; the comparison below
    // lets the second pass without another callback.
    if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter)
        now = true;
    else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
        now = false;
    if (now != hovering_) {
        hovering_ = now;
        if (onChange_) onChange_(hovering_);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace brimlet
