#include "app/tasks/TaskStore.h"

#include <algorithm>
#include <unordered_set>

#include "app/shell/Haptics.h"
#include "app/shell/Notifier.h"
#include "core/settings/DefaultsStore.h"
#include "core/storage/BrimletDateCoding.h"
#include "core/tasks/TaskDateParser.h"
#include "core/tasks/TaskListLogic.h"
#include "core/tasks/TaskPlanner.h"
#include "platform/Platform.h"
#include "platform/SystemLog.h"

namespace brimlet {

namespace {

constexpr double reminderLookBack = 43'200;  // 12 hours: older missed reminders never fire

std::optional<Date> storedDate(const DefaultsStore& defaults, std::string_view key) {
    auto value = defaults.object(key);
    if (!value) return std::nullopt;
    if (const std::string* text = value->asString()) return BrimletDateCoding::date(*text);
    if (const double* seconds = value->asNumber()) return Date::fromSecondsSince1970Checked(*seconds);
    return std::nullopt;
}

// The texts of the stored array; an element of another type is passed over,
// never a reason to forget the others.
std::set<std::string> storedStrings(const DefaultsStore& defaults, std::string_view key) {
    std::set<std::string> strings;
    auto value = defaults.object(key);
    if (!value) return strings;
    if (const auto* array = value->asArray())
        for (const auto& element : *array)
            if (const std::string* text = element.asString()) strings.insert(*text);
    return strings;
}

}  // namespace

TaskStore::TaskStore(const BrimletDataStore& store, DefaultsStore& defaults, QObject* parent)
    : QObject(parent), store_(store), defaults_(defaults) {
    Date now = clock();
    Calendar cal = calendar();
    Date stored = storedDate(defaults_, lastReminderCheckKey).value_or(now);
    lastReminderCheck_ = std::max(stored, now.adding(-reminderLookBack));
    deletedReminderIDs_ = storedStrings(defaults_, deletedReminderIDsKey);
    std::vector<TaskItem> loaded = load();
    if (TaskListLogic::migrateLegacy(loaded, now, cal)) {
        // Migrated and saved under the lock, from the file as it is then;
        // without the lock, migrated here only and saved by the next change.
        if (auto held = lockFile()) {
            loaded = load();
            TaskListLogic::migrateLegacy(loaded, now, cal);
            adopt(std::move(loaded));
            save(*held);
            return;
        }
    }
    adopt(std::move(loaded));
}

Date TaskStore::currentTime() {
    return Date(std::chrono::floor<std::chrono::milliseconds>(Date::now().timePoint()));
}

const TaskItem* TaskStore::task(std::string_view id) const {
    auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](const TaskItem& task) { return task.id == id; });
    return it == tasks_.end() ? nullptr : &*it;
}

std::vector<TaskItem> TaskStore::load() {
    std::vector<TaskItem> loaded = store_.loadTasks();
    knownStamp_ = FileIO::stampOf(store_.files().url(BrimletFile::tasks));
    return loaded;
}

void TaskStore::save(const FileLock& held) {
    // A failed save is ignored: the list keeps the change and the next change
    // writes the whole file again.
    const JSONFileStore& files = store_.files();
    // Only the tasks that changed since the last save are encoded again.
    auto text = fileText_.text(tasks_);
    if (!text) return;
    auto saved = files.saveJSONText(std::move(*text), BrimletFile::tasks, held,
                                    [](JSONView json) { return fromJSON<std::vector<TaskItem>>(json).has_value(); });
    if (saved) knownStamp_ = FileIO::stampOf(files.url(BrimletFile::tasks));
}

std::optional<FileLock> TaskStore::lockFile() const {
    // Nothing is written without the lock (no folder can be made, a writer
    // stuck past the wait): a write read before it could lose another's change.
    auto held = store_.files().lock(BrimletFile::tasks);
    if (!held) {
        SystemLog::write("BrimletBrimlet: tasks.json was not changed: " + held.error());
        return std::nullopt;
    }
    return std::move(*held);
}

