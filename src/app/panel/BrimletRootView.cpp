/*
 * Paints the panel's black shape and moves it between its closed and open sizes. A change in the
 * view model or the live activities reaches refresh, which computes a target Frame and animates
 * displayed_ towards it; the steps of that animation go through applyFrame, which places the
 * closed view and repaints. While the open content enters or leaves, the real open view stays
 * hidden and a pixmap of it is painted, scaled and faded, in its place. Drags over the view mark
 * the model as a drop target, and a drop ends on the tray tab.
 */
#include "app/panel/BrimletRootView.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "app/kit/CopyDrop.h"
#include "app/kit/ItemProviderLoader.h"
#include "app/kit/Theme.h"
#include "app/panel/BrimletClosedView.h"
#include "app/panel/BrimletHeaderView.h"
#include "app/panel/BrimletOpenView.h"
#include "app/panel/BrimletTabContent.h"
#include "app/panel/LiveActivityCenter.h"
#include "core/panel/BrimletMetrics.h"
#include "core/panel/BrimletShape.h"
#include "core/panel/BrimletViewModel.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {

// t is not clamped here, so a curve that overshoots carries the value past b: from 100 to 200 at t
// = 1.1 gives 210. Callers clamp where that would be invalid.
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Elements are taken in order, since line, quad and close continue from the point the previous
// element reached.
QPainterPath toPainterPath(const std::vector<BrimletShape::Element>& elements) {
    using K = BrimletShape::Element::Kind;
    QPainterPath path;
    for (const auto& e : elements) {
        switch (e.kind) {
            case K::move:
                path.moveTo(e.to.x, e.to.y);
                break;
            case K::line:
                path.lineTo(e.to.x, e.to.y);
                break;
            case K::quad:
                path.quadTo(e.control.x, e.control.y, e.to.x, e.to.y);
                break;
            case K::close:
                path.closeSubpath();
                break;
        }
    }
    return path;
}

}  // namespace

BrimletRootView::BrimletRootView(BrimletViewModel& vm, LiveActivityCenter& live, QWidget* parent)
    : QWidget(parent), vm_(vm), live_(live) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    closedView_ = new BrimletClosedView(vm_, live_, this);
    wasOpen_ = vm_.isOpen();

    shapeAnimation_.setStartValue(0.0);
    shapeAnimation_.setEndValue(1.0);
    connect(&shapeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        double t = v.toDouble();
        // Width and height may pass their targets with the easing curve. A radius must not turn
        // negative, and shadow and opacity must stay between 0 and 1 for the painter and the
        // colours.
        displayed_ = {lerp(from_.width, target_.width, t),
                      lerp(from_.height, target_.height, t),
                      std::max(0.0, lerp(from_.topRadius, target_.topRadius, t)),
                      std::max(0.0, lerp(from_.bottomRadius, target_.bottomRadius, t)),
                      std::clamp(lerp(from_.shadow, target_.shadow, t), 0.0, 1.0),
                      std::clamp(lerp(from_.opacity, target_.opacity, t), 0.0, 1.0)};
        applyFrame();
    });
    // Qt emits finished when the animation reaches its end, not when stop() cuts it short, so an
    // interrupted change does not jump to its target here.
    connect(&shapeAnimation_, &QVariantAnimation::finished, this, [this] {
        displayed_ = target_;
        applyFrame();
    });

    openContent_.setStartValue(0.0);
    openContent_.setEndValue(1.0);
    connect(&openContent_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        double t = v.toDouble();
        if (vm_.isOpen()) {
            // The scale follows the curve unclamped, so t = 0.5 gives 0.97 and an overshoot goes
            // slightly past 1; opacity is limited to 1.
            openSnapshotScale_ = 0.94 + 0.06 * t;
            openSnapshotOpacity_ = std::clamp(t, 0.0, 1.0);
        } else {
            openSnapshotScale_ = 1;
            openSnapshotOpacity_ = 1 - std::clamp(t, 0.0, 1.0);
        }
        update();
    });
    connect(&openContent_, &QVariantAnimation::finished, this, [this] {
        // The pixmap hands over to the live widget. After a close the widget stays hidden and only
        // the pixmap goes.
        openSnapshot_ = QPixmap();
        if (vm_.isOpen()) openView()->show();
        update();
    });

    closedContent_.setStartValue(0.0);
    closedContent_.setEndValue(1.0);
    closedContent_.setDuration(180);
    closedContent_.setEasingCurve(QEasingCurve::InOutQuad);
    // Multiplied by the shape's own opacity, which may be animating at the same time: 0.5 for the
    // shape and 0.5 here give 0.25.
    connect(&closedContent_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { closedView_->setContentOpacity(displayed_.opacity * v.toDouble()); });

    subscriptions_.push_back(vm_.statusChanged().subscribe([this](const auto&) { statusDidChange(); }));
    subscriptions_.push_back(vm_.hoveringChanged().subscribe([this](const bool&) { refresh(Change::hover); }));
    connect(&live_, &LiveActivityCenter::changed, this, [this] {
        // Without an open view there is no header to tell; openView() reads the same count when it
        // builds one.
        if (openView_) openView_->header()->setAgentsBadge(live_.state().pendingApprovals > 0);
        refresh(Change::presentation);
    });

    // The first frame is set directly, with start, target and displayed values equal, so nothing
    // animates when the view appears.
    ClosedPresentation presentation;
    target_ = computeTarget(presentation);
    displayed_ = from_ = target_;
    closedView_->setPresentation(presentation);
    closedView_->setVisible(!vm_.isOpen());
    if (vm_.isOpen()) openView()->show();
}

