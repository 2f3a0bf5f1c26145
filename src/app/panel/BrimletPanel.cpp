#include "app/panel/BrimletPanel.h"

#include <QApplication>
#include <QMouseEvent>

#include "app/panel/BrimletClosedView.h"
#include "app/panel/BrimletRootView.h"
#include "platform/PanelWindowSystem.h"
#include "platform/Platform.h"

namespace brimlet {

namespace {
QRegion regionOf(const QPainterPath& path) {
    if (path.isEmpty()) return {};
    QRegion region(path.toFillPolygon().toPolygon());
    // The flares taper to nothing at the top edge, where whole pixels would
    // drop them; the top row spans the full outline as drawn.
    QRect bounds = path.boundingRect().toAlignedRect();
    return region.united(QRect(bounds.x(), bounds.y(), bounds.width(), 1));
}
}  // namespace

BrimletPanel::BrimletPanel(PanelWindowSystem& windowSystem)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                           Qt::NoDropShadowWindowHint),
      windowSystem_(windowSystem),
      compositing_(windowSystem.isCompositing()),
      fade_(this, "windowOpacity") {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The panel is seldom the active window (hover and requests open it
    // without the keyboard), and Qt shows tooltips only for that one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_TranslucentBackground, compositing_);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    if (!compositing_) {
        // Without a compositor transparent pixels would show black.
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
    }
    setFocusPolicy(Qt::NoFocus);
    fade_.setDuration(200);
    fade_.setEasingCurve(QEasingCurve::InOutQuad);
    windowSystem_.keepAbove(*this);
}

BrimletPanel::~BrimletPanel() {
    if (root_) {
        // The closed view outlives this part of the window: it must no longer reach it.
        BrimletClosedView* closed = root_->closedView();
        closed->putFrame = {};
        closed->startFrames = {};
        closed->stopFrames = {};
    }
    windowSystem_.forgetWindow(*this);
}

void BrimletPanel::setRootView(BrimletRootView* root) {
    root_ = root;
    root->setParent(this);
    root->setGeometry(rect());
    root->setShadowEnabled(compositing_);
    connect(root, &BrimletRootView::outlineChanged, this, [this] { updateShape(); });
    root->closedView()->putFrame = [this](const QPoint& at, const QImage& frame) {
        // Only well inside the outline, whose smoothed edge shows what lies behind.
        QRect area(at, frame.deviceIndependentSize().toSize());
        if (!isVisible()) return false;
        if (area != insideShape_) {
            if (!QRegion(area.adjusted(-1, -1, 1, 1)).subtracted(shape_).isEmpty()) return false;
            insideShape_ = area;
        }
        return windowSystem_.putImage(*this, at, frame);
    };
    root->closedView()->startFrames = [this](const QPoint& at, const QSize& pixels, double scale, int intervalMs,
                                             BrimletClosedView::FrameDrawer draw) {
        QRect area(at, (QSizeF(pixels) / scale).toSize());
        if (!isVisible() || !QRegion(area.adjusted(-1, -1, 1, 1)).subtracted(shape_).isEmpty()) return 0;
        return windowSystem_.startFrames(*this, at, pixels, scale, intervalMs, std::move(draw));
    };
    root->closedView()->stopFrames = [this](int handle) { windowSystem_.stopFrames(handle); };
    updateShape();
}

void BrimletPanel::resizeEvent(QResizeEvent*) {
    if (root_) root_->setGeometry(rect());
    updateShape();
}

void BrimletPanel::setIgnoresMouseEvents(bool ignores) {
    if (ignores == ignoresMouse_) return;
    ignoresMouse_ = ignores;
    updateShape();
}

bool BrimletPanel::takesPointerAt(const QPoint& global) const {
    if (ignoresMouse_ || !isVisible() || !root_) return false;
    return root_->outline().contains(QPointF(mapFromGlobal(global)));
}

void BrimletPanel::updateShape() {
    if (!root_) return;
    QRegion shape = regionOf(root_->outline());
    bool reshaped = shape != shape_;
    shape_ = shape;
    insideShape_ = {};
    bool invisible = root_->displayedFrame().opacity <= 0 || shape.isEmpty();
    if (!compositing_) {
        // An empty mask would mean "no mask": hide the window instead.
        if (invisible) {
            if (isVisible() && testAttribute(Qt::WA_WState_Created)) hide();
        } else {
            setMask(shape);
            if (!isVisible() && targetOpacity_ > 0 && testAttribute(Qt::WA_WState_Created)) show();
        }
    }
    if (testAttribute(Qt::WA_WState_Created))
        windowSystem_.setInputRegion(*this, ignoresMouse_ || invisible ? QRegion() : shape);
    // Frames running by themselves were let in only well inside the old shape.
    if (reshaped) root_->closedView()->restartFrames();
}

void BrimletPanel::makeKey() {
    // Where a paste from the clipboard history must land afterwards.
    if (!isActiveWindow()) Platform::syntheticInput().rememberFrontWindow();
    if (!isVisible()) show();
    raise();
    activateWindow();
    windowSystem_.takeFocus(*this);
}

bool BrimletPanel::isKey() const {
    return isActiveWindow();
}

void BrimletPanel::resignKey() {
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == this) focus->clearFocus();
    if (isActiveWindow()) windowSystem_.resignFocus(*this);
}

void BrimletPanel::fadeTo(double opacity) {
    if (opacity == targetOpacity_) return;
    targetOpacity_ = opacity;
    if (!compositing_) {
        if (opacity <= 0)
            hide();
        else {
            show();
            updateShape();
        }
        return;
    }
    if (opacity > 0 && !isVisible()) show();
    fade_.stop();
    fade_.setStartValue(windowOpacity());
    fade_.setEndValue(opacity);
    fade_.start();
}

void BrimletPanel::mousePressEvent(QMouseEvent* event) {
    // A click on the open panel (a text field, a list) may need the keyboard.
    if (!isActiveWindow()) {
        Platform::syntheticInput().rememberFrontWindow();
        activateWindow();
    }
    QWidget::mousePressEvent(event);
}

}  // namespace brimlet