void TaskStore::queueDroppedReminders(const std::vector<TaskItem>& loaded) {
    // Another process (the MCP server) deleted a linked open task: its
    // reminder goes as it would for a delete here, or the next sync would
    // bring it back.
    auto isLinkedOpen = [](const TaskItem& task) { return task.reminderID && !task.isDone; };
    if (std::none_of(tasks_.begin(), tasks_.end(), isLinkedOpen)) return;
    std::unordered_set<std::string_view> kept;
    kept.reserve(loaded.size());
    for (const auto& task : loaded) kept.insert(task.id);
    bool queued = false;
    for (const auto& task : tasks_) {
        if (!isLinkedOpen(task) || kept.contains(task.id)) continue;
        queued = deletedReminderIDs_.insert(*task.reminderID).second || queued;
    }
    if (queued) persistDeleted();
}

bool TaskStore::refreshIfFileChanged() {
    if (!fileChangedSinceLastAccess()) return false;
    std::vector<TaskItem> loaded = load();
    if (loaded == tasks_) return false;
    queueDroppedReminders(loaded);
    publish(std::move(loaded), true);
    if (onChange) onChange();
    return true;
}

bool TaskStore::fileChangedSinceLastAccess() const {
    return FileIO::stampOf(store_.files().url(BrimletFile::tasks)) != knownStamp_;
}

void TaskStore::adopt(std::vector<TaskItem> tasks) {
    fileText_.follow(tasks_, tasks);
    tasks_ = std::move(tasks);
}

void TaskStore::publish(std::vector<TaskItem> tasks, bool animated) {
    adopt(std::move(tasks));
    Q_EMIT tasksChanged(animated);
}

void TaskStore::mutate(bool animated, const std::function<void(std::vector<TaskItem>&)>& body) {
    // Another process wrote the file since: the change applies to its list.
    // The lock keeps other writers out from this read to the rename.
    auto held = lockFile();
    if (!held) {
        Platform::sounds().beep();  // the change is not made, and the list shows it
        return;
    }
    std::optional<std::vector<TaskItem>> fresh;
    if (fileChangedSinceLastAccess()) {
        fresh = load();
        queueDroppedReminders(*fresh);
    }
    const std::vector<TaskItem>& base = fresh ? *fresh : tasks_;
    // The copy the body changes is made over the list before the last
    // change, whose strings are reused rather than allocated again.
    spare_ = base;
    body(spare_);
    if (spare_ == base) {
        if (fresh && *fresh != tasks_) {
            publish(std::move(*fresh), true);
            if (onChange) onChange();
        }
        return;
    }
    fileText_.follow(tasks_, spare_);
    std::swap(tasks_, spare_);
    Q_EMIT tasksChanged(animated);
    save(*held);
    held.reset();
    if (onChange) onChange();
}

std::optional<TaskItem> TaskStore::add(std::string_view typed, std::optional<Date> defaultDay) {
    Date now = clock();
    Calendar cal = calendar();
    ParsedTaskInput parsed = TaskDateParser::parse(typed, now, cal);
    std::optional<Date> day = parsed.day;
    if (!day && !parsed.remindAt) {
        if (defaultDay)
            day = defaultDay;
        else if (parsed.repeatRule)
            day = now;
    }
    std::string title = TaskListLogic::normalizedTitle(parsed.title).empty() ? std::string(typed) : parsed.title;
    std::optional<TaskItem> added;
    mutate(true, [&](std::vector<TaskItem>& tasks) {
        added = TaskListLogic::add(title, parsed.remindAt, day, parsed.deadline, parsed.repeatRule, tasks, now, cal);
    });
    if (parsed.remindAt) Notifier::shared().requestAuthorization();
    return added;
}

