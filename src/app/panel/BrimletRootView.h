#pragma once

#include <QPainterPath>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/panel/ClosedPresentation.h"
#include "core/panel/Rect2D.h"
#include "core/storage/Signal.h"

class QMimeData;

namespace brimlet {

class BrimletViewModel;
class LiveActivityCenter;
class BrimletClosedView;
class BrimletOpenView;

// The whole content of a panel window: the black shape hanging from the top
// edge, centred, with its shadow, and the closed or the open view inside it.
// Changes of state animate with the panel's springs; between changes nothing
// is redrawn.
class BrimletRootView : public QWidget {
    Q_OBJECT
public:
    BrimletRootView(BrimletViewModel& vm, LiveActivityCenter& live, QWidget* parent = nullptr);

    // The shape as drawn right now, in this view's coordinates.
    QPainterPath outline() const;
    // The target body size, radii and opacity of the current state.
    struct Frame {
        double width = 0, height = 0, topRadius = 0, bottomRadius = 0, shadow = 0, opacity = 1;
        friend bool operator==(const Frame&, const Frame&) = default;
    };
    const Frame& displayedFrame() const { return displayed_; }
    Frame targetFrame() const { return target_; }
    bool isAnimating() const;
    // Jumps every running animation to its end (snapshots, tests).
    void finishAnimations();

    // Shadows need a compositor; without one the window's shape is the outline.
    void setShadowEnabled(bool enabled);
    // Receives what is dropped on the panel (the tray's store when it exists).
    std::function<void(const QMimeData&)> onDrop;

    BrimletClosedView* closedView() const { return closedView_; }
    // The open panel's view, built on first use: the closed panel, which a
    // start shows, needs none of its header or panes.
    BrimletOpenView* openView() const;

Q_SIGNALS:
    void outlineChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Change { status, presentation, hover, none };
    Frame computeTarget(ClosedPresentation& presentation) const;
    void refresh(Change change);
    void applyFrame();
    void statusDidChange();
    QRectF outerRect(const Frame& frame) const;
    QRectF openBodyRect() const;

    BrimletViewModel& vm_;
    LiveActivityCenter& live_;
    BrimletClosedView* closedView_;
    mutable BrimletOpenView* openView_ = nullptr;
    bool shadowEnabled_ = false;

    Frame displayed_, from_, target_;
    QVariantAnimation shapeAnimation_;
    // The open view grows in from 0.94 and fades in; it leaves with a fade.
    QVariantAnimation openContent_;
    QVariantAnimation closedContent_;
    QPixmap openSnapshot_;
    double openSnapshotScale_ = 1, openSnapshotOpacity_ = 0;
    bool wasOpen_ = false;
    std::vector<Subscription> subscriptions_;
};

}  // namespace brimlet
