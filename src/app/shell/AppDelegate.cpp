#include "app/shell/AppDelegate.h"

#include "app/panel/BrimletPanes.h"
#include "app/tasks/NotesPane.h"
#include "app/tasks/NotesStore.h"
#include "app/tasks/RemindersSync.h"
#include "app/tasks/TaskStore.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "app/agents/AgentMonitor.h"
#include "app/agents/AgentsPane.h"
#include "app/focus/FocusController.h"
#include "app/focus/FocusSoundPlayer.h"
#include "app/focus/FocusViews.h"
#include "app/items/BookmarkStore.h"
#include "app/items/ItemsPanes.h"
#include "app/items/TrayStore.h"
#include "app/kit/CommandChannelReceiver.h"
#include "app/kit/Haptics.h"
#include "app/kit/HotKeyCenter.h"
#include "app/kit/Notifier.h"
#include "app/kit/TrayAvailability.h"
#include "app/panel/BatteryMonitor.h"
#include "app/panel/BatteryWidget.h"
#include "app/panel/BrimletManager.h"
#include "app/panel/BrimletPanel.h"
#include "app/panel/BrimletRootView.h"
#include "app/panel/BrimletPanes.h"
#include "app/panel/BrimletWindowController.h"
#include "app/panel/KeepAwakeController.h"
#include "app/panel/LiveActivityCenter.h"
#include "app/panel/MediaPlayerView.h"
#include "app/panel/MirrorPane.h"
#include "app/panel/MirrorView.h"
#include "app/panel/NowPlayingService.h"
#include "app/panel/PanelServices.h"
#include "app/panel/ServiceEnvironment.h"
#include "app/settings/SettingsWindowController.h"
#include "app/shell/AppServices.h"
#include "app/shell/AppViews.h"
#include "app/shell/SettingsFileSync.h"
#include "app/shell/StatusItemController.h"
#include "core/agents/AgentBridgeStore.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletIPC.h"
#include "platform/PanelPlatform.h"

namespace brimlet {

namespace {
// The longest the services wait for the panel's first frame.
constexpr int firstFrameWait = 1000;
}  // namespace

AppDelegate::AppDelegate(AppServices& services, HotKeyCenter& hotKeys, QObject* parent)
    : QObject(parent), services_(services), hotKeys_(hotKeys) {}

AppDelegate::~AppDelegate() {
    // The panes registered from here use this delegate's services.
    AppViews::unregisterAll();
}

void AppDelegate::applicationDidFinishLaunching() {
    // From here on a burst of setting changes is one write, and the file is
    // read again when it changes outside.
    if (auto* file = dynamic_cast<JSONDefaultsStore*>(&services_.prefs.defaults())) {
        settingsFile_ = std::make_unique<SettingsFileSync>(services_.prefs, *file);
        settingsFile_->onKeysChanged = [this](const std::vector<std::string>& keys) {
            services_.settingsChanged(keys);
        };
    }
    // The channel opens first: commands posted while the rest starts are
    // held and handled after the start-up, instead of being lost.
    listenForCommands();
    // The panel goes on the screen before anything its first frame does not
    // need: the services start once it has painted.
    startPanels();
    QPointer<AppDelegate> self(this);
    afterFirstFrame([self] {
        if (self) self->finishLaunching();
    });
}

void AppDelegate::afterFirstFrame(std::function<void()> then) {
    // One run, whichever comes first.
    auto once = std::make_shared<std::function<void()>>(std::move(then));
    auto run = [once] {
        if (auto f = std::exchange(*once, nullptr)) f();
    };
    QWidget* panel = nullptr;
    if (brimletManager_)
        for (const auto& controller : brimletManager_->controllers())
            if (controller->panel().isVisible()) {
                panel = &controller->panel();
                break;
            }
    if (!panel) {
        QTimer::singleShot(0, this, run);
        return;
    }
    // Watches the panel's first paint, then gets out of the way: the start
    // runs on the next turn, after the frame went to the screen.
    struct FirstPaint : QObject {
        std::function<void()> painted;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && painted) {
                QTimer::singleShot(0, watched, std::exchange(painted, nullptr));
                deleteLater();
            }
            return false;
        }
    };
    auto* watcher = new FirstPaint;
    watcher->setParent(panel);
    watcher->painted = run;
    panel->installEventFilter(watcher);
    QTimer::singleShot(firstFrameWait, this, run);
}

