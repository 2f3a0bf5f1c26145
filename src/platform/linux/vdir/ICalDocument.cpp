#include "platform/linux/vdir/ICalDocument.h"

#include "platform/SystemLog.h"
#include "platform/linux/vdir/RecurrenceWalk.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace brimlet {

std::optional<ICalDocument> ICalDocument::parse(std::string_view text) {
    std::string terminated(text);  // the parser wants a C string
    icalcomponent* root = icalparser_parse_string(terminated.c_str());
    icalerror_clear_errno();
    if (!root) return std::nullopt;
    std::optional<ICalDocument> document = [&]() -> std::optional<ICalDocument> {
        icalcomponent_kind kind = icalcomponent_isa(root);
        if (kind == ICAL_VCALENDAR_COMPONENT) return ICalDocument(root);
        if (kind == ICAL_VTODO_COMPONENT || kind == ICAL_VEVENT_COMPONENT) {
            ICalDocument wrapped = makeCalendar();
            icalcomponent_add_component(wrapped.calendar_, root);
            return wrapped;
        }
        // An XROOT holds several top-level components: take its first VCALENDAR.
        if (icalcomponent* child = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT)) {
            icalcomponent_remove_component(root, child);
            icalcomponent_free(root);
            return ICalDocument(child);
        }
        icalcomponent_free(root);
        return std::nullopt;
    }();
    if (document) document->setAsideRunawayZones();
    return document;
}

namespace {

// The last year libical expands a zone's changes to.
constexpr int lastExpandedYear = 2037;

// Whether libical's own expansion of the zone's rules, to the last year it
// expands zones to and on to each rule's next change after it, stays within
// the steps left; spends what they take. A rule with BY parts passes every
// period between its changes, so one that would pass more than the steps
// left, or that yields no change for years past the last year, does not.
bool rulesEndInTime(icalcomponent* zone, size_t& stepsLeft) {
    for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        icalproperty* start = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
        if (!start) continue;
        icaltimetype dtstart = icalproperty_get_dtstart(start);
        for (icalproperty* rule = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); rule;
             rule = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
            icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
            // This walk itself ends a few years past the last year (or the
            // rule's start): a rule still yielding nothing there is a runaway.
            icaltimetype walkEnd = icaltime_null_time();
            walkEnd.year = std::max(lastExpandedYear, dtstart.year) + 3;
            walkEnd.month = walkEnd.day = 1;
            int years = walkEnd.year - std::min(dtstart.year, walkEnd.year);
            const bool byParts = RecurrenceWalk::hasByParts(recurrence);
            if (byParts) {
                if (RecurrenceWalk::daysNeverInMonths(recurrence)) return false;
                if (RecurrenceWalk::periods(recurrence, years * 366.0 * 86400) > static_cast<double>(stepsLeft))
                    return false;
                // Making the iterator already searches the years for the first change.
                if (static_cast<size_t>(years) >= stepsLeft) return false;
                stepsLeft -= static_cast<size_t>(years);
            }
            const int count = recurrence.count;
            bool ownEndSooner = !icaltime_is_null_time(recurrence.until) && recurrence.until.year < walkEnd.year;
            // Without BY parts every period of seconds, minutes or hours is a
            // change: one that would pass more than the steps left up to the
            // last year (or its own end, or count) is a runaway, known without
            // walking it and without spending the steps the other zones need.
            if (!byParts && recurrence.freq >= ICAL_SECONDLY_RECURRENCE && recurrence.freq <= ICAL_HOURLY_RECURRENCE) {
                icaltimetype end = icaltime_null_time();
                end.year = lastExpandedYear + 1;
                end.month = end.day = 1;
                if (ownEndSooner && icaltime_compare(recurrence.until, end) < 0) end = recurrence.until;
                double steps = RecurrenceWalk::periods(
                    recurrence, static_cast<double>(icaltime_as_timet(end)) - static_cast<double>(icaltime_as_timet(dtstart)));
                if (count > 0) steps = std::min(steps, static_cast<double>(count));
                if (steps > static_cast<double>(stepsLeft) + 2) return false;
            }
            if (!ownEndSooner) recurrence.until = walkEnd;
            recurrence.count = 0;  // libical takes no UNTIL beside a COUNT: counted here
            icalrecur_iterator* iterator = icalrecur_iterator_new(recurrence, dtstart);
            // One libical cannot start has BY parts that never meet: its own
            // expansion would search every year up to its last for nothing.
            if (!iterator) {
                if (byParts) return false;
                continue;
            }
            bool ended = false;
            int yielded = 0;
            while (stepsLeft > 0) {
                --stepsLeft;
                icaltimetype next = icalrecur_iterator_next(iterator);
                if (icaltime_is_null_time(next)) {
                    ended = ownEndSooner;
                    break;
                }
                if (next.year > lastExpandedYear || (count > 0 && ++yielded >= count)) {
                    ended = true;
                    break;
                }
            }
            icalrecur_iterator_free(iterator);
            if (!ended) return false;
        }
    }
    return true;
}

}  // namespace

