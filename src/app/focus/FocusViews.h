#pragma once

namespace brimlet {

class FocusController;
class FocusSoundPlayer;
class KeepAwakeController;
class Preferences;

// Puts the Focus tab and the home tab's focus widget into the panels.
namespace FocusViews {
void registerViews(FocusController& focus, FocusSoundPlayer& sounds, KeepAwakeController& keepAwake,
                   Preferences& prefs);
}

}  // namespace brimlet
