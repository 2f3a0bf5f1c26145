/*
 * Gives BrimletPanes one factory per tab, which builds the tab's pane when called. The factories
 * keep references to the services, so those must outlive the last call.
 */
#include "app/items/ItemsPanes.h"

#include "app/items/ClipboardPane.h"
#include "app/items/LauncherPane.h"
#include "app/items/SavedPane.h"
#include "app/items/TrayPane.h"
#include "app/panel/BrimletPanes.h"

namespace brimlet::ItemsPanes {

void registerPanes(ClipboardMonitor& clipboard, TrayStore& tray, Preferences& prefs) {
    BrimletPanes::registerTabPane(BrimletTab::clipboard, [&clipboard, &prefs](BrimletViewModel& vm, QWidget* parent) {
        return new ClipboardPane(vm, clipboard, prefs, parent);
    });
    BrimletPanes::registerTabPane(BrimletTab::tray, [&tray, &prefs](BrimletViewModel& vm, QWidget* parent) {
        return new TrayPane(vm, tray, prefs, parent);
    });
}

// Unlike the services, tray may be null, so it comes as a pointer and is captured by value: a
// reference to the parameter would dangle once this function returns.
void registerSavedPane(BookmarkStore& bookmarks, ScreenshotWatcher& screenshots, Preferences& prefs, TrayStore* tray) {
    BrimletPanes::registerTabPane(BrimletTab::saved,
                                  [&bookmarks, &screenshots, &prefs, tray](BrimletViewModel&, QWidget* parent) {
                                      return new SavedPane(bookmarks, screenshots, prefs, tray, parent);
                                  });
}

void registerLauncherPane(LauncherStore& launcher) {
    BrimletPanes::registerTabPane(BrimletTab::shortcuts, [&launcher](BrimletViewModel& vm, QWidget* parent) {
        return new LauncherPane(vm, launcher, parent);
    });
}

}  // namespace brimlet::ItemsPanes
