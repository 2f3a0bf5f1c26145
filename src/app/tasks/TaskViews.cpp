/*
 * Registers factories that build the Tasks tab and the home widget on demand, each with the parent
 * it is handed.
 */
#include "app/tasks/TaskViews.h"

#include "app/panel/BrimletPanes.h"
#include "app/tasks/TasksPane.h"
#include "app/tasks/TasksWidget.h"

namespace brimlet::TaskViews {

// The factories keep references to the services, so these must outlive any later call to them.
void registerViews(TaskStore& tasks, FocusStarter* focus, Preferences& prefs, DefaultsStore& defaults) {
    BrimletPanes::registerTabPane(BrimletTab::tasks,
                                  [&tasks, focus, &prefs, &defaults](BrimletViewModel&, QWidget* parent) {
                                      return new TasksPane(tasks, focus, prefs, defaults, parent);
                                  });
    BrimletPanes::registerHomeWidget(HomeWidget::tasks, [&tasks, &prefs](BrimletViewModel&, QWidget* parent) {
        return new TasksWidget(tasks, prefs, parent);
    });
}

}  // namespace brimlet::TaskViews