// The member is mutable and the const is cast away because a const getter has to create a child of
// this widget. The new view starts hidden, already sized and with its badge up to date.
BrimletOpenView* BrimletRootView::openView() const {
    if (openView_) return openView_;
    auto* self = const_cast<BrimletRootView*>(this);
    openView_ = new BrimletOpenView(vm_, self);
    openView_->hide();
    openView_->setGeometry(openBodyRect().toAlignedRect());
    openView_->header()->setAgentsBadge(live_.state().pendingApprovals > 0);
    return openView_;
}

// Hands back the presentation it measured, so the caller gives the closed view the same one the
// size was computed from. Hover counts only while closed.
BrimletRootView::Frame BrimletRootView::computeTarget(ClosedPresentation& presentation) const {
    presentation = live_.presentation();
    bool open = vm_.isOpen();
    bool hovering = vm_.isHovering() && !open;
    Size2D body = open ? vm_.panelSize() : BrimletMetrics::closedBodySize(vm_.brimletSize(), presentation, hovering);
    auto radii = BrimletMetrics::shapeRadii(open, presentation.caption.has_value(), hovering);
    double shadow = (open || hovering) ? 1 : 0;
    double opacity = BrimletMetrics::idleOpacity(open, vm_.hasHardwareBrimlet(), vm_.prefs().showIdleSimulatedBrimlet(),
                                                 presentation, hovering);
    return {body.width, body.height, radii.top, radii.bottom, shadow, opacity};
}

void BrimletRootView::refresh(Change change) {
    ClosedPresentation presentation;
    Frame target = computeTarget(presentation);
    // Compared before setPresentation replaces the old value; afterwards the two would no longer
    // show whether the content changed.
    bool sameContent = presentation == closedView_->presentation();
    closedView_->setPresentation(presentation);
    // The same sides with new values (the focus clock, the artwork) redraw
    // the closed content only; an empty shape redraws nothing.
    if (sameContent && change == Change::presentation && !presentation.isEmpty() && !vm_.isOpen())
        closedView_->update();
    // An unchanged target leaves a running animation alone instead of restarting it.
    if (target == target_) return;
    // Starts from what is on screen, not from the old target, so a change in the middle of an
    // animation continues without a jump.
    from_ = displayed_;
    target_ = target;
    const Theme::Spring& spring = change == Change::hover ? Theme::quickSpring : Theme::spring;
    shapeAnimation_.stop();
    shapeAnimation_.setEasingCurve(spring.easingCurve());
    shapeAnimation_.setDuration(spring.durationMilliseconds());
    shapeAnimation_.start();
}

