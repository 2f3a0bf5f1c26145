#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <libical/ical.h>

namespace brimlet {

// One parsed `.ics` file: owns its VCALENDAR and frees it. Editing goes
// through the libical component in place, so whatever this program does not
// understand (alarms, rules, time zones, X- properties) is written back as it
// was. Use it only on the vdir thread (VdirThread): libical keeps global state.
class ICalDocument {
public:
    // Nothing when the text is not iCalendar or holds no VCALENDAR. A bare
    // VTODO or VEVENT without its VCALENDAR is wrapped in one. A time zone
    // whose rules repeat more often than `zoneStepBudget` steps reach the
    // years libical covers, or whose BY parts would have it walk more periods
    // than that between two changes, is set aside (its TZID is then read from the
    // system's zone data), so no file makes libical expand it without end;
    // it is written back as it was.
    static std::optional<ICalDocument> parse(std::string_view text);
    // Steps of all of one file's time-zone rules together.
    static constexpr size_t zoneStepBudget = 5'000;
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

    // How many time zones parse() set aside.
    size_t setAsideZones() const { return setAside_.size(); }

private:
    explicit ICalDocument(icalcomponent* calendar) : calendar_(calendar) {}
    void setAsideRunawayZones();
    icalcomponent* calendar_ = nullptr;
    std::vector<icalcomponent*> setAside_;  // owned; outside calendar_ until written
};

}  // namespace brimlet