void AppDelegate::finishLaunching() {
    services_.start();

    StatusItemController::Targets targets{
        .openPanel = [this](std::optional<BrimletTab> tab) { openPanel(tab); },
        .openSettings = [this] { openSettings(std::nullopt); },
        .openAbout = [this] { openSettings(SettingsPane::about); },
    };
    statusItem_ = std::make_unique<StatusItemController>(services_, std::move(targets));
    statusItem_->setVisible(services_.prefs.showMenuBarIcon());
    connect(&TrayAvailability::shared(), &TrayAvailability::availableChanged, statusItem_.get(),
            &StatusItemController::trayAvailabilityChanged);

    // Preference signals fire before the value is stored: act on a later turn.
    QPointer<AppDelegate> self(this);
    cancellables_.push_back(services_.prefs.showMenuBarIconChanged().subscribe([self](const bool& visible) {
        QTimer::singleShot(0, self, [self, visible] {
            if (self && self->statusItem_) self->statusItem_->setVisible(visible);
        });
    }));

    registerHotKeys();
    auto reRegister = [self](const std::optional<KeyCombo>&) {
        QTimer::singleShot(0, self, [self] {
            if (self) self->registerHotKeys();
        });
    };
    Preferences& prefs = services_.prefs;
    cancellables_.push_back(prefs.hotkeyToggleChanged().subscribe(reRegister));
    cancellables_.push_back(prefs.hotkeyClipboardChanged().subscribe(reRegister));
    cancellables_.push_back(prefs.hotkeyTrayChanged().subscribe(reRegister));
    cancellables_.push_back(prefs.hotkeyFocusChanged().subscribe(reRegister));
    cancellables_.push_back(prefs.hotkeyBookmarkChanged().subscribe(reRegister));
    // The bookmark shortcut is bound only while a page can be read.
    if (BookmarkStore* bookmarks = services_.bookmarks.get())
        connect(bookmarks, &BookmarkStore::availabilityChanged, this, [self] {
            if (self) self->registerHotKeys();
        });

    firstLaunch();
    launched_ = true;
    // The commands that came during the start, in their order.
    for (const auto& notification : std::exchange(heldNotifications_, {})) received(notification);
}

void AppDelegate::registerHotKeys() {
    using Slot = HotKeyCenter::Slot;
    QPointer<AppDelegate> self(this);
    Preferences& prefs = services_.prefs;
    hotKeys_.registerSlot(Slot::toggle, prefs.hotkeyToggle(), [self] {
        if (self) self->togglePanel(std::nullopt);
    });
    hotKeys_.registerSlot(Slot::clipboard, prefs.hotkeyClipboard(), [self] {
        if (self) self->togglePanel(BrimletTab::clipboard);
    });
    hotKeys_.registerSlot(Slot::tray, prefs.hotkeyTray(), [self] {
        if (self) self->togglePanel(BrimletTab::tray);
    });
    hotKeys_.registerSlot(Slot::focus, prefs.hotkeyFocus(), [self] {
        if (!self || !self->services_.focus) return;
        FocusController& focus = *self->services_.focus;
        if (focus.engine().isActive())
            focus.togglePause();
        else
            focus.start(static_cast<double>(self->services_.prefs.focusDefaultMinutes()), std::nullopt);
    });
    // The bookmark slot saves the front browser page. Where no browser lets
    // its page be read it stays unbound, so the combination is left free
    // for other applications.
    BookmarkStore* bookmarks = services_.bookmarks.get();
    if (bookmarks && bookmarks->canSaveFrontmostPage())
        hotKeys_.registerSlot(Slot::bookmark, prefs.hotkeyBookmark(), [self] {
            if (self && self->services_.bookmarks) self->services_.bookmarks->saveFrontmostPage();
        });
    else
        hotKeys_.unregister(Slot::bookmark);
}

