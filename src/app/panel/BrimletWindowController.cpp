#include "app/panel/BrimletWindowController.h"

#include <QApplication>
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
    vm_->onStatusChange = [this](BrimletViewModel::Status s) { statusChanged(s); };

    Rect2D frame = BrimletZones::windowFrame(centerX_, screenTop_, vm_->windowSize());
    panel_->setGeometry(static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width),
                        static_cast<int>(std::ceil(frame.height)));
    panel_->show();
    panel_->raise();
}

BrimletWindowController::~BrimletWindowController() {
    openDebouncer_.cancel();
    closeDebouncer_.cancel();
    if (vm_) vm_->onStatusChange = nullptr;
}

BrimletZones BrimletWindowController::zones() const {
    return {centerX_, screenTop_, vm_->panelSize(), vm_->brimletSize()};
}

Rect2D BrimletWindowController::closedRect() const {
    Size2D size = BrimletMetrics::closedBodySize(vm_->brimletSize(), services_.live.presentation(), false);
    return zones().closedRect(size);
}

Rect2D BrimletWindowController::hoverZone() const {
    return closedRect().grownBy(10, 0, 10, 8);
}

bool BrimletWindowController::pointerInBody(double margin) const {
    return zones().body().grownBy(margin).contains(pointer_.position());
}

void BrimletWindowController::handleMouseMoved(Point2D p) {
    if (vm_->isOpen()) {
        if (!zones().body().grownBy(12).contains(p)) {
            if (shouldAutoClose() && !closeDebouncer_.isPending()) {
                double delay = std::max(services_.prefs.closeDelay(), 0.05);
                closeDebouncer_.schedule(delay, [this] {
                    if (shouldAutoClose() && !pointerInBody(12)) vm_->close();
                });
            }
        } else {
            mouseEnteredSinceOpen_ = true;
            closeDebouncer_.cancel();
        }
        return;
    }

    bool inZone = hoverZone().contains(p) && !hiddenForFullScreen;
    if (inZone != vm_->isHovering()) vm_->setHovering(inZone);
    if (panel_->ignoresMouseEvents() == inZone) panel_->setIgnoresMouseEvents(!inZone);
    // A peek that offers a button waits for a click: opening on the way to
    // the button would take the peek, and the button, away.
    bool waitsForClick = services_.live.presentation().action.has_value();
    if (inZone && services_.prefs.openOnHover() && !waitsForClick) {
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
    mouseEnteredSinceOpen_ = true;
    if (services_.tap) services_.tap();
}

bool BrimletWindowController::shouldAutoClose() const {
    if (!services_.prefs.closeOnMouseExit() || vm_->isPinned() || vm_->openedByDrag || !mouseEnteredSinceOpen_)
        return false;
    // A menu opened from the panel (the focus tools) hangs below it: the
    // pointer on the menu has not left the panel.
    if (QApplication::activePopupWidget()) return false;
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
        if (panel_->ignoresMouseEvents()) panel_->setIgnoresMouseEvents(false);
        vm_->openedByDrag = true;
        vm_->open(BrimletTab::tray);
        mouseEnteredSinceOpen_ = true;
        if (services_.levelChange) services_.levelChange();
        return;
    }
    if (!vm_->openedByDrag) return;
    if (zones().body().grownBy(24).contains(p)) {
        closeDebouncer_.cancel();
    } else if (!closeDebouncer_.isPending()) {
        closeDebouncer_.schedule(0.35, [this] {
            if (vm_->openedByDrag && !vm_->isDropTargeted()) vm_->close();
        });
    }
}

void BrimletWindowController::handleContentDragEnded() {
    vm_->openedByDrag = false;
    closeDebouncer_.cancel();
    if (pointerInBody(12)) return;
    closeDebouncer_.schedule(0.9, [this] {
        if (!pointerInBody(12) && !vm_->isPinned()) vm_->close();
    });
}

void BrimletWindowController::handleScroll(double dx, double dy, SwipeDetector::Phase phase, bool precise, Point2D p) {
    // Every scroll of the desktop comes here: the cheap refusals first.
    if (!precise || !services_.prefs.swipeGestures()) return;
    PanelSwipes::Panel panel;
    panel.open = vm_->isOpen();
    panel.hiddenForFullScreen = hiddenForFullScreen;
    BrimletZones z = zones();
    panel.header = z.headerRect();
    if (!panel.open) {
        panel.swipeZone =
            z.swipeZone(BrimletMetrics::closedBodySize(vm_->brimletSize(), services_.live.presentation(), false));
        panel.skipsTracks =
            services_.prefs.swipeTracks() && services_.nowPlayingTitle && !services_.nowPlayingTitle().empty();
    }
    using Action = PanelSwipes::Action;
    Action action = swipes_.feed({dx, dy, phase, precise, p, Date::now()}, panel);
    switch (action) {
        case Action::none:
            return;
        case Action::open:
            vm_->open();
            mouseEnteredSinceOpen_ = true;
            if (services_.tap) services_.tap();
            return;
        case Action::close:
            vm_->close();
            return;
        case Action::nextTab:
        case Action::previousTab:
            vm_->cycleTab(action == Action::nextTab ? +1 : -1);
            return;
        case Action::nextTrack:
        case Action::previousTrack: {
            bool back = action == Action::previousTrack;
            if (back && services_.previousTrack) services_.previousTrack();
            if (!back && services_.nextTrack) services_.nextTrack();
            Peek peek;
            peek.left = ClosedPresentation::Artwork{};
            peek.right =
                ClosedPresentation::Icon{back ? "backward.fill" : "forward.fill", ClosedPresentation::Tint::white};
            services_.live.show(peek, 1.2);
            if (services_.tap) services_.tap();
            return;
        }
    }
}

void BrimletWindowController::statusChanged(BrimletViewModel::Status status) {
    openDebouncer_.cancel();
    closeDebouncer_.cancel();
    if (status == BrimletViewModel::Status::open) {
        mouseEnteredSinceOpen_ = pointerInBody(0);
        panel_->setIgnoresMouseEvents(false);
        if (hiddenForFullScreen) applyFullScreenVisibility();
    } else {
        if (panel_->isKey()) panel_->resignKey();
        bool hovering = hoverZone().contains(pointer_.position()) && !hiddenForFullScreen;
        vm_->setHovering(hovering);
        panel_->setIgnoresMouseEvents(!hovering);
        if (hiddenForFullScreen) applyFullScreenVisibility();
    }
    if (onStatusChange) onStatusChange();
}

void BrimletWindowController::applyFullScreenVisibility() {
    bool hide = hiddenForFullScreen && !vm_->isOpen();
    panel_->fadeTo(hide ? 0 : 1);
    if (!hide) return;
    openDebouncer_.cancel();
    vm_->setHovering(false);
    panel_->setIgnoresMouseEvents(true);
}

void BrimletWindowController::toggleFromCommand(std::optional<BrimletTab> tab) {
    if (vm_->isOpen() && (!tab || *tab == vm_->tab())) {
        vm_->close();
        return;
    }
    openAndMakeKey(tab);
}

void BrimletWindowController::openAndMakeKey(std::optional<BrimletTab> tab) {
    vm_->open(tab);
    panel_->makeKey();
}

}  // namespace brimlet
