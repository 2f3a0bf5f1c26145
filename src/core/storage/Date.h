#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

namespace brimlet {

// One instant in time. Microsecond ticks since 1970 in UTC, so that the
// distant past and future of the records (years 1 to 9999) fit.
class Date {
public:
    using Duration = std::chrono::microseconds;
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, Duration>;

    constexpr Date() = default;
    constexpr explicit Date(TimePoint point) : point_(point) {}

    static Date now();

    // Saturates at the representable range; NaN gives 1970.
    static Date fromSecondsSince1970(double seconds);
    // Nothing for a non-finite value or one outside years -9999 to 9999.
    static std::optional<Date> fromSecondsSince1970Checked(double seconds);
    // Seconds since 2001-01-01 00:00:00 UTC, the other platform's reference date.
    static Date fromSecondsSinceReferenceDate(double seconds);

    double secondsSince1970() const;
    double secondsSinceReferenceDate() const;
    double secondsSince(Date other) const;
    Date adding(double seconds) const;

    TimePoint timePoint() const { return point_; }
    int64_t microsecondsSince1970() const { return point_.time_since_epoch().count(); }

    static Date distantPast();    // 0001-01-01T00:00:00Z
    static Date distantFuture();  // 4001-01-01T00:00:00Z

    friend constexpr auto operator<=>(const Date&, const Date&) = default;
    friend constexpr bool operator==(const Date&, const Date&) = default;

private:
    TimePoint point_{};
};

// Calendar-free arithmetic on proleptic Gregorian civil dates.
namespace CivilDate {
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);
unsigned daysInMonth(int64_t year, unsigned month);
}  // namespace CivilDate

}  // namespace brimlet
