/*
 * Keeps one panel controller for each target screen and feeds them all from one place. start()
 * builds them and hooks up the pointer monitor, the application's event filter, the screen
 * signals, the window list and the preferences. Pointer events then run through handle(), key
 * presses through handleKey(), and changes of screens or panel settings through scheduleRebuild()
 * into rebuild(), which replaces every controller. Controllers report back through
 * statusChanged(). The drag state spans events: a press takes the baseline count, later drags
 * compare with it, and the release ends the drag.
 */
#include "app/panel/BrimletManager.h"

#include <unistd.h>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "app/kit/CopyDrop.h"
#include "app/kit/ItemProviderLoader.h"
#include "app/panel/BrimletPanel.h"
#include "app/panel/BrimletRootView.h"
#include "app/panel/BrimletWindowController.h"
#include "app/panel/LiveActivityCenter.h"
#include "app/panel/PanelServices.h"
#include "app/panel/TextEntry.h"
#include "core/panel/FullScreenDetector.h"
#include "core/panel/PanelKeyRules.h"
#include "core/settings/Preferences.h"
#include "platform/PanelPlatform.h"

namespace brimlet {

namespace {
// Set by the constructor and cleared by the destructor; a manager constructed later takes the
// place of an earlier one.
BrimletManager* sharedManager = nullptr;

Rect2D toRect(const QRect& r) {
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}
}  // namespace

BrimletManager::BrimletManager(PanelServices& services, PanelPlatform& platform, QObject* parent)
    : QObject(parent), services_(services), platform_(platform) {
    // A baseline for a drag that arrives before the first press has been seen.
    dragChangeCount_ = platform_.pointer ? platform_.pointer->dragChangeCount() : 0;
    sharedManager = this;
}

BrimletManager::~BrimletManager() {
    // An older manager going away must not wipe out the one that replaced it.
    if (sharedManager == this) sharedManager = nullptr;
    if (qApp) qApp->removeEventFilter(this);
    // These callbacks capture this but sit in objects the manager does not own, so they are
    // emptied before it goes.
    if (platform_.pointer) platform_.pointer->onEvent = nullptr;
    if (platform_.pointer) platform_.pointer->onScroll = nullptr;
    if (platform_.windows) platform_.windows->onActiveChange = nullptr;
    // controllers_ is destroyed only after this body has run; a controller that reports while it
    // closes down must not reach a manager already half gone.
    for (auto& controller : controllers_) controller->onStatusChange = nullptr;
}

BrimletManager* BrimletManager::shared() {
    return sharedManager;
}

void BrimletManager::start() {
    // A second run would double every connection and subscription, and each change would then be
    // handled twice.
    if (started_) return;
    started_ = true;
    rebuild();

    platform_.pointer->onEvent = [this](const PointerMonitor::Event& e) { handle(e, isOverOwnWindow(e.position)); };
    // Scrolls over our own windows come this way too: one path for all.
    platform_.pointer->onScroll = [this](const PointerMonitor::Scroll& s) {
        for (auto& c : controllers_) c->handleScroll(s.dx, s.dy, s.phase, s.precise, s.position);
    };
    // A filter on the application object sees events before the widgets do, so Escape and the tab
    // shortcuts work whichever widget of a panel has the focus.
    qApp->installEventFilter(this);

    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        // The loop below covers only the screens present at the start, so a new one gets its
        // geometry connections here.
        observeScreen(s);
        scheduleRebuild();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { scheduleRebuild(); });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { scheduleRebuild(); });
    for (QScreen* s : QGuiApplication::screens()) observeScreen(s);

    platform_.windows->onActiveChange = [this] {
        // The window that just became active may lie over the panels, so the visible ones go back
        // on top.
        for (auto& c : controllers_)
            if (c->panel().isVisible()) c->panel().raise();
        checkFullScreen();
    };
    // The window list's reports make the check prompt; the poll stays as the
    // safety net for a change that no property announces.
    fullScreenTimer_.start(1.5, 0.5, false, [this] { checkFullScreen(); });
    checkFullScreen();

    // Runs the action from the event loop and not inside the preference's own notification. With
    // this as its context, the timer drops the call if the manager is gone by then. The generic
    // argument lets one wrapper serve signals of different value types.
    auto later = [this](auto action) { return [this, action](const auto&) { QTimer::singleShot(0, this, action); }; };
    subscriptions_.push_back(services_.prefs.hideInFullScreenChanged().subscribe(later([this] { checkFullScreen(); })));
    auto rebuildLater = later([this] { scheduleRebuild(); });
    subscriptions_.push_back(services_.prefs.displayModeChanged().subscribe(rebuildLater));
    subscriptions_.push_back(services_.prefs.panelSizeChanged().subscribe(rebuildLater));
    subscriptions_.push_back(services_.prefs.simulatedBrimletWidthChanged().subscribe(rebuildLater));
    subscriptions_.push_back(services_.prefs.showIdleSimulatedBrimletChanged().subscribe(rebuildLater));
}

