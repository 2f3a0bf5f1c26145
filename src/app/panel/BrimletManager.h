#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/Debouncer.h"
#include "app/kit/RepeatingTimer.h"
#include "core/settings/SettingTypes.h"
#include "core/settings/SettingsPane.h"
#include "core/storage/Signal.h"
#include "platform/PointerMonitor.h"

class QKeyEvent;
class QScreen;

namespace brimlet {

class BrimletWindowController;
struct PanelServices;
struct PanelPlatform;

// The one panel manager: a panel on each chosen screen, rebuilt when the
// screens or the panel settings change; the desktop's pointer routed to them;
// outside clicks, Escape and the tab shortcuts; hiding behind full-screen
// applications; and the entry points through which the rest of the
// application reaches the active panel.
class BrimletManager : public QObject {
    Q_OBJECT
public:
    BrimletManager(PanelServices& services, PanelPlatform& platform, QObject* parent = nullptr);
    ~BrimletManager() override;

    // The manager while it exists.
    static BrimletManager* shared();

    // Builds the panels and installs the observers; once.
    void start();

    // The panel of the screen under the pointer, else the first, else none.
    BrimletWindowController* activeController() const;
    const std::vector<std::unique_ptr<BrimletWindowController>>& controllers() const { return controllers_; }
    // Opens the active panel on the tab when closed; true when it now shows the tab.
    bool present(BrimletTab tab);

    // The panel actions of commands, hot keys and the menu.
    void toggleActive();
    void openActive(std::optional<BrimletTab> tab);
    void closeAll();

    std::function<void()> openSettings;
    std::function<void(SettingsPane)> openSettingsPane;

    // Called after every opening or closing and after each rebuild.
    void statusChanged();
    // Screens that get a panel, by the display mode.
    std::vector<QScreen*> targetScreens() const;

    // Exposed for tests: the routing of one desktop pointer event.
    void handle(const PointerMonitor::Event& event, bool isLocal);
    void checkFullScreen();
    // Whether the full-screen check runs on a timer (the window list cannot
    // report its changes).
    bool pollsFullScreen() const { return fullScreenTimer_.isRunning(); }
    void rebuild();
    void scheduleRebuild();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QObject* watched, QKeyEvent& key);
    bool isOverOwnWindow(Point2D p) const;
    void observeScreen(QScreen* screen);

    PanelServices& services_;
    PanelPlatform& platform_;
    std::vector<std::unique_ptr<BrimletWindowController>> controllers_;
    std::vector<Subscription> subscriptions_;
    int64_t dragChangeCount_ = 0;
    bool isContentDrag_ = false;
    Debouncer rebuildDebouncer_{this};
    RepeatingTimer fullScreenTimer_;  // only for a window list that reports no changes
    bool started_ = false;
};

}  // namespace brimlet