void BrimletRootView::statusDidChange() {
    bool open = vm_.isOpen();
    // Only a real switch between open and closed goes on; a repeated status would grab the view
    // again and restart the fades.
    if (open == wasOpen_) return;
    wasOpen_ = open;
    openContent_.stop();
    closedContent_.stop();
    if (open) {
        closedView_->hide();
        // Size and pane must be in place before grab(), which renders the widget as it is at that
        // moment.
        openView()->setGeometry(openBodyRect().toAlignedRect());
        openView_->content()->showPane();
        openSnapshot_ = openView_->grab();
        // Fully transparent until openContent_ starts, so the pixmap does not show during the
        // short wait.
        openSnapshotOpacity_ = 0;
        openSnapshotScale_ = 0.94;
        openContent_.setEasingCurve(Theme::spring.easingCurve());
        openContent_.setDuration(Theme::spring.durationMilliseconds());
        // Enters a moment after the shape starts to grow.
        QTimer::singleShot(50, this, [this] {
            // Within those 50 ms the panel may have closed again, or finishAnimations may have
            // dropped the pixmap; then there is nothing to bring in.
            if (vm_.isOpen() && !openSnapshot_.isNull()) openContent_.start();
        });
    } else {
        // If the panel closes while it is still opening, the open view is hidden, so the pixmap
        // taken at the opening is faded out instead of a new one.
        openSnapshot_ = openView_ && openView_->isVisible() ? openView_->grab() : openSnapshot_;
        if (openView_) openView_->hide();
        openSnapshotOpacity_ = 1;
        openSnapshotScale_ = 1;
        openContent_.setEasingCurve(QEasingCurve::OutQuad);
        openContent_.setDuration(120);
        openContent_.start();
        // Made transparent before show(), so the closed content does not flash at full strength
        // before its fade begins.
        closedView_->setContentOpacity(0);
        closedView_->show();
        closedContent_.start();
    }
    refresh(Change::status);
}

// The pixmap counts as well: in the wait before the open content enters it may be the only sign
// that a change is under way.
bool BrimletRootView::isAnimating() const {
    return shapeAnimation_.state() == QAbstractAnimation::Running ||
           openContent_.state() == QAbstractAnimation::Running ||
           closedContent_.state() == QAbstractAnimation::Running || closedView_->isTransitioning() ||
           !openSnapshot_.isNull();
}

void BrimletRootView::finishAnimations() {
    for (QVariantAnimation* a : {&shapeAnimation_, &closedContent_})
        if (a->state() == QAbstractAnimation::Running) a->setCurrentTime(a->duration());
    shapeAnimation_.stop();
    closedContent_.stop();
    // Stopped without being run to its end, so its finished handler is not relied on; the lines
    // below drop the pixmap and show or hide the open view themselves.
    openContent_.stop();
    closedView_->finishTransition();
    displayed_ = target_;
    openSnapshot_ = QPixmap();
    // A closed panel that was never opened has no open view, and this condition avoids building
    // one just to hide it.
    if (vm_.isOpen() || openView_) openView()->setVisible(vm_.isOpen());
    closedView_->setVisible(!vm_.isOpen());
    closedView_->setContentOpacity(displayed_.opacity);
    applyFrame();
}

void BrimletRootView::setShadowEnabled(bool enabled) {
    shadowEnabled_ = enabled;
    update();
}

// The outline is wider than the body by the top radius on both sides. A body 200 wide with a top
// radius of 6 gives 212, which in a view 400 wide starts at x = 94.
QRectF BrimletRootView::outerRect(const Frame& f) const {
    double outerWidth = f.width + 2 * f.topRadius;
    return {(width() - outerWidth) / 2, 0, outerWidth, f.height};
}

QRectF BrimletRootView::openBodyRect() const {
    Size2D s = vm_.panelSize();
    return {(width() - s.width) / 2, 0, s.width, s.height};
}

