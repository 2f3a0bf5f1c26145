/*
 * Answers event and reminder queries from folders of iCalendar files, and marks a to-do as
 * completed in its file. Each query first runs scan(), which refreshes the cache items_ and the
 * collection list its entries index into. events() then skips files by their cached time span,
 * groups components by UID and expands the groups, while reminders() walks the to-dos directly.
 * The id a reminder carries is the cache key that complete() looks up. Components are borrowed
 * pointers into the cached documents, so none may be kept past the next scan.
 */
#include "platform/linux/VdirCalendarStore.h"

#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "core/calendar/CalendarRules.h"
#include "core/calendar/MeetingLinks.h"
#include "platform/linux/vdir/VdirBatch.h"
#include "platform/linux/vdir/VdirListing.h"

namespace brimlet {

namespace fs = std::filesystem;

namespace {

// libical keeps its iteration position inside the component being walked, so the list is gathered
// first and a caller's loop is not disturbed by another walk of the same document. The document
// still owns the pointers.
std::vector<icalcomponent*> components(icalcomponent* document, icalcomponent_kind kind) {
    std::vector<icalcomponent*> out;
    for (icalcomponent* c = icalcomponent_get_first_component(document, kind); c;
         c = icalcomponent_get_next_component(document, kind))
        out.push_back(c);
    return out;
}

// "#rrggbb" of a vdir colour ("#RRGGBB" or "#RRGGBBAA"); none otherwise.
std::optional<std::string> normalizedColor(const std::optional<std::string>& text) {
    // For example "#3366CCFF" becomes "#3366cc": the last two characters of the long form are
    // dropped.
    if (!text || (text->size() != 7 && text->size() != 9) || (*text)[0] != '#') return std::nullopt;
    std::string out = "#";
    for (size_t i = 1; i < 7; ++i) {
        // isxdigit and tolower are undefined for negative values, which a plain char can hold for
        // non-ASCII bytes.
        unsigned char c = static_cast<unsigned char>((*text)[i]);
        if (!std::isxdigit(c)) return std::nullopt;
        out.push_back(static_cast<char>(std::tolower(c)));
    }
    return out;
}

// RECURRENCE-ID marks a component that replaces one occurrence of a series, so it must not be
// taken for the series itself.
bool isOverride(icalcomponent* c) {
    return icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) != nullptr;
}

bool isDone(icalcomponent* todo) {
    icalproperty_status status = icalcomponent_get_status(todo);
    if (status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_CANCELLED) return true;
    // A COMPLETED time counts even when STATUS is absent or says something else.
    return icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY) != nullptr;
}

}  // namespace

VdirCalendarStore::VdirCalendarStore(VdirStoreRoot root, VdirFileOperations& files, double rescanSeconds)
    : root_(std::move(root)), files_(files), rescanSeconds_(rescanSeconds) {}
VdirCalendarStore::~VdirCalendarStore() = default;

// Builds the new map beside the old one and moves unchanged files across, so their parsed
// documents and spans survive, while files gone from the listings vanish with the old map. A
// collection whose folder cannot be listed contributes nothing until a later scan can list it.
void VdirCalendarStore::scan() {
    auto now = std::chrono::steady_clock::now();
    if (!changed_ && std::chrono::duration<double>(now - lastScan_).count() < rescanSeconds_) return;
    changed_ = false;
    lastScan_ = now;
    auto collections = root_.collections();
    if (!collections) return;  // an unreadable root keeps the last answer
    collections_ = std::move(*collections);
    std::map<std::string, File> next;
    for (size_t i = 0; i < collections_.size(); ++i) {
        const VdirCollection& collection = collections_[i];
        auto listing = VdirListing::of(collection.folder);
        if (!listing) continue;
        for (const VdirListingEntry& entry : listing->entries) {
            std::string id = collection.id + "/" + entry.name;
            auto known = items_.find(id);
            if (known != items_.end() && known->second.stamp == entry.stamp) {
                // The index is a position in collections_, which was just replaced; an added or
                // removed folder may have shifted it.
                known->second.collection = i;
                next.emplace(id, std::move(known->second));
                continue;
            }
            // A failed read or parse is kept too, with no document, so the file is not tried again
            // until its stamp changes.
            File file;
            file.collection = i;
            file.name = entry.name;
            file.stamp = entry.stamp;  // a file rewritten meanwhile differs next time and is read again
            if (auto contents = files_.read(collection.folder, entry.name)) {
                file.document = ICalDocument::parse(contents->bytes);
                ++parses_;
            }
            next.emplace(id, std::move(file));
        }
    }
    items_ = std::move(next);
}

