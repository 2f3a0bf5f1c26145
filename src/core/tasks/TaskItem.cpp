#include "core/tasks/TaskItem.h"

#include "core/storage/BrimletCommand.h"

#include "core/storage/BrimletDataStore.h"
#include "core/text/Text.h"

namespace brimlet {

TaskItem::TaskItem(std::string id, std::string title, bool isDone, Date createdAt, std::optional<Date> completedAt,
                   std::optional<Date> remindAt, std::optional<Date> day, std::optional<Date> deadline,
                   std::optional<TaskRepeat> repeatRule, std::optional<std::string> reminderID,
                   std::optional<Date> modifiedAt)
    : id(std::move(id)),
      title(std::move(title)),
      isDone(isDone),
      createdAt(createdAt),
      completedAt(completedAt),
      remindAt(remindAt),
      day(day),
      deadline(deadline),
      repeatRule(repeatRule),
      reminderID(std::move(reminderID)),
      modifiedAt(modifiedAt.value_or(createdAt)) {
    if (auto canonical = canonicalID(this->id)) this->id = std::move(*canonical);
}

std::string TaskItem::shortID() const {
    std::string out = id.substr(0, 8);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<std::string> TaskItem::canonicalID(std::string_view text) {
    return canonicalUUIDString(text);
}

std::expected<TaskItem, std::string> JSONCoding<TaskItem>::decode(JSONView value) {
    JSONObjectReader r(value);
    TaskItem t;
    std::string_view id = r.required<std::string_view>("id");
    if (r.ok()) {
        if (auto canonical = TaskItem::canonicalID(id))
            t.id = std::move(*canonical);
        else
            r.fail("Invalid UUID string: " + std::string(id) + " for key \"id\"");
    }
    t.title = r.required<std::string>("title");
    t.isDone = r.required<bool>("isDone");
    t.createdAt = r.required<Date>("createdAt");
    t.completedAt = r.optional<Date>("completedAt");
    t.remindAt = r.optional<Date>("remindAt");
    t.day = r.optional<Date>("day");
    t.deadline = r.optional<Date>("deadline");
    t.repeatRule = r.optional<TaskRepeat>("repeatRule");
    t.reminderID = r.optional<std::string>("reminderID");
    t.modifiedAt = r.optional<Date>("modifiedAt");
    return r.finish(std::move(t));
}

std::vector<TaskItem> BrimletDataStore::loadTasks() const {
    return files_.load<std::vector<TaskItem>>(BrimletFile::tasks).value_or(std::vector<TaskItem>{});
}

std::expected<void, BrimletDataStore::Error> BrimletDataStore::saveTasks(const std::vector<TaskItem>& tasks) const {
    return files_.save(tasks, BrimletFile::tasks);
}

std::expected<bool, BrimletDataStore::Error> BrimletDataStore::changeTasks(
    const Edit<std::vector<TaskItem>>& edit) const {
    return files_.change<std::vector<TaskItem>>(BrimletFile::tasks, edit);
}

}  // namespace brimlet

namespace {
template <class T>
void combine(size_t& seed, const T& value) {
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
void combine(size_t& seed, const brimlet::Date& date) {
    combine(seed, date.microsecondsSince1970());
}
template <class T>
void combineOptional(size_t& seed, const std::optional<T>& value) {
    combine(seed, value.has_value());
    if (value) combine(seed, *value);
}
}  // namespace

size_t std::hash<brimlet::TaskItem>::operator()(const brimlet::TaskItem& t) const noexcept {
    size_t seed = 0;
    combine(seed, t.id);
    combine(seed, t.title);
    combine(seed, t.isDone);
    combine(seed, t.createdAt);
    combineOptional(seed, t.completedAt);
    combineOptional(seed, t.remindAt);
    combineOptional(seed, t.day);
    combineOptional(seed, t.deadline);
    combineOptional(seed, t.repeatRule);
    combineOptional(seed, t.reminderID);
    combineOptional(seed, t.modifiedAt);
    return seed;
}
