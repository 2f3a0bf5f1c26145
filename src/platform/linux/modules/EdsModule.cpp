// The Evolution Data Server module, loaded when the calendars or the
// reminders lists are first read from it.
#include "platform/linux/EdsCalendarStore.h"
#include "platform/linux/EdsReminderStore.h"

extern "C" __attribute__((visibility("default"))) brimlet::CalendarStore* brimlet_make_eds_calendar_store() {
    return new brimlet::EdsCalendarStore();
}

extern "C" __attribute__((visibility("default"))) brimlet::ReminderStore* brimlet_make_eds_reminder_store() {
    return new brimlet::EdsReminderStore();
}
