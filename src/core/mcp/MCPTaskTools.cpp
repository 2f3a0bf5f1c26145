// The five task tools. They change tasks.json only through the task rules,
// validate every argument before writing, and tell the application after
// each successful change.
#include <cstdio>

#include "core/mcp/MCPArguments.h"
#include "core/mcp/MCPServer.h"
#include "core/storage/BrimletDateCoding.h"
#include "core/storage/BrimletIPC.h"
#include "core/tasks/TaskDateParser.h"
#include "core/tasks/TaskItem.h"
#include "core/tasks/TaskListLogic.h"
#include "core/tasks/TaskPlanner.h"
#include "core/tasks/TaskRepeat.h"
#include "core/text/Text.h"

namespace brimlet {

namespace {

constexpr std::string_view openQuote = "\u201C";
constexpr std::string_view closeQuote = "\u201D";

// Builds the quoted form with curly marks that the failure texts in this file use, so the client
// sees exactly which words were refused.
std::string inQuotes(std::string_view text) {
    return std::string(openQuote) + std::string(text) + std::string(closeQuote);
}

std::string trimmedSpaces(std::string_view text) {
    return Text::trimmed(text, Text::TrimSet::whitespace);
}

// A decimal integer as a whole field of text (an optional "+", then digits).
std::optional<long> wholeNumber(std::string_view field) {
    // The sign goes before the size test, so a lone "+" is refused like empty text. Eighteen
    // digits at most keep the sum below the limit of a 64-bit long, and one character that is no
    // digit refuses the whole field.
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty() || field.size() > 18) return std::nullopt;
    long value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string remindAtFailure(std::string_view text) {
    return "Could not read remind_at " + inQuotes(text) + ". Use ISO-8601.";
}
std::string dayFailure(std::string_view text) {
    return "Could not read day " + inQuotes(text) + ". Use YYYY-MM-DD or a word like tomorrow.";
}
std::string deadlineFailure(std::string_view text) {
    return "Could not read deadline " + inQuotes(text) + ". Use ISO-8601 or YYYY-MM-DD.";
}
// These names are fixed text, while the accepted ones come from enumFromRaw<TaskRepeat>. A new
// repeat case has to be added here by hand.
std::string repeatFailure(std::string_view text) {
    return "Unknown repeat " + inQuotes(text) + ". Use daily, weekdays, weekly, monthly or yearly.";
}

}  // namespace

// Writes a date as YYYY-MM-DD from the parts the given calendar sees, so the same moment can give
// another day under another calendar. Years 0 to 9999 take a quick path without printf.
std::string MCPServer::dayString(Date date, const Calendar& calendar) {
    auto parts = calendar.components(date);
    if (parts.year >= 0 && parts.year <= 9999) {
        char text[] = "0000-00-00";
        // Fills a field from its last digit to its first. For 2026 in four places the loop writes
        // 6, 2, 0, 2 at offsets 3 down to 0; a month of 5 becomes "05" because the remaining value
        // is then 0.
        auto put = [&](size_t at, int value, int width) {
            for (int k = width - 1; k >= 0; --k, value /= 10)
                text[at + static_cast<size_t>(k)] = char('0' + value % 10);
        };
        put(0, parts.year, 4);
        put(5, parts.month, 2);
        put(8, parts.day, 2);
        return std::string(text, 10);
    }
    // Reached for years that do not fit four digits. The width is a minimum, so year 12026 keeps
    // all five digits.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04ld-%02ld-%02ld", static_cast<long>(parts.year),
                  static_cast<long>(parts.month), static_cast<long>(parts.day));
    return buffer;
}

