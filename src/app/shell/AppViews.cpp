/*
 * Ties the panel's tabs and home widgets to factories that build their views over the container's
 * services. registerAll goes through the areas, registering some factories itself and leaving
 * others to the area's own register function, and passes over most areas whose services are
 * absent. No view is built at that point; a factory runs when the panel asks for its view. The
 * factories hold bare references and pointers into the container, so it has to outlive them until
 * unregisterAll puts empty ones in their place.
 */
#include "app/shell/AppViews.h"

#include "app/agents/AgentMonitor.h"
#include "app/agents/AgentsPane.h"
#include "app/calendar/CalendarPane.h"
#include "app/calendar/CalendarService.h"
#include "app/calendar/CalendarWidget.h"
#include "app/focus/FocusController.h"
#include "app/focus/FocusSoundPlayer.h"
#include "app/focus/FocusViews.h"
#include "app/items/ClipboardMonitor.h"
#include "app/items/ItemsPanes.h"
#include "app/items/TrayStore.h"
#include "app/panel/BatteryMonitor.h"
#include "app/panel/BatteryWidget.h"
#include "app/panel/BrimletPanes.h"
#include "app/panel/CameraController.h"
#include "app/panel/KeepAwakeController.h"
#include "app/panel/MediaPlayerView.h"
#include "app/panel/MirrorPane.h"
#include "app/panel/MirrorView.h"
#include "app/panel/NowPlayingService.h"
#include "app/shell/AppServices.h"
#include "app/tasks/NotesPane.h"
#include "app/tasks/NotesStore.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskViews.h"
#include "app/weather/WeatherService.h"
#include "app/weather/WeatherWidget.h"
#include "core/panel/BrimletViewModel.h"
#include "core/settings/Preferences.h"

namespace brimlet::AppViews {

namespace {

// These factories capture the container and reach for media, camera or battery only when a view is
// built. Registering therefore works before those services exist, but building a view needs them.
void registerPanelServiceViews(AppServices& services) {
    BrimletPanes::registerHomeWidget(HomeWidget::media, [&services](BrimletViewModel&, QWidget* parent) {
        return new MediaPlayerView(*services.media, services.prefs, 78, parent);
    });
    BrimletPanes::registerHomeWidget(HomeWidget::mirror, [&services](BrimletViewModel&, QWidget* parent) {
        return new MirrorView(*services.camera, 18, true, parent);
    });
    BrimletPanes::registerTabPane(BrimletTab::mirror, [&services](BrimletViewModel&, QWidget* parent) {
        return new MirrorPane(*services.camera, parent);
    });
    BrimletPanes::registerHomeWidget(HomeWidget::battery, [&services](BrimletViewModel&, QWidget* parent) {
        return new BatteryWidget(*services.battery, parent);
    });
}

void registerWeatherViews(AppServices& services) {
    // Read once, so the factory stays with this object even if the container's pointer changes
    // later. registerAll calls here only after checking that it is not null.
    WeatherService* service = services.weather.get();
    BrimletPanes::registerHomeWidget(HomeWidget::weather, [service](BrimletViewModel& vm, QWidget* parent) {
        // The callback keeps a reference to the view model, which has to outlive the widget.
        return new WeatherWidget(
            *service,
            [&vm] {
                // The panel steps aside for the settings window, as its own settings button does.
                vm.close();
                // The hook that leads straight to the weather pane wins over the general one. With
                // neither set, the click only closes the panel.
                if (vm.openSettingsPane)
                    vm.openSettingsPane(SettingsPane::weather);
                else if (vm.openSettings)
                    vm.openSettings();
            },
            parent);
    });
}

void registerCalendarViews(AppServices& services) {
    CalendarService* service = services.calendar.get();
    // The container's prefs is itself a reference, so this is the address of the Preferences
    // object and stays valid after this function returns.
    Preferences* preferences = &services.prefs;
    BrimletPanes::registerHomeWidget(HomeWidget::calendar, [service](BrimletViewModel&, QWidget* parent) {
        return new CalendarWidget(*service, parent);
    });
    BrimletPanes::registerTabPane(BrimletTab::calendar, [service, preferences](BrimletViewModel&, QWidget* parent) {
        return new CalendarPane(*service, *preferences, parent);
    });
}

}  // namespace

// A missing service costs only the views that cannot do without it. Without focus, for instance,
// the Focus views are skipped, while the tasks views are still registered with a null focus
// pointer; the saved pane is handed the tray in the same way.
void registerAll(AppServices& services) {
    // Tasks and notes: the Notes tab.
    if (services.notes && services.tasks) {
        NotesStore* notes = services.notes.get();
        TaskStore* tasks = services.tasks.get();
        BrimletPanes::registerTabPane(BrimletTab::notes, [notes, tasks](BrimletViewModel&, QWidget* parent) {
            return new NotesPane(*notes, *tasks, parent);
        });
    }
    // The Tasks tab and the home tab's tasks widget.
    if (services.tasks)
        TaskViews::registerViews(*services.tasks, services.focus.get(), services.prefs, services.prefs.defaults());
    registerPanelServiceViews(services);
    // The Agents tab, over the agent monitor.
    if (AgentMonitor* agents = services.agents.get()) {
        // The factory outlives this block, but its captured reference is bound to the Preferences
        // object and not to a local.
        Preferences& prefs = services.prefs;
        BrimletPanes::registerTabPane(BrimletTab::agents, [agents, &prefs](BrimletViewModel& vm, QWidget* parent) {
            return new AgentsPane(vm, *agents, prefs, {}, parent);
        });
    }
    // The Focus tab and the home tab's focus widget.
    if (services.focus && services.sounds && services.keepAwake)
        FocusViews::registerViews(*services.focus, *services.sounds, *services.keepAwake, services.prefs);
    // The clipboard history and the tray.
    if (services.tray && services.clipboard)
        ItemsPanes::registerPanes(*services.clipboard, *services.tray, services.prefs);
    // Saved links and screenshots; the pinned items of the Shortcuts tab.
    if (services.bookmarks && services.screenshots)
        ItemsPanes::registerSavedPane(*services.bookmarks, *services.screenshots, services.prefs, services.tray.get());
    if (services.launcher) ItemsPanes::registerLauncherPane(*services.launcher);
    if (services.weather) registerWeatherViews(services);
    if (services.calendar) registerCalendarViews(services);
}

// Needs no container: it empties the slot of each listed tab and widget, whether or not
// registerAll filled it.
void unregisterAll() {
    for (BrimletTab tab : allCases<BrimletTab>()) BrimletPanes::registerTabPane(tab, {});
    for (HomeWidget widget : allCases<HomeWidget>()) BrimletPanes::registerHomeWidget(widget, {});
}

}  // namespace brimlet::AppViews
