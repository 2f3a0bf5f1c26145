/*
 * Maps a pane identifier to a newly built settings view. make looks up the preferences, lets build
 * choose the class and pass it the services it needs, and puts an UnavailableSettings view in
 * place when either step yields nothing, so callers get a widget in each case. It then names the
 * view and, for one without a parent, adds the window's styling.
 */
#include "app/settings/SettingsPanes.h"

#include "app/kit/SettingsStyle.h"
#include "app/panel/ServiceEnvironment.h"
#include "app/settings/AISettings.h"
#include "app/settings/AboutSettings.h"
#include "app/settings/AgentSettings.h"
#include "app/settings/AppearanceSettings.h"
#include "app/settings/CalendarSettings.h"
#include "app/settings/ClipboardSettings.h"
#include "app/settings/FocusSettings.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/HotkeySettings.h"
#include "app/settings/LiveActivitySettings.h"
#include "app/settings/MediaSettings.h"
#include "app/settings/PermissionsSettings.h"
#include "app/settings/ShortcutsSettings.h"
#include "app/settings/TabsSettings.h"
#include "app/settings/TraySettings.h"
#include "app/settings/UnavailableSettings.h"
#include "app/settings/WelcomeSettings.h"
#include "app/weather/WeatherSettingsPane.h"
#include "core/settings/Preferences.h"
#include "platform/Platform.h"

namespace brimlet::SettingsPanes {

namespace {

// Returns null when the pane cannot be built. Most panes receive their services as pointers from
// find and are built whatever it returns; the switch has no default, so a compiler can warn when a
// new pane is left out.
QWidget* build(SettingsPane pane, const Context& context, Preferences& prefs, QWidget* parent) {
    const ServiceEnvironment& s = context.services;
    switch (pane) {
        case SettingsPane::welcome:
            return new WelcomeSettings(prefs, context.selection, context.openBrimlet, parent);
        case SettingsPane::general:
            return new GeneralSettings(prefs, parent);
        case SettingsPane::appearance:
            return new AppearanceSettings(prefs, parent);
        case SettingsPane::tabs:
            return new TabsSettings(prefs, parent);
        case SettingsPane::live:
            return new LiveActivitySettings(prefs, s.find<LiveActivityCenter>(), parent);
        case SettingsPane::media:
            return new MediaSettings(prefs, s.find<NowPlayingService>(), parent);
        case SettingsPane::tray:
            return new TraySettings(prefs, s.find<TrayStore>(), parent);
        case SettingsPane::clipboard:
            return new ClipboardSettings(prefs, s.find<ClipboardMonitor>(), parent);
        case SettingsPane::focus:
            return new FocusSettings(prefs,
                                     {s.find<FocusController>(), s.find<FocusSoundPlayer>(), s.find<TaskStore>(),
                                      s.find<RemindersSync>(), s.find<CalendarService>()},
                                     parent);
        case SettingsPane::calendar:
            return new CalendarSettings(prefs, s.find<CalendarService>(), parent);
        case SettingsPane::weather:
            // The weather pane takes its service by reference, so it can be built only when there
            // is one; otherwise null makes the caller show the unavailable view.
            if (WeatherService* weather = s.find<WeatherService>())
                return new WeatherSettingsPane(prefs, *weather, parent);
            return nullptr;
        case SettingsPane::shortcuts:
            return new ShortcutsSettings(prefs, s.find<LauncherStore>(), parent);
        case SettingsPane::agents:
            return new AgentSettings(prefs, s.find<AgentMonitor>(), parent);
        case SettingsPane::hotkeys:
            // The reason is read once, when the pane is built, and handed over as a value; a pane
            // built later asks again.
            return new HotkeySettings(prefs, context.hotKeys, Platform::browserPages().unavailableReason(), parent);
        case SettingsPane::permissions:
            return new PermissionsSettings(prefs, s.find<CalendarService>(), s.find<CameraController>(),
                                           s.find<NowPlayingService>(), parent);
        case SettingsPane::ai:
            return new AISettings(prefs, parent);
        case SettingsPane::about:
            return new AboutSettings(parent);
    }
    // Reached only by a value that matches no case above.
    return nullptr;
}

}  // namespace

// Without preferences no pane is built, not even the about pane, which does not use them. The new
// view belongs to `parent`, or to the caller when that is null.
QWidget* make(SettingsPane pane, const Context& context, QWidget* parent) {
    Preferences* prefs = context.services.find<Preferences>();
    QWidget* view = prefs ? build(pane, context, *prefs, parent) : nullptr;
    if (!view) view = new UnavailableSettings(pane, parent);
    auto raw = rawValue(pane);
    // The size is passed along because raw is a view of characters, which need not end in a null.
    // The name is the raw value followed by "Pane", and the style sheet below selects the view by
    // it, so it has to be set first.
    view->setObjectName(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())) + QStringLiteral("Pane"));
    // A pane drawn on its own (a snapshot) carries the window's look itself.
    if (!parent) {
        // A QWidget subclass does not paint a style sheet background by itself; without this
        // attribute the dark fill could be missing.
        view->setAttribute(Qt::WA_StyledBackground, true);
        view->setStyleSheet(SettingsStyle::styleSheet() +
                            QStringLiteral("#%1 { background: #1e1e20; }").arg(view->objectName()));
    }
    return view;
}

}  // namespace brimlet::SettingsPanes
