/*
 * Holds the formatters as function-local statics, built at the first call from the calendar of
 * that moment, so a later change of calendar or locale does not reach them.
 */
#include "app/kit/Formatters.h"

#include "core/text/Calendar.h"
#include "core/text/RelativeTimeFormat.h"

namespace brimlet::Formatters {

const DateFormat& time() {
    static const DateFormat format = DateFormat::shortTime(Calendar::current());
    return format;
}

const DateFormat& dayTitle() {
    static const DateFormat format = DateFormat::fromTemplate("EEEEdMMMM", Calendar::current());
    return format;
}

const DateFormat& weekdayShort() {
    static const DateFormat format = DateFormat::fromTemplate("EEEEE", Calendar::current());
    return format;
}

std::string relative(Date date, Date relativeTo) {
    // The locale alone is kept; the text depends on both dates and is made at each call.
    static const std::string locale = Calendar::current().localeID();
    return RelativeTimeFormat::abbreviated(date, relativeTo, locale);
}

const DateFormat& reminder() {
    static const DateFormat format = DateFormat::relativeShortDateTime(Calendar::current());
    return format;
}

}  // namespace brimlet::Formatters
