/*
 * Edits a caller-owned vector of tasks in place and answers lookups over it, keeping no state
 * between calls. Explicit fields and typed text both end in add, which cleans the title before it
 * creates anything. schedule and snooze describe their edit as a callback for update, which
 * decides whether the task really changed, while setDone stamps its fields directly and asks
 * TaskPlanner for the follow-up of a repeating task. Time and calendar come in as arguments, so
 * callers must pass the same now and calendar to steps that belong together.
 */
#include "core/tasks/TaskListLogic.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "core/storage/BrimletCommand.h"
#include "core/tasks/TaskDateParser.h"
#include "core/tasks/TaskPlanner.h"
#include "core/text/Text.h"

namespace brimlet::TaskListLogic {

namespace {

// Each marker ends in a space, so a title such as "-5 degrees" or "+1 guest" keeps its first
// character. Combinations that are not listed are still removed, one part per match: "* [x] milk"
// loses "* " in the first pass of normalizedTitle and "[x] " in the second.
constexpr std::array<std::string_view, 9> kMarkers = {
    "- [ ] ", "- [x] ", "* [ ] ", "[ ] ", "[x] ", "- ", "* ", "\u2022 ", "+ ",
};

// Whether the text begins with the marker, ignoring case. Only "x" has an
// upper-case form among the markers' characters.
bool beginsWithMarker(std::string_view text, std::string_view marker) {
    if (text.size() < marker.size()) return false;
    for (size_t i = 0; i < marker.size(); ++i) {
        char c = text[i];
        if (c == 'X') c = 'x';
        if (c != marker[i]) return false;
    }
    return true;
}

// The pointer refers into the vector, so it is valid only until a task is inserted or erased.
TaskItem* firstWithID(std::vector<TaskItem>& tasks, std::string_view id) {
    for (TaskItem& task : tasks)
        if (task.id == id) return &task;
    return nullptr;
}

}  // namespace

std::string normalizedTitle(std::string_view input) {
    std::string text = Text::trimmed(input, Text::TrimSet::whitespaceAndNewlines);
    bool removed = true;
    // A pass over the markers that removes something is followed by another, because stripping one
    // marker can expose one that was already tested. The loop ends since every removal shortens
    // the text.
    while (removed) {
        removed = false;
        for (std::string_view marker : kMarkers) {
            if (!beginsWithMarker(text, marker)) continue;
            text = Text::trimmed(std::string_view(text).substr(marker.size()), Text::TrimSet::whitespace);
            removed = true;
        }
    }
    return text;
}

std::optional<TaskItem> add(std::string_view title, std::optional<Date> remindAt, std::optional<Date> day,
                            std::optional<Date> deadline, std::optional<TaskRepeat> repeatRule,
                            std::vector<TaskItem>& tasks, Date now, const Calendar& calendar) {
    std::string cleaned = normalizedTitle(title);
    // Tested after cleaning, so input made only of white space creates no task and leaves the
    // vector alone.
    if (cleaned.empty()) return std::nullopt;
    std::optional<Date> plannedDay;
    if (day) plannedDay = calendar.startOfDay(*day);
    // modifiedAt is not passed, so the constructor fills it with createdAt, here now. That keeps
    // new tasks without a day out of isLegacy.
    TaskItem task(makeUUIDString(), std::move(cleaned), false, now, std::nullopt, remindAt, plannedDay, deadline,
                  repeatRule);
    tasks.push_back(task);
    return task;
}

std::optional<TaskItem> addParsing(std::string_view text, std::vector<TaskItem>& tasks, Date now,
                                   const Calendar& calendar) {
    ParsedTaskInput parsed = TaskDateParser::parse(text, now, calendar);
    return add(parsed.title, parsed.remindAt, parsed.day, parsed.deadline, parsed.repeatRule, tasks, now, calendar);
}

// The stages run from most to least specific, and the first with a match decides. A query "cafe"
// that starts exactly one id returns that task even if another is titled "Cafe"; if it starts two
// ids the result is ambiguous and titles are not tried. Only a stage with no match falls through
// to the next.
std::expected<TaskItem, TaskLookupError> find(std::string_view query, const std::vector<TaskItem>& tasks) {
    std::string key = Text::lowercased(Text::trimmed(query, Text::TrimSet::whitespaceAndNewlines));
    if (key.empty()) return std::unexpected(TaskLookupError::notFound(std::string(query)));

    if (auto id = TaskItem::canonicalID(key)) {
        for (const TaskItem& task : tasks)
            if (task.id == *id) return task;
    }
    // Shorter keys go straight to the titles: "abc" is never taken as an id prefix.
    if (Text::graphemeCount(key) > 3) {
        const TaskItem* found = nullptr;
        int count = 0;
        for (const TaskItem& task : tasks) {
            if (Text::lowercased(task.id).starts_with(key)) {
                if (!found) found = &task;
                ++count;
            }
        }
        if (count == 1) return *found;
        if (count > 1) return std::unexpected(TaskLookupError::ambiguous(std::string(query), count));
    }
    const TaskItem* found = nullptr;
    int count = 0;
    for (const TaskItem& task : tasks) {
        if (Text::lowercased(task.title) == key) {
            if (!found) found = &task;
            ++count;
        }
    }
    if (count == 1) return *found;
    if (count > 1) return std::unexpected(TaskLookupError::ambiguous(std::string(query), count));
    return std::unexpected(TaskLookupError::notFound(std::string(query)));
}

std::optional<TaskItem> setDone(bool done, std::string_view id, std::vector<TaskItem>& tasks, Date now,
                                const Calendar& calendar) {
    auto it = std::find_if(tasks.begin(), tasks.end(), [&](const TaskItem& t) { return t.id == id; });
    if (it == tasks.end()) return std::nullopt;
    // Read before isDone is overwritten. Completing a task that is already done renews its
    // completedAt but must not add a second occurrence.
    bool wasDone = it->isDone;
    it->isDone = done;
    it->completedAt = done ? std::optional<Date>(now) : std::nullopt;
    it->modifiedAt = now;
    if (!done || wasDone || !it->repeatRule) return std::nullopt;
    // Built before the insert, which may reallocate the vector and invalidate both the iterator
    // and the rule reference taken from it.
    TaskItem next = TaskPlanner::nextOccurrence(*it, *it->repeatRule, now, calendar);
    tasks.insert(it + 1, next);
    return next;
}

std::optional<TaskItem> toggle(std::string_view id, std::vector<TaskItem>& tasks, Date now, const Calendar& calendar) {
    TaskItem* task = firstWithID(tasks, id);
    if (!task) return std::nullopt;
    return setDone(!task->isDone, id, tasks, now, calendar);
}

void update(std::string_view id, std::vector<TaskItem>& tasks, Date now, const std::function<void(TaskItem&)>& change) {
    TaskItem* task = firstWithID(tasks, id);
    if (!task) return;
    TaskItem copy = *task;
    change(copy);
    // Compared before modifiedAt is stamped; otherwise the stamp itself would count as a
    // difference and an edit without effect would look like a change.
    if (copy == *task) return;
    copy.modifiedAt = now;
    *task = std::move(copy);
}

void schedule(std::string_view id, std::optional<Date> day, std::vector<TaskItem>& tasks, Date now,
              const Calendar& calendar) {
    update(id, tasks, now, [&](TaskItem& task) {
        std::optional<Date> newDay;
        if (day) newDay = calendar.startOfDay(*day);
        if (task.remindAt) {
            if (newDay) {
                // Only hour and minute are carried over: a reminder on Monday at 09:30:45,
                // scheduled for Thursday, becomes Thursday 09:30:00.
                auto parts = calendar.components(*task.remindAt);
                task.remindAt = calendar.settingTime(parts.hour, parts.minute, 0, *newDay);
            } else {
                // plannedDay falls back to the reminder's day, so a reminder left here would keep
                // the task out of the Inbox.
                task.remindAt.reset();
            }
        }
        task.day = newDay;
    });
}

void snooze(std::string_view id, Date until, std::vector<TaskItem>& tasks, Date now, const Calendar& calendar) {
    update(id, tasks, now, [&](TaskItem& task) {
        task.day = calendar.startOfDay(until);
        // For a task without a reminder, snoozing to next Tuesday changes only the day, while
        // snoozing to 17:00 today sets a reminder, since the day alone could not hold the hour.
        if (task.remindAt || calendar.isSameDay(until, now)) task.remindAt = until;
    });
}

void remove(std::string_view id, std::vector<TaskItem>& tasks) {
    std::erase_if(tasks, [&](const TaskItem& t) { return t.id == id; });
}

// Tasks that are not named stay where they are. With tasks A B C D and ids D, A the slots are 0
// and 3, and the result is D B C A.
void reorder(std::vector<TaskItem>& tasks, const std::vector<std::string>& ids) {
    std::set<std::string_view> wanted(ids.begin(), ids.end());
    std::vector<size_t> slots;
    // The keys are views into the ids inside tasks, so the map must not be used once the final
    // loop starts overwriting them.
    std::map<std::string_view, size_t> firstIndex;
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (!wanted.contains(tasks[i].id)) continue;
        slots.push_back(i);
        firstIndex.try_emplace(tasks[i].id, i);
    }
    std::vector<TaskItem> moved;
    for (const std::string& id : ids) {
        auto it = firstIndex.find(id);
        // Copied rather than moved, so the early return below leaves the list intact. Ids without
        // a task are skipped.
        if (it != firstIndex.end()) moved.push_back(tasks[it->second]);
    }
    // For a single task A, ids A, A give two moved entries for one slot, and nothing is written.
    if (moved.size() != slots.size()) return;
    for (size_t k = 0; k < slots.size(); ++k) tasks[slots[k]] = std::move(moved[k]);
}

