/*
 * Does date arithmetic for one time zone and locale by driving a mutable ICU calendar held in
 * impl_. A query turns its Date into milliseconds, loads them into that object, reads or changes
 * fields and converts back. Even const methods alter the shared object, and startOfDay also fills
 * a cache, so one instance must not be used by two threads at once, and a method must load its own
 * time before reading fields. Failures come back as an empty optional or a fallback value.
 */
#include "core/text/Calendar.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <array>
#include <cmath>
#include <limits>

#include "core/text/LocaleInfo.h"

namespace brimlet {

namespace {

// ICU takes step amounts as 32-bit integers; adding rejects larger ones before its cast could
// change them.
constexpr int64_t kMaxStep = std::numeric_limits<int32_t>::max();

struct Millis {
    double ms;       // whole milliseconds
    int64_t restUs;  // the microseconds below them, 0-999
};

Millis toMillis(Date date) {
    int64_t us = date.microsecondsSince1970();
    int64_t ms = us / 1000;
    int64_t rest = us % 1000;
    // Division truncates towards zero, so times before 1970 are adjusted to round down: -1
    // microsecond gives 0 and -1 at first, then -1 ms and 999 us, which add up to -1 again.
    if (rest < 0) {
        rest += 1000;
        --ms;
    }
    return {static_cast<double>(ms), rest};
}

std::optional<Date> fromMillis(double ms, int64_t restUs = 0) {
    // Both checks must precede the cast, because converting NaN or a value too large for int64_t
    // is undefined. NaN arrives here when Impl::startOfDay fails.
    if (!std::isfinite(ms)) return std::nullopt;
    if (!Date::fromSecondsSince1970Checked(ms / 1000.0)) return std::nullopt;
    auto whole = static_cast<int64_t>(ms);
    return Date(Date::TimePoint(Date::Duration(whole * 1000 + restUs)));
}

std::string idOf(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

}  // namespace

struct Calendar::Impl {
    std::unique_ptr<icu::Calendar> calendar;
    std::string zoneID;
    std::string localeID;
    // Recently looked-up days, [start, next day's start), by UTC day number:
    // list queries ask for the same days over and over.
    struct DaySpan {
        // Comparisons with NaN are false, so an unused slot can never pass for a hit.
        double start = NAN;
        double end = NAN;
    };
    static constexpr size_t kSlots = 1024;  // nearly three years of days
    std::array<DaySpan, kSlots> days{};
    // Masking also works for negative day numbers: day -1 goes to slot 1023. Days 1024 apart share
    // a slot, which is harmless because a hit is checked against the stored span and a miss
    // overwrites it.
    static size_t slot(double ms) {
        return static_cast<size_t>(static_cast<int64_t>(std::floor(ms / 86'400'000.0)) & (kSlots - 1));
    }

    Impl() = default;
    Impl(const Impl& other)
        : calendar(other.calendar ? other.calendar->clone() : nullptr),
          zoneID(other.zoneID),
          localeID(other.localeID),
          days(other.days) {}

    // The reference is to the shared calendar, so the next call on this object may move it to
    // another time.
    icu::Calendar& at(double ms) const {
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(ms, status);
        return *calendar;
    }

    // Start of the day holding `ms`, in milliseconds; NaN on failure.
    double startOfDay(double ms) {
        const DaySpan& cached = days[slot(ms)];
        if (ms >= cached.start && ms < cached.end) return cached.start;
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(ms, status);
        calendar->set(UCAL_HOUR_OF_DAY, 0);
        calendar->set(UCAL_MINUTE, 0);
        calendar->set(UCAL_SECOND, 0);
        calendar->set(UCAL_MILLISECOND, 0);
        double start = calendar->getTime(status);
        // The clock fields are cleared again after the step because a day need not start at
        // midnight. If a clock change skips 00:00 and the day starts at 01:00, adding a day alone
        // would give 01:00 tomorrow.
        calendar->add(UCAL_DATE, 1, status);
        calendar->set(UCAL_HOUR_OF_DAY, 0);
        calendar->set(UCAL_MINUTE, 0);
        calendar->set(UCAL_SECOND, 0);
        calendar->set(UCAL_MILLISECOND, 0);
        double end = calendar->getTime(status);
        if (U_FAILURE(status)) return NAN;
        if (ms >= start && ms < end) {
            // A local day can straddle UTC days: at UTC+2 it runs from 22:00 to 22:00 UTC. Filling
            // the slots of its first and last millisecond lets lookups on either side hit.
            days[slot(ms)] = {start, end};
            days[slot(start)] = {start, end};
            days[slot(end - 1)] = {start, end};
        }
        return start;
    }

