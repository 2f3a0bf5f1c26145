#pragma once

namespace brimlet {

class ClipboardMonitor;
class Preferences;
class TrayStore;

// Registers the Clipboard and Tray tabs' panes over the services.
namespace ItemsPanes {

void registerPanes(ClipboardMonitor& clipboard, TrayStore& tray, Preferences& prefs);

}  // namespace ItemsPanes

}  // namespace brimlet
