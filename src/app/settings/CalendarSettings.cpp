/*
 * Shows the access to the calendars, the store they come from and the display options. The
 * calendar service is the source of the first two: its changed signal is followed by the form, and
 * the refresh callbacks then read access, store and collections from it again. The service may be
 * null, which leaves out the store section and makes access read as denied. The list of
 * collections is rebuilt only when it differs from the one on show.
 */
#include "app/settings/CalendarSettings.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <memory>

#include "app/calendar/CalendarService.h"
#include "app/kit/SettingsStyle.h"
#include "app/kit/SystemSettings.h"
#include "app/settings/PermissionRow.h"
#include "core/settings/Preferences.h"

namespace brimlet {

// The service is asked first, so the base class and the callbacks it may run find the newer
// status.
void CalendarSettings::showEvent(QShowEvent* event) {
    if (calendar_) calendar_->refreshStatus();
    SettingsForm::showEvent(event);
}

namespace {

// The store the service reads, as the user knows it.
QString storeName(const CalendarService& calendar) {
    // Shortens a folder below the home directory to a tilde path. With the home /home/ann,
    // "/home/ann/cal" becomes "~/cal", while "/home/anna" stays whole because a slash must follow
    // the home path.
    if (calendar.usesDesktopStore()) return QStringLiteral("Evolution Data Server");
    QString folder = QString::fromStdString(calendar.root().string());
    QString home = QDir::homePath();
    if (folder == home || folder.startsWith(home + QLatin1Char('/')))
        folder.replace(0, home.size(), QStringLiteral("~"));
    return folder;
}

QPixmap dot(const std::optional<std::string>& color, qreal ratio) {
    QColor fill(QString::fromStdString(color.value_or(std::string(CalendarEvent::defaultColor))));
    // The pixmap is sized in device pixels and drawn in points. At a ratio of 2 it holds 20 by 20
    // pixels, and the painter still works in a 10 by 10 area, so the dot is sharp on dense
    // screens.
    QPixmap pixmap(QSize(10, 10) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // There are two fallbacks: a missing colour takes the default one of calendar events, and a
    // text that QColor can't parse gives grey.
    painter.setBrush(fill.isValid() ? fill : QColor(Qt::gray));
    painter.drawEllipse(QRectF(0, 0, 10, 10));
    return pixmap;
}

// Rebuilds the list of the calendars and reminders lists EDS has.
void listCollections(QVBoxLayout* layout, const std::vector<CalendarStore::Collection>& collections, qreal ratio) {
    // takeAt() hands the item over to the caller, so it is deleted here. Deleting an item doesn't
    // delete its widget, which is why the widget is released separately, once control is back in
    // the event loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    if (collections.empty()) {
        layout->addWidget(
            SettingsStyle::label(QStringLiteral("No calendars or task lists found"), SettingsStyle::Text::secondary));
        return;
    }
    for (const auto& collection : collections) {
        auto* entry = new QWidget;
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* swatch = new QLabel;
        swatch->setPixmap(dot(collection.color, ratio));
        row->addWidget(swatch);
        // Names come from the user's accounts: shown as plain text.
        row->addWidget(SettingsStyle::label(QString::fromStdString(collection.name)), 1);
        row->addWidget(
            SettingsStyle::label(collection.holdsReminders ? QStringLiteral("Reminders") : QStringLiteral("Calendar"),
                                 SettingsStyle::Text::secondary));
        layout->addWidget(entry);
    }
}

}  // namespace

// Fills both rows from the single access state of the service, so they are granted or refused
// together. It is static and takes the rows as arguments, so another pane can use it with rows of
// its own.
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
        // A request is offered only while the user hasn't decided. After a grant or a denial the
        // row has no request, only the way to the settings.
        if (calendar && access == Access::notDetermined) m.request = [calendar] { calendar->requestAccess(); };
        // The anchor is captured as a bare pointer. That holds because the callers below pass
        // string literals, which live as long as the program; a temporary string would be gone by
        // the time of the click.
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
    // showEvent() needs the service after the constructor has ended, so the pointer is kept; the
    // callbacks below capture their own copy.
    calendar_ = calendar;
    section(QStringLiteral("Access"));
    auto* calendars = new PermissionRow;
    auto* reminders = new PermissionRow;
    addRow(calendars);
    addRow(reminders);
    onRefresh([=] { describeAccess(calendar, calendars, reminders, false); });
    follow(calendar, &CalendarService::changed);

    if (calendar) {
        section(QStringLiteral("Store"));
        valueRow(QStringLiteral("Read from"), [calendar] { return storeName(*calendar); });
        auto* found = new QWidget;
        found->setObjectName(QStringLiteral("calendarCollections"));
        auto* list = new QVBoxLayout(found);
        list->setContentsMargins(14, 6, 14, 8);
        list->setSpacing(6);
        addRow(found);
        showWhen(found, [calendar] { return calendar->usesDesktopStore(); });
        // The outer optional tells "nothing drawn yet" from "an empty list is drawn". On the first
        // refresh with no collections it is still empty and so differs from the empty vector, and
        // the "No calendars" line gets drawn. The shared pointer keeps the value alive between
        // runs of the callback.
        auto shown = std::make_shared<std::optional<std::vector<CalendarStore::Collection>>>();
        onRefresh([this, calendar, list, shown] {
            // An unchanged list returns early, which spares the rows from being torn down on each
            // refresh. The copy is updated before drawing, so it matches the rows afterwards.
            if (!calendar->usesDesktopStore() || *shown == calendar->collections()) return;
            *shown = calendar->collections();
            listCollections(list, **shown, devicePixelRatioF());
        });
    }

    section(QStringLiteral("Display"));
    toggle(QStringLiteral("Show all-day events"), BRIMLET_PREF(prefs, calendarShowAllDay, CalendarShowAllDay));
    toggle(QStringLiteral("Show reminders under the day's events"),
           BRIMLET_PREF(prefs, calendarShowReminders, CalendarShowReminders));
    toggle(QStringLiteral("Peek when a meeting is about to start"), BRIMLET_PREF(prefs, calendarPeek, CalendarPeek));
    finish();
}

}  // namespace brimlet
