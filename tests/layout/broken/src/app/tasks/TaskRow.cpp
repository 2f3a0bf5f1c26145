#include "app/tasks/TaskRow.h"

#include "app/focus/FocusController.h"
#include "app/panel/PanelStyle.h"
