#include "app/settings/CalendarSettings.h"

#include "app/calendar/CalendarService.h"
#include "app/kit/SystemSettings.h"
#include "app/settings/PermissionRow.h"
#include "core/settings/Preferences.h"

namespace brimlet {

void CalendarSettings::showEvent(QShowEvent* event) {
    if (calendar_) calendar_->refreshStatus();
    SettingsForm::showEvent(event);
}

void CalendarSettings::describeAccess(CalendarService* calendar, PermissionRow* calendars, PermissionRow* reminders,
                                      bool withDetails) {
    using Access = CalendarService::Access;
    Access access = calendar ? calendar->access() : Access::denied;
    auto model = [&](const char* title, const char* symbol, const char* detail, const char* anchor) {
        PermissionRow::Model m;
        m.title = title;
        m.symbol = symbol;
        m.granted = access == Access::granted;
        if (withDetails) m.detail = detail;
        if (calendar && access == Access::notDetermined) m.request = [calendar] { calendar->requestAccess(); };
        m.openSettings = [anchor] { SystemSettings::open(anchor); };
        return m;
    };
    calendars->setModel(
        model("Calendars", "calendar", "Show today's events and upcoming meetings.", "Privacy_Calendars"));
    reminders->setModel(
        model("Reminders", "checklist", "Show and complete reminders in the Calendar tab.", "Privacy_Reminders"));
}

CalendarSettings::CalendarSettings(Preferences& p, CalendarService* calendar, QWidget* parent)
    : SettingsForm(p, parent) {
    Preferences& prefs = this->prefs();
    calendar_ = calendar;
    section(QStringLiteral("Access"));
    auto* calendars = new PermissionRow;
    auto* reminders = new PermissionRow;
    addRow(calendars);
    addRow(reminders);
    onRefresh([=] { describeAccess(calendar, calendars, reminders, false); });
    follow(calendar, &CalendarService::changed);

    section(QStringLiteral("Display"));
    toggle(QStringLiteral("Show all-day events"), BRIMLET_PREF(prefs, calendarShowAllDay, CalendarShowAllDay));
    toggle(QStringLiteral("Show reminders under the day's events"),
           BRIMLET_PREF(prefs, calendarShowReminders, CalendarShowReminders));
    toggle(QStringLiteral("Peek when a meeting is about to start"), BRIMLET_PREF(prefs, calendarPeek, CalendarPeek));
    finish();
}

}  // namespace brimlet