    std::optional<Date> adding(UCalendarDateFields field, int64_t amount, Date date) {
        if (amount > kMaxStep || amount < -kMaxStep) return std::nullopt;
        Millis m = toMillis(date);
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(m.ms, status);
        calendar->add(field, static_cast<int32_t>(amount), status);
        double result = calendar->getTime(status);
        if (U_FAILURE(status)) return std::nullopt;
        // ICU works in milliseconds, so the microseconds set aside by toMillis are put back and
        // the time of day survives the step.
        return fromMillis(result, m.restUs);
    }
};

Calendar::Calendar(std::string_view timeZoneID, std::string_view localeID) : impl_(std::make_unique<Impl>()) {
    icu::TimeZone* zone = timeZoneID.empty()
                              ? icu::TimeZone::detectHostTimeZone()
                              : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
                                    icu::StringPiece(timeZoneID.data(), static_cast<int32_t>(timeZoneID.size()))));
    // ICU reports an unrecognised zone under this id instead of failing. The zone is owned here
    // until createInstance adopts it, so it is deleted before being replaced.
    if (idOf(*zone) == "Etc/Unknown") {
        delete zone;
        zone = icu::TimeZone::getGMT()->clone();
    }
    impl_->zoneID = idOf(*zone);
    impl_->localeID = localeID.empty() ? LocaleInfo::currentLocaleID("LC_TIME") : std::string(localeID);

    icu::Locale locale(impl_->localeID.c_str());
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    // ICU calls return at once when handed a failed status, so a keyword that could not be set
    // must not stop the creation below.
    status = U_ZERO_ERROR;
    impl_->calendar.reset(icu::Calendar::createInstance(zone, locale, status));
    if (U_FAILURE(status) || !impl_->calendar) {
        status = U_ZERO_ERROR;
        impl_->calendar.reset(
            icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale::getRoot(), status));
    }
    impl_->calendar->setLenient(true);
    // Where clocks jump from 02:00 to 03:00, a request for 02:30 gives 03:00; where an hour occurs
    // twice, the earlier one is taken. startOfDay relies on this on days without a midnight.
    impl_->calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    impl_->calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(impl_->calendar.get())) {
        // Proleptic Gregorian, like the stored dates.
        status = U_ZERO_ERROR;
        gregorian->setGregorianChange(-std::numeric_limits<double>::max(), status);
    }
}

Calendar Calendar::current() {
    return Calendar("", "");
}

