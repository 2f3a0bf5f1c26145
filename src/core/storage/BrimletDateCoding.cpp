/*
 * Turns dates into one fixed UTC text, and reads that text, other ISO 8601 texts and local
 * wall-clock texts back. Reading tries the written form first, as it has a single fixed layout,
 * then the general ISO parser with and without a fraction, then the local forms. The parsers share
 * a cursor that small helpers advance only on success, and fields are range-checked before any
 * calendar arithmetic. Times are counted in microseconds since 1970 while the text keeps
 * milliseconds, so finer fractions are lost in writing.
 */
#include "core/storage/BrimletDateCoding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace brimlet::BrimletDateCoding {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;

// Pads the digits and not the sign, so -5 at width 4 becomes -0005, a form readYear() accepts; a
// longer value is written whole.
void appendPadded(std::string& out, int64_t value, int width) {
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    auto count = static_cast<int>(end - digits);
    if (count < width) out.append(static_cast<size_t>(width - count), '0');
    out.append(digits, end);
}

// Reads exactly `count` ASCII digits at `pos`.
bool readDigits(std::string_view text, size_t& pos, size_t count, int& value) {
    // A short text or a non-digit leaves both pos and value as they were.
    if (pos + count > text.size()) return false;
    int result = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        result = result * 10 + (c - '0');
    }
    value = result;
    pos += count;
    return true;
}

// Reads one or two digits, as a lenient fixed-format date parser does.
bool readField(std::string_view text, size_t& pos, int& value) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
    int result = text[pos++] - '0';
    // A third digit stays unread, so the separator or end check after this call refuses it.
    if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') result = result * 10 + (text[pos++] - '0');
    value = result;
    return true;
}

bool expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// Makes sure the month is 1-12 before daysInMonth() is asked, which happens only for days above
// 28. Second 60 and hour 24 are refused, and the year itself is not limited here.
bool validFields(int year, int month, int day, int hour, int minute, int second) {
    if (month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59)
        return false;
    return day <= 28 || static_cast<unsigned>(day) <= CivilDate::daysInMonth(year, static_cast<unsigned>(month));
}

// Needs fields that passed validFields(). It treats them as UTC, so callers with another offset
// subtract it: 1970-01-02T01:00:00 gives 86400 + 3600 = 90000.
int64_t utcSeconds(int year, int month, int day, int hour, int minute, int second) {
    return CivilDate::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
           hour * 3600 + minute * 60 + second;
}

// Seconds east of UTC in the process's zone at that instant, daylight saving included; 0 when the
// system cannot convert it.
long offsetAt(int64_t utc) {
    time_t t = static_cast<time_t>(utc);
    struct tm local {};
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

}  // namespace

Text text(Date date) {
    int64_t micros = date.microsecondsSince1970();
    // Integer division rounds towards zero, so negative values are rounded down by hand. For -1
    // microsecond, seconds is -1 and millis is 999, which gives 1969-12-31T23:59:59.999Z instead
    // of a negative fraction.
    int64_t seconds = micros >= 0 ? micros / kMicrosPerSecond : -((-micros + kMicrosPerSecond - 1) / kMicrosPerSecond);
    int64_t millis = (micros - seconds * kMicrosPerSecond) / 1000;  // floor: finer fractions are dropped
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int64_t secondOfDay = seconds - days * 86400;
    int64_t year;
    unsigned month, day;
    CivilDate::civilFromDays(days, year, month, day);
    Text out;
    // Only years of up to four digits, since the pattern has fixed positions and pair() reads a
    // table that ends at 99.
    if (year >= 0 && year <= 9999) {
        // The common case, written in place: yyyy-MM-ddTHH:mm:ss.SSSZ.
        static constexpr char pattern[] = "0000-00-00T00:00:00.000Z";
        std::memcpy(out.bytes, pattern, sizeof pattern - 1);
        // Two digits at a time from a table of "00" to "99".
        static constexpr auto kPairs = [] {
            std::array<char, 200> pairs{};
            for (int i = 0; i < 100; ++i) {
                pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
                pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
            }
            return pairs;
        }();
        auto pair = [&](size_t at, int64_t value) {
            std::memcpy(out.bytes + at, kPairs.data() + 2 * value, 2);
        };
        auto secondsToday = static_cast<int>(secondOfDay);
        pair(0, year / 100);
        pair(2, year % 100);
        pair(5, month);
        pair(8, day);
        pair(11, secondsToday / 3600);
        pair(14, secondsToday / 60 % 60);
        pair(17, secondsToday % 60);
        out.bytes[20] = static_cast<char>('0' + millis / 100);
        pair(21, millis % 100);
        out.size = sizeof pattern - 1;
        return out;
    }
    // Years outside 0-9999 make the text longer than 24 bytes, so it is built piece by piece.
    std::string slow;
    slow.reserve(24);
    appendPadded(slow, year, 4);
    slow.push_back('-');
    appendPadded(slow, month, 2);
    slow.push_back('-');
    appendPadded(slow, day, 2);
    slow.push_back('T');
    appendPadded(slow, secondOfDay / 3600, 2);
    slow.push_back(':');
    appendPadded(slow, secondOfDay / 60 % 60, 2);
    slow.push_back(':');
    appendPadded(slow, secondOfDay % 60, 2);
    slow.push_back('.');
    appendPadded(slow, millis, 3);
    slow.push_back('Z');
    out.size = static_cast<unsigned char>(std::min(slow.size(), sizeof out.bytes));
    std::memcpy(out.bytes, slow.data(), out.size);
    return out;
}