void AppDelegate::listenForCommands() {
    QPointer<AppDelegate> self(this);
    BrimletIPC::Listener::Handler handler = [self](const BrimletIPC::Notification& notification) {
        if (self) self->received(notification);
    };
    auto connect = listenerConnect_ ? listenerConnect_ : ListenerConnect(&BrimletIPC::Listener::connect);
    channel_ = std::make_unique<CommandChannelReceiver>(connect(std::move(handler)));
}

void AppDelegate::received(const BrimletIPC::Notification& notification) {
    if (!launched_) {
        heldNotifications_.push_back(notification);
        return;
    }
    if (notification.name == BrimletIPC::commandNotification) {
        if (!notification.object) return;
        if (auto command = BrimletCommand::decode(*notification.object)) handle(*command);
    } else if (notification.name == BrimletIPC::dataChangedNotification) {
        handleDataChange(notification.object);
    }
}

bool AppDelegate::isListening() const {
    return channel_ && channel_->isConnected();
}

void AppDelegate::handle(const BrimletCommand& command) {
    using Action = BrimletCommand::Action;
    FocusController* focus = services_.focus.get();
    switch (command.action) {
        case Action::focusStart:
            if (focus)
                focus->start(command.minutes.value_or(static_cast<double>(services_.prefs.focusDefaultMinutes())),
                             command.label);
            break;
        case Action::focusPause:
            if (focus) focus->pause();
            break;
        case Action::focusResume:
            if (focus) focus->resume();
            break;
        case Action::focusStop:
            if (focus) focus->finish();
            break;
        case Action::focusAddFive:
            if (focus) focus->addFiveMinutes();
            break;
        case Action::openBrimlet: {
            std::optional<BrimletTab> tab;
            if (command.tab) tab = enumFromRaw<BrimletTab>(*command.tab);
            openPanel(tab);
            break;
        }
        case Action::closeBrimlet:
            closeAllPanels();
            break;
        case Action::toggleBrimlet:
            togglePanel(std::nullopt);
            break;
        case Action::reload:
            if (services_.tasks) services_.tasks->reloadFromDisk();
            reloadNotes();
            break;
    }
    // Every command is acknowledged, also one that found nothing to do.
    if (focus) focus->acknowledge(command.id);
}

void AppDelegate::handleDataChange(const std::optional<std::string>& word) {
    if ((!word || *word == "tasks") && services_.tasks) services_.tasks->reloadFromDisk();
    if (!word || *word == "notes") reloadNotes();
}

void AppDelegate::reloadNotes() {
    if (services_.notes) services_.notes->reloadFromDisk();
}

void AppDelegate::startPanels() {
    panelPlatform_ = std::make_unique<PanelPlatform>(PanelPlatform::makeX11());
    panelServices_ = std::make_unique<PanelServices>(PanelServices{services_.prefs, *services_.live});
    panelServices_->environment = ServiceEnvironment::from(services_);
    panelServices_->tap = [] { Haptics::tap(); };
    panelServices_->levelChange = [] { Haptics::levelChange(); };
    // The sync refreshes when a panel opens.
    if (RemindersSync* sync = services_.remindersSync.get())
        panelServices_->brimletOpened = [sync] { sync->brimletOpened(); };
    AppViews::registerAll(services_);
    if (NowPlayingService* media = services_.media.get()) {
        panelServices_->nowPlayingTitle = [media] { return media->title(); };
        panelServices_->nextTrack = [media] { media->nextTrack(); };
        panelServices_->previousTrack = [media] { media->previousTrack(); };
    }
    // The tray takes what is dropped on a panel.
    if (TrayStore* tray = services_.tray.get())
        panelServices_->dropToTray = [tray](const QMimeData& drop) { tray->add(drop); };
    brimletManager_ = std::make_unique<BrimletManager>(*panelServices_, *panelPlatform_);
    brimletManager_->openSettings = [self = QPointer<AppDelegate>(this)] {
        if (self) self->openSettings(std::nullopt);
    };
    brimletManager_->openSettingsPane = [self = QPointer<AppDelegate>(this)](SettingsPane pane) {
        if (self) self->openSettings(pane);
    };
    brimletManager_->start();
}

