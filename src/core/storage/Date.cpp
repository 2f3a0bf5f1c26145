/*
 * Converts between points in time held as whole microseconds and seconds given as doubles, and
 * between day counts and calendar dates. Incoming doubles go through one clamping conversion,
 * which the shifted, offset and fixed dates reuse. The calendar functions keep no state and use
 * plain integers.
 */
#include "core/storage/Date.h"

#include <cmath>
#include <limits>

namespace brimlet {

namespace {
constexpr double kMicro = 1e6;
constexpr double kReferenceOffset = 978307200.0;  // 2001-01-01 in seconds since 1970
// Years -9999 to 9999 lie well inside this bound.
constexpr double kMaxSeconds = 253402300800.0 + 86400.0 * 366;
constexpr double kMinSeconds = -377705116800.0 - 86400.0 * 366;
}  // namespace

Date Date::now() {
    return Date(std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now()));
}

Date Date::fromSecondsSince1970(double seconds) {
    // NaN compares false with both bounds, so it would slip past the clamps into llround, whose
    // result is then unspecified.
    if (std::isnan(seconds)) return Date();
    if (seconds > kMaxSeconds) seconds = kMaxSeconds;
    if (seconds < kMinSeconds) seconds = kMinSeconds;
    return Date(TimePoint(Duration(static_cast<int64_t>(std::llround(seconds * kMicro)))));
}

std::optional<Date> Date::fromSecondsSince1970Checked(double seconds) {
    if (!std::isfinite(seconds) || seconds > kMaxSeconds || seconds < kMinSeconds) return std::nullopt;
    return fromSecondsSince1970(seconds);
}

Date Date::fromSecondsSinceReferenceDate(double seconds) {
    return fromSecondsSince1970(seconds + kReferenceOffset);
}

double Date::secondsSince1970() const {
    return static_cast<double>(point_.time_since_epoch().count()) / kMicro;
}

double Date::secondsSinceReferenceDate() const {
    return secondsSince1970() - kReferenceOffset;
}

// Subtracting the integer ticks first keeps microseconds that two separate conversions to double
// could round away.
double Date::secondsSince(Date other) const {
    return static_cast<double>((point_ - other.point_).count()) / kMicro;
}

// The sum is made in doubles, so far from 1970 the result can be off by some microseconds; it
// saturates at the bounds.
Date Date::adding(double seconds) const {
    return fromSecondsSince1970(secondsSince1970() + seconds);
}

Date Date::distantPast() {
    return fromSecondsSince1970(-62135596800.0);
}

Date Date::distantFuture() {
    return fromSecondsSince1970(64092211200.0);
}

namespace CivilDate {

// Howard Hinnant's days_from_civil / civil_from_days.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years start in March here, putting the leap day last: January 2000 counts as 1999.
    y -= m <= 2;
    // Rounds down for negative years too: -1 gives era -1 and year 399 within it.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era 4 and doe 135080 give 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& year, unsigned& month, unsigned& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing; the era's last day, 146096, becomes 145999 and
    // gives year 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = y + (month <= 2);
}

unsigned daysInMonth(int64_t year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[(month - 1) % 12];
}

}  // namespace CivilDate

}  // namespace brimlet
