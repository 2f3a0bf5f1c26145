/*
 * Runs the panel of one screen, turning pointer moves, drags and wheel events into opening,
 * closing, hovering and tab changes on the view model. Positions are tested against zones rebuilt
 * from the current sizes. Hover opening and automatic closing wait on debouncers, and their
 * callbacks test the conditions again because the pointer or the state may have changed meanwhile.
 * Status changes come back through statusChanged, which cancels both waits and decides whether the
 * window takes mouse events.
 */
#include "app/panel/BrimletWindowController.h"

#include <QApplication>
#include <QWheelEvent>
#include <cmath>

#include "app/kit/ScreenDisplayID.h"
#include "app/panel/BrimletPanel.h"
#include "app/panel/BrimletRootView.h"
#include "app/panel/LiveActivityCenter.h"
#include "app/panel/PanelServices.h"
#include "app/panel/TextEntry.h"
#include "core/panel/BrimletMetrics.h"
#include "core/settings/Preferences.h"
#include "platform/PointerMonitor.h"

namespace brimlet {

namespace {
// Scrolls on X11 carry no phases: a gesture ends after this quiet gap.
constexpr double scrollQuietGap = 0.12;

Rect2D toRect(const QRect& r) {
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}
}  // namespace

ScreenDescription BrimletWindowController::describe(const QScreen& screen) {
    // Linux screens report no cut-out, so every panel gets a simulated one.
    return {toRect(screen.geometry()), toRect(screen.availableGeometry()), 0, std::nullopt, std::nullopt};
}

BrimletGeometry BrimletWindowController::geometry(const QScreen& screen, const Preferences& prefs) {
    return BrimletGeometry::measure(describe(screen), prefs.simulatedBrimletWidth());
}

BrimletWindowController::BrimletWindowController(QScreen* screen, PanelServices& services, PointerMonitor& pointer,
                                                 PanelWindowSystem& windowSystem)
    : screen_(screen), services_(services), pointer_(pointer) {
    BrimletGeometry g = geometry(*screen, services.prefs);
    centerX_ = g.centerX;
    screenTop_ = screen->geometry().y();
    vm_ = std::make_unique<BrimletViewModel>(displayID(screen), g.size, g.isHardware, services.prefs);
    vm_->hapticTap = services.tap;

    panel_ = std::make_unique<BrimletPanel>(windowSystem);
    auto* root = new BrimletRootView(*vm_, services.live);
    root->onDrop = services.dropToTray;
    panel_->setRootView(root);
    panel_->onScroll = [this](QWheelEvent& e) { onWheel(e); };
    vm_->onStatusChange = [this](BrimletViewModel::Status s) { statusChanged(s); };

    // The window gets the view model's window size once, here; opening and closing change the
    // shape drawn inside it. The height is rounded up, so 200.2 becomes 201 and the bottom row is
    // not cut off.
    Rect2D frame = BrimletZones::windowFrame(centerX_, screenTop_, vm_->windowSize());
    panel_->setGeometry(static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width),
                        static_cast<int>(std::ceil(frame.height)));
    panel_->show();
    panel_->raise();
}

// The pending open and close callbacks use this controller, and the status callback would reach a
// panel that is being destroyed.
BrimletWindowController::~BrimletWindowController() {
    openDebouncer_.cancel();
    closeDebouncer_.cancel();
    if (vm_) vm_->onStatusChange = nullptr;
}

BrimletZones BrimletWindowController::zones() const {
    return {centerX_, screenTop_, vm_->panelSize(), vm_->brimletSize()};
}

// Measured as not hovering on purpose: if the zone grew with the hover it decides, its edge would
// move as the pointer crossed it.
Rect2D BrimletWindowController::closedRect() const {
    Size2D size = BrimletMetrics::closedBodySize(vm_->brimletSize(), services_.live.presentation(), false);
    return zones().closedRect(size);
}

Rect2D BrimletWindowController::hoverZone() const {
    return closedRect().grownBy(10, 0, 10, 8);
}