std::string string(Date date) {
    return std::string(text(date).view());
}

namespace {

struct WrittenFields {
    int year, month, day, hour, minute, second;
    int64_t millis;
};

// The fields of a text in the form string() writes, checked: digits where
// they belong, each field in its range.
bool writtenFields(std::string_view text, WrittenFields& f) {
    if (text.size() != 24) return false;
    unsigned char d[24];
#ifdef __SSE2__
    // Every byte less its pattern byte: a digit gives 0-9, a separator must give 0
    // (a byte below its pattern wraps above either limit).
    static constexpr char kPattern[24] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0', 'T', '0',
                                          '0', ':', '0', '0', ':', '0', '0', '.', '0', '0', '0', 'Z'};
    static constexpr unsigned char kLimit[24] = {9, 9, 9, 9, 0, 9, 9, 0, 9, 9, 0, 9,
                                                 9, 0, 9, 9, 0, 9, 9, 0, 9, 9, 9, 0};
    // Checks 16 bytes and stores their differences in d. The smaller of value and limit equals
    // value only where value is within the limit, so '7' against '0' gives 7 and passes, while '/'
    // gives 255 and fails.
    auto check = [&](size_t at) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        __m128i value = _mm_sub_epi8(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPattern + at)));
        __m128i limit = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLimit + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), value);
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(value, limit), value)) == 0xFFFF;
    };
    // Bytes 0-15, then 8-23.
    if (!check(0) || !check(8)) return false;
#else
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        text[19] != '.' || text[23] != 'Z')
        return false;
    // The cast to unsigned makes a byte below '0' wrap to a large value, so one compare with 9
    // covers both ends.
    for (size_t i = 0; i < 24; ++i) {
        d[i] = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) - '0');
        if (i != 4 && i != 7 && i != 10 && i != 13 && i != 16 && i != 19 && i != 23 && d[i] > 9)
            return false;
    }
#endif
    f.year = d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3];
    f.month = d[5] * 10 + d[6];
    f.day = d[8] * 10 + d[9];
    f.hour = d[11] * 10 + d[12];
    f.minute = d[14] * 10 + d[15];
    f.second = d[17] * 10 + d[18];
    f.millis = d[20] * 100 + d[21] * 10 + d[22];
    return validFields(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

}  // namespace

bool isWrittenForm(std::string_view text) {
    WrittenFields f;
    return writtenFields(text, f);
}

std::optional<Date> writtenForm(std::string_view text) {
    WrittenFields f;
    if (!writtenFields(text, f)) return std::nullopt;
    // Years up to 9999 keep this far inside 64 bits, so no overflow check is needed, unlike in
    // isoDate().
    int64_t seconds = utcSeconds(f.year, f.month, f.day, f.hour, f.minute, f.second);
    int64_t millis = f.millis;
    return Date(Date::TimePoint(Date::Duration(seconds * kMicrosPerSecond + millis * 1000)));
}

// Four digits, or the form the writer gives a year outside 0-9999: a minus
// sign before four digits or more, or five digits or more (up to six: the
// years a date can hold).
bool readYear(std::string_view text, size_t& pos, int& year) {
    size_t at = pos;
    bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    // Counting stops at 7 digits, enough to refuse a year that is too long and to keep the value
    // within an int.
    size_t digits = 0;
    while (at + digits < text.size() && digits < 7 && text[at + digits] >= '0' && text[at + digits] <= '9') ++digits;
    if (digits < 4 || digits > 6) return false;
    int value = 0;
    if (!readDigits(text, at, digits, value)) return false;
    // The usual four digits name years 0-9999; the longer form only the others.
    if (digits > 4 && value <= 9999) return false;
    year = negative ? -value : value;
    pos = at;
    return true;
}