void BrimletManager::observeScreen(QScreen* screen) {
    // Qt ends these connections with the screen or the manager, whichever goes first, so nothing
    // undoes them by hand.
    connect(screen, &QScreen::geometryChanged, this, [this] { scheduleRebuild(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { scheduleRebuild(); });
}

void BrimletManager::scheduleRebuild() {
    // One change of monitors can raise several signals in a row, and a rebuild discards every
    // panel, so requests go through the 0.25 s debouncer.
    rebuildDebouncer_.schedule(0.25, [this] { rebuild(); });
}

std::vector<QScreen*> BrimletManager::targetScreens() const {
    auto screens = QGuiApplication::screens();
    // Leaves the manager without controllers, and lets the cases below use screens.front().
    if (screens.isEmpty()) return {};
    switch (services_.prefs.displayMode()) {
        case DisplayMode::brimletedOrPrimary: {
            // Every screen with a cut-out gets a panel: with two such screens among three, the
            // result is those two and the primary is not added.
            std::vector<QScreen*> withCutOut;
            for (QScreen* s : screens)
                if (BrimletWindowController::describe(*s).hasHardwareBrimlet()) withCutOut.push_back(s);
            if (!withCutOut.empty()) return withCutOut;
            // Linux lists screens in no particular order: the primary comes first.
            return {QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen() : screens.front()};
        }
        case DisplayMode::primary:
            return {QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen() : screens.front()};
        case DisplayMode::all:
            return {screens.begin(), screens.end()};
    }
    return {};
}

// Old controllers are not matched to new ones, so pointers taken from activeController() or
// controllers() do not survive this call.
void BrimletManager::rebuild() {
    for (auto& c : controllers_) {
        // Detached first, so that hiding or destroying a panel cannot call statusChanged() while
        // the list is being torn down.
        c->onStatusChange = nullptr;
        c->vm().onStatusChange = nullptr;
        c->panel().hide();
    }
    controllers_.clear();
    for (QScreen* screen : targetScreens()) {
        auto controller =
            std::make_unique<BrimletWindowController>(screen, services_, *platform_.pointer, *platform_.windowSystem);
        controller->onStatusChange = [this] { statusChanged(); };
        // The manager's callback is looked up when it is used, so it may be set after the panels
        // were built.
        controller->vm().openSettings = [this] {
            if (openSettings) openSettings();
        };
        controller->vm().openSettingsPane = [this](SettingsPane pane) {
            if (openSettingsPane) openSettingsPane(pane);
        };
        controllers_.push_back(std::move(controller));
    }
    // Reported even when nothing is open, so that a panel lost in the rebuild does not go on
    // counting as open.
    statusChanged();
}

BrimletWindowController* BrimletManager::activeController() const {
    if (controllers_.empty()) return nullptr;
    Point2D p = platform_.pointer->position();
    // A removed screen keeps its controller until the delayed rebuild runs, hence the null test.
    for (const auto& c : controllers_)
        if (c->screen() && toRect(c->screen()->geometry()).contains(p)) return c.get();
    // The pointer may be on a screen without a panel, as when only the primary one has it.
    return controllers_.front().get();
}

// A panel already open on another tab is left alone and the answer is false. The result is read
// back from the view model after open(), not assumed.
bool BrimletManager::present(BrimletTab tab) {
    BrimletWindowController* c = activeController();
    if (!c) return false;
    if (!c->vm().isOpen()) c->vm().open(tab);
    return c->vm().isOpen() && c->vm().tab() == tab;
}

// When it opens the panel it names no tab and leaves that choice to the controller.
void BrimletManager::toggleActive() {
    BrimletWindowController* c = activeController();
    if (!c) return;
    if (c->vm().isOpen())
        c->vm().close();
    else
        c->openAndMakeKey(std::nullopt);
}

void BrimletManager::openActive(std::optional<BrimletTab> tab) {
    if (BrimletWindowController* c = activeController()) c->openAndMakeKey(tab);
}

void BrimletManager::closeAll() {
    for (auto& c : controllers_) c->vm().close();
}

// Runs for every report, not just for the first opening: while any panel is open, each further
// report dismisses the peek and calls brimletOpened again, so that callback must bear repeats.
void BrimletManager::statusChanged() {
    bool anyOpen =
        std::any_of(controllers_.begin(), controllers_.end(), [](const auto& c) { return c->vm().isOpen(); });
    services_.live.setAnyBrimletOpen(anyOpen);
    if (!anyOpen) return;
    services_.live.dismissPeek();
    if (services_.brimletOpened) services_.brimletOpened();
}

// A panel is asked for its clickable shape, because its window can be larger than the outline and
// a click beside the outline counts as outside. Other windows count with their whole frame, title
// bar included.
bool BrimletManager::isOverOwnWindow(Point2D p) const {
    QPoint point(static_cast<int>(p.x), static_cast<int>(p.y));
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (auto* panel = qobject_cast<BrimletPanel*>(w)) {
            if (panel->takesPointerAt(point)) return true;
        } else if (w->frameGeometry().contains(point)) {
            return true;
        }
    }
    return false;
}

void BrimletManager::handle(const PointerMonitor::Event& event, bool isLocal) {
    using T = PointerMonitor::EventType;
    Point2D p = event.position;
    switch (event.type) {
        case T::leftMouseDown:
        case T::rightMouseDown:
            // Taken before the local test, since a drag may also start in one of our own windows.
            dragChangeCount_ = platform_.pointer->dragChangeCount();
            isContentDrag_ = false;
            if (isLocal) return;
            for (auto& c : controllers_) {
                // Each unpinned panel judges the press by itself, with a margin of 4 around its
                // body: a press 3 beyond the edge keeps it open, one 5 beyond closes it.
                if (!c->vm().isOpen() || c->vm().isPinned()) continue;
                if (!c->zones().body().grownBy(4).contains(p)) c->vm().close();
            }
            return;
        case T::leftMouseUp:
            if (!isContentDrag_) return;
            isContentDrag_ = false;
            // A panel that was opened some other way is not told that the drag ended.
            for (auto& c : controllers_)
                if (c->vm().openedByDrag) c->handleContentDragEnded();
            return;
        case T::mouseMoved:
            for (auto& c : controllers_) c->handleMouseMoved(p);
            return;
        case T::leftMouseDragged:
            // The tests run only until a drag qualifies; after that, each move goes straight to
            // the controllers until the release or the next press.
            if (!isContentDrag_) {
                // With a count of 7 at the press, a drag that still reads 7 carries no content,
                // such as a text selection; at 8 it goes on to the content tests.
                if (platform_.pointer->dragChangeCount() == dragChangeCount_) return;
                // The flag stays unset here, so the next move tests the content again.
                if (!platform_.pointer->hasDroppableContent()) return;
                // Our own drags (a task card) open the tray only when they
                // offer what the tray takes: files, links or text.
                if (const QMimeData* own = CopyDrop::currentDragOut(); own && !ItemProviderLoader::carriesItems(own))
                    return;
                isContentDrag_ = true;
            }
            for (auto& c : controllers_) c->handleContentDrag(p);
            return;
    }
}

// Returning true keeps an event from its widget. That happens only for keys that handleKey() used;
// mouse presses always go on.
bool BrimletManager::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) return handleKey(watched, static_cast<QKeyEvent&>(*event));
    if (event->type() == QEvent::MouseButtonPress) {
        // A click on anything that takes text makes its panel key: the panel
        // never takes the keyboard by itself, and the keys must not go on to
        // the program the user typed in before.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && TextEntry::acceptsText(widget))
            if (auto* panel = qobject_cast<BrimletPanel*>(widget->window()); panel && !panel->isKey()) panel->makeKey();
    }
    return false;
}