// Asks for the pointer's position now, so a delayed callback does not judge by the place that
// started it.
bool BrimletWindowController::pointerInBody(double margin) const {
    return zones().body().grownBy(margin).contains(pointer_.position());
}

void BrimletWindowController::handleMouseMoved(Point2D p) {
    if (vm_->isOpen()) {
        if (!zones().body().grownBy(12).contains(p)) {
            // Scheduled only when nothing is pending, so further moves outside do not keep pushing
            // the close back. A delay set to 0 still waits 0.05 s.
            if (shouldAutoClose() && !closeDebouncer_.isPending()) {
                double delay = std::max(services_.prefs.closeDelay(), 0.05);
                closeDebouncer_.schedule(delay, [this] {
                    if (shouldAutoClose() && !pointerInBody(12)) vm_->close();
                });
            }
        } else {
            // From now on leaving may close the panel, and coming back within the delay calls off
            // a close already pending.
            mouseEnteredSinceOpen_ = true;
            closeDebouncer_.cancel();
        }
        return;
    }

    bool inZone = hoverZone().contains(p) && !hiddenForFullScreen;
    if (inZone != vm_->isHovering()) vm_->setHovering(inZone);
    // The window must take events inside the zone and let them through outside it. Equal values
    // mean the setting is wrong: in the zone while still ignoring events, it is switched to taking
    // them.
    if (panel_->ignoresMouseEvents() == inZone) panel_->setIgnoresMouseEvents(!inZone);
    // A peek that offers a button waits for a click: opening on the way to
    // the button would take the peek, and the button, away.
    bool waitsForClick = services_.live.presentation().action.has_value();
    if (inZone && services_.prefs.openOnHover() && !waitsForClick) {
        // The delay counts from entering the zone, not from the last move, so a pointer that keeps
        // moving inside still opens the panel.
        if (!openDebouncer_.isPending())
            openDebouncer_.schedule(services_.prefs.hoverDelay(), [this] { openFromHover(); });
        return;
    }
    openDebouncer_.cancel();
}

void BrimletWindowController::openFromHover() {
    if (vm_->isOpen() || !hoverZone().contains(pointer_.position()) || hiddenForFullScreen ||
        services_.live.presentation().action)
        return;
    vm_->open();
    // Set after open(), because statusChanged writes this flag as well, from whether the pointer
    // is inside the body.
    mouseEnteredSinceOpen_ = true;
    if (services_.tap) services_.tap();
}

// A panel opened by a command may have the pointer far away; until the pointer has been inside, a
// move elsewhere must not close it. Pinning and an opening by drag also hold it open.
bool BrimletWindowController::shouldAutoClose() const {
    if (!services_.prefs.closeOnMouseExit() || vm_->isPinned() || vm_->openedByDrag || !mouseEnteredSinceOpen_)
        return false;
    // A menu opened from the panel (the focus tools) hangs below it: the
    // pointer on the menu has not left the panel.
    if (QApplication::activePopupWidget()) return false;
    // Text being typed in this panel keeps it open. Focus in another window, or on a widget that
    // takes no text, does not.
    if (panel_->isKey()) {
        QWidget* focus = QApplication::focusWidget();
        bool typing = focus && focus->window() == panel_.get() && TextEntry::acceptsText(focus);
        if (typing) return false;
    }
    return true;
}

void BrimletWindowController::handleContentDrag(Point2D p) {
    if (!vm_->isOpen()) {
        Size2D size = BrimletMetrics::closedBodySize(vm_->brimletSize(), services_.live.presentation(), false);
        if (!services_.prefs.openTrayOnDrag() || !zones().dragZone(size).contains(p)) return;
        // A window that ignores mouse events could not receive the drop, so this comes before
        // opening.
        if (panel_->ignoresMouseEvents()) panel_->setIgnoresMouseEvents(false);
        vm_->openedByDrag = true;
        vm_->open(BrimletTab::tray);
        mouseEnteredSinceOpen_ = true;
        if (services_.levelChange) services_.levelChange();
        return;
    }
    // A panel opened in another way is left alone by a drag passing over or away from it.
    if (!vm_->openedByDrag) return;
    // The margin is wider than the 12 used for plain moves. Once outside, the panel has 0.35 s,
    // and it stays if it is a drop target when that ends.
    if (zones().body().grownBy(24).contains(p)) {
        closeDebouncer_.cancel();
    } else if (!closeDebouncer_.isPending()) {
        closeDebouncer_.schedule(0.35, [this] {
            if (vm_->openedByDrag && !vm_->isDropTargeted()) vm_->close();
        });
    }
}

