#include "app/shell/AppDelegate.h"

#include <QPointer>
#include <QTimer>

#include "app/focus/FocusController.h"
#include "app/shell/AppServices.h"
#include "app/shell/CommandChannelReceiver.h"
#include "app/shell/HotKeyCenter.h"
#include "app/shell/Notifier.h"
#include "app/shell/StatusItemController.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletIPC.h"

namespace brimlet {

AppDelegate::AppDelegate(AppServices& services, HotKeyCenter& hotKeys, QObject* parent)
    : QObject(parent), services_(services), hotKeys_(hotKeys) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    // The channel opens first: commands posted while the rest starts wait in
    // the socket and are handled on a later turn, after the start-up, instead
    // of being lost.
    listenForCommands();
    services_.start();
    // The panel manager is created and started here once it lands.

    StatusItemController::Targets targets{
        .openPanel = [this](std::optional<BrimletTab> tab) { openPanel(tab); },
        .openSettings = {},  // the settings window, once it lands
        .openAbout = {},
    };
    statusItem_ = std::make_unique<StatusItemController>(services_, std::move(targets));
    statusItem_->setVisible(services_.prefs.showMenuBarIcon());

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

    firstLaunch();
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
        if (focus.engine().isActive()) focus.togglePause();
        else focus.start(static_cast<double>(self->services_.prefs.focusDefaultMinutes()), std::nullopt);
    });
    // The bookmark slot saves the front browser page; it is bound once the
    // bookmark store lands, so the combination is not taken from other
    // applications for nothing.
    hotKeys_.unregister(Slot::bookmark);
}

void AppDelegate::listenForCommands() {
    QPointer<AppDelegate> self(this);
    channel_ = std::make_unique<CommandChannelReceiver>([self](const BrimletIPC::Notification& notification) {
        if (!self) return;
        if (notification.name == BrimletIPC::commandNotification) {
            if (!notification.object) return;
            if (auto command = BrimletCommand::decode(*notification.object)) self->handle(*command);
        } else if (notification.name == BrimletIPC::dataChangedNotification) {
            self->handleDataChange(notification.object);
        }
    });
}

bool AppDelegate::isListening() const { return channel_ && channel_->isConnected(); }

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
    case Action::closeBrimlet: closeAllPanels(); break;
    case Action::toggleBrimlet: togglePanel(std::nullopt); break;
    case Action::reload:
        // The task store reloads here once it lands.
        reloadNotes();
        break;
    }
    // Every command is acknowledged, also one that found nothing to do.
    if (focus) focus->acknowledge(command.id);
}

void AppDelegate::handleDataChange(const std::optional<std::string>& word) {
    // "tasks" (or nothing) reloads the task store once it lands.
    if (!word || *word == "notes") reloadNotes();
}

void AppDelegate::reloadNotes() {
    // The notepad store compares and adopts the file's text once it lands.
}

void AppDelegate::togglePanel(std::optional<BrimletTab>) {
    // On the panel manager's active panel: close it when open, else open it
    // on the tab and make it key. With no panel, nothing.
}

void AppDelegate::openPanel(std::optional<BrimletTab>) {
    // The active panel opens on the tab and becomes key; with no panel, nothing.
}

void AppDelegate::closeAllPanels() {
    // Every panel of the manager closes, in its order.
}

void AppDelegate::firstLaunch() {
    Preferences& prefs = services_.prefs;
    if (prefs.hasLaunchedBefore()) return;
    // Set before anything else, so a crash during the greeting does not repeat it.
    prefs.setHasLaunchedBefore(true);
    if (Notifier::shared().isAvailable()) Notifier::shared().requestAuthorization();
    // 1.2 s later the welcome peek and the settings window's welcome pane
    // follow, once the live activities and the settings window land.
}

void AppDelegate::applicationShouldHandleReopen() {
    // Shows the settings window with no pane selected, once it lands.
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    if (services_.focus) services_.focus->persistState();
    // Then the notepad saves, the agent bridge's status file goes, the agent
    // monitor's tick stops and keep-awake is released, as those services land.
    channel_.reset();
}

}  // namespace brimlet
