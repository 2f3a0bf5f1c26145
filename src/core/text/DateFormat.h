#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/storage/Date.h"
#include "core/text/Calendar.h"

namespace brimlet {

// A date formatter in a calendar's time zone and locale. Formatting is
// thread-safe. Texts use plain spaces where the locale data has narrow or
// thin no-break spaces ("6:00 PM").
class DateFormat {
public:
    // From a UTS #35 skeleton localized for the locale ("MMM d" gives "Mar 3"
    // in English, "3. März" in German).
    static DateFormat fromTemplate(std::string_view skeleton, const Calendar& calendar);
    // A fixed UTS #35 pattern ("yyyy-MM-dd HH:mm").
    static DateFormat fromPattern(std::string_view pattern, const Calendar& calendar);
    // The time alone in the locale's short style ("6:00 PM", "18:00").
    static DateFormat shortTime(const Calendar& calendar);
    // The short date and time with relative day names where they apply
    // ("Today, 6:00 PM", "Tomorrow, 9:00 AM", else "3/14/25, 6:00 PM").
    static DateFormat relativeShortDateTime(const Calendar& calendar);

    DateFormat(const DateFormat&);
    DateFormat& operator=(const DateFormat&);
    DateFormat(DateFormat&&) noexcept;
    DateFormat& operator=(DateFormat&&) noexcept;
    ~DateFormat();

    std::string format(Date date) const;
    // The pattern in use (empty for the relative form).
    const std::string& pattern() const;

    struct Impl;  // opaque

private:
    explicit DateFormat(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<Impl> impl_;
};

}  // namespace brimlet
