#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/storage/Date.h"
#include "core/storage/JSONCoding.h"
#include "core/tasks/TaskRepeat.h"

namespace brimlet {

// One task of tasks.json. The id is always the canonical upper-case UUID
// text; JSON keys are the field names, dates use the shared date coding and
// absent optionals are left out of the file.
struct TaskItem {
    std::string id;
    std::string title;
    bool isDone = false;
    Date createdAt;
    std::optional<Date> completedAt;
    std::optional<Date> remindAt;
    // The planned day, stored as the start of that day; none is the Inbox
    // unless there is a reminder.
    std::optional<Date> day;
    // A due moment, stored as given.
    std::optional<Date> deadline;
    std::optional<TaskRepeat> repeatRule;
    // The linked reminder of the synced Reminders list.
    std::optional<std::string> reminderID;
    // Absent only in records of the earlier file layout.
    std::optional<Date> modifiedAt;

    TaskItem() = default;
    // Every field as given, except that a missing modifiedAt becomes createdAt
    // and a UUID id in lower case is stored in upper case.
    TaskItem(std::string id, std::string title, bool isDone, Date createdAt, std::optional<Date> completedAt = {},
             std::optional<Date> remindAt = {}, std::optional<Date> day = {}, std::optional<Date> deadline = {},
             std::optional<TaskRepeat> repeatRule = {}, std::optional<std::string> reminderID = {},
             std::optional<Date> modifiedAt = {});

    // The first eight hex digits of the id, lower-cased.
    std::string shortID() const;
    // modifiedAt, else createdAt.
    Date lastChange() const { return modifiedAt.value_or(createdAt); }

    // The canonical upper-case form of a UUID text in either case (8-4-4-4-12
    // hex digits); nothing for any other text.
    static std::optional<std::string> canonicalID(std::string_view text);

    friend bool operator==(const TaskItem&, const TaskItem&) = default;
};

template <>
struct JSONCoding<TaskItem> : JSONRecordCoding<TaskItem> {
    static constexpr bool membersInKeyOrder = true;
    template <class Members>
    static void members(Members& m, const TaskItem& t) {
        // In key order, as they are written: the writer then moves nothing.
        m.set("completedAt", t.completedAt)
            .set("createdAt", t.createdAt)
            .set("day", t.day)
            .set("deadline", t.deadline)
            .set("id", t.id)
            .set("isDone", t.isDone)
            .set("modifiedAt", t.modifiedAt)
            .set("remindAt", t.remindAt)
            .set("reminderID", t.reminderID)
            .set("repeatRule", t.repeatRule)
            .set("title", t.title);
    }
    static std::expected<TaskItem, std::string> decode(JSONView value);
};

}  // namespace brimlet

template <>
struct std::hash<brimlet::TaskItem> {
    size_t operator()(const brimlet::TaskItem& task) const noexcept;
};