void AppDelegate::togglePanel(std::optional<BrimletTab> tab) {
    if (!brimletManager_) return;
    if (!tab) return brimletManager_->toggleActive();
    if (BrimletWindowController* panel = brimletManager_->activeController()) panel->toggleFromCommand(tab);
}

void AppDelegate::openPanel(std::optional<BrimletTab> tab) {
    if (brimletManager_) brimletManager_->openActive(tab);
}

void AppDelegate::closeAllPanels() {
    if (brimletManager_) brimletManager_->closeAll();
}

void AppDelegate::firstLaunch() {
    Preferences& prefs = services_.prefs;
    if (prefs.hasLaunchedBefore()) return;
    // Set before anything else, so a crash during the greeting does not repeat it.
    prefs.setHasLaunchedBefore(true);
    if (Notifier::shared().isAvailable()) Notifier::shared().requestAuthorization();
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(1200, this, [self] {
        if (!self) return;
        using P = ClosedPresentation;
        Peek welcome;
        welcome.left = P::Icon{"sparkles", P::Tint::accent};
        welcome.right = P::Icon{"hand.point.up.left.fill", P::Tint::white};
        welcome.caption = P::Caption{"BrimletBrimlet is ready", "Hover over the brimlet to open it"};
        self->services_.live->show(welcome, 6);
    });
    openSettings(SettingsPane::welcome);
}

void AppDelegate::applicationShouldHandleReopen() {
    openSettings(std::nullopt);
}

SettingsWindowController& AppDelegate::settingsWindow() {
    if (!settingsWindow_) {
        settingsWindow_ = std::make_unique<SettingsWindowController>(&hotKeys_);
        QPointer<AppDelegate> self(this);
        settingsWindow_->openBrimlet = [self] {
            if (!self || !self->brimletManager_) return;
            if (BrimletWindowController* panel = self->brimletManager_->activeController())
                panel->openAndMakeKey(std::nullopt);
        };
    }
    return *settingsWindow_;
}

void AppDelegate::openSettings(std::optional<SettingsPane> pane) {
    settingsWindow().show(ServiceEnvironment::from(services_), pane);
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    // Before the start-up's restore the stored timer is still the one to
    // keep: the idle timer in memory must not replace it.
    if (services_.focus && launched_) services_.focus->persistState();
    if (services_.notes) services_.notes->saveBeforeQuit();
    if (services_.tasks) services_.tasks->saveBeforeQuit();
    // Then the agent bridge's status
    // file goes, so hook processes waiting on this application stop waiting,
    // and the agent monitor's tick stops.
    if (services_.agents)
        services_.agents->shutDown();
    else
        AgentBridgeStore(services_.store.files().directory() / AgentBridgeStore::folderName).removeAppStatus();
    if (services_.keepAwake) services_.keepAwake->stop();
    // The ambient sound's stream stops on its own thread while Qt Multimedia
    // is still there.
    if (services_.sounds) services_.sounds->shutDown();
    channel_.reset();
    if (services_.tasks) services_.tasks->saveReminderCheck();
    if (settingsFile_) settingsFile_->flush();
}

}  // namespace brimlet
