#include "app/tasks/TaskStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <unordered_set>
#include <thread>

#include "app/kit/Haptics.h"
#include "app/kit/Notifier.h"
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

const TaskItem* findTask(const std::vector<TaskItem>& tasks, const std::string& id) {
    auto it = std::find_if(tasks.begin(), tasks.end(), [&](const TaskItem& task) { return task.id == id; });
    return it == tasks.end() ? nullptr : &*it;
}

// Our unsaved changes (`ours` against `base`, the list they were made over)
// laid over `disk`, the list another process saved since: a task we changed
// or added is ours, one we removed goes, everything else is the file's.
std::vector<TaskItem> keepingChanges(const std::vector<TaskItem>& disk, const std::vector<TaskItem>& base,
                                     const std::vector<TaskItem>& ours) {
    if (disk == base) return ours;
    std::vector<TaskItem> merged;
    merged.reserve(disk.size() + ours.size());
    for (const auto& task : disk) {
        const TaskItem* mine = findTask(ours, task.id);
        const TaskItem* before = findTask(base, task.id);
        if (!mine) {
            if (!before) merged.push_back(task);  // new in the file
            continue;                            // removed here
        }
        merged.push_back(before && *before == *mine ? task : *mine);
    }
    for (const auto& task : ours)
        if (!findTask(base, task.id) && !findTask(disk, task.id)) merged.push_back(task);
    return merged;
}

}  // namespace