void BrimletWindowController::handleContentDragEnded() {
    // Cleared first, so the usual closing rules apply again once the drag is over. A pointer near
    // the body leaves the panel open; otherwise it closes after 0.9 s unless the pointer has come
    // back or the panel was pinned.
    vm_->openedByDrag = false;
    closeDebouncer_.cancel();
    if (pointerInBody(12)) return;
    closeDebouncer_.schedule(0.9, [this] {
        if (!pointerInBody(12) && !vm_->isPinned()) vm_->close();
    });
}

void BrimletWindowController::onWheel(QWheelEvent& event) {
    // Pixel deltas or a touchpad mark a fine scroll; handleScroll ignores the rest, so an ordinary
    // wheel triggers no gesture.
    bool precise = !event.pixelDelta().isNull() ||
                   (event.device() && event.device()->type() == QInputDevice::DeviceType::TouchPad);
    // Qt gives angles in eighths of a degree, so a step of 120 becomes 15.
    QPointF delta = !event.pixelDelta().isNull() ? QPointF(event.pixelDelta()) : QPointF(event.angleDelta()) / 8.0;
    // Finger direction whatever the user's scrolling setting. Qt's X11
    // platform never marks natural scrolling, so the device is asked.
    bool natural = event.inverted() || (event.device() && pointer_.scrollsNaturally(event.device()->systemId()));
    // With natural scrolling the delta already follows the fingers; otherwise it is reversed, so a
    // y of -15 becomes 15, a movement downwards.
    double sign = natural ? 1 : -1;
    double dx = delta.x() * sign, dy = delta.y() * sign;

    using Phase = SwipeDetector::Phase;
    Phase phase = Phase::changed;
    switch (event.phase()) {
        case Qt::ScrollBegin:
            phase = Phase::began;
            break;
        case Qt::ScrollUpdate:
            phase = Phase::changed;
            break;
        case Qt::ScrollEnd:
            phase = Phase::ended;
            break;
        case Qt::ScrollMomentum:
            phase = Phase::momentum;
            break;
        case Qt::NoScrollPhase:
            // Synthesised: began on the first event after a quiet gap, ended after one.
            phase = scrollGesture_ ? Phase::changed : Phase::began;
            scrollGesture_ = true;
            // Each event schedules the end anew, so the gesture ends only once events stop coming.
            // The end carries no movement and uses the pointer's position at that time.
            scrollEndDebouncer_.schedule(scrollQuietGap, [this, precise] {
                scrollGesture_ = false;
                handleScroll(0, 0, SwipeDetector::Phase::ended, precise, pointer_.position());
            });
            break;
    }
    QPointF global = event.globalPosition();
    handleScroll(dx, dy, phase, precise, {global.x(), global.y()});
}