bool BrimletManager::handleKey(QObject* watched, QKeyEvent& key) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Qt offers a key to the window object before the focused widget; the cast passes over the
    // former, so one press is not acted on twice.
    if (!widget) return false;
    QWidget* window = widget->window();
    BrimletWindowController* target = nullptr;
    for (auto& c : controllers_)
        if (c->vm().isOpen() && &c->panel() == window) target = c.get();
    // Keys typed in other windows, or in a panel that is not open, go on untouched.
    if (!target) return false;

    if (key.key() == Qt::Key_Escape) {
        // An editor that ends its edit on Escape (a task title, the task
        // entry) takes it first; the panel stays open.
        if (widget->property("brimletTakesEscape").toBool()) return false;
        target->vm().close();
        return true;
    }
    // Control is this platform's Command for in-application shortcuts.
    uint32_t modifiers = 0;
    Qt::KeyboardModifiers m = key.modifiers();
    if (m & Qt::ShiftModifier) modifiers |= KeyModifier::shift;
    if (m & Qt::ControlModifier) modifiers |= KeyModifier::command;
    if (m & Qt::AltModifier) modifiers |= KeyModifier::option;
    if (m & Qt::MetaModifier) modifiers |= KeyModifier::control;
    if (m & Qt::KeypadModifier) modifiers |= KeyModifier::numericPad;
    std::string characters;
    // With Control held, text() can be empty or a control character, so digits come from the key
    // code: Key_3 minus Key_0 gives "3".
    if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9)
        characters = std::to_string(key.key() - Qt::Key_0);
    else
        characters = key.text().toStdString();
    // Read once, so that the count given to the rules and the tab picked by index come from the
    // same list.
    auto tabs = services_.prefs.visibleTabs();
    auto index = PanelKeyRules::digitShortcutIndex(modifiers, KeyModifier::command, characters, tabs.size());
    if (!index) return false;
    target->vm().select(tabs[*index]);
    return true;
}

