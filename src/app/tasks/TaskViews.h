#pragma once

namespace brimlet {

class DefaultsStore;
class FocusStarter;
class Preferences;
class TaskStore;

// Puts the Tasks tab and the home tab's tasks widget into the panels.
// "Focus on This" starts the focus timer when a controller is given.
namespace TaskViews {
void registerViews(TaskStore& tasks, FocusStarter* focus, Preferences& prefs, DefaultsStore& defaults);
}

}  // namespace brimlet
