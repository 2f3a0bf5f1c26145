/*
 * Gathers the container's preferences and services into one ServiceEnvironment value that views
 * can be given in place of the container.
 */
#include "app/panel/ServiceEnvironment.h"

#include "app/shell/AppServices.h"

namespace brimlet {

ServiceEnvironment ServiceEnvironment::from(AppServices& services) {
    ServiceEnvironment environment;
    // Ownership stays with the container, which must outlive the pointers' use. A service it does
    // not hold goes in as a null pointer.
    environment.set(&services.prefs)
        .set(services.live.get())
        .set(services.media.get())
        .set(services.focus.get())
        .set(services.tray.get())
        .set(services.calendar.get())
        .set(services.camera.get())
        .set(services.launcher.get())
        .set(services.battery.get())
        .set(services.tasks.get())
        .set(services.notes.get())
        .set(services.clipboard.get())
        .set(services.agents.get())
        .set(services.remindersSync.get())
        .set(services.weather.get())
        .set(services.sounds.get())
        .set(services.keepAwake.get())
        .set(services.bookmarks.get())
        .set(services.screenshots.get());
    return environment;
}

}  // namespace brimlet