TaskStore::TaskStore(const BrimletDataStore& store, DefaultsStore& defaults, QObject* parent)
    : QObject(parent), store_(store), defaults_(defaults), retry_(this) {
    Date now = clock();
    Date stored = storedDate(defaults_, lastReminderCheckKey).value_or(now);
    lastReminderCheck_ = std::max(stored, now.adding(-reminderLookBack));
    deletedReminderIDs_ = storedStrings(defaults_, deletedReminderIDsKey);
    std::vector<TaskItem> loaded = load();
    // A calendar (zone and locale data) only for a list of the earlier layout.
    if (!TaskListLogic::hasLegacy(loaded)) {
        adopt(std::move(loaded));
        return;
    }
    Calendar cal = calendar();
    if (TaskListLogic::migrateLegacy(loaded, now, cal)) {
        // Migrated and saved under the lock, from the file as it is then;
        // without the lock, migrated here only and saved by the next change.
        if (auto held = tryLockFile()) {
            loaded = load();
            TaskListLogic::migrateLegacy(loaded, now, cal);
            adopt(std::move(loaded));
            (void)save(*held);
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
    // The version noted is the one seen before the read: a save by another
    // process between the read and a later look would otherwise be noted as
    // read, and the next save here would write over its tasks.
    knownStamp_ = FileIO::stampOf(store_.files().url(BrimletFile::tasks));
    auto loaded = store_.readTasks();
    if (loaded) return std::move(*loaded);
    // A read that failed says nothing of the file: the list last known to be
    // there stands for it, and the file counts as unseen, so it is read again
    // before anything is saved over it.
    SystemLog::write("BrimletBrimlet: " + loaded.error());
    knownStamp_.reset();
    return base_ ? *base_ : tasks_;
}

std::expected<void, std::string> TaskStore::save(const FileLock& held) {
    const JSONFileStore& files = store_.files();
    // Only the tasks that changed since the last save are encoded again.
    auto text = fileText_.text(tasks_);
    if (!text) return std::unexpected(std::string("The tasks could not be written as JSON"));
    auto saved = files.saveJSONText(std::move(*text), BrimletFile::tasks, held,
                                    [](JSONView json) { return fromJSON<std::vector<TaskItem>>(json).has_value(); });
    if (!saved) return saved;
    knownStamp_ = FileIO::stampOf(files.url(BrimletFile::tasks));
    return {};
}

std::optional<FileLock> TaskStore::tryLockFile(bool* busy) {
    if (busy) *busy = false;
    auto held = store_.files().tryLock(BrimletFile::tasks);
    if (!held) {
        SystemLog::write("BrimletBrimlet: tasks.json was not saved: " + held.error());
        return std::nullopt;
    }
    if (!*held && busy) *busy = true;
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

void TaskStore::setSaveProblem(std::string problem) {
    bool changed = problem != saveProblem_;
    saveProblem_ = std::move(problem);
    if (changed) Q_EMIT saveStateChanged();
}

void TaskStore::saveFailed(const std::string& problem) {
    SystemLog::write("BrimletBrimlet: tasks.json was not saved: " + problem);
    // One beep when saving starts failing, not one per try.
    if (saveProblem_.empty()) Platform::sounds().beep();
    setSaveProblem(problem);
    scheduleRetry();
}

void TaskStore::scheduleRetry() {
    QPointer<TaskStore> self(this);
    retry_.schedule(retryDelay, [self] {
        if (self) self->saveWhenPossible();
    });
}

void TaskStore::flush(const FileLock& held) {
    if (!base_) return;
    bool changedOnDisk = fileChangedSinceLastAccess();
    std::vector<TaskItem> disk = changedOnDisk ? load() : *base_;
    std::vector<TaskItem> merged = keepingChanges(disk, *base_, tasks_);
    if (merged != tasks_) publish(merged, true);
    auto saved = save(held);
    if (!saved) {
        base_ = std::move(disk);  // what the file holds now, under our changes
        saveFailed(saved.error());
        return;
    }
    base_.reset();
    retry_.cancel();
    setSaveProblem({});
    Q_EMIT saveStateChanged();
    if (onChange) onChange();
}

std::vector<TaskItem> TaskStore::keepingUnsaved(std::vector<TaskItem> disk) {
    if (!base_) return disk;
    std::vector<TaskItem> merged = keepingChanges(disk, *base_, tasks_);
    base_ = std::move(disk);
    return merged;
}

void TaskStore::saveWhenPossible() {
    if (!base_ || waitingForLock_) return;
    bool busy = false;
    auto held = tryLockFile(&busy);
    if (held) {
        flush(*held);
        return;
    }
    if (busy)
        waitForLock();
    else
        saveFailed("tasks.json could not be locked");
}

void TaskStore::waitForLock() {
    // The wait for another writer runs on a thread of its own; the lock it
    // gets comes back to the main thread, which saves under it.
    waitingForLock_ = true;
    QPointer<TaskStore> self(this);
    std::filesystem::path path = store_.files().url(BrimletFile::tasks);
    std::thread([self, path] {
        auto held = FileLock::acquire(path);
        auto result = std::make_shared<std::expected<FileLock, FileLock::Error>>(std::move(held));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result] {
                if (!self) return;  // the lock goes with `result`
                self->waitingForLock_ = false;
                if (*result)
                    self->flush(**result);
                else
                    self->saveFailed(result->error());
            },
            Qt::QueuedConnection);
    }).detach();
}

void TaskStore::saveNow(std::chrono::milliseconds wait) {
    if (!base_) return;
    retry_.cancel();
    auto ensured = store_.files().ensureDirectory();
    auto held = ensured ? FileLock::acquire(store_.files().url(BrimletFile::tasks), wait)
                        : std::expected<FileLock, FileLock::Error>(std::unexpected(ensured.error()));
    if (!held) {
        saveFailed(held.error());
        return;
    }
    flush(*held);
}

void TaskStore::discardUnsavedChanges() {
    if (!base_) return;
    base_.reset();
    retry_.cancel();
    setSaveProblem({});
    std::vector<TaskItem> loaded = load();
    if (loaded != tasks_) publish(std::move(loaded), true);
    Q_EMIT saveStateChanged();
}

void TaskStore::saveBeforeQuit() {
    saveNow(std::chrono::seconds(2));
    if (!base_) return;
    // Beside the file, in the file's own format, so the user can bring it back.
    auto text = fileText_.text(tasks_);
    if (!text) return;
    auto path = store_.files().url(std::string(BrimletFile::tasks) + ".unsaved-" + FileIO::compactStamp(Date::now()));
    auto written = FileIO::writeFileAtomically(path, *text, 0600);
    SystemLog::write(written ? "BrimletBrimlet: unsaved tasks were written to " + path.string()
                             : "BrimletBrimlet: unsaved tasks are lost: " + written.error());
}

bool TaskStore::refreshIfFileChanged() {
    if (!fileChangedSinceLastAccess()) return false;
    return adoptFile();
}

bool TaskStore::adoptFile() {
    // Unsaved changes are never replaced by a reload: they stay over the
    // file's list, and the save is tried again.
    std::vector<TaskItem> loaded = keepingUnsaved(load());
    queueDroppedReminders(loaded);
    bool differs = loaded != tasks_;
    if (differs) publish(std::move(loaded), true);
    saveWhenPossible();
    if (differs && onChange) onChange();
    return differs;
}

bool TaskStore::fileChangedSinceLastAccess() const {
    return FileIO::stampOf(store_.files().url(BrimletFile::tasks)) != knownStamp_;
}

void TaskStore::adopt(std::vector<TaskItem> tasks) {
    fileText_.follow(tasks_, tasks);
    tasks_ = std::move(tasks);
    followReminders();
}

void TaskStore::publish(std::vector<TaskItem> tasks, bool animated) {
    adopt(std::move(tasks));
    Q_EMIT tasksChanged(animated);
}

void TaskStore::mutate(bool animated, const std::function<void(std::vector<TaskItem>&)>& body) {
    // Another process wrote the file since: the change applies to its list.
    // The lock keeps other writers out from this read to the rename; while
    // another holds it, the change is made here and saved once it frees.
    bool busy = false;
    std::optional<FileLock> held;
    if (!base_) held = tryLockFile(&busy);
    std::optional<std::vector<TaskItem>> fresh;
    if (held && fileChangedSinceLastAccess()) {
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
    bool wasUnsaved = base_.has_value();
    if (!base_) base_ = base;  // the file's list as the change found it
    fileText_.follow(tasks_, spare_);
    std::swap(tasks_, spare_);
    Q_EMIT tasksChanged(animated);
    if (!wasUnsaved) Q_EMIT saveStateChanged();
    if (held) {
        flush(*held);
        return;
    }
    if (wasUnsaved) {
        saveWhenPossible();  // joins the changes already waiting
        return;
    }
    if (busy)
        waitForLock();
    else
        saveFailed("tasks.json could not be locked");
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
    remindersStarted_ = true;
    checkReminders();
}

void TaskStore::followReminders() {
    if (!remindersStarted_) return;
    bool toCome = std::any_of(tasks_.begin(), tasks_.end(), [this](const TaskItem& task) {
        return !task.isDone && task.remindAt && *task.remindAt > lastReminderCheck_;
    });
    if (!toCome)
        reminderTimer_.stop();
    else if (!reminderTimer_.isRunning())
        reminderTimer_.start(reminderInterval, 2, false, [this] { checkReminders(); });
}

void TaskStore::checkReminders() {
    Date now = clock();
    std::vector<TaskItem> due = TaskListLogic::dueReminders(tasks_, now, lastReminderCheck_);
    lastReminderCheck_ = now;
    // Stored when a reminder came due, and at quit: a check every quarter
    // minute would otherwise rewrite the settings file the user may edit.
    // Nothing that came due in between goes unannounced at the next launch.
    if (!due.empty()) saveReminderCheck();
    if (onReminderDue)
        for (const auto& task : due) onReminderDue(task);
    followReminders();
}

void TaskStore::saveReminderCheck() {
    defaults_.set(lastReminderCheckKey, JSONValue(BrimletDateCoding::string(lastReminderCheck_)));
}

void TaskStore::reloadFromDisk() {
    adoptFile();
    checkReminders();
}

void TaskStore::applySync(std::vector<TaskItem> tasks, const std::set<std::string>& deletedHandled) {
    if (!deletedHandled.empty()) {
        for (const auto& id : deletedHandled) deletedReminderIDs_.erase(id);
        persistDeleted();
    }
    if (base_) {
        // The sync worked on the list as shown, unsaved changes included; its
        // result joins them and is saved with them.
        if (tasks == tasks_) return;
        publish(std::move(tasks), true);
        saveWhenPossible();
        return;
    }
    auto held = tryLockFile();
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
        (void)save(*held);
        held.reset();
        if (differs && onChange) onChange();
        return;
    }
    if (tasks == tasks_) return;
    publish(std::move(tasks), true);
    (void)save(*held);
}

void TaskStore::unlinkReminders() {
    deletedReminderIDs_.clear();
    persistDeleted();
    bool linked = std::any_of(tasks_.begin(), tasks_.end(), [](const TaskItem& task) { return task.reminderID; });
    if (!linked) return;
    if (base_) {
        std::vector<TaskItem> unlinked = tasks_;
        for (auto& task : unlinked) task.reminderID.reset();
        publish(std::move(unlinked), false);
        saveWhenPossible();
        return;
    }
    auto held = tryLockFile();
    if (!held) return;
    std::vector<TaskItem> unlinked = fileChangedSinceLastAccess() ? load() : tasks_;
    for (auto& task : unlinked) task.reminderID.reset();
    publish(std::move(unlinked), false);
    (void)save(*held);
}

void TaskStore::persistDeleted() {
    JSONValue::Array ids;
    for (const auto& id : deletedReminderIDs_) ids.emplace_back(id);  // a std::set is already ascending
    defaults_.set(deletedReminderIDsKey, JSONValue(std::move(ids)));
}

}  // namespace brimlet
