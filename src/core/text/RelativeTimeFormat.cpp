/*
 * Turns the distance between two dates into a short phrase such as "5 min. ago". It finds the
 * largest unit that fits, cuts the amount to a whole number and lets ICU word it for the locale. A
 * formatter cached per thread is reused while the locale id stays the same.
 */
#include "core/text/RelativeTimeFormat.h"

#include <unicode/reldatefmt.h>

#include <cmath>
#include <memory>

#include "core/text/LocaleInfo.h"

namespace brimlet::RelativeTimeFormat {

std::string abbreviated(Date date, Date relativeTo, std::string_view localeID) {
    std::string id = localeID.empty() ? LocaleInfo::currentLocaleID("LC_TIME") : std::string(localeID);
    UErrorCode status = U_ZERO_ERROR;
    // Making a formatter costs about a millisecond, and lists format one date
    // a row: each thread keeps the last one it made.
    thread_local std::string cachedID;
    thread_local std::unique_ptr<icu::RelativeDateTimeFormatter> cached;
    if (!cached || cachedID != id) {
        cached = std::make_unique<icu::RelativeDateTimeFormatter>(icu::Locale(id.c_str()), nullptr, UDAT_STYLE_SHORT,
                                                                  UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status)) {
            // An empty cache makes the next call try again, whatever id was stored before.
            cached.reset();
            return {};
        }
        cachedID = id;
    }
    icu::RelativeDateTimeFormatter& formatter = *cached;

    double seconds = date.secondsSince(relativeTo);
    double magnitude = std::fabs(seconds);
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // Must run from largest to smallest, as the first step that fits ends the search. Months count
    // as 30 days and years as 365, so 364 days are 12 months.
    static constexpr Step steps[] = {
        {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH}, {7.0 * 86400, UDAT_REL_UNIT_WEEK},
        {86400, UDAT_REL_UNIT_DAY},          {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
    };
    // Used below one minute, where no step fits.
    double amount = std::trunc(magnitude);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Step& step : steps) {
        if (magnitude >= step.seconds) {
            amount = std::trunc(magnitude / step.seconds);
            unit = step.unit;
            break;
        }
    }
    icu::UnicodeString out;
    // The sign chooses past or future. For -330 seconds the minute step fits, 5.5 is cut to 5, and
    // -5 gives "5 min. ago".
    formatter.formatNumeric(seconds < 0 ? -amount : amount, unit, out, status);
    if (U_FAILURE(status)) return {};
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace brimlet::RelativeTimeFormat
