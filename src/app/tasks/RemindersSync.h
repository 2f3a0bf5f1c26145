#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/kit/Debouncer.h"
#include "app/kit/RepeatingTimer.h"
#include "core/storage/Date.h"
#include "core/storage/Signal.h"
#include "core/tasks/ReminderSnapshot.h"
#include "core/tasks/TaskItem.h"
#include "platform/ReminderStore.h"

namespace brimlet {

class Preferences;
class TaskStore;

// Keeps the task list and the reminders list "BrimletBrimlet" in step, both
// ways, while the preference remindersSync is on. A run fetches the list off
// the main thread, merges it with the tasks, writes the differences as one
// batch and hands the merged list back to the task store. A fetch that could
// not read everything never reaches the merge, so a partial read never
// deletes a task; a batch that meets a peer's edit is dropped and run again.
class RemindersSync final : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view listTitle = "BrimletBrimlet";
    static constexpr std::string_view listColor = "#FFCC00";  // the system yellow
    static constexpr std::string_view calendarIDKey = "reminders.calendarID";
    static constexpr std::string_view lastSyncKey = "reminders.lastSync";

    struct Off {};
    struct Synced {
        Date date;
    };
    struct Failed {
        std::string message;
    };
    struct WaitingForAccess {};
    struct Denied {};
    using State = std::variant<Off, Synced, Failed, WaitingForAccess, Denied>;

    RemindersSync(TaskStore& tasks, Preferences& prefs, ReminderStore& store, QObject* parent = nullptr);
    ~RemindersSync() override;

    // Wires the triggers and, when the preference is on, enables the sync.
    void start();
    void refreshAndSync();
    // A panel opened: refreshes when the last refresh is over 15 s old.
    void brimletOpened();
    void syncNow();

    const State& state() const { return state_; }
    std::string statusText() const;
    bool isSyncing() const { return isSyncing_; }
    const std::optional<std::string>& listAccount() const { return listAccount_; }
    bool listIsLocal() const { return listIsLocal_; }
    std::optional<int> openReminders() const { return openReminders_; }

    // The calendar of every run; tests replace it.
    std::function<Calendar()> calendar = [] { return Calendar::current(); };
    std::function<Date()> clock;  // the task store's, unless a test sets one
    // Seconds from waking to the sync, so the network and mounts are back first.
    double wakeDelay = 8.0;

Q_SIGNALS:
    // state, isSyncing, the list's account or the open count changed.
    void changed();
    // A run ended (synced, failed or discarded); tests wait for it.
    void runFinished();

public Q_SLOTS:
    // logind's PrepareForSleep: waking (false) syncs wakeDelay later.
    void prepareForSleep(bool sleeping);

private:
    void scheduleSync(double seconds);
    void enable();
    void disable();
    void begin();
    std::optional<ReminderList> syncedList();
    void adopt(const ReminderList& list);
    void finish(ReminderStore::FetchResult remote, const std::string& listID, const std::vector<TaskItem>& before,
                const std::set<std::string>& deleted);
    void commitPlan(const std::string& listID, std::vector<TaskItem> planned, std::vector<TaskItem> create,
                    std::vector<TaskItem> update, std::vector<std::string> deletes,
                    const std::set<std::string>& deleted, Date now);
    void end();
    void setState(State state);

    TaskStore& tasks_;
    Preferences& prefs_;
    ReminderStore& store_;
    Debouncer debouncer_;
    RepeatingTimer timer_;
    bool running_ = false;
    bool again_ = false;
    bool isSyncing_ = false;
    Date lastRefresh_ = Date::distantPast();
    State state_ = Off{};
    std::optional<std::string> listAccount_;
    bool listIsLocal_ = false;
    std::optional<int> openReminders_;
    Subscription prefsObserver_;
    bool lastEnabled_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace brimlet
