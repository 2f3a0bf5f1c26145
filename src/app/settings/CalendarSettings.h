#pragma once

#include "app/kit/SettingsForm.h"

namespace brimlet {

class CalendarService;
class PermissionRow;

// Access to the calendars, which store they are read from (and, for Evolution
// Data Server, the calendars and task lists it has), what the Calendar tab
// shows, and the meeting peek.
class CalendarSettings : public SettingsForm {
    Q_OBJECT
public:
    CalendarSettings(Preferences& prefs, CalendarService* calendar, QWidget* parent = nullptr);

    // The Calendars and Reminders rows, as the Permissions pane shows them too.
    // Asks the service to read the folder's state again whenever the pane appears.
    void showEvent(QShowEvent* event) override;

    static void describeAccess(CalendarService* calendar, PermissionRow* calendars, PermissionRow* reminders,
                               bool withDetails);

private:
    CalendarService* calendar_ = nullptr;
};

}  // namespace brimlet
