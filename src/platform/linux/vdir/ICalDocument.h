#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <libical/ical.h>

namespace brimlet {

// One parsed `.ics` file: owns its VCALENDAR and frees it. Editing goes
// through the libical component in place, so whatever this program does not
// understand (alarms, rules, time zones, X- properties) is written back as it
// was. Use it only on the vdir thread (VdirThread): libical keeps global state.
class ICalDocument {
public:
    // Nothing when the text is not iCalendar or holds no VCALENDAR. A bare
    // VTODO or VEVENT without its VCALENDAR is wrapped in one.
    static std::optional<ICalDocument> parse(std::string_view text);
    // An empty VCALENDAR with VERSION 2.0 and this program's PRODID.
    static ICalDocument makeCalendar();

    ICalDocument(ICalDocument&& other) noexcept;
    ICalDocument& operator=(ICalDocument&& other) noexcept;
    ICalDocument(const ICalDocument&) = delete;
    ICalDocument& operator=(const ICalDocument&) = delete;
    ~ICalDocument();

    icalcomponent* calendar() const { return calendar_; }
    // The first component of the kind without a RECURRENCE-ID (the series
    // itself, not one of its changed occurrences); nullptr when there is none.
    icalcomponent* master(icalcomponent_kind kind) const;
    // The master's UID; "" when there is no master or it has no UID.
    std::string uid(icalcomponent_kind kind) const;

    // The iCalendar text (CRLF line ends, folded lines).
    std::string serialize() const;

private:
    explicit ICalDocument(icalcomponent* calendar) : calendar_(calendar) {}
    icalcomponent* calendar_ = nullptr;
};

}  // namespace brimlet
