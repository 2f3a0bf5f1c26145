/*
 * Builds task records, reads them from JSON, moves whole lists to and from the tasks file, and
 * hashes them. Decoding first tries one quick walk over the members; whatever that walk declines
 * is read again from the start by the general reader, which supplies the error messages. The store
 * methods leave the file work to the shared file layer and differ in how they report failure and
 * in whether they replace, edit or append. The constructor and both decoding paths bring UUIDs to
 * the same canonical form.
 */
#include "core/tasks/TaskItem.h"

#include <array>

#include "core/storage/BrimletCommand.h"

#include "core/storage/BrimletDataStore.h"
#include "core/storage/BrimletDateCoding.h"
#include "core/tasks/TaskFileLayout.h"
#include "core/text/Text.h"

namespace brimlet {

// A new task without a modification date takes its creation date. Decoding does not go through
// here, so a record that lacks the key keeps modifiedAt empty.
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
    // The member has to be named through this, because the parameter of the same name has been
    // moved from. Text that is not a UUID is kept as given.
    if (auto canonical = canonicalID(this->id)) this->id = std::move(*canonical);
}

std::string TaskItem::shortID() const {
    // An id shorter than eight characters is taken whole. Only ASCII letters are lowered, so the
    // result does not depend on the locale.
    std::string out = id.substr(0, 8);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<std::string> TaskItem::canonicalID(std::string_view text) {
    return canonicalUUIDString(text);
}

namespace {

// A record as this program writes it (every member of its own type, each key
// once, no more than sixteen members) read in one walk; nothing for anything
// else, which the general reading below then decides, with its messages.
std::optional<TaskItem> decodeWritten(JSONView value) {
    if (!value.inDocument()) return std::nullopt;
    std::array<std::pair<std::string_view, JSONView>, 16> members;
    size_t count = value.members(members.data(), members.size());
    // A count above sixteen means the array cannot hold all the members, so a walk over it could
    // miss a required or repeated key.
    if (count == 0 || count > members.size()) return std::nullopt;
    TaskItem t;
    // The named bits are the four required keys. The optional keys use the next powers of two, 16
    // to 1024, directly in the calls below, so a new key needs a bit of its own.
    enum : unsigned { id = 1, title = 2, isDone = 4, createdAt = 8 };
    unsigned seen = 0;
    // Marks a key as seen and refuses it the second time, which sends a record with a repeated key
    // to the general reading.
    auto once = [&](unsigned bit) {
        if (seen & bit) return false;
        seen |= bit;
        return true;
    };
    // Null succeeds and leaves the field empty, while a value that is not a string or not a
    // readable date fails.
    auto date = [](JSONView v, std::optional<Date>& into) {
        if (v.isNull()) return true;
        auto text = v.string();
        if (!text) return false;
        into = BrimletDateCoding::date(*text);
        return into.has_value();
    };
    for (size_t i = 0; i < count; ++i) {
        auto [key, v] = members[i];
        bool ok = true;
        if (key == "id") {
            auto text = v.string();
            auto canonical = text ? canonicalUUIDString(*text) : std::nullopt;
            ok = once(id) && canonical;
            if (ok) t.id = std::move(*canonical);
        } else if (key == "title") {
            auto text = v.string();
            ok = once(title) && text;
            if (ok) t.title.assign(*text);
        } else if (key == "isDone") {
            auto flag = v.boolean();
            ok = once(isDone) && flag;
            if (ok) t.isDone = *flag;
        } else if (key == "createdAt") {
            std::optional<Date> created;
            // Null is ruled out first because the date helper accepts it without setting anything,
            // and the next line would then read an empty optional.
            ok = once(createdAt) && !v.isNull() && date(v, created);
            if (ok) t.createdAt = *created;
        } else if (key == "completedAt") {
            ok = once(16) && date(v, t.completedAt);
        } else if (key == "remindAt") {
            ok = once(32) && date(v, t.remindAt);
        } else if (key == "day") {
            ok = once(64) && date(v, t.day);
        } else if (key == "deadline") {
            ok = once(128) && date(v, t.deadline);
        } else if (key == "modifiedAt") {
            ok = once(256) && date(v, t.modifiedAt);
        } else if (key == "repeatRule") {
            ok = once(512);
            if (ok && !v.isNull()) {
                auto text = v.string();
                // A value that is no string or names no known repeat rule leaves the field empty,
                // which the next line turns into a refusal; only null means no rule.
                t.repeatRule = text ? enumFromRaw<TaskRepeat>(*text) : std::nullopt;
                ok = t.repeatRule.has_value();
            }
        } else if (key == "reminderID") {
            ok = once(1024);
            if (ok && !v.isNull()) {
                auto text = v.string();
                ok = text.has_value();
                if (ok) t.reminderID.emplace(*text);
            }
        } else {
            // Keys of other versions are ignored, unless repeated: the general
            // reading then decides which one counts.
            for (size_t j = 0; j < i; ++j)
                if (members[j].first == key) return std::nullopt;
        }
        if (!ok) return std::nullopt;
    }
    // With id, title and isDone present but no createdAt, seen has 7 of the needed 15, and the
    // record is left to the general reading.
    if ((seen & (id | title | isDone | createdAt)) != (id | title | isDone | createdAt)) return std::nullopt;
    return t;
}

}  // namespace

std::expected<TaskItem, std::string> JSONCoding<TaskItem>::decode(JSONView value) {
    // The quick walk fills an item of its own, so nothing half read carries over when it gives up.
    if (auto written = decodeWritten(value)) return std::move(*written);
    JSONObjectReader r(value);
    TaskItem t;
    std::string_view id = r.required<std::string_view>("id");
    // Checked only after a successful read, so that a missing id is not reported as an invalid
    // UUID.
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
    // A failed load and an empty list look the same to the caller here; readTasks keeps them
    // apart.
    return files_.load<std::vector<TaskItem>>(BrimletFile::tasks).value_or(std::vector<TaskItem>{});
}

std::expected<std::vector<TaskItem>, BrimletDataStore::Error> BrimletDataStore::readTasks() const {
    int error = 0;
    auto tasks = files_.load<std::vector<TaskItem>>(BrimletFile::tasks, &error);
    // No list with the error still 0 counts as an empty list; only a set error becomes a failure.
    if (!tasks && error) return std::unexpected(JSONFileStore::readFailure(BrimletFile::tasks, error));
    return std::move(tasks).value_or(std::vector<TaskItem>{});
}

std::expected<void, BrimletDataStore::Error> BrimletDataStore::saveTasks(const std::vector<TaskItem>& tasks) const {
    return files_.save(tasks, BrimletFile::tasks);
}

std::expected<bool, BrimletDataStore::Error> BrimletDataStore::changeTasks(
    const Edit<std::vector<TaskItem>>& edit) const {
    return files_.change<std::vector<TaskItem>>(BrimletFile::tasks, edit);
}

std::expected<bool, BrimletDataStore::Error> BrimletDataStore::appendTasks(
    const Edit<std::vector<TaskItem>>& edit) const {
    // The layout check gives the offset where the last record ends, or nothing when the text is
    // not in the written form or holds an empty list.
    return files_.appendToList<TaskItem>(BrimletFile::tasks, edit, TaskFileLayout::endOfWrittenList);
}

}  // namespace brimlet

namespace {
template <class T>
void combine(size_t& seed, const T& value) {
    // The shifted seed makes the order of the calls matter, so the same two dates in swapped
    // fields normally hash differently.
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
// Must stand before combineOptional: the call in that template would not find a later overload for
// Date and would fall back to std::hash.
void combine(size_t& seed, const brimlet::Date& date) {
    combine(seed, date.microsecondsSince1970());
}
template <class T>
void combineOptional(size_t& seed, const std::optional<T>& value) {
    // The presence flag is mixed in even for an empty field, so a lone remindAt and a lone day
    // with the same date take different paths through the seed.
    combine(seed, value.has_value());
    if (value) combine(seed, *value);
}
}  // namespace

size_t std::hash<brimlet::TaskItem>::operator()(const brimlet::TaskItem& t) const noexcept {
    // Equal items must give equal hashes, so a field that equality ignores must not be added here.
    // The result depends on std::hash and is no value to store in a file.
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
