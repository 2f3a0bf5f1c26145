#include "app/tasks/RemindersSync.h"

#include <QDBusConnection>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "app/kit/Formatters.h"
#include "app/tasks/TaskStore.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletDateCoding.h"
#include "core/tasks/ReminderSyncLogic.h"

namespace brimlet {

namespace {

constexpr double changeDelay = 2.0;      // a local task change
constexpr double storeDelay = 1.0;       // the reminders folder changed
constexpr double againDelay = 0.5;       // a request came during a run
constexpr double openRefreshGap = 15.0;  // panel openings refresh at most this often
constexpr double period = 60.0;

const std::string couldNotFindList = "Couldn\u2019t find or make the \u201CBrimletBrimlet\u201D list.";
const std::string couldNotReadList =
    "Couldn\u2019t read the \u201CBrimletBrimlet\u201D list. Trying again in a minute.";

ReminderWrite writeFor(const TaskItem& task, const Calendar& calendar) {
    auto due = ReminderSyncLogic::due(task, calendar);
    return {task.id, task.reminderID, task.title, task.isDone, task.completedAt, due.date, due.hasTime};
}

}  // namespace

RemindersSync::RemindersSync(TaskStore& tasks, Preferences& prefs, ReminderStore& store, QObject* parent)
    : QObject(parent), tasks_(tasks), prefs_(prefs), store_(store), debouncer_(this) {
    clock = [] { return TaskStore::currentTime(); };
}

RemindersSync::~RemindersSync() {
    *alive_ = false;
    store_.onChange = nullptr;
}

void RemindersSync::start() {
    QPointer<RemindersSync> self(this);
    tasks_.onChange = [self] {
        if (self) self->scheduleSync(changeDelay);
    };
    store_.onChange = [self] {
        if (self) self->scheduleSync(storeDelay);
    };
    // Waking from sleep: logind on the system bus, when there is one.
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected())
        system.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                       "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
    lastEnabled_ = prefs_.remindersSync();
    prefsObserver_ = prefs_.remindersSyncChanged().subscribe([self](const bool& on) {
        // Acted on a later turn, once the value is stored; equal values do nothing.
        QTimer::singleShot(0, self, [self, on] {
            if (!self || on == self->lastEnabled_) return;
            self->lastEnabled_ = on;
            if (on)
                self->enable();
            else
                self->disable();
        });
    });
    if (prefs_.remindersSync()) enable();
}

void RemindersSync::prepareForSleep(bool sleeping) {
    if (sleeping) return;
    QPointer<RemindersSync> self(this);
    debouncer_.schedule(wakeDelay, [self] {
        if (self) self->refreshAndSync();
    });
}

void RemindersSync::scheduleSync(double seconds) {
    if (!prefs_.remindersSync()) return;
    QPointer<RemindersSync> self(this);
    debouncer_.schedule(seconds, [self] {
        if (self) self->syncNow();
    });
}

void RemindersSync::brimletOpened() {
    if (!prefs_.remindersSync()) return;
    Date now = clock();
    if (now.secondsSince(lastRefresh_) <= openRefreshGap) return;
    lastRefresh_ = now;
    QPointer<RemindersSync> self(this);
    QTimer::singleShot(400, this, [self] {
        if (self) self->refreshAndSync();
    });
}

void RemindersSync::enable() {
    // The folder store asks no permission; its default place is made here,
    // a configured one never is.
    store_.prepare();
    begin();
}

void RemindersSync::begin() {
    if (!prefs_.remindersSync()) return;
    refreshAndSync();
    QPointer<RemindersSync> self(this);
    timer_.start(period, 10, false, [self] {
        if (self) self->refreshAndSync();
    });
}

void RemindersSync::disable() {
    timer_.stop();
    debouncer_.cancel();
    listAccount_.reset();
    listIsLocal_ = false;
    openReminders_.reset();
    setState(Off{});
}

void RemindersSync::refreshAndSync() {
    if (prefs_.remindersSync()) lastRefresh_ = clock();
    syncNow();
}

void RemindersSync::setState(State state) {
    state_ = std::move(state);
    Q_EMIT changed();
}

std::string RemindersSync::statusText() const {
    struct Text {
        std::string operator()(const Off&) const { return "Off"; }
        std::string operator()(const Synced& synced) const {
            return "Synced " + Formatters::time().format(synced.date);
        }
        std::string operator()(const Failed& failed) const { return "Sync failed: " + failed.message; }
        std::string operator()(const WaitingForAccess&) const { return "Waiting for access to Reminders\u2026"; }
        std::string operator()(const Denied&) const { return "BrimletBrimlet isn\u2019t allowed to use Reminders."; }
    };
    return std::visit(Text{}, state_);
}

std::optional<ReminderList> RemindersSync::syncedList() {
    // An unreadable or missing root is never taken for "the list is gone":
    // nothing is adopted or made until the folder can be listed.
    auto lists = store_.lists();
    if (!lists) return std::nullopt;
    auto stored = prefs_.defaults().object(calendarIDKey);
    // A list that cannot be written is passed over, also the stored one (it
    // may have been adopted before it became read-only): every run into it
    // would fail.
    if (stored && stored->asString()) {
        for (const auto& list : *lists)
            if (list.id == *stored->asString() && list.allowsContentModifications) return list;
    }
    for (const auto& list : *lists) {
        if (list.title == listTitle && list.allowsContentModifications) {
            adopt(list);
            return list;
        }
    }
    auto made = store_.createList(listTitle, listColor);
    if (!made) return std::nullopt;
    adopt(*made);
    return *made;
}

