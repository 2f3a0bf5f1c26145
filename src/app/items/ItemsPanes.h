#pragma once

namespace brimlet {

class BookmarkStore;
class ClipboardMonitor;
class LauncherStore;
class Preferences;
class ScreenshotWatcher;
class TrayStore;

// Registers the panes of the Clipboard, Tray, Saved and Shortcuts tabs over
// their services.
namespace ItemsPanes {

void registerPanes(ClipboardMonitor& clipboard, TrayStore& tray, Preferences& prefs);
// The Saved tab; its screenshot tiles add to the tray when there is one.
void registerSavedPane(BookmarkStore& bookmarks, ScreenshotWatcher& screenshots, Preferences& prefs, TrayStore* tray);
// The Shortcuts tab.
void registerLauncherPane(LauncherStore& launcher);

}  // namespace ItemsPanes

}  // namespace brimlet