void clearCompleted(std::vector<TaskItem>& tasks) {
    std::erase_if(tasks, [](const TaskItem& t) { return t.isDone; });
}

// The lower bound is exclusive and the upper inclusive, so a caller that passes its previous now
// as since gets a reminder at the boundary once, not twice.
std::vector<TaskItem> dueReminders(const std::vector<TaskItem>& tasks, Date now, Date since) {
    std::vector<TaskItem> due;
    for (const TaskItem& task : tasks)
        if (!task.isDone && task.remindAt && *task.remindAt > since && *task.remindAt <= now) due.push_back(task);
    return due;
}

namespace {
// The deadline is not looked at: an old task with only a deadline still counts.
bool isLegacy(const TaskItem& task) {
    return !task.modifiedAt && !task.isDone && !task.day && !task.remindAt;
}
}  // namespace

bool hasLegacy(const std::vector<TaskItem>& tasks) {
    return std::any_of(tasks.begin(), tasks.end(), isLegacy);
}

bool migrateLegacy(std::vector<TaskItem>& tasks, Date now, const Calendar& calendar) {
    bool changed = false;
    Date today = calendar.startOfDay(now);
    for (TaskItem& task : tasks) {
        if (!isLegacy(task)) continue;
        task.day = today;
        // With day and modifiedAt both set the task no longer passes isLegacy, so a second run
        // changes nothing.
        task.modifiedAt = now;
        changed = true;
    }
    return changed;
}