std::optional<Date> isoDate(std::string_view text, bool withFraction) {
    size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readYear(text, pos, year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, month) ||
        !expect(text, pos, '-') || !readDigits(text, pos, 2, day) || !expect(text, pos, 'T') ||
        !readDigits(text, pos, 2, hour) || !expect(text, pos, ':') || !readDigits(text, pos, 2, minute) ||
        !expect(text, pos, ':') || !readDigits(text, pos, 2, second))
        return std::nullopt;
    int64_t micros = 0;
    bool hasFraction = pos < text.size() && text[pos] == '.';
    if (hasFraction != withFraction) return std::nullopt;
    if (hasFraction) {
        ++pos;
        size_t start = pos;
        // Weight of the next digit in microseconds: .5 adds 5 * 100000 and .123 adds 123000 in
        // all. After six digits it reaches 0, and further digits are read but add nothing.
        int64_t scale = 100000;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (scale > 0) micros += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }
    if (!validFields(year, month, day, hour, minute, second)) return std::nullopt;
    int64_t offset = 0;
    if (pos < text.size() && text[pos] == 'Z') {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int offsetHours = 0, offsetMinutes = 0;
        if (!readDigits(text, pos, 2, offsetHours) || !expect(text, pos, ':') ||
            !readDigits(text, pos, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        // The offset is how far the written time runs ahead of UTC, so it is taken away below:
        // 10:00+02:00 is 08:00Z.
        offset = sign * (offsetHours * 3600 + offsetMinutes * 60);
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    int64_t seconds = utcSeconds(year, month, day, hour, minute, second) - offset;
    int64_t total = 0;
    // A six-digit year can pass what 64 bits of microseconds hold, about 292,000 years either side
    // of 1970; such a text gives nothing.
    if (__builtin_mul_overflow(seconds, kMicrosPerSecond, &total) || __builtin_add_overflow(total, micros, &total))
        return std::nullopt;
    return Date(Date::TimePoint(Date::Duration(total)));
}

std::optional<Date> localDate(int year, int month, int day, int hour, int minute, int second) {
    if (!validFields(year, month, day, hour, minute, second)) return std::nullopt;
    // localtime_r need not read TZ itself, so this call makes the current setting count.
    tzset();
    int64_t wall = utcSeconds(year, month, day, hour, minute, second);
    // The offset at the wall time is not known yet, so the instants a day to either side are
    // asked. With no clock change between them the two agree, and first equals second_.
    long before = offsetAt(wall - 86400);
    long after = offsetAt(wall + 86400);
    // The larger offset gives the earlier instant. Where clocks go back from +02:00 to +01:00, a
    // repeated 02:30 is tried as 00:30Z first, then 01:30Z.
    int64_t first = wall - std::max(before, after);
    int64_t second_ = wall - std::min(before, after);
    // A candidate counts only if the offset in force at that instant is the one used to make it.
    bool firstValid = offsetAt(first) == wall - first;
    bool secondValid = offsetAt(second_) == wall - second_;
    int64_t result;
    if (firstValid) {
        result = first;  // a repeated wall time takes its first occurrence
    } else if (secondValid) {
        result = second_;
    } else {
        // A skipped wall time: the instant the clocks jumped, the next valid time.
        int64_t low = std::min(first, second_), high = std::max(first, second_);
        long lowOffset = offsetAt(low);
        // low keeps the old offset and high a different one, so they close in on the first second
        // after the jump. For a jump from 02:00 at +01:00 to 03:00 at +02:00, a wall time of 02:30
        // starts with 00:30Z and 01:30Z and ends at 01:00Z, which is 03:00 local.
        while (high - low > 1) {
            int64_t mid = low + (high - low) / 2;
            (offsetAt(mid) == lowOffset ? low : high) = mid;
        }
        result = high;
    }
    return Date(Date::TimePoint(Date::Duration(result * kMicrosPerSecond)));
}

std::optional<Date> date(std::string_view text) {
    if (auto d = writtenForm(text)) return d;
    constexpr std::string_view kWhitespace = " \t\n\r\v\f";
    size_t begin = text.find_first_not_of(kWhitespace);
    if (begin == std::string_view::npos) return std::nullopt;
    text = text.substr(begin, text.find_last_not_of(kWhitespace) - begin + 1);

    if (auto d = isoDate(text, true)) return d;
    if (auto d = isoDate(text, false)) return d;

    // The four local forms, each matched against the whole text.
    auto tryLocal = [&](char separator, bool withTime, bool withSeconds) -> std::optional<Date> {
        size_t pos = 0;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        if (!readDigits(text, pos, 4, year) || !expect(text, pos, '-') || !readField(text, pos, month) ||
            !expect(text, pos, '-') || !readField(text, pos, day))
            return std::nullopt;
        if (withTime) {
            if (!expect(text, pos, separator) || !readField(text, pos, hour) || !expect(text, pos, ':') ||
                !readField(text, pos, minute))
                return std::nullopt;
            if (withSeconds && (!expect(text, pos, ':') || !readField(text, pos, second))) return std::nullopt;
        }
        // Text left over refuses the form, so a longer form is not taken for a shorter one with
        // its end ignored: the date-only form fails on 2025-03-01 08:30.
        if (pos != text.size()) return std::nullopt;
        // Fields a form does not have stay 0, so 2025-3-7 means local midnight, or the first valid
        // time after it if midnight is skipped.
        return localDate(year, month, day, hour, minute, second);
    };
    if (auto d = tryLocal('T', true, true)) return d;
    if (auto d = tryLocal('T', true, false)) return d;
    if (auto d = tryLocal(' ', true, false)) return d;
    return tryLocal(' ', false, false);
}

}  // namespace brimlet::BrimletDateCoding
