#include "platform/linux/vdir/ICalDocument.h"

#include <cstdlib>
#include <utility>

namespace brimlet {

std::optional<ICalDocument> ICalDocument::parse(std::string_view text) {
    std::string terminated(text);  // the parser wants a C string
    icalcomponent* root = icalparser_parse_string(terminated.c_str());
    icalerror_clear_errno();
    if (!root) return std::nullopt;
    icalcomponent_kind kind = icalcomponent_isa(root);
    if (kind == ICAL_VCALENDAR_COMPONENT) return ICalDocument(root);
    if (kind == ICAL_VTODO_COMPONENT || kind == ICAL_VEVENT_COMPONENT) {
        ICalDocument document = makeCalendar();
        icalcomponent_add_component(document.calendar_, root);
        return document;
    }
    // An XROOT holds several top-level components: take its first VCALENDAR.
    if (icalcomponent* child = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT)) {
        icalcomponent_remove_component(root, child);
        icalcomponent_free(root);
        return ICalDocument(child);
    }
    icalcomponent_free(root);
    return std::nullopt;
}

ICalDocument ICalDocument::makeCalendar() {
    icalcomponent* calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//BrimletBrimlet//BrimletBrimlet 1.1.1//EN"));
    return ICalDocument(calendar);
}

ICalDocument::ICalDocument(ICalDocument&& other) noexcept : calendar_(std::exchange(other.calendar_, nullptr)) {}

ICalDocument& ICalDocument::operator=(ICalDocument&& other) noexcept {
    if (this != &other) {
        if (calendar_) icalcomponent_free(calendar_);
        calendar_ = std::exchange(other.calendar_, nullptr);
    }
    return *this;
}

ICalDocument::~ICalDocument() {
    if (calendar_) icalcomponent_free(calendar_);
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
    char* text = icalcomponent_as_ical_string_r(calendar_);
    if (!text) return {};
    std::string result(text);
    std::free(text);
    return result;
}

}  // namespace brimlet