std::vector<TaskItem> displayOrder(const std::vector<TaskItem>& tasks) {
    // The temporary copy selects the rvalue overload; passing tasks itself would call this
    // function again without end.
    return displayOrder(std::vector<TaskItem>(tasks));
}

std::vector<TaskItem> displayOrder(std::vector<TaskItem>&& tasks) {
    // Open tasks in list order, then the done ones, most recently completed first.
    std::vector<TaskItem> done;
    size_t open = 0;
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (tasks[i].isDone) {
            done.push_back(std::move(tasks[i]));
        } else {
            // Skips moving a task onto itself, which could leave its strings in an unspecified
            // state.
            if (open != i) tasks[open] = std::move(tasks[i]);
            ++open;
        }
    }
    // Everything from open onward has been moved from by now and must go before the done tasks are
    // appended.
    tasks.erase(tasks.begin() + static_cast<std::ptrdiff_t>(open), tasks.end());
    std::stable_sort(done.begin(), done.end(), [](const TaskItem& a, const TaskItem& b) {
        // Done tasks without a completion time sort last, and the stable sort keeps equal times in
        // list order.
        return a.completedAt.value_or(Date::distantPast()) > b.completedAt.value_or(Date::distantPast());
    });
    tasks.insert(tasks.end(), std::make_move_iterator(done.begin()), std::make_move_iterator(done.end()));
    return std::move(tasks);
}

}  // namespace brimlet::TaskListLogic