// A filter ahead of the costly expansion, which may say yes too often: events at 9-10 and 14-15
// give one span of 9-15, so a query for 11-12 still lets the file through. The span belongs to one
// time zone, because dates and times without a zone fall on other instants elsewhere.
bool VdirCalendarStore::mayOverlap(File& file, Date from, Date to, const Calendar& calendar) {
    if (!file.spanKnown || file.spanZone != calendar.timeZoneID()) {
        file.spanKnown = true;
        file.spanZone = calendar.timeZoneID();
        file.span.reset();
        std::optional<std::pair<Date, Date>> span;
        bool bounded = true;
        for (icalcomponent* event : components(file.document->calendar(), ICAL_VEVENT_COMPONENT)) {
            if (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
                icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY)) {
                bounded = false;
                break;
            }
            bool isDate = false;
            auto start = ICalendarItems::instant(event, ICAL_DTSTART_PROPERTY, calendar, &isDate);
            if (!start) continue;
            // The longest an occurrence may run: DTEND or DURATION, else a day.
            auto end = ICalendarItems::instant(event, ICAL_DTEND_PROPERTY, calendar);
            // Without an end after the start, two days are allowed: a start at midnight on the 3rd
            // counts until the 5th. Too wide a span costs an extra expansion, too narrow a one
            // would hide the event.
            Date last = end && *end > *start ? *end : start->adding(86400 * 2);
            if (icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
                bounded = false;
                break;
            }
            if (!span) span = std::pair{*start, last};
            span->first = std::min(span->first, *start);
            span->second = std::max(span->second, last);
        }
        // With no usable start the span sits in the far future, so ordinary queries pass the file
        // by. A file with a rule or a DURATION gets no span and stays unknown, so each query
        // examines it again and lets it through.
        if (bounded)
            file.span = span.value_or(std::pair{Date::distantFuture(), Date::distantFuture()});
        else
            file.span.reset();
        file.spanKnown = bounded;
        if (!bounded) file.spanZone.clear();
    }
    if (!file.span) return true;
    // A span that ends exactly at `from` still passes; one that starts exactly at `to` does not.
    return file.span->first < to && file.span->second >= from;
}

std::vector<CalendarEvent> VdirCalendarStore::events(Date from, Date to, const Calendar& calendar) {
    scan();
    // Group by UID within each collection: a series and its overrides may
    // share one file or lie in several.
    struct Group {
        ICalendarItems::Series series;
        // Points at a key of items_, which stays put because the map is not changed again during
        // the query.
        const std::string* id = nullptr;
    };
    std::map<std::pair<size_t, std::string>, Group> groups;
    for (auto& [id, file] : items_) {
        if (!file.document || !mayOverlap(file, from, to, calendar)) continue;
        for (icalcomponent* event : components(file.document->calendar(), ICAL_VEVENT_COMPONENT)) {
            // A component without a UID is a series of its own.
            std::string uid = ICalendarItems::uid(event);
            Group& group = groups[{file.collection, uid.empty() ? "\n" + id : uid}];
            // The master's file gives the series its id; an override's file does so until a master
            // turns up. Of several masters with one UID in a collection, the first met in id order
            // is kept.
            if (isOverride(event)) {
                group.series.overrides.push_back(event);
                if (!group.id) group.id = &id;
            } else if (!group.series.master) {
                group.series.master = event;
                group.id = &id;
            }
        }
    }

    // The counters start at zero for each query and one budget serves all groups, so many small
    // series are bounded together. Once it is spent, the events found so far are returned.
    ICalendarItems::Budget budget = budget_;
    budget.occurrences = 0;
    budget.steps = 0;
    std::vector<CalendarEvent> out;
    for (const auto& [key, group] : groups) {
        const VdirCollection& collection = collections_[key.first];
        for (const auto& occurrence : ICalendarItems::expand(group.series, from, to, calendar, budget)) {
            icalcomponent* c = occurrence.component;
            CalendarEvent event;
            event.id = CalendarEvent::makeID(*group.id, occurrence.start);
            event.title = ICalendarItems::text(c, ICAL_SUMMARY_PROPERTY).value_or("Untitled");
            event.start = occurrence.start;
            event.end = occurrence.end;
            event.isAllDay = occurrence.isAllDay;
            event.color = normalizedColor(collection.color).value_or(std::string(CalendarEvent::defaultColor));
            event.location = ICalendarItems::text(c, ICAL_LOCATION_PROPERTY);
            event.joinURL = MeetingLinks::joinURL(ICalendarItems::text(c, ICAL_URL_PROPERTY), event.location,
                                                  ICalendarItems::text(c, ICAL_DESCRIPTION_PROPERTY));
            event.calendarName = collection.displayName;
            out.push_back(std::move(event));
        }
        if (budget.spent()) break;
    }
    CalendarRules::sortEvents(out);
    return out;
}

