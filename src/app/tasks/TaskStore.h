#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/RepeatingTimer.h"
#include "app/tasks/TaskFileText.h"
#include "core/storage/BrimletDataStore.h"
#include "core/storage/Date.h"
#include "core/storage/FileIO.h"
#include "core/storage/FileLock.h"
#include "core/tasks/TaskItem.h"
#include "core/tasks/TaskRepeat.h"
#include "core/text/Calendar.h"

namespace brimlet {

class DefaultsStore;

// The application's one task list. Every change goes through mutate(): the
// body edits a copy; a copy that differs is published (tasksChanged), saved
// to tasks.json and announced (onChange). Other processes (the MCP server)
// write tasks.json too: a change never saves over a file someone else wrote
// since the store last read or wrote it; the store reads it again and applies
// the change to what is there. Nothing is changed without the file's lock: a
// change that cannot have it in time is not made, with a beep. Main thread only.
class TaskStore final : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view lastReminderCheckKey = "tasks.lastReminderCheck";
    static constexpr std::string_view deletedReminderIDsKey = "tasks.deletedReminderIDs";
    static constexpr double reminderInterval = 15;  // seconds between due-reminder checks

    // Loads tasks.json (bringing older files up to date, saved once if so) and
    // the reminder bookkeeping from `defaults`; checks nothing, starts nothing.
    TaskStore(const BrimletDataStore& store, DefaultsStore& defaults, QObject* parent = nullptr);

    // The list in stored order; views derive their own orders.
    const std::vector<TaskItem>& tasks() const { return tasks_; }
    const TaskItem* task(std::string_view id) const;

    // Called for each task whose reminder time has come, once.
    std::function<void(const TaskItem&)> onReminderDue;
    // Called after every local change that was published and saved (not for sync results).
    std::function<void()> onChange;

    // The one change path: `body` edits a copy of the list.
    void mutate(bool animated, const std::function<void(std::vector<TaskItem>&)>& body);

    // User operations.
    // Parses dates out of the text; `defaultDay` plans it when the text names
    // no day and no time. The added task, or nothing for an empty title.
    std::optional<TaskItem> add(std::string_view typed, std::optional<Date> defaultDay = std::nullopt);
    void toggle(const TaskItem& task);
    void rename(const TaskItem& task, std::string_view title);
    void setReminder(const TaskItem& task, std::optional<Date> at);
    void setDeadline(const TaskItem& task, std::optional<Date> deadline);
    void setRepeat(const TaskItem& task, std::optional<TaskRepeat> rule);
    void schedule(std::string_view id, std::optional<Date> day);
    void snooze(const TaskItem& task, Date until);
    // `shown` is the list as one view shows it; moves the rows at `offsets` to
    // before `toOffset` (offsets outside the list are ignored).
    void reorder(const std::vector<TaskItem>& shown, const std::set<size_t>& offsets, size_t toOffset);
    void remove(const TaskItem& task);
    void clearCompleted();

    // Queries.
    std::vector<TaskItem> openToday() const;
    int completedToday() const;

    // Due reminders: a check now, then every 15 s.
    void startReminderChecks();
    void checkReminders();
    Date lastReminderCheck() const { return lastReminderCheck_; }
    // Stores the last check's time (at quit; a check stores it only when a
    // reminder came due).
    void saveReminderCheck();

    // Reads tasks.json again after another process changed it.
    void reloadFromDisk();

    // The reminders sync's entry points: neither calls onChange.
    const std::set<std::string>& deletedReminderIDs() const { return deletedReminderIDs_; }
    void applySync(std::vector<TaskItem> tasks, const std::set<std::string>& deletedHandled);
    // Reloads when another process wrote tasks.json since the store last read
    // or wrote it (then publishes and calls onChange); true when it did.
    bool refreshIfFileChanged();
    void unlinkReminders();

    // Now, to the millisecond: the precision tasks.json keeps, so a list read
    // back equals the list that was saved.
    static Date currentTime();

    // The clock and calendar of every operation; tests replace them.
    std::function<Date()> clock = [] { return currentTime(); };
    std::function<Calendar()> calendar = [] { return Calendar::current(); };

Q_SIGNALS:
    // The published list changed; `animated` asks the views to animate it.
    void tasksChanged(bool animated);

private:
    // The list becomes `tasks`; publish() also announces it.
    void adopt(std::vector<TaskItem> tasks);
    void publish(std::vector<TaskItem> tasks, bool animated);
    void save(const FileLock& held);
    std::optional<FileLock> lockFile() const;
    std::vector<TaskItem> load();
    bool fileChangedSinceLastAccess() const;
    void persistDeleted();
    // Before a list read from the file replaces ours.
    void queueDroppedReminders(const std::vector<TaskItem>& loaded);

    BrimletDataStore store_;
    DefaultsStore& defaults_;
    std::vector<TaskItem> tasks_;
    std::vector<TaskItem> spare_;  // the list before the last change: storage for the next one
    std::set<std::string> deletedReminderIDs_;
    Date lastReminderCheck_;
    RepeatingTimer reminderTimer_;
    std::optional<FileIO::FileStamp> knownStamp_;  // tasks.json as last read or written here
    TaskFileText fileText_;                        // the list's file text, task by task
};

}  // namespace brimlet
