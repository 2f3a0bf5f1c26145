#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/SettingTypes.h"
#include "core/settings/SettingsPane.h"
#include "core/storage/BrimletCommand.h"
#include "core/storage/BrimletIPC.h"
#include "core/storage/Signal.h"

namespace brimlet {

class SettingsFileSync;

class AppServices;
class BrimletManager;
class CommandChannelReceiver;
class HotKeyCenter;
class SettingsWindowController;
class StatusItemController;
struct PanelPlatform;
struct PanelServices;

// Runs the application's start-up and shut-down and is the one receiver of
// the command channel: every command becomes an action on the panels or the
// focus timer and is then acknowledged in focus-status.json.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate(AppServices& services, HotKeyCenter& hotKeys, QObject* parent = nullptr);
    ~AppDelegate() override;

    // In order: the command channel (its commands held until the start is
    // over), the panels; then, once the panel is on the screen, the
    // services, the status icon, the hot keys, the greeting and the held
    // commands.
    void applicationDidFinishLaunching();
    // Whether the part after the panel's first frame has run.
    bool isLaunched() const { return launched_; }
    // A second launch while this one runs.
    void applicationShouldHandleReopen();
    // Saves what must survive.
    void applicationWillTerminate();

    // Carries out one command on the main thread, then acknowledges it.
    void handle(const BrimletCommand& command);
    // "tasks", "notes", or nothing for both.
    void handleDataChange(const std::optional<std::string>& word);
    void registerHotKeys();

    // Shows the settings window on `pane`, or on the pane last shown.
    void openSettings(std::optional<SettingsPane> pane);
    // The one settings window of this delegate, built on first use.
    SettingsWindowController& settingsWindow();

    StatusItemController* statusItem() const { return statusItem_.get(); }
    BrimletManager* brimletManager() const { return brimletManager_.get(); }
    bool isListening() const;

    // How the command channel connects: BrimletIPC::Listener::connect unless
    // set before the launch (the application connects it ahead on a helper
    // thread).
    using ListenerConnect = std::function<std::unique_ptr<BrimletIPC::Listener>(BrimletIPC::Listener::Handler handler)>;
    void setListenerConnect(ListenerConnect connect) { listenerConnect_ = std::move(connect); }

private:
    void listenForCommands();
    void received(const BrimletIPC::Notification& notification);
    // Runs `then` on the turn after the first panel's first frame (at once
    // on the next turn without a panel, and after a while at the latest:
    // a panel hidden from the start, behind a full-screen window, never
    // paints).
    void afterFirstFrame(std::function<void()> then);
    void finishLaunching();
    void firstLaunch();
    void startPanels();
    void togglePanel(std::optional<BrimletTab> tab);
    void openPanel(std::optional<BrimletTab> tab);
    void closeAllPanels();
    void reloadNotes();

    AppServices& services_;
    HotKeyCenter& hotKeys_;
    // The panels, over the X11 layers.
    std::unique_ptr<PanelPlatform> panelPlatform_;
    std::unique_ptr<PanelServices> panelServices_;
    std::unique_ptr<BrimletManager> brimletManager_;
    std::unique_ptr<StatusItemController> statusItem_;
    std::unique_ptr<CommandChannelReceiver> channel_;
    ListenerConnect listenerConnect_;
    std::unique_ptr<SettingsWindowController> settingsWindow_;
    std::unique_ptr<SettingsFileSync> settingsFile_;
    std::vector<Subscription> cancellables_;
    bool terminated_ = false;
    bool launched_ = false;
    std::vector<BrimletIPC::Notification> heldNotifications_;
};

}  // namespace brimlet