QPainterPath BrimletRootView::outline() const {
    BrimletShape shape{displayed_.topRadius, displayed_.bottomRadius};
    QRectF r = outerRect(displayed_);
    return toPainterPath(shape.path({r.x(), r.y(), r.width(), r.height()}));
}

// Takes the top radii off again to get the body, rounded outwards to whole pixels for the child
// widget. While the closed content fades, its own handler sets the opacity, and setting it here
// would undo that fade.
void BrimletRootView::applyFrame() {
    QRectF body = outerRect(displayed_).adjusted(displayed_.topRadius, 0, -displayed_.topRadius, 0);
    closedView_->setGeometry(body.toAlignedRect());
    if (closedContent_.state() != QAbstractAnimation::Running) closedView_->setContentOpacity(displayed_.opacity);
    update();
    Q_EMIT outlineChanged();
}

// Both the body and the outline are centred from the current width, so a resize has to place them
// again.
void BrimletRootView::resizeEvent(QResizeEvent*) {
    if (openView_) openView_->setGeometry(openBodyRect().toAlignedRect());
    applyFrame();
}

void BrimletRootView::paintEvent(QPaintEvent*) {
    if (displayed_.opacity <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(displayed_.opacity);
    QPainterPath shape = outline();

    if (shadowEnabled_ && displayed_.shadow > 0) {
        // A soft shadow from a few widening, fading strokes of the outline.
        bool open = vm_.isOpen();
        // The strokes are centred on the outline, so half of each lies outside it. At radius 16
        // the widest is 32, reaching 16 out, and the narrowest about 5.3. They overlap near the
        // edge, which makes the shadow darkest there.
        double radius = open ? 16 : 6, offset = open ? 6 : 2;
        p.save();
        p.translate(0, offset);
        p.setBrush(Qt::NoBrush);
        const int steps = 6;
        for (int i = steps; i >= 1; --i) {
            double width = radius * 2 * i / steps;
            p.setPen(QPen(QColor::fromRgbF(0, 0, 0, static_cast<float>(0.5 * displayed_.shadow / steps)), width,
                          Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(shape);
        }
        p.restore();
    }

    // Painted after the strokes to cover their inner halves.
    p.fillPath(shape, Qt::black);

    if (!openSnapshot_.isNull() && openSnapshotOpacity_ > 0) {
        QRectF body = openBodyRect();
        p.save();
        // The pixmap has the full open size while the shape is still growing or shrinking, so it
        // is cut to the shape.
        p.setClipPath(shape);
        p.setOpacity(displayed_.opacity * openSnapshotOpacity_);
        // Scales about the middle of the top edge, so the content stays attached to the top of the
        // screen.
        p.translate(body.center().x(), body.top());
        p.scale(openSnapshotScale_, openSnapshotScale_);
        p.translate(-body.center().x(), -body.top());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(body.topLeft(), openSnapshot_);
        p.restore();
    }
}

void BrimletRootView::dragEnterEvent(QDragEnterEvent* event) {
    if (!ItemProviderLoader::carriesItems(event->mimeData())) return event->ignore();
    if (CopyDrop::acceptAsCopy(*event)) vm_.setDropTargeted(true);
}

void BrimletRootView::dragMoveEvent(QDragMoveEvent* event) {
    if (ItemProviderLoader::carriesItems(event->mimeData()))
        CopyDrop::acceptAsCopy(*event);
    else
        event->ignore();
}

void BrimletRootView::dragLeaveEvent(QDragLeaveEvent*) {
    vm_.setDropTargeted(false);
}

void BrimletRootView::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the mark is cleared here, also when the drop is
    // refused.
    vm_.setDropTargeted(false);
    // A copy, set before the drop is taken: a move would delete the
    // dragged text in the editor it came from.
    if (!ItemProviderLoader::carriesItems(event->mimeData()) || !CopyDrop::acceptAsCopy(*event)) return event->ignore();
    if (onDrop) onDrop(*event->mimeData());
    // Selecting covers a panel already open on another tab; a closed one is opened on the tray as
    // well.
    vm_.select(BrimletTab::tray);
    if (!vm_.isOpen()) vm_.open(BrimletTab::tray);
}

}  // namespace brimlet