void ICalDocument::setAsideRunawayZones() {
    size_t stepsLeft = zoneStepBudget;
    std::vector<icalcomponent*> runaway;
    for (icalcomponent* zone = icalcomponent_get_first_component(calendar_, ICAL_VTIMEZONE_COMPONENT); zone;
         zone = icalcomponent_get_next_component(calendar_, ICAL_VTIMEZONE_COMPONENT))
        if (!rulesEndInTime(zone, stepsLeft)) runaway.push_back(zone);
    for (icalcomponent* zone : runaway) {
        icalcomponent_remove_component(calendar_, zone);
        setAside_.push_back(zone);
        icalproperty* id = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
        const char* name = id ? icalproperty_get_tzid(id) : nullptr;
        SystemLog::write(std::string("BrimletBrimlet: a calendar file's time zone \"") + (name ? name : "") +
                         "\" repeats too often to expand; its times are read with the system's zone of that name.");
    }
}

ICalDocument ICalDocument::makeCalendar() {
    icalcomponent* calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//BrimletBrimlet//BrimletBrimlet 1.1.1//EN"));
    return ICalDocument(calendar);
}

ICalDocument::ICalDocument(ICalDocument&& other) noexcept
    : calendar_(std::exchange(other.calendar_, nullptr)), setAside_(std::exchange(other.setAside_, {})) {}

ICalDocument& ICalDocument::operator=(ICalDocument&& other) noexcept {
    if (this != &other) {
        if (calendar_) icalcomponent_free(calendar_);
        for (icalcomponent* zone : setAside_) icalcomponent_free(zone);
        calendar_ = std::exchange(other.calendar_, nullptr);
        setAside_ = std::exchange(other.setAside_, {});
    }
    return *this;
}

ICalDocument::~ICalDocument() {
    if (calendar_) icalcomponent_free(calendar_);
    for (icalcomponent* zone : setAside_) icalcomponent_free(zone);
}

icalcomponent* ICalDocument::master(icalcomponent_kind kind) const {
    for (icalcomponent* child = icalcomponent_get_first_component(calendar_, kind); child;
         child = icalcomponent_get_next_component(calendar_, kind)) {
        if (!icalcomponent_get_first_property(child, ICAL_RECURRENCEID_PROPERTY)) return child;
    }
    return nullptr;
}

std::string ICalDocument::uid(icalcomponent_kind kind) const {
    icalcomponent* component = master(kind);
    if (!component) return {};
    const char* uid = icalcomponent_get_uid(component);
    return uid ? std::string(uid) : std::string();
}

std::string ICalDocument::serialize() const {
    // The zones set aside are written back where they were, never expanded.
    for (icalcomponent* zone : setAside_) icalcomponent_add_component(calendar_, zone);
    char* text = icalcomponent_as_ical_string_r(calendar_);
    for (icalcomponent* zone : setAside_) icalcomponent_remove_component(calendar_, zone);
    if (!text) return {};
    std::string result(text);
    std::free(text);
    return result;
}

}  // namespace brimlet