void TaskStore::toggle(const TaskItem& task) {
    Date now = clock();
    Calendar cal = calendar();
    std::string id = task.id;
    const TaskItem* before = this->task(id);
    bool wasDone = before && before->isDone;
    mutate(true, [&](std::vector<TaskItem>& tasks) { TaskListLogic::toggle(id, tasks, now, cal); });
    const TaskItem* after = this->task(id);
    if (after && after->isDone && !wasDone) Haptics::levelChange();
}

void TaskStore::rename(const TaskItem& task, std::string_view title) {
    std::string cleaned = TaskListLogic::normalizedTitle(title);
    if (cleaned.empty()) return;
    Date now = clock();
    mutate(false, [&](std::vector<TaskItem>& tasks) {
        TaskListLogic::update(task.id, tasks, now, [&](TaskItem& item) { item.title = cleaned; });
    });
}

void TaskStore::setReminder(const TaskItem& task, std::optional<Date> at) {
    Date now = clock();
    Calendar cal = calendar();
    mutate(true, [&](std::vector<TaskItem>& tasks) {
        TaskListLogic::update(task.id, tasks, now, [&](TaskItem& item) {
            item.remindAt = at;
            if (at) item.day = cal.startOfDay(*at);
        });
    });
    if (at && Notifier::shared().isAvailable()) Notifier::shared().requestAuthorization();
}

void TaskStore::setDeadline(const TaskItem& task, std::optional<Date> deadline) {
    Date now = clock();
    mutate(true, [&](std::vector<TaskItem>& tasks) {
        TaskListLogic::update(task.id, tasks, now, [&](TaskItem& item) { item.deadline = deadline; });
    });
}

void TaskStore::setRepeat(const TaskItem& task, std::optional<TaskRepeat> rule) {
    Date now = clock();
    Calendar cal = calendar();
    mutate(true, [&](std::vector<TaskItem>& tasks) {
        TaskListLogic::update(task.id, tasks, now, [&](TaskItem& item) {
            item.repeatRule = rule;
            if (rule && !item.day && !item.remindAt) item.day = cal.startOfDay(now);
        });
    });
}

void TaskStore::schedule(std::string_view id, std::optional<Date> day) {
    Date now = clock();
    Calendar cal = calendar();
    std::string key(id);
    mutate(true, [&](std::vector<TaskItem>& tasks) { TaskListLogic::schedule(key, day, tasks, now, cal); });
}

void TaskStore::snooze(const TaskItem& task, Date until) {
    Date now = clock();
    Calendar cal = calendar();
    mutate(true, [&](std::vector<TaskItem>& tasks) { TaskListLogic::snooze(task.id, until, tasks, now, cal); });
}

void TaskStore::reorder(const std::vector<TaskItem>& shown, const std::set<size_t>& offsets, size_t toOffset) {
    std::vector<std::string> ids;
    for (const auto& task : shown) ids.push_back(task.id);
    // The standard move by offsets: the moved ids, in order, go before the
    // row that was at `toOffset`; offsets outside the list are ignored.
    toOffset = std::min(toOffset, ids.size());
    std::vector<std::string> moved, kept;
    size_t insertAt = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (offsets.count(i)) {
            moved.push_back(ids[i]);
        } else {
            if (i < toOffset) ++insertAt;
            kept.push_back(ids[i]);
        }
    }
    if (moved.empty()) return;
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(insertAt), moved.begin(), moved.end());
    mutate(false, [&](std::vector<TaskItem>& tasks) { TaskListLogic::reorder(tasks, kept); });
}

void TaskStore::remove(const TaskItem& task) {
    // The record as it is now, not the caller's copy: a copy shown before the
    // task was linked would otherwise leave its reminder behind.
    const TaskItem* current = this->task(task.id);
    if (current && current->reminderID && !current->isDone) {
        deletedReminderIDs_.insert(*current->reminderID);
        persistDeleted();
    }
    std::string id = task.id;
    mutate(true, [&](std::vector<TaskItem>& tasks) { TaskListLogic::remove(id, tasks); });
}

