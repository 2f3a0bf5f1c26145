#pragma once

#include <QPointer>
#include <QScreen>
#include <functional>
#include <memory>

#include "app/kit/Debouncer.h"
#include "core/panel/BrimletGeometry.h"
#include "core/panel/BrimletViewModel.h"
#include "core/panel/BrimletZones.h"
#include "core/panel/SwipeDetector.h"
#include "core/storage/Date.h"

class QWheelEvent;

namespace brimlet {

class BrimletPanel;
class PanelWindowSystem;
class PointerMonitor;
struct PanelServices;

// The panel of one screen: its window at the top centre, its view model, and
// the pointer, drag and swipe handling that opens and closes it.
class BrimletWindowController {
public:
    BrimletWindowController(QScreen* screen, PanelServices& services, PointerMonitor& pointer,
                            PanelWindowSystem& windowSystem);
    ~BrimletWindowController();
    BrimletWindowController(const BrimletWindowController&) = delete;
    BrimletWindowController& operator=(const BrimletWindowController&) = delete;

    // The cut-out of a screen: simulated on screens without one.
    static BrimletGeometry geometry(const QScreen& screen, const Preferences& prefs);
    static ScreenDescription describe(const QScreen& screen);

    // The clipboard and tray hot keys: closes on the same tab, else opens or switches.
    void toggleFromCommand(std::optional<BrimletTab> tab);
    // Opens (or switches to) the tab and gives the window the keyboard.
    void openAndMakeKey(std::optional<BrimletTab> tab);

    void handleMouseMoved(Point2D p);
    void handleContentDrag(Point2D p);
    void handleContentDragEnded();
    // A scroll with precise deltas in finger direction (positive y: fingers
    // move down), with its phase.
    void handleScroll(double dx, double dy, SwipeDetector::Phase phase, bool precise, Point2D p);
    void applyFullScreenVisibility();

    QScreen* screen() const { return screen_; }
    BrimletViewModel& vm() { return *vm_; }
    BrimletPanel& panel() { return *panel_; }
    double centerX() const { return centerX_; }
    BrimletZones zones() const;
    Rect2D closedRect() const;
    Rect2D hoverZone() const;
    Debouncer& closeDebouncer() { return closeDebouncer_; }
    bool hiddenForFullScreen = false;
    std::function<void()> onStatusChange;

private:
    void statusChanged(BrimletViewModel::Status status);
    void openFromHover();
    bool shouldAutoClose() const;
    bool pointerInBody(double margin) const;
    void onWheel(QWheelEvent& event);

    // Owns the pending debounced actions, so none outlives the controller.
    QObject guard_;
    QPointer<QScreen> screen_;
    PanelServices& services_;
    PointerMonitor& pointer_;
    std::unique_ptr<BrimletViewModel> vm_;
    std::unique_ptr<BrimletPanel> panel_;
    double centerX_ = 0;
    double screenTop_ = 0;
    Debouncer openDebouncer_{&guard_};
    Debouncer closeDebouncer_{&guard_};
    Debouncer scrollEndDebouncer_{&guard_};
    bool mouseEnteredSinceOpen_ = false;
    double scrollY_ = 0;
    double scrollX_ = 0;
    bool scrollGesture_ = false;
    Date lastTabSwipe_ = Date::distantPast();
    SwipeDetector trackSwipe_{45, 0.5};
};

}  // namespace brimlet