// Clones the ICU object and the cache, so copies do not disturb each other. The source must not
// have been moved from, as its impl_ would be null.
Calendar::Calendar(const Calendar& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Calendar& Calendar::operator=(const Calendar& other) {
    if (this != &other) impl_ = std::make_unique<Impl>(*other.impl_);
    return *this;
}
Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
// Defined here because destroying impl_ needs the complete Impl type.
Calendar::~Calendar() = default;

const std::string& Calendar::timeZoneID() const {
    return impl_->zoneID;
}
const std::string& Calendar::localeID() const {
    return impl_->localeID;
}

Date Calendar::startOfDay(Date date) const {
    double start = impl_->startOfDay(toMillis(date).ms);
    if (auto result = fromMillis(start)) return *result;
    return date;
}

bool Calendar::isSameDay(Date a, Date b) const {
    return startOfDay(a) == startOfDay(b);
}

std::optional<Date> Calendar::addingDays(int64_t days, Date date) const {
    return impl_->adding(UCAL_DATE, days, date);
}
std::optional<Date> Calendar::addingMonths(int64_t months, Date date) const {
    return impl_->adding(UCAL_MONTH, months, date);
}
std::optional<Date> Calendar::addingYears(int64_t years, Date date) const {
    return impl_->adding(UCAL_YEAR, years, date);
}

std::optional<Date> Calendar::settingTime(int hour, int minute, int second, Date date) const {
    // The calendar is lenient and would roll hour 24 over into the next day instead of refusing
    // it.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::Calendar& c = impl_->at(toMillis(date).ms);
    c.set(UCAL_HOUR_OF_DAY, hour);
    c.set(UCAL_MINUTE, minute);
    c.set(UCAL_SECOND, second);
    c.set(UCAL_MILLISECOND, 0);
    double result = c.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMillis(result);
}

std::optional<Date> Calendar::date(int year, int month, int day, int hour, int minute, int second) const {
    icu::Calendar& c = *impl_->calendar;
    // Removes fields left by earlier calls, such as milliseconds, which the set below does not
    // cover. Months count from zero in ICU, and lenient mode turns January 32 into February 1.
    c.clear();
    c.set(year, month - 1, day, hour, minute, second);
    UErrorCode status = U_ZERO_ERROR;
    double result = c.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMillis(result);
}

Calendar::Components Calendar::components(Date date) const {
    icu::Calendar& c = impl_->at(toMillis(date).ms);
    UErrorCode status = U_ZERO_ERROR;
    Components out;
    // The extended year is continuous across eras: 1 BC is year 0, where the plain year field
    // would give 1.
    out.year = c.get(UCAL_EXTENDED_YEAR, status);
    out.month = c.get(UCAL_MONTH, status) + 1;
    out.day = c.get(UCAL_DATE, status);
    out.hour = c.get(UCAL_HOUR_OF_DAY, status);
    out.minute = c.get(UCAL_MINUTE, status);
    out.second = c.get(UCAL_SECOND, status);
    // Sunday is 1 and Saturday 7.
    out.weekday = c.get(UCAL_DAY_OF_WEEK, status);
    return out;
}

int Calendar::weekday(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    return impl_->at(toMillis(date).ms).get(UCAL_DAY_OF_WEEK, status);
}

int64_t Calendar::daysBetween(Date from, Date to) const {
    double start = impl_->startOfDay(toMillis(from).ms);
    double end = impl_->startOfDay(toMillis(to).ms);
    if (std::isnan(start) || std::isnan(end)) return 0;
    // Counted in calendar days, not 24-hour spans: days around clock
    // changes are 23 or 25 hours long.
    UErrorCode status = U_ZERO_ERROR;
    // Loaded only after both day starts are known, since computing them uses the same calendar.
    // The result is negative when to lies before from.
    impl_->calendar->setTime(start, status);
    int64_t days = impl_->calendar->fieldDifference(end, UCAL_DATE, status);
    // Rounding absorbs clock changes: a 23-hour day is about 0.96 and still counts as 1.
    if (U_FAILURE(status)) return static_cast<int64_t>(std::llround((end - start) / 86'400'000.0));
    return days;
}

int Calendar::firstWeekday() const {
    return impl_->calendar->getFirstDayOfWeek();
}

bool Calendar::isWeekend(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    auto day = static_cast<UCalendarDaysOfWeek>(weekday(date));
    UCalendarWeekdayType type = impl_->calendar->getDayOfWeekType(day, status);
    if (U_FAILURE(status)) return false;
    // ICU also has types for days on which the weekend begins or ends partway; these count as
    // weekend too.
    return type != UCAL_WEEKDAY;
}

std::optional<Date> Calendar::startOfWeek(Date date) const {
    Date start = startOfDay(date);
    // Adding 7 keeps the remainder from going negative. With weeks starting on Monday (2), a
    // Sunday (1) gives (1 - 2 + 7) % 7 = 6 days back, and a Monday gives 0.
    int back = (weekday(start) - firstWeekday() + 7) % 7;
    return addingDays(-back, start);
}

}  // namespace brimlet