void TaskStore::clearCompleted() {
    mutate(true, [](std::vector<TaskItem>& tasks) { TaskListLogic::clearCompleted(tasks); });
}

std::vector<TaskItem> TaskStore::openToday() const {
    std::vector<TaskItem> open;
    for (auto& task : TaskPlanner::today(tasks_, clock(), calendar()))
        if (!task.isDone) open.push_back(std::move(task));
    return open;
}

int TaskStore::completedToday() const {
    Date now = clock();
    Calendar cal = calendar();
    return static_cast<int>(std::count_if(tasks_.begin(), tasks_.end(), [&](const TaskItem& task) {
        return task.isDone && task.completedAt && cal.isSameDay(*task.completedAt, now);
    }));
}

void TaskStore::startReminderChecks() {
    reminderTimer_.start(reminderInterval, 2, true, [this] { checkReminders(); });
}

void TaskStore::checkReminders() {
    Date now = clock();
    std::vector<TaskItem> due = TaskListLogic::dueReminders(tasks_, now, lastReminderCheck_);
    lastReminderCheck_ = now;
    // Stored when a reminder came due, and at quit: a check every quarter
    // minute would otherwise rewrite the settings file the user may edit.
    // Nothing that came due in between goes unannounced at the next launch.
    if (!due.empty()) saveReminderCheck();
    if (!onReminderDue) return;
    for (const auto& task : due) onReminderDue(task);
}

void TaskStore::saveReminderCheck() {
    defaults_.set(lastReminderCheckKey, JSONValue(BrimletDateCoding::string(lastReminderCheck_)));
}

void TaskStore::reloadFromDisk() {
    std::vector<TaskItem> loaded = load();
    if (loaded != tasks_) {
        queueDroppedReminders(loaded);
        publish(std::move(loaded), true);
        if (onChange) onChange();
    }
    checkReminders();
}

void TaskStore::applySync(std::vector<TaskItem> tasks, const std::set<std::string>& deletedHandled) {
    if (!deletedHandled.empty()) {
        for (const auto& id : deletedHandled) deletedReminderIDs_.erase(id);
        persistDeleted();
    }
    auto held = lockFile();
    if (!held) return;  // the next run of the sync makes the same changes
    if (fileChangedSinceLastAccess()) {
        // Another process wrote the file after the sync read the list: keep
        // its list, and take from the sync only the links to the reminders
        // it made, so they are not imported again; the next run merges the rest.
        std::vector<TaskItem> fresh = load();
        queueDroppedReminders(fresh);
        for (auto& task : fresh) {
            if (task.reminderID) continue;
            auto synced = std::find_if(tasks.begin(), tasks.end(), [&](const TaskItem& t) { return t.id == task.id; });
            if (synced != tasks.end() && synced->reminderID) task.reminderID = synced->reminderID;
        }
        bool differs = fresh != tasks_;
        publish(std::move(fresh), true);
        save(*held);
        held.reset();
        if (differs && onChange) onChange();
        return;
    }
    if (tasks == tasks_) return;
    publish(std::move(tasks), true);
    save(*held);
}

void TaskStore::unlinkReminders() {
    deletedReminderIDs_.clear();
    persistDeleted();
    bool linked = std::any_of(tasks_.begin(), tasks_.end(), [](const TaskItem& task) { return task.reminderID; });
    if (!linked) return;
    auto held = lockFile();
    if (!held) return;
    std::vector<TaskItem> unlinked = fileChangedSinceLastAccess() ? load() : tasks_;
    for (auto& task : unlinked) task.reminderID.reset();
    publish(std::move(unlinked), false);
    save(*held);
}

void TaskStore::persistDeleted() {
    JSONValue::Array ids;
    for (const auto& id : deletedReminderIDs_) ids.emplace_back(id);  // a std::set is already ascending
    defaults_.set(deletedReminderIDsKey, JSONValue(std::move(ids)));
}

}  // namespace brimlet