void BrimletWindowController::handleScroll(double dx, double dy, SwipeDetector::Phase phase, bool precise, Point2D p) {
    using Phase = SwipeDetector::Phase;
    if (!services_.prefs.swipeGestures() || !precise) return;
    // Comes before the zone tests, so a gesture that begins outside a zone also starts from zero.
    if (phase == Phase::began) scrollY_ = scrollX_ = 0;

    if (vm_->isOpen()) {
        if (!zones().headerRect().contains(p)) return;
        scrollY_ += dy;
        scrollX_ += dx;
        // Upward movement adds up as negative: three events of -10 make -30, which passes -24 and
        // closes the panel.
        if (scrollY_ < -24) {
            scrollY_ = 0;
            vm_->close();
        } else if (std::fabs(scrollX_) > 55 && Date::now().secondsSince(lastTabSwipe_) > 0.35) {
            vm_->cycleTab(scrollX_ < 0 ? +1 : -1);
            lastTabSwipe_ = Date::now();
            scrollX_ = 0;
        }
    } else {
        Size2D size = BrimletMetrics::closedBodySize(vm_->brimletSize(), services_.live.presentation(), false);
        if (hiddenForFullScreen || !zones().swipeZone(size).contains(p)) return;
        std::string title = services_.nowPlayingTitle ? services_.nowPlayingTitle() : std::string();
        // Track swipes are tried first, and only when something has a title. A recognised one
        // clears the vertical sum and returns, so the same movement does not open the panel too.
        if (services_.prefs.swipeTracks() && !title.empty()) {
            if (auto direction = trackSwipe_.feed(dx, dy, phase, Date::now())) {
                bool back = *direction == SwipeDetector::Direction::right;
                if (back && services_.previousTrack) services_.previousTrack();
                if (!back && services_.nextTrack) services_.nextTrack();
                Peek peek;
                peek.left = ClosedPresentation::Artwork{};
                peek.right =
                    ClosedPresentation::Icon{back ? "backward.fill" : "forward.fill", ClosedPresentation::Tint::white};
                services_.live.show(peek, 1.2);
                if (services_.tap) services_.tap();
                scrollY_ = 0;
                return;
            }
        }
        scrollY_ += dy;
        if (scrollY_ > 18) {
            scrollY_ = 0;
            vm_->open();
            mouseEnteredSinceOpen_ = true;
            if (services_.tap) services_.tap();
        }
    }
    // Some paths return before this line, which is why the start of a gesture clears the sums as
    // well.
    if (phase == Phase::ended) scrollY_ = scrollX_ = 0;
}

void BrimletWindowController::statusChanged(BrimletViewModel::Status status) {
    // Both waits belonged to the previous status and must not act on the new one.
    openDebouncer_.cancel();
    closeDebouncer_.cancel();
    if (status == BrimletViewModel::Status::open) {
        mouseEnteredSinceOpen_ = pointerInBody(0);
        panel_->setIgnoresMouseEvents(false);
        if (hiddenForFullScreen) applyFullScreenVisibility();
    } else {
        if (panel_->isKey()) panel_->resignKey();
        // The pointer may rest where the panel closed without sending another move, so hover and
        // mouse handling are worked out here at once.
        bool hovering = hoverZone().contains(pointer_.position()) && !hiddenForFullScreen;
        vm_->setHovering(hovering);
        panel_->setIgnoresMouseEvents(!hovering);
        if (hiddenForFullScreen) applyFullScreenVisibility();
    }
    if (onStatusChange) onStatusChange();
}

// Hides only a closed panel, so one opened over a full-screen window stays visible until it
// closes. A hidden panel also lets go of hover and clicks, or it would block what lies under it.
void BrimletWindowController::applyFullScreenVisibility() {
    bool hide = hiddenForFullScreen && !vm_->isOpen();
    panel_->fadeTo(hide ? 0 : 1);
    if (!hide) return;
    openDebouncer_.cancel();
    vm_->setHovering(false);
    panel_->setIgnoresMouseEvents(true);
}

void BrimletWindowController::toggleFromCommand(std::optional<BrimletTab> tab) {
    // Without a tab, or with the one already shown, the command closes an open panel. Open on home
    // and asked for the tray, it stays open and changes tab.
    if (vm_->isOpen() && (!tab || *tab == vm_->tab())) {
        vm_->close();
        return;
    }
    openAndMakeKey(tab);
}

// Takes the keyboard too, which openings by hover, drag or swipe do not ask for.
void BrimletWindowController::openAndMakeKey(std::optional<BrimletTab> tab) {
    vm_->open(tab);
    panel_->makeKey();
}

}  // namespace brimlet