void RemindersSync::adopt(const ReminderList& list) {
    auto stored = prefs_.defaults().object(calendarIDKey);
    if (stored && stored->asString() && *stored->asString() == list.id) return;
    // The links stay: forgetting the last sync makes the merge keep each task
    // whose reminder is in the adopted list and unlink (and re-create) only
    // the others, so a renamed list never duplicates everything.
    prefs_.defaults().remove(lastSyncKey);
    prefs_.defaults().set(calendarIDKey, JSONValue(list.id));
}

void RemindersSync::syncNow() {
    if (!prefs_.remindersSync()) return;
    if (running_) {
        again_ = true;
        return;
    }
    // The merge starts from tasks.json as it is, not from a list another
    // process has replaced since.
    tasks_.refreshIfFileChanged();
    std::optional<ReminderList> list;
    if (!store_.isAvailable() || !(list = syncedList())) {
        setState(Failed{couldNotFindList});
        Q_EMIT runFinished();
        return;
    }
    running_ = true;
    isSyncing_ = true;
    Q_EMIT changed();
    std::string listID = list->id;
    std::vector<TaskItem> before = tasks_.tasks();
    std::set<std::string> deleted = tasks_.deletedReminderIDs();
    listAccount_ = list->account.empty() ? std::nullopt : std::optional(list->account);
    listIsLocal_ = list->isLocal;
    QPointer<RemindersSync> self(this);
    store_.fetch(listID, calendar(), [self, listID, before, deleted](ReminderStore::FetchResult remote) {
        if (self) self->finish(std::move(remote), listID, before, deleted);
    });
}

void RemindersSync::finish(ReminderStore::FetchResult remote, const std::string& listID,
                           const std::vector<TaskItem>& before, const std::set<std::string>& deleted) {
    if (!remote) {
        setState(Failed{couldNotReadList});
        return end();
    }
    if (tasks_.tasks() != before || tasks_.deletedReminderIDs() != deleted) {
        again_ = true;
        return end();
    }
    openReminders_ = static_cast<int>(
        std::count_if(remote->begin(), remote->end(), [](const ReminderSnapshot& r) { return !r.isCompleted; }));
    Date now = clock();
    std::optional<Date> lastSync;
    if (auto stored = prefs_.defaults().object(lastSyncKey); stored && stored->asString())
        lastSync = BrimletDateCoding::date(*stored->asString());
    auto plan = ReminderSyncLogic::merge(before, *remote, deleted, lastSync, now, calendar());
    commitPlan(listID, std::move(plan.tasks), std::move(plan.create), std::move(plan.update), std::move(plan.deleteIDs),
               deleted, now);
}

void RemindersSync::commitPlan(const std::string& listID, std::vector<TaskItem> planned, std::vector<TaskItem> create,
                               std::vector<TaskItem> update, std::vector<std::string> deletes,
                               const std::set<std::string>& deleted, Date now) {
    Calendar cal = calendar();
    std::vector<ReminderWrite> writes;
    for (const auto& task : create) {
        ReminderWrite write = writeFor(task, cal);
        write.reminderID.reset();
        writes.push_back(std::move(write));
    }
    for (const auto& task : update)
        if (task.reminderID) writes.push_back(writeFor(task, cal));
    QPointer<RemindersSync> self(this);
    auto before = tasks_.tasks();
    size_t createCount = create.size();
    store_.commit(listID, std::move(writes), std::move(deletes), cal, now,
                  [self, planned = std::move(planned), deleted, now, before,
                   createCount](ReminderStore::CommitResult result) mutable {
                      if (!self) return;
                      if (!result) {
                          // A peer's edit since the fetch: nothing was written; run again on fresh data.
                          if (result.error().conflict)
                              self->again_ = true;
                          else
                              self->setState(Failed{result.error().message});
                          return self->end();
                      }
                      auto link = [&](std::vector<TaskItem>& list) {
                          for (const auto& [taskID, reminderID] : *result) {
                              auto it = std::find_if(list.begin(), list.end(),
                                                     [&](const TaskItem& task) { return task.id == taskID; });
                              if (it != list.end()) it->reminderID = reminderID;
                          }
                      };
                      if (self->tasks_.tasks() != before) {
                          // A local edit landed during the commit: keep it, link the reminders
                          // just made (so the next run does not import them as new tasks) and
                          // let the next run merge the rest.
                          auto current = self->tasks_.tasks();
                          link(current);
                          self->tasks_.applySync(std::move(current), deleted);
                          self->again_ = true;
                          return self->end();
                      }
                      link(planned);
                      // A repeating reminder that moved on is now unlinked: the next run
                      // brings its next occurrence in as a task.
                      if (result->size() > createCount) self->again_ = true;
                      self->tasks_.applySync(std::move(planned), deleted);
                      self->prefs_.defaults().set(lastSyncKey, JSONValue(BrimletDateCoding::string(now)));
                      self->setState(Synced{now});
                      self->end();
                  });
}

void RemindersSync::end() {
    running_ = false;
    isSyncing_ = false;
    Q_EMIT changed();
    Q_EMIT runFinished();
    if (again_) {
        again_ = false;
        scheduleSync(againDelay);
    }
}

}  // namespace brimlet
