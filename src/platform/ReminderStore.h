#pragma once

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/Date.h"
#include "core/tasks/ReminderSnapshot.h"
#include "core/text/Calendar.h"

namespace brimlet {

// One reminders list of the store.
struct ReminderList {
    std::string id;  // stable while the list exists; stored under "reminders.calendarID"
    std::string title;
    std::string account;                     // "" when the list belongs to no account
    bool isLocal = true;                     // the list stays on this machine unless a sync tool carries it
    bool allowsContentModifications = true;  // false: a shared or read-only list, never synced into
    friend bool operator==(const ReminderList&, const ReminderList&) = default;
};

// What the sync writes into one reminder: title, completion and due date only.
struct ReminderWrite {
    std::string taskID;                     // hands the new reminder's id back for a creation
    std::optional<std::string> reminderID;  // nothing: create a new reminder
    std::string title;
    bool isDone = false;
    std::optional<Date> completedAt;
    std::optional<Date> due;
    bool dueHasTime = false;
};

struct ReminderCommitError {
    bool conflict = false;  // another program changed a reminder since the fetch: fetch again
    std::string message;
};

// The reminders a sync reads and writes, standing in for the system's
// reminder store. Everything is called on the main thread; fetch and commit
// work elsewhere and answer on the main thread, never from inside the call.
class ReminderStore {
public:
    using FetchResult = std::expected<std::vector<ReminderSnapshot>, std::string>;
    // Task id -> id of the reminder made for it: for a creation, and for an
    // update that completed one occurrence of a repeating reminder (the task
    // is then linked to that occurrence and the series is a new reminder).
    using CommitResult = std::expected<std::map<std::string, std::string>, ReminderCommitError>;

    virtual ~ReminderStore() = default;

    // Whether the store can be reached at all; a store that cannot is never
    // written to, and no list is made in it.
    virtual bool isAvailable() const = 0;
    // Makes the store reachable where that is harmless (its default place).
    virtual void prepare() {}
    // Every list, or why they could not be listed (never an empty list then).
    virtual std::expected<std::vector<ReminderList>, std::string> lists() const = 0;
    virtual std::expected<ReminderList, std::string> createList(std::string_view title, std::string_view color) = 0;

    // Every reminder of the list, completed ones too; an error when any part
    // could not be read, so a missing reminder in a result really is gone.
    virtual void fetch(const std::string& listID, const Calendar& calendar, std::function<void(FetchResult)> done) = 0;
    // Creations, updates and deletions as one batch against the list's last
    // fetch: all of them land, or none. Updates and deletions of reminders
    // the last fetch did not see are skipped.
    virtual void commit(const std::string& listID, std::vector<ReminderWrite> writes, std::vector<std::string> deletes,
                        const Calendar& calendar, Date now, std::function<void(CommitResult)> done) = 0;

    // Set by the sync: another program changed the store (on the main thread).
    std::function<void()> onChange;
};

}  // namespace brimlet
