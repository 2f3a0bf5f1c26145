#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace brimlet {

// Reports the pointer's presence over a widget: each change of the hover
// flag calls back, so a view can rebuild its content from it. No animation.
class Hoverable : public QObject {
    Q_OBJECT
public:
    Hoverable(QWidget* widget, std::function<void(bool hovering)> onChange);
    bool isHovering() const { return hovering_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(bool)> onChange_;
    bool hovering_ = false;
};

}  // namespace brimlet
