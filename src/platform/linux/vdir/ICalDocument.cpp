#include "platform/linux/vdir/ICalDocument.h"

#include "platform/SystemLog.h"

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

// Whether the zone's rules reach the last year libical expands zones to
// within the steps left; spends what they take.
bool rulesEndInTime(icalcomponent* zone, size_t& stepsLeft) {
    for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        icalproperty* start = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
        if (!start) continue;
        icaltimetype dtstart = icalproperty_get_dtstart(start);
        for (icalproperty* rule = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); rule;
             rule = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
            icalrecur_iterator* iterator = icalrecur_iterator_new(icalproperty_get_rrule(rule), dtstart);
            if (!iterator) continue;
            bool ended = false;
            while (stepsLeft > 0) {
                --stepsLeft;
                icaltimetype next = icalrecur_iterator_next(iterator);
                if (icaltime_is_null_time(next) || next.year > lastExpandedYear) {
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