// Finds the text of a day in a small table before making it with dayString. The reference lasts
// until another day takes the same slot, so use it before asking for the next one. The key is the
// day alone: keep to one calendar for each DayTexts.
const std::string& MCPServer::DayTexts::text(Date day, const Calendar& calendar) {
    // Days start some hours either side of midnight UTC: the nearest one numbers them.
    auto number = static_cast<uint64_t>((day.microsecondsSince1970() + 43'200'000'000LL) / 86'400'000'000LL);
    // Midnight at UTC+2 is 22:00 UTC the evening before; twelve hours more is 10:00 on the day
    // itself, so neighbouring days get neighbouring numbers and slots. Two days may still share a
    // slot, which is why the stored day is compared before its text is used.
    std::optional<Entry>& slot = entries[number % entries.size()];
    if (!slot || slot->day != day) slot = Entry{day, dayString(day, calendar)};
    return slot->text;
}

// Writes one task as a JSON object straight into out. With days given, day texts come from that
// shared table, which pays off in a long listing where many tasks share a day; with null the text
// is made for this call.
void MCPServer::describe(JSONOutput& out, const TaskItem& task, Date now, const Calendar& calendar, DayTexts* days) {
    // The id is lowercased (ASCII letters only) in a buffer on the stack, so no string is
    // allocated for each task. At most 64 bytes are kept, and the view made from them is valid
    // only within this call.
    char idBytes[64];
    size_t idSize = std::min(task.id.size(), sizeof idBytes);
    for (size_t i = 0; i < idSize; ++i) {
        char c = task.id[i];
        idBytes[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::string_view id(idBytes, idSize);
    auto isoText = [](const std::optional<Date>& date) -> std::optional<BrimletDateCoding::Text> {
        if (!date) return std::nullopt;
        return BrimletDateCoding::text(*date);
    };
    auto day = TaskPlanner::plannedDay(task, calendar);
    // dayText only points at characters, so the string made without a table has to live here,
    // outside the branch, until the members are written.
    std::optional<std::string> dayOwned;
    std::optional<std::string_view> dayText;
    if (day && days) {
        dayText = days->text(*day, calendar);
    } else if (day) {
        dayOwned = dayString(*day, calendar);
        dayText = *dayOwned;
    }
    // The inbox and overdue flags are handed over as true or as no value, never as false. A task
    // counts as in the Inbox exactly when plannedDay gives no day. Keep new members in their
    // alphabetical place.
    JSONOutput::OrderedObject members(out);
    // In key order, as they are written.
    members.set("completed_at", isoText(task.completedAt))
        .set("created_at", BrimletDateCoding::text(task.createdAt))
        .set("day", dayText)
        .set("deadline", isoText(task.deadline))
        .set("done", task.isDone)
        .set("id", id)
        .set("inbox", day ? std::nullopt : std::optional<bool>(true))
        .set("overdue", TaskPlanner::isOverdue(task, now, calendar) ? std::optional<bool>(true) : std::nullopt)
        .set("remind_at", isoText(task.remindAt))
        .set("repeat", task.repeatRule ? std::optional<std::string_view>(rawValue(*task.repeatRule)) : std::nullopt)
        .set("short_id", id.substr(0, 8))
        .set("title", task.title);
    members.finish();
}

// Tells in one bracket when a task is planned, for the end of a reply. A reminder is named in
// preference to the day, and the Inbox when there is neither, for example " (on 2026-05-01, due
// ...)". The leading space lets callers append it directly to the title.
std::string MCPServer::summary(const TaskItem& task) const {
    std::string text = " (";
    if (task.remindAt)
        text += "reminder " + BrimletDateCoding::string(*task.remindAt);
    else if (task.day)
        text += "on " + dayString(*task.day, calendar());
    else
        text += "in the Inbox";
    if (task.deadline) text += ", due " + BrimletDateCoding::string(*task.deadline);
    if (task.repeatRule) text += ", " + Text::lowercased(title(*task.repeatRule));
    return text + ")";
}

// Reads year, month and day split at dashes, and gives nothing for other text so that callers can
// try their next reading. In "2026-05-01T09:30:00" the third field is "01T09:30:00", which is no
// whole number, so a full ISO time is left to the ISO reader.
std::optional<Date> MCPServer::dateOnly(std::string_view text) const {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // The end of the text counts as a last dash. Setting start one past it then ends the loop,
    // also for empty text. Fields with nothing in them are not stored.
    while (start <= text.size()) {
        size_t dash = text.find('-', start);
        if (dash == std::string_view::npos) dash = text.size();
        if (dash > start) fields.push_back(text.substr(start, dash - start));
        start = dash + 1;
    }
    if (fields.size() != 3 || fields[0].size() != 4) return std::nullopt;
    auto year = wholeNumber(fields[0]);
    auto month = wholeNumber(fields[1]);
    auto day = wholeNumber(fields[2]);
    if (!year || !month || !day) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    // An impossible day rolls over into the next month, as the calendar does.
    return calendar().date(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day));
}

// Tries a plain date, then an ISO time, then a phrase such as tomorrow, and gives a start of day
// in the calendar for the first two. Relative words are counted from now.
std::optional<Date> MCPServer::parseDay(std::string_view text, Date now) const {
    std::string trimmed = trimmedSpaces(text);
    if (auto date = dateOnly(trimmed)) return calendar().startOfDay(*date);
    if (auto date = BrimletDateCoding::date(trimmed)) return calendar().startOfDay(*date);
    // A placeholder title lets the parser read every word as a date phrase.
    auto parsed = TaskDateParser::parse("x " + trimmed, now, calendar());
    // If anything but the placeholder is left in the title, some word was no part of a date, and
    // the whole text is refused instead of being half understood.
    if (parsed.title != "x") return std::nullopt;
    if (parsed.day) return parsed.day;
    if (parsed.remindAt) return calendar().startOfDay(*parsed.remindAt);
    return std::nullopt;
}

// A day without a time means its last minute, 23:59, while an ISO time is kept as given. The plain
// date therefore has to be tried first, and phrases come last through parseDay, which yields only
// a day.
std::optional<Date> MCPServer::parseDeadline(std::string_view text, Date now) const {
    std::string trimmed = trimmedSpaces(text);
    auto endOfDay = [&](Date day) { return calendar().settingTime(23, 59, 0, day); };
    if (auto date = dateOnly(trimmed)) return endOfDay(*date);
    if (auto date = BrimletDateCoding::date(trimmed)) return date;
    if (auto day = parseDay(trimmed, now)) return endOfDay(*day);
    return std::nullopt;
}

// Runs an edit on the whole list and turns its outcome into the reply. Use it for edits that must
// find an existing task; additions go through appendTasks.
MCPServer::ToolOutcome MCPServer::changeTasks(const std::function<ToolOutcome(std::vector<TaskItem>&)>& edit) {
    // The list is read again under the file's lock, so another server's or the
    // application's change made meanwhile is kept; a failed edit writes nothing.
    // The store keeps a tasks.json it could not read aside before writing over it.
    ToolOutcome outcome;
    auto saved = store_.changeTasks([&](std::vector<TaskItem>& tasks) {
        // The outcome is carried out of the callback by reference, while the returned bool tells
        // the store whether to save. An edit must therefore report each refusal as an error
        // outcome, or its half-made changes would be saved.
        outcome = edit(tasks);
        return !outcome.isError;
    });
    // A failed save replaces the edit's own outcome, so a client is not told of a change that was
    // never stored. The application is notified only after the store has returned, and not when it
    // reports false.
    if (!saved) return ToolOutcome::failure("Could not save tasks: " + saved.error());
    if (*saved) BrimletIPC::postDataChanged("tasks");
    return outcome;
}

// Works like changeTasks, but the edit fills a list of additions for the store to append. An edit
// passed here should not look for existing tasks in it.
MCPServer::ToolOutcome MCPServer::appendTasks(const std::function<ToolOutcome(std::vector<TaskItem>&)>& edit) {
    ToolOutcome outcome;
    auto saved = store_.appendTasks([&](std::vector<TaskItem>& added) {
        outcome = edit(added);
        return !outcome.isError;
    });
    if (!saved) return ToolOutcome::failure("Could not save tasks: " + saved.error());
    if (*saved) BrimletIPC::postDataChanged("tasks");
    return outcome;
}

// Chooses the tasks for the view, drops done ones unless asked for, and writes the rest as a JSON
// array. View names are compared in lowercase, and a missing view means all.
MCPServer::ToolOutcome MCPServer::listTasks(const JSONValue& arguments) {
    MCPArguments args(arguments);
    bool includeCompleted = args.boolean("include_completed") == true;
    std::string view = args.text("view") ? Text::lowercased(*args.text("view")) : "all";
    auto tasks = store_.loadTasks();
    Date now = now_();

    std::vector<TaskItem> chosen;
    if (view == "all") {
        // Done tasks left out first: the order then moves only what is shown.
        if (!includeCompleted) std::erase_if(tasks, [](const TaskItem& task) { return task.isDone; });
        chosen = TaskListLogic::displayOrder(std::move(tasks));
    } else if (view == "today") {
        chosen = TaskPlanner::today(tasks, now, calendar());
    } else if (view == "inbox") {
        chosen = TaskPlanner::inbox(tasks, calendar());
    } else if (view == "week") {
        // Goes through seven days from the start of today and appends each day's tasks in turn, so
        // the listing runs by day and keeps the planner's order within a day.
        for (Date day : TaskPlanner::days(calendar().startOfDay(now), 7, calendar())) {
            auto onDay = TaskPlanner::tasksOn(day, tasks, now, calendar());
            chosen.insert(chosen.end(), onDay.begin(), onDay.end());
        }
    } else {
        return ToolOutcome::failure("Unknown view " + inQuotes(view) + ". Use all, today, inbox or week.");
    }
    // The planner's views have not been filtered yet. For all, this finds nothing more to remove.
    if (!includeCompleted) std::erase_if(chosen, [](const TaskItem& task) { return task.isDone; });
    if (chosen.empty()) return ToolOutcome::success(includeCompleted ? "No tasks." : "No open tasks.");

    // Written straight into one buffer: a list of years of tasks builds no tree.
    // Under run(), a long listing goes out in parts as it is made, after the
    // reply's start: one part's memory serves them all.
    constexpr size_t kPart = 256 * 1024;
    // Parts need both the escaped form and a writer, since they go out as they are; otherwise the
    // whole listing is returned in the outcome.
    const bool parts = escapedListing_ && writePart_;
    JSONOutput out({.pretty = true}, escapedListing_);
    // Reserves by a rough size for each task. In parts, 100 tasks ask for 36,000 bytes, while
    // 1,000 would ask for 360,000 and are held to 266,240. The extra 4,096 bytes leave room for
    // the record that crosses the limit, as the size is checked only after a whole record.
    out.reserve(parts ? std::min(chosen.size() * 360, kPart + 4096) : chosen.size() * (escapedListing_ ? 360 : 320));
    bool streamed = false;
    DayTexts days;
    out.beginArray();
    for (size_t i = 0; i < chosen.size(); ++i) {
        out.element(i == 0);
        describe(out, chosen[i], now, calendar(), &days);
        if (parts && out.size() >= kPart) {
            // The reply's start goes out once, just before the first part. A listing that never
            // reaches the limit sends nothing here and is returned whole.
            if (!streamed) (*writePart_)(replyHead_);
            streamed = true;
            (*writePart_)(out.text());
            out.clear();
        }
    }
    out.endArray(false);
    // The records are no longer needed while the reply is made from the text.
    std::vector<TaskItem>().swap(chosen);
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<TaskItem>().swap(tasks);
    // After streaming, this text is only the remainder since the last part, with the closing
    // bracket. The two flags tell the caller that the text is already escaped and that the reply's
    // start has gone out.
    ToolOutcome outcome = ToolOutcome::success(out.take());
    outcome.escaped = escapedListing_;
    outcome.streamed = streamed;
    return outcome;
}

// Gathers the title, any dates parsed from it and the separate arguments into one pending input,
// and opens the list only when all of them could be read. Separate arguments are applied after
// parsing, so they replace what the title said. Empty ones count as not given.
MCPServer::ToolOutcome MCPServer::addTask(const JSONValue& arguments) {
    MCPArguments args(arguments);
    auto title = args.text("title");
    if (!title) return ToolOutcome::failure("Missing title.");
    Date now = now_();

    ParsedTaskInput pending{.title = *title};
    if (args.boolean("parse_dates") == true) pending = TaskDateParser::parse(*title, now, calendar());
    // The parser may take every word as a date phrase; keep the words then.
    if (trimmedSpaces(pending.title).empty()) pending.title = *title;

    if (auto text = args.text("remind_at"); text && !text->empty()) {
        auto moment = BrimletDateCoding::date(*text);
        if (!moment) return ToolOutcome::failure(remindAtFailure(*text));
        pending.remindAt = moment;
        // A reminder also plans its own day. The day argument is read after this and replaces it:
        // a reminder on 1 May with a day of 3 May leaves pending.day at 3 May.
        pending.day = calendar().startOfDay(*moment);
    }
    if (auto text = args.text("day"); text && !text->empty()) {
        auto day = parseDay(*text, now);
        if (!day) return ToolOutcome::failure(dayFailure(*text));
        pending.day = day;
    }
    if (auto text = args.text("deadline"); text && !text->empty()) {
        auto deadline = parseDeadline(*text, now);
        if (!deadline) return ToolOutcome::failure(deadlineFailure(*text));
        pending.deadline = deadline;
    }
    if (auto text = args.text("repeat"); text && !text->empty()) {
        std::string name = Text::lowercased(*text);
        if (name != "none") {
            auto rule = enumFromRaw<TaskRepeat>(name);
            if (!rule) return ToolOutcome::failure(repeatFailure(*text));
            pending.repeatRule = rule;
            // A repeat given without any day starts today.
            if (!pending.day) pending.day = calendar().startOfDay(now);
        }
    }

    // Adding reads no other task: the list's end is all it changes.
    return appendTasks([&](std::vector<TaskItem>& tasks) {
        auto added = TaskListLogic::add(pending.title, pending.remindAt, pending.day, pending.deadline,
                                        pending.repeatRule, tasks, now, calendar());
        if (!added) return ToolOutcome::failure("The title is empty.");
        return ToolOutcome::success("Added task " + added->shortID() + ": " + added->title + summary(*added));
    });
}

// Reads the new values first, then finds the task and changes it within one changeTasks call, so a
// bad argument or an unknown id leaves the file as it was. Arguments not given leave their fields
// alone.
MCPServer::ToolOutcome MCPServer::updateTask(const JSONValue& arguments) {
    MCPArguments args(arguments);
    auto query = args.text("id");
    if (!query) return ToolOutcome::failure("Missing id.");
    Date now = now_();

    // Every change is read and checked before any is applied.
    std::optional<std::string> newTitle;
    if (auto text = args.text("title")) {
        newTitle = TaskListLogic::normalizedTitle(*text);
        if (newTitle->empty()) return ToolOutcome::failure("The title is empty.");
    }
    // Two levels of optional keep three cases apart: outer empty means not given, outer set with
    // inner empty means clear the field, and both set means a new value. emplace() without
    // arguments makes the middle case.
    std::optional<std::optional<Date>> newReminder;
    if (auto text = args.text("remind_at")) {
        if (trimmedSpaces(*text).empty()) {
            newReminder.emplace();
        } else {
            auto moment = BrimletDateCoding::date(*text);
            if (!moment) return ToolOutcome::failure(remindAtFailure(*text));
            newReminder = moment;
        }
    }
    std::optional<std::optional<Date>> newDay;
    if (auto text = args.text("day")) {
        if (trimmedSpaces(*text).empty()) {
            newDay.emplace();
        } else {
            auto day = parseDay(*text, now);
            if (!day) return ToolOutcome::failure(dayFailure(*text));
            newDay = day;
        }
    }
    std::optional<std::optional<Date>> newDeadline;
    if (auto text = args.text("deadline")) {
        if (trimmedSpaces(*text).empty()) {
            newDeadline.emplace();
        } else {
            auto deadline = parseDeadline(*text, now);
            if (!deadline) return ToolOutcome::failure(deadlineFailure(*text));
            newDeadline = deadline;
        }
    }
    std::optional<std::optional<TaskRepeat>> newRepeat;
    if (auto text = args.text("repeat")) {
        std::string name = Text::lowercased(trimmedSpaces(*text));
        if (name.empty() || name == "none") {
            newRepeat.emplace();
        } else {
            auto rule = enumFromRaw<TaskRepeat>(name);
            if (!rule) return ToolOutcome::failure(repeatFailure(*text));
            newRepeat = rule;
        }
    }
    std::optional<bool> done = args.boolean("done");

    return changeTasks([&](std::vector<TaskItem>& tasks) {
        auto found = TaskListLogic::find(*query, tasks);
        if (!found) return ToolOutcome::failure(found.error().description());
        const std::string id = found->id;
        // The day is applied before the reminder. When both are given, the reminder's day is the
        // one that stays.
        if (newDay) TaskListLogic::schedule(id, *newDay, tasks, now, calendar());
        TaskListLogic::update(id, tasks, now, [&](TaskItem& task) {
            if (newTitle) task.title = *newTitle;
            if (newReminder) {
                task.remindAt = *newReminder;
                // Clearing a reminder leaves the day alone, so the task stays planned.
                if (*newReminder) task.day = calendar().startOfDay(**newReminder);
            }
            if (newDeadline) task.deadline = *newDeadline;
            if (newRepeat) {
                task.repeatRule = *newRepeat;
                if (*newRepeat && !task.day) task.day = calendar().startOfDay(now);
            }
        });
        std::optional<TaskItem> next;
        // Done comes last, so setDone works on the task with its new day and repeat. Marking a
        // task done and making it weekly in one call therefore uses the weekly rule.
        if (done) next = TaskListLogic::setDone(*done, id, tasks, now, calendar());

        // setDone may change the list as well as the task, so the task is looked up again by its
        // copied id instead of keeping a pointer or position from before.
        auto updated = std::find_if(tasks.begin(), tasks.end(), [&](const TaskItem& task) { return task.id == id; });
        if (updated == tasks.end()) return ToolOutcome::failure(TaskLookupError::notFound(*query).description());
        std::string text = "Updated task " + updated->shortID() + ": " + updated->title;
        if (updated->isDone) text += " (done)";
        text += summary(*updated);
        if (next) text += "\nNext repeat " + next->shortID() + " planned" + summary(*next);
        return ToolOutcome::success(std::move(text));
    });
}

// Looks the task up by id or title within the same locked edit that removes it. A failed lookup
// returns an error outcome, so nothing is written.
MCPServer::ToolOutcome MCPServer::deleteTask(const JSONValue& arguments) {
    auto query = MCPArguments(arguments).text("id");
    if (!query) return ToolOutcome::failure("Missing id.");
    return changeTasks([&](std::vector<TaskItem>& tasks) {
        auto found = TaskListLogic::find(*query, tasks);
        if (!found) return ToolOutcome::failure(found.error().description());
        TaskListLogic::remove(found->id, tasks);
        return ToolOutcome::success("Deleted task: " + found->title);
    });
}

MCPServer::ToolOutcome MCPServer::setReminder(const JSONValue& arguments) {
    MCPArguments args(arguments);
    auto title = args.text("title");
    if (!title) return ToolOutcome::failure("Missing title.");
    Date now = now_();

    std::optional<Date> moment;
    // A given at decides alone: if it cannot be read the call fails, even when in_minutes is there
    // too. Minutes may be fractions, so 0.5 means 30 seconds from now. Zero, negative and NaN
    // values fail the comparison and end at the message below.
    if (auto at = args.text("at"); at && !at->empty()) {
        moment = BrimletDateCoding::date(*at);
        if (!moment) return ToolOutcome::failure("Could not read at " + inQuotes(*at) + ". Use ISO-8601.");
    } else if (auto minutes = args.number("in_minutes"); minutes && *minutes > 0) {
        // An infinite or astronomically large delay names no moment.
        moment = Date::fromSecondsSince1970Checked(now.secondsSince1970() + *minutes * 60);
    }
    if (!moment) return ToolOutcome::failure("Give either at (ISO-8601) or in_minutes.");

    return appendTasks([&](std::vector<TaskItem>& tasks) {
        // Only the moment is passed on; the day is left to the task rules.
        auto added =
            TaskListLogic::add(*title, moment, std::nullopt, std::nullopt, std::nullopt, tasks, now, calendar());
        if (!added) return ToolOutcome::failure("The title is empty.");
        return ToolOutcome::success("Reminder " + added->shortID() + " set for " + BrimletDateCoding::string(*moment) +
                                    ": " + added->title);
    });
}

}  // namespace brimlet
