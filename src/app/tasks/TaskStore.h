#pragma once

#include <QObject>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit/Debouncer.h"
#include "app/kit/RepeatingTimer.h"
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
// the change to what is there. Nothing is saved without the file's lock, and
// the main thread never waits for it: while another process holds it, the
// change shows at once and is saved when the lock frees. A change whose save
// failed (a full disk, the lock held too long) stays in the list, is tried
// again, and survives reloads until it is saved or discarded; saveProblem()
// says why. Main thread only.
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

    // Due reminders: a check now, then every 15 s while an open task's
    // reminder is still to come (no timer runs while none is).
    void startReminderChecks();
    void checkReminders();
    bool checksRemindersOnTimer() const { return reminderTimer_.isRunning(); }
    Date lastReminderCheck() const { return lastReminderCheck_; }
    // Stores the last check's time (at quit; a check stores it only when a
    // reminder came due).
    void saveReminderCheck();

    // Reads tasks.json again after another process changed it; changes not
    // yet saved are kept over it.
    void reloadFromDisk();

    // Changes shown but not yet on the disk.
    bool hasUnsavedChanges() const { return base_.has_value(); }
    // Why the last save failed, "" while nothing failed (a wait for the lock
    // is no failure until it lasts longer than the lock's usual wait).
    const std::string& saveProblem() const { return saveProblem_; }
    // Tries to save what is unsaved now, once, waiting up to `wait` for the lock.
    void saveNow(std::chrono::milliseconds wait = FileLock::defaultWait);
    // Gives up the unsaved changes: the list becomes the file's again.
    void discardUnsavedChanges();
    // At quit: saves, else writes the list beside tasks.json
    // ("tasks.json.unsaved-<UTC time>") so nothing is lost.
    void saveBeforeQuit();
    // Between two tries of a failed save.
    static constexpr double retryDelay = 2;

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
    // saveProblem() or hasUnsavedChanges() changed.
    void saveStateChanged();

private:
    // The list becomes `tasks`; publish() also announces it.
    void adopt(std::vector<TaskItem> tasks);
    // Runs the reminder timer exactly while a reminder is still to come.
    void followReminders();
    void publish(std::vector<TaskItem> tasks, bool animated);
    std::expected<void, std::string> save(const FileLock& held);
    // The lock when it is free now; nothing while another holds it. A lock
    // that cannot be had at all (no folder) is a failed save.
    std::optional<FileLock> tryLockFile(bool* busy = nullptr);
    // Unsaved changes: saves them over the file as it is now.
    void flush(const FileLock& held);
    // Unsaved changes: saves now when the lock is free, else off the main thread when it frees.
    void saveWhenPossible();
    // The file's list just loaded, with the unsaved changes laid over it.
    std::vector<TaskItem> keepingUnsaved(std::vector<TaskItem> disk);
    void waitForLock();
    void saveFailed(const std::string& problem);
    void setSaveProblem(std::string problem);
    void scheduleRetry();
    std::vector<TaskItem> load();
    bool fileChangedSinceLastAccess() const;
    void persistDeleted();
    // Takes the file's list, with unsaved changes laid over it; whether it differed.
    bool adoptFile();
    // Before a list read from the file replaces ours.
    void queueDroppedReminders(const std::vector<TaskItem>& loaded);

    BrimletDataStore store_;
    DefaultsStore& defaults_;
    std::vector<TaskItem> tasks_;
    std::vector<TaskItem> spare_;  // the list before the last change: storage for the next one
    std::set<std::string> deletedReminderIDs_;
    Date lastReminderCheck_;
    RepeatingTimer reminderTimer_;
    bool remindersStarted_ = false;
    std::optional<FileIO::FileStamp> knownStamp_;  // tasks.json as last read or written here
    TaskFileText fileText_;                        // the list's file text, task by task
    // While changes are unsaved: the file's list they were made over.
    std::optional<std::vector<TaskItem>> base_;
    std::string saveProblem_;
    bool waitingForLock_ = false;
    Debouncer retry_;
};

}  // namespace brimlet