void BrimletManager::checkFullScreen() {
    // The front application's windows; a window that names no process is
    // judged by itself (it cannot be ours: every window of ours names us).
    std::optional<int32_t> front = platform_.windows->frontmostPID();
    std::vector<FullScreenDetector::Window> windows;
    if (!front) {
        // Zero stands for a window without a process. It also tells the code below that the list
        // is already filled.
        if (auto active = platform_.windows->activeWindow(); active && active->ownerPID == 0) {
            front = 0;
            windows.push_back(*active);
        }
    }
    // With no front window, or with one of our own in front, the panels are not hidden.
    bool applies = services_.prefs.hideInFullScreen() && front && *front != static_cast<int32_t>(::getpid());
    if (!applies) {
        // Brings back only the panels hidden by an earlier check, so a repeated check changes
        // nothing.
        for (auto& c : controllers_) {
            if (!c->hiddenForFullScreen) continue;
            c->hiddenForFullScreen = false;
            c->applyFullScreenVisibility();
        }
        return;
    }
    if (*front != 0) windows = platform_.windows->onScreenWindows(*front);
    for (auto& c : controllers_) {
        if (!c->screen()) continue;
        // Screens and the window list share the top-left global space.
        bool full = FullScreenDetector::isFullScreen(windows, *front, toRect(c->screen()->geometry()));
        // The check runs again and again; only a change of state goes further.
        if (full == c->hiddenForFullScreen) continue;
        c->hiddenForFullScreen = full;
        // An open panel is not taken away from the user: the flag is recorded but not applied
        // here. Leaving full screen is applied whether the panel is open or not.
        if (!full || !c->vm().isOpen()) c->applyFullScreenVisibility();
    }
}

}  // namespace brimlet