std::vector<ReminderItem> VdirCalendarStore::reminders(Date dueBefore, const std::optional<std::string>& hiddenList,
                                                       const Calendar& calendar) {
    scan();
    std::vector<ReminderItem> out;
    for (const auto& [id, file] : items_) {
        if (!file.document) continue;
        const VdirCollection& collection = collections_[file.collection];
        if (hiddenList && collection.id == *hiddenList) continue;
        // The first open to-do that is undated or due before the limit represents the file; done
        // ones, overrides and later ones are passed over without ending the search. One due
        // exactly at dueBefore is left out.
        for (icalcomponent* todo : components(file.document->calendar(), ICAL_VTODO_COMPONENT)) {
            if (isOverride(todo) || isDone(todo)) continue;
            auto due = ICalendarItems::instant(todo, ICAL_DUE_PROPERTY, calendar);
            // Undated reminders are listed too (they sort last).
            if (due && *due >= dueBefore) continue;
            ReminderItem item;
            item.id = id;
            auto summary = icalcomponent_get_first_property(todo, ICAL_SUMMARY_PROPERTY);
            // A SUMMARY without text gives an empty title; "Reminder" is used when the property is
            // absent.
            item.title = summary ? ICalendarItems::text(todo, ICAL_SUMMARY_PROPERTY).value_or("") : "Reminder";
            item.due = due;
            item.color = normalizedColor(collection.color).value_or(std::string(ReminderItem::defaultColor));
            item.listName = collection.displayName;
            out.push_back(std::move(item));
            break;  // one reminder per file
        }
    }
    CalendarRules::sortReminders(out);
    return out;
}

CalendarStore::Completion VdirCalendarStore::complete(const std::string& reminderID, Date now) {
    changed_ = true;  // a fresh listing, and the answers after the write read it again
    scan();
    // scan() cleared the mark. It is set again before the outcome is known, so the early returns
    // below also make the next query list the folders, even within rescanSeconds_.
    changed_ = true;
    auto found = items_.find(reminderID);  // only ids of the scan, never a path built from outside
    if (found == items_.end()) return Completion::notFound;
    const VdirCollection& collection = collections_[found->second.collection];
    // Works on a fresh parse of the current bytes, not on the cached document, so a commit that
    // fails leaves no completed to-do behind in the cache.
    auto contents = files_.read(collection.folder, found->second.name);
    if (!contents) return Completion::notFound;
    auto document = ICalDocument::parse(contents->bytes);
    if (!document) return Completion::failed;
    icalcomponent* todo = document->master(ICAL_VTODO_COMPONENT);
    if (!todo) return Completion::notFound;
    // Completing one occurrence of a repeating to-do is not completing the series.
    if (icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY)) return Completion::recurring;

    ICalendarItems::markCompleted(todo, now);

    // The commit checks that nobody changed the file since it was read.
    VdirBatch batch(collection.folder);
    batch.replace(found->second.name, contents->stamp, contents->bytes, document->serialize());
    auto committed = batch.commit(files_);
    if (committed) return Completion::completed;
    return committed.error().kind == VdirCommitError::Kind::conflict ? Completion::conflict : Completion::failed;
}

std::vector<fs::path> VdirCalendarStore::watchedFolders() {
    // The root, the account folders directly under it, and every collection.
    std::vector<fs::path> out{root_.path()};
    std::error_code error;
    for (fs::directory_iterator it(root_.path(), error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error)) out.push_back(it->path());
    // A collection directly under the root was already added by the loop above, so each folder is
    // looked up first to keep the list free of duplicates.
    if (auto collections = root_.collections())
        for (const auto& collection : *collections)
            if (std::find(out.begin(), out.end(), collection.folder) == out.end()) out.push_back(collection.folder);
    return out;
}

}  // namespace brimlet
