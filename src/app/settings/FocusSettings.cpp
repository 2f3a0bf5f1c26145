/*
 * Builds the settings page that ties the focus, keep-awake and reminder preferences to the live
 * services. The constructor adds rows from top to bottom: switches and pickers read and write
 * Preferences through bindings, while value rows compute their text from the focus controller, the
 * task store or the reminders sync. Service signals are handed to follow() alongside those rows,
 * and one onRefresh callback sets the state of the whole Reminders block. Service pointers may be
 * null; rows then show a dash, a zero or "Unavailable", and the buttons that need them do nothing.
 * finish() comes after the last row.
 */
#include "app/settings/FocusSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include "app/calendar/CalendarService.h"
#include "app/focus/FocusController.h"
#include "app/focus/FocusSoundPlayer.h"
#include "app/kit/SettingsStyle.h"
#include "app/tasks/RemindersSync.h"
#include "app/tasks/TaskStore.h"
#include "core/focus/DurationFormatter.h"
#include "core/focus/FocusSound.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletPaths.h"
#include "core/tasks/TaskPlanner.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace brimlet {

// The account is ignored for a local list. Zero is still a count: an account "Work" with 0 open
// reminders gives "In Work · 0 open". Without a count the result is just "In Work", because join()
// puts the separator only between parts.
QString FocusSettings::listSummary(bool isLocal, const std::string& account, std::optional<int> openReminders) {
    QStringList parts{isLocal ? QStringLiteral("On this computer only")
                              : QStringLiteral("In ") + QString::fromStdString(account)};
    if (openReminders) parts << QString::number(*openReminders) + QStringLiteral(" open");
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString FocusSettings::streakText(int64_t days) {
    return QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

std::function<bool()>& FocusSettings::askToClearHistory() {
    // One function shared by the whole process and returned by reference, so assigning to the
    // result replaces the question for later clicks. The message box is built inside the lambda,
    // once per question, not when the function is first fetched.
    static std::function<bool()> ask = [] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Clear all focus history?"),
                        QStringLiteral("Clear all focus history?"));
        box.setInformativeText(QStringLiteral("Insights will start again from zero."));
        QPushButton* clear = box.addButton(QStringLiteral("Clear"), QMessageBox::DestructiveRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(clear);
        box.exec();
        // Compares the button itself, since a button added with its own text has no standard
        // result code to test. Cancel and Esc both leave Cancel as the clicked button, so the
        // answer is false.
        return box.clickedButton() == clear;
    };
    return ask;
}

FocusSettings::FocusSettings(Preferences& p, Services services, QWidget* parent)
    : SettingsForm(p, parent), services_(services) {
    // The callbacks below keep this reference and use it after the constructor has returned, so
    // the Preferences object must outlive the page.
    Preferences& prefs = this->prefs();
    // Local copies let the lambdas capture the service pointers by value, without needing this.
    // They are raw pointers that do not become null when a service is destroyed, so the services
    // must outlive the page too.
    FocusController* focus = services_.focus;
    FocusSoundPlayer* sounds = services_.sounds;
    TaskStore* tasks = services_.tasks;
    RemindersSync* sync = services_.remindersSync;

    section(QStringLiteral("Focus timer"));
    stepper(QStringLiteral("Default length"), BRIMLET_PREF(prefs, focusDefaultMinutes, FocusDefaultMinutes), 1, 180, 5,
            QStringLiteral(" min"));
    toggle(QStringLiteral("Play a sound when a session ends"), BRIMLET_PREF(prefs, focusSound, FocusSound));
    toggle(QStringLiteral("Send a notification when a session ends"), BRIMLET_PREF(prefs, focusNotify, FocusNotify));
    toggle(QStringLiteral("Show the timer beside the closed brimlet"), BRIMLET_PREF(prefs, liveFocus, LiveFocus));

    section(QStringLiteral("Background sound"));
    std::vector<std::pair<FocusSound, QString>> choices;
    // The choices come from the enum's own list of cases, so the picker needs no second list kept
    // in step with it.
    for (FocusSound sound : allCases<FocusSound>()) {
        auto title = FocusSoundInfo::title(sound);
        // The length is passed along with the data, so the conversion does not depend on a
        // terminating zero.
        choices.emplace_back(sound, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    }
    picker(QStringLiteral("Sound"), BRIMLET_PREF(prefs, focusAmbient, FocusAmbient), choices);
    // The volume glides to a new value over 0.3 s while a sound plays.
    PrefBinding<double> volume{"focusAmbientVolume", [&prefs] { return prefs.focusAmbientVolume(); },
                               [&prefs, sounds](double v) {
                                   // The value is stored first and whether or not anything is
                                   // playing. The ramp is only for a sound already running; with a
                                   // null or silent player the new volume is just saved.
                                   prefs.setFocusAmbientVolume(v);
                                   if (sounds && sounds->isPlaying()) sounds->ramp(static_cast<float>(v), 0.3);
                               }};
    // The lowest volume offered is 0.05, so the slider cannot be dragged down to complete silence.
    slider(QStringLiteral("Volume"), volume, 0.05, 1.0, 0, {});
    toggle(QStringLiteral("Play it during focus sessions"),
           BRIMLET_PREF(prefs, focusAmbientWithTimer, FocusAmbientWithTimer));
    note(
        QStringLiteral("Sounds are made as they play: no files, no loops. Pick one from the speaker button under the "
                       "focus ring to play it any time."));

    section(QStringLiteral("Keep awake"));
    toggle(QStringLiteral("Keep this computer awake during focus sessions"),
           BRIMLET_PREF(prefs, keepAwakeWithTimer, KeepAwakeWithTimer));
    toggle(QStringLiteral("Keep the display on too"), BRIMLET_PREF(prefs, keepAwakeDisplay, KeepAwakeDisplay));
    note(
        QStringLiteral("Also in the tray icon's menu and under the focus ring. Closing the lid may still suspend "
                       "the computer."));

    section(QStringLiteral("Insights"));
    // A function is passed instead of a finished text, so the total can be computed again later.
    // The dash marks a missing controller, which keeps it distinct from a real total of zero.
    valueRow(QStringLiteral("Focused today"), [focus] {
        return focus ? QString::fromStdString(DurationFormatter::shortText(focus->insights().focusSecondsToday))
                     : QStringLiteral("\u2014");
    })->setObjectName(QStringLiteral("focusedToday"));
    valueRow(QStringLiteral("This week"), [focus] {
        return focus ? QString::fromStdString(DurationFormatter::shortText(focus->insights().focusSecondsThisWeek))
                     : QStringLiteral("\u2014");
    });
    valueRow(QStringLiteral("Current streak"), [focus] {
        return focus ? streakText(focus->insights().streakDays) : QStringLiteral("\u2014");
    })->setObjectName(QStringLiteral("streak"));
    valueRow(QStringLiteral("Sessions recorded"), [focus] {
        return QString::number(focus ? focus->sessions().size() : 0);
    })->setObjectName(QStringLiteral("sessionsRecorded"));
    QPushButton* clearHistory =
        SettingsStyle::button(QStringLiteral("Clear Focus History\u2026"), SettingsStyle::Role::destructive);
    clearHistory->setObjectName(QStringLiteral("clearFocusHistory"));
    connect(clearHistory, &QPushButton::clicked, this, [focus] {
        // The order matters: without a controller no question is asked, and an empty std::function
        // is caught before the call, which would otherwise throw. The first pair of parentheses
        // fetches the function, the second runs it and shows the dialog.
        if (focus && askToClearHistory() && askToClearHistory()()) focus->clearHistory();
    });
    // With no recorded sessions there is nothing to clear, so the button is disabled and the
    // question cannot be reached by a click.
    enableWhen(clearHistory, [focus] { return focus && !focus->sessions().empty(); });
    buttonRow({}, {clearHistory});
    // Both signals are needed: the totals and the streak come from insights(), while the session
    // count and the clear button's state come from sessions().
    follow(focus, &FocusController::insightsChanged);
    follow(focus, &FocusController::sessionsChanged);

    section(QStringLiteral("Tasks"));
    valueRow(QStringLiteral("Planned for today"), [tasks] {
        return QString::number(tasks ? tasks->openToday().size() : 0);
    })->setObjectName(QStringLiteral("plannedToday"));
    valueRow(QStringLiteral("In the Inbox"), [tasks] {
        // The Inbox count is worked out from the full task list on each reading, with the calendar
        // current at that moment.
        return QString::number(tasks ? TaskPlanner::inbox(tasks->tasks(), Calendar::current()).size() : 0);
    })->setObjectName(QStringLiteral("inbox"));
    valueRow(QStringLiteral("Completed today"), [tasks] {
        return QString::number(tasks ? tasks->completedToday() : 0);
    })->setObjectName(QStringLiteral("completedToday"));
    toggle(QStringLiteral("Peek in the brimlet when a task reminder is due"),
           BRIMLET_PREF(prefs, reminderPeek, ReminderPeek));
    QPushButton* dataFolder = SettingsStyle::button(QStringLiteral("Show Data Folder"));
    connect(dataFolder, &QPushButton::clicked, this,
            [] { Platform::workspace().openPath(BrimletPaths::dataDirectory().string()); });
    QPushButton* removeCompleted = SettingsStyle::button(QStringLiteral("Remove Completed Tasks"));
    removeCompleted->setObjectName(QStringLiteral("removeCompleted"));
    // Decided once, as the pointer does not change while the page exists. The number of completed
    // tasks plays no part in it.
    removeCompleted->setEnabled(tasks != nullptr);
    connect(removeCompleted, &QPushButton::clicked, this, [tasks] {
        if (tasks) tasks->clearCompleted();
    });
    buttonRow({dataFolder}, {removeCompleted});
    note(
        QStringLiteral("Tasks, notes and focus sessions are stored as plain JSON and Markdown files on this "
                       "computer."));
    follow(tasks, &TaskStore::tasksChanged);

    section(QStringLiteral("Reminders"));
    toggle(QStringLiteral("Sync tasks with a \u201CBrimletBrimlet\u201D reminders list in your calendars folder"),
           BRIMLET_PREF(prefs, remindersSync, RemindersSync));
    // The row takes a single control, so the spinner and the status text are packed into one
    // widget with no margins of its own.
    auto* status = new QWidget;
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(6);
    auto* spinner = new QProgressBar;
    // Setting minimum and maximum both to 0 puts a Qt progress bar into its busy state, which
    // shows activity without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(36, 4);
    spinner->setStyleSheet(
        QStringLiteral("QProgressBar { background: rgba(255,255,255,0.1); border: none; border-radius: 2px; }"
                       "QProgressBar::chunk { background: rgba(255,255,255,0.6); border-radius: 2px; }"));
    statusLayout->addWidget(spinner);
    QLabel* statusText = SettingsStyle::label(QString(), SettingsStyle::Text::secondary);
    statusText->setObjectName(QStringLiteral("syncStatus"));
    statusLayout->addWidget(statusText);
    QWidget* statusRow = labeledRow(QStringLiteral("Status"), status);
    QLabel* list = valueRow(QStringLiteral("List"), [sync] {
        // The account is tested before it is dereferenced below. The empty text is not seen,
        // because the refresh callback hides this row in the same cases.
        if (!sync || !sync->listAccount()) return QString();
        return listSummary(sync->listIsLocal(), *sync->listAccount(), sync->openReminders());
    });
    // valueRow() returns only the value label. Its parent is kept so that hiding the row takes the
    // caption away as well.
    QWidget* listRow = list->parentWidget();
    QWidget* local = warning(QStringLiteral(
        "This list is only on this computer, so your phone can't see it. Keep the calendars folder in sync with "
        "your CalDAV account, delete the \u201CBrimletBrimlet\u201D list, then click Sync Now: BrimletBrimlet makes "
        "a new one and puts your tasks in it."));
    QPushButton* syncNow = SettingsStyle::button(QStringLiteral("Sync Now"));
    syncNow->setObjectName(QStringLiteral("syncNow"));
    CalendarService* calendar = services_.calendar;
    connect(syncNow, &QPushButton::clicked, this, [sync, calendar] {
        if (!sync) return;
        // Refused access here means the calendars folder cannot be read: let the user pick one.
        if (std::holds_alternative<RemindersSync::Denied>(sync->state())) {
            if (calendar) calendar->requestAccess();
            // This click ends here and starts no sync of its own.
            return;
        }
        sync->refreshAndSync();
    });
    QPushButton* openReminders = SettingsStyle::button(QStringLiteral("Open Reminders"));
    openReminders->setEnabled(calendar != nullptr);
    connect(openReminders, &QPushButton::clicked, this, [calendar] {
        if (calendar) calendar->openRemindersApp();
    });
    QWidget* buttons = buttonRow({syncNow}, {openReminders});
    // The widget and service pointers are copied because these locals are gone by the time the
    // callback runs later. Only prefs is held by reference, and it refers to the object, not to a
    // local.
    onRefresh([=, &prefs] {
        bool on = prefs.remindersSync();
        statusRow->setVisible(on);
        buttons->setVisible(on);
        listRow->setVisible(on && sync && sync->listAccount().has_value());
        // With syncing on and no account known, the status and the buttons show alone. A known
        // account adds the list row, and a local list adds this warning as well.
        local->setVisible(on && sync && sync->listAccount().has_value() && sync->listIsLocal());
        // The preference is not tested here, since the spinner sits inside the status row and
        // disappears with it.
        spinner->setVisible(sync && sync->isSyncing());
        statusText->setText(sync ? QString::fromStdString(sync->statusText()) : QStringLiteral("Unavailable"));
        bool denied = sync && std::holds_alternative<RemindersSync::Denied>(sync->state());
        // This label and the click handler test the same Denied state. Change them together, or
        // the button will announce one action and perform the other.
        syncNow->setText(denied ? QStringLiteral("Choose Folder\u2026") : QStringLiteral("Sync Now"));
        syncNow->setEnabled(sync && !sync->isSyncing());
    });
    note(
        QStringLiteral("Only reminders in the \u201CBrimletBrimlet\u201D list become tasks: on your phone, add them "
                       "to that list (synced through your CalDAV account). Reminders in your other lists show in "
                       "the Calendar tab instead. Titles, days, times and done status go both ways; deadlines and "
                       "repeats stay in BrimletBrimlet. BrimletBrimlet checks for changes every minute and whenever "
                       "the brimlet opens. A reminder without a date lands in the Inbox."));
    follow(sync, &RemindersSync::changed);
    finish();
}

}  // namespace brimlet
