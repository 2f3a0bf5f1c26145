/*
 * Builds the forecast and place-search addresses and turns the response bodies into reports and
 * place lists. A body is repaired to well-formed UTF-8, parsed as JSON and read through small
 * helpers that turn absent or unusable values into nullopt. Callers decide what that costs: a
 * missing current temperature or code fails the forecast, while a bad hour, day or place only
 * drops its row. Local times in the response become instants by way of its UTC offset, so the
 * offset is read before the hourly and daily rows.
 */
#include "core/weather/OpenMeteo.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/settings/DefaultsStore.h"
#include "core/storage/JSONValue.h"

namespace brimlet::OpenMeteo {

namespace {

// These lists must stay in step with the keys parseForecast reads. Without temperature_2m or
// weather_code here, every forecast would fail; the other current fields are optional in the
// report.
constexpr std::string_view kCurrentFields =
    "temperature_2m,apparent_temperature,is_day,weather_code,wind_speed_10m,relative_humidity_2m";
constexpr std::string_view kHourlyFields = "temperature_2m,weather_code,precipitation_probability";
constexpr std::string_view kDailyFields =
    "weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max,sunrise,sunset";
constexpr int64_t kMaxOffsetSeconds = 18 * 3600;

// "%.2f" without the process locale: to_chars always writes a ".".
std::string fixedTwoDecimals(double value) {
    // The largest double has 309 digits before the point; with sign, point and two decimals that
    // is 313 characters, so every finite value fits.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc()) return "0.00";
    return std::string(buffer, result.ptr);
}

std::string decimalText(int64_t value) {
    // The longest value, INT64_MIN, takes 20 characters, so the conversion cannot run out of room
    // and its error is not checked.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string withoutTrailingSlash(std::string_view base) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    // All trailing slashes are gone by now, so an endpoint gives the same address whether it was
    // stored with none, one or several.
    return std::string(base);
}

// Replaces each ill-formed UTF-8 sequence (its maximal subpart) with U+FFFD.
std::string validUTF8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        size_t length = 0;
        // Bounds for the second byte only; later bytes use 80 to BF. The narrower cases keep out
        // overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4). Leads that
        // match no case, such as C0 or a stray continuation byte, keep length 0.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead == 0xE0)
            length = 3, low = 0xA0;
        else if (lead >= 0xE1 && lead <= 0xEC)
            length = 3;
        else if (lead == 0xED)
            length = 3, high = 0x9F;
        else if (lead >= 0xEE && lead <= 0xEF)
            length = 3;
        else if (lead == 0xF0)
            length = 4, low = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3)
            length = 4;
        else if (lead == 0xF4)
            length = 4, high = 0x8F;
        // Counts the bytes that fit the pattern so far. For E2 82 41 it reaches 2, so E2 82
        // becomes one U+FFFD and 41 is read afresh as "A". It starts at 1, so the outer loop moves
        // on even for a bad lead.
        size_t used = 1;
        while (length > 0 && used < length && i + used < bytes.size()) {
            unsigned char c = static_cast<unsigned char>(bytes[i + used]);
            unsigned char min = used == 1 ? low : 0x80;
            unsigned char max = used == 1 ? high : 0xBF;
            if (c < min || c > max) break;
            ++used;
        }
        if (length > 0 && used == length) {
            out.append(bytes.substr(i, length));
        } else {
            out.append("\xEF\xBF\xBD");
        }
        i += used;
    }
    return out;
}

std::optional<JSONValue> parseBody(std::string_view body) {
    // Repair comes before parsing, so a bad byte inside a place name reaches the parser as U+FFFD.
    return JSONValue::parse(validUTF8(body));
}

// Null, a value of another type and an empty object all give false, so callers can pass a lookup
// result straight in.
bool isNonEmptyObject(const JSONValue* value) {
    return value && value->asObject() && !value->asObject()->empty();
}

// A "number": a JSON number or a numeric text. Non-finite values count as
// missing, so they never reach an integer conversion or a data file.
std::optional<double> number(const JSONValue* value) {
    if (!value) return std::nullopt;
    auto d = value->doubleValue();
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
}

std::optional<std::string> text(const JSONValue* value) {
    if (!value) return std::nullopt;
    return value->stringValue();
}

// Expects a finite value whose fraction is already gone; the callers get theirs from number(),
// which drops NaN and infinities.
std::optional<int64_t> fitting(double whole) {
    // ±2^63 are exact in double; the upper one is already out of range.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(whole);
}

// Drops the fraction toward zero, so 3.9 gives 3 and -3.9 gives -3. A missing value stays missing.
std::optional<int64_t> truncated(std::optional<double> value) {
    if (!value) return std::nullopt;
    return fitting(std::trunc(*value));
}

// Halves away from zero.
std::optional<int64_t> rounded(std::optional<double> value) {
    if (!value) return std::nullopt;
    return fitting(std::round(*value));
}

// One column of a block: the member's elements, or none.
const JSONValue::Array& column(const JSONValue* block, std::string_view key) {
    // Static, so a reference can be returned even when the column is absent. Otherwise the
    // reference points into the parsed document, which must outlive it.
    static const JSONValue::Array kEmpty;
    if (!block || !block->asObject()) return kEmpty;
    const JSONValue* member = (*block)[key];
    if (!member || !member->asArray()) return kEmpty;
    return *member->asArray();
}

const JSONValue* entry(const JSONValue::Array& column, size_t index) {
    // Columns may be shorter than the time column; a null entry then passes through number() or
    // text() as a missing value.
    return index < column.size() ? &column[index] : nullptr;
}

std::optional<Date> localDateEntry(const JSONValue::Array& column, size_t index, int64_t offset) {
    auto t = text(entry(column, index));
    if (!t) return std::nullopt;
    return localDate(*t, offset);
}

// An optional sign, then decimal digits, the whole piece; nothing on overflow.
std::optional<int64_t> decimalInteger(std::string_view piece) {
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    // A sign alone is no number, and a second sign, as in "+-5", fails the digit test below.
    if (piece.empty()) return std::nullopt;
    for (char c : piece)
        if (c < '0' || c > '9') return std::nullopt;
    // Read as unsigned because the magnitude of INT64_MIN, 9223372036854775808, is one more than
    // INT64_MAX.
    uint64_t magnitude = 0;
    auto result = std::from_chars(piece.data(), piece.data() + piece.size(), magnitude);
    if (result.ec != std::errc() || result.ptr != piece.data() + piece.size()) return std::nullopt;
    if (!negative && magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    if (negative && magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) return std::nullopt;
    // The subtraction wraps in unsigned arithmetic, which reaches INT64_MIN without negating a
    // signed value that has no positive counterpart.
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        // Empty pieces are dropped, so "2024--05" split at "-" gives "2024" and "05". Callers that
        // care about doubled or trailing separators must check for them separately.
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<int64_t> integers(std::string_view text, char separator) {
    std::vector<int64_t> out;
    // A piece that is no integer is skipped, not reported: "2024-05-1x" gives only 2024 and 5.
    // localDate notices such input by the number of values left.
    for (auto piece : pieces(text, separator))
        if (auto n = decimalInteger(piece)) out.push_back(*n);
    return out;
}

// Floor division and modulo, for the lenient carry of months into years.
int64_t floorDiv(int64_t a, int64_t b) {
    // C++ division rounds toward zero, so a negative inexact quotient needs one less: -1 / 12 is 0
    // with remainder -1, and the result is -1.
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool fitsCalendarField(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

bool isLoopbackHost(std::string_view host) {
    // The brackets belong to the comparison, as isAcceptableHost removes a port but leaves the
    // brackets of an IPv6 literal in place.
    if (host == "localhost" || host == "[::1]") return true;
    if (!host.starts_with("127.")) return false;
    auto octets = pieces(host, '.');
    // pieces() hides empty parts, so a trailing or doubled dot is tested on the host itself. The
    // short form "127.1" has two parts and is refused.
    if (octets.size() != 4 || host.back() == '.' || host.find("..") != std::string_view::npos) return false;
    for (auto octet : octets) {
        auto n = decimalInteger(octet);
        // The sign test is needed because decimalInteger accepts "+1"; the length test refuses
        // padded octets such as "0001".
        if (!n || *n < 0 || *n > 255 || octet.size() > 3 || octet.front() == '+') return false;
    }
    return true;
}

}  // namespace

// Accepts a scheme, a host and an optional port, with trailing slashes ignored. The scheme must be
// in lower case.
bool Endpoints::isAcceptableHost(std::string_view address) {
    bool secure = address.starts_with("https://");
    if (!secure && !address.starts_with("http://")) return false;
    std::string_view authority = address.substr(secure ? 8 : 7);
    while (!authority.empty() && authority.back() == '/') authority.remove_suffix(1);
    if (authority.empty()) return false;
    for (char c : authority) {
        unsigned char u = static_cast<unsigned char>(c);
        bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' ||
                       c == '.' || c == ':' || c == '[' || c == ']';
        if (!allowed) return false;  // no path, query, fragment, user part or spaces
    }
    // Split off a port: digits after the last ":" outside an IPv6 literal.
    std::string_view host = authority;
    size_t colon = authority.rfind(':');
    size_t bracket = authority.rfind(']');
    // In "[::1]:8080" the last colon follows the bracket, so 8080 is the port. In "[::1]" it lies
    // inside the literal, and the whole authority is the host.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        std::string_view port = authority.substr(colon + 1);
        auto n = decimalInteger(port);
        // Signs are refused here because decimalInteger would take "+443". A colon with nothing
        // after it, port 0 and port 65536 are refused too.
        if (port.empty() || !n || *n < 1 || *n > 65535 || port.front() == '+' || port.front() == '-') return false;
        host = authority.substr(0, colon);
    }
    if (host.empty()) return false;
    // Plain HTTP would send the coordinates in the clear: loopback only.
    return secure || isLoopbackHost(host);
}

Endpoints Endpoints::fromDefaults(const DefaultsStore& defaults) {
    Endpoints endpoints;
    // Each key is handled by itself: a missing, non-text or unacceptable value leaves the initial
    // address of that endpoint, and the other override still applies.
    auto read = [&](std::string_view key, std::string& target) {
        auto value = defaults.object(key);
        if (!value) return;
        const std::string* address = value->asString();
        if (address && isAcceptableHost(*address)) target = withoutTrailingSlash(*address);
    };
    read(forecastKey, endpoints.forecast);
    read(geocodingKey, endpoints.geocoding);
    return endpoints;
}

// Works on bytes, so a space becomes %20 and "é" becomes %C3%A9. The comma is left as it is, which
// keeps the field lists in their comma-separated form.
std::string percentEncodeQueryValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        bool unreserved = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~' || c == ',';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 0x0F]);
        }
    }
    return out;
}

namespace {

std::string queryAddress(std::string_view base, std::string_view path,
                         std::initializer_list<std::pair<std::string_view, std::string>> items) {
    std::string out = withoutTrailingSlash(base);
    out += path;
    // The first item is introduced by "?", each later one by "&". Names and values are encoded
    // here, so callers must pass them raw or they would be encoded twice.
    char separator = '?';
    for (const auto& [name, value] : items) {
        out.push_back(separator);
        out += percentEncodeQueryValue(name);
        out.push_back('=');
        out += percentEncodeQueryValue(value);
        separator = '&';
    }
    return out;
}

}  // namespace

std::string forecastURL(double latitude, double longitude, TemperatureUnit unit, const Endpoints& endpoints) {
    // Coordinates are rounded to two decimals, about a kilometre of latitude: 52.5163 is sent as
    // 52.52. The timezone "auto" asks for times local to the place, which parseForecast turns back
    // into instants with utc_offset_seconds.
    return queryAddress(endpoints.forecast, forecastPath,
                        {
                            {"latitude", fixedTwoDecimals(latitude)},
                            {"longitude", fixedTwoDecimals(longitude)},
                            {"current", std::string(kCurrentFields)},
                            {"hourly", std::string(kHourlyFields)},
                            {"daily", std::string(kDailyFields)},
                            {"timezone", "auto"},
                            {"forecast_days", "6"},
                            {"temperature_unit", std::string(rawValue(unit))},
                        });
}

std::string searchURL(std::string_view text, int64_t count, const Endpoints& endpoints) {
    // The search text goes in as typed, since queryAddress does the encoding, and count is passed
    // on without a range check.
    return queryAddress(endpoints.geocoding, searchPath,
                        {
                            {"name", std::string(text)},
                            {"count", decimalText(count)},
                            {"language", "en"},
                            {"format", "json"},
                        });
}

int64_t utcOffset(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds)) return 0;
    double whole = std::trunc(*seconds);
    // The limit of 64800 seconds is inclusive. Anything beyond it, like a missing offset, gives 0,
    // so the times are then read as UTC.
    if (whole > static_cast<double>(kMaxOffsetSeconds) || whole < -static_cast<double>(kMaxOffsetSeconds)) return 0;
    return static_cast<int64_t>(whole);
}

std::optional<Date> localDate(std::string_view text, int64_t utcOffsetSeconds) {
    // "2024-05-01T06:30" with an offset of 7200 splits into a date and a time and gives 04:30 UTC.
    // Without a "T" part the result is local midnight; seconds, if present, are ignored.
    auto parts = pieces(text, 'T');
    if (parts.empty()) return std::nullopt;
    auto ymd = integers(parts[0], '-');
    if (ymd.size() != 3) return std::nullopt;
    int64_t hour = 0, minute = 0;
    if (parts.size() > 1) {
        auto hm = integers(parts[1], ':');
        if (hm.size() < 2) return std::nullopt;
        hour = hm[0];
        minute = hm[1];
    }
    // The calendar takes each field as a 32-bit number; larger ones form no date.
    for (int64_t field : {ymd[0], ymd[1], ymd[2], hour, minute})
        if (!fitsCalendarField(field)) return std::nullopt;

    // Months outside 1 to 12 carry into the year: month 13 of 2024 has index 12 and becomes
    // January 2025, month 0 has index -1 and becomes December 2023.
    int64_t monthIndex = ymd[1] - 1;
    int64_t year = ymd[0] + floorDiv(monthIndex, 12);
    auto month = static_cast<unsigned>(monthIndex - floorDiv(monthIndex, 12) * 12 + 1);
    // Counting from the first of the month lets the day overflow as well: 30 February 2024 becomes
    // 1 March.
    int64_t days = CivilDate::daysFromCivil(year, month, 1) + (ymd[2] - 1);
    int64_t seconds = days * 86400 + hour * 3600 + minute * 60 - utcOffsetSeconds;
    return Date::fromSecondsSince1970Checked(static_cast<double>(seconds));
}

std::expected<WeatherReport, WeatherError> parseForecast(std::string_view body, std::optional<std::string> place,
                                                         TemperatureUnit unit, Date now, int hourCount) {
    auto root = parseBody(body);
    if (!root) return std::unexpected(WeatherError::badResponse("not JSON"));
    if (!isNonEmptyObject(&*root)) return std::unexpected(WeatherError::badResponse("no current weather"));

    // Checked before the weather itself, so a refusal by the service is reported with its own
    // reason and not as missing data.
    if (const JSONValue* error = (*root)["error"]; error && error->boolValue() == true) {
        auto reason = text((*root)["reason"]);
        return std::unexpected(WeatherError::badResponse(reason ? *reason : "error"));
    }

    const JSONValue* current = (*root)["current"];
    if (!current) return std::unexpected(WeatherError::badResponse("no current weather"));
    int64_t offset = utcOffset(number((*root)["utc_offset_seconds"]));

    // A missing "current" was reported above; one that is empty or no object counts as lacking a
    // temperature.
    if (!isNonEmptyObject(current)) return std::unexpected(WeatherError::badResponse("no temperature"));
    auto temperature = number((*current)["temperature_2m"]);
    auto code = truncated(number((*current)["weather_code"]));
    // These two are the only required readings. The other current values may be absent without
    // failing the report.
    if (!temperature || !code) return std::unexpected(WeatherError::badResponse("no temperature"));

    WeatherReport report;
    report.place = std::move(place);
    report.unit = unit;
    report.fetchedAt = now;
    report.current.temperature = *temperature;
    report.current.code = *code;
    report.current.feelsLike = number((*current)["apparent_temperature"]);
    report.current.windSpeed = number((*current)["wind_speed_10m"]);
    report.current.humidity = number((*current)["relative_humidity_2m"]);
    auto isDay = number((*current)["is_day"]);
    // Day is the fallback when the flag is missing; only an explicit 0 means night.
    report.current.isDay = !isDay || *isDay != 0;

    // At least one hour is wanted, so a zero or negative hourCount acts as 1 and never turns into
    // a huge unsigned number.
    const size_t wantedHours = static_cast<size_t>(std::max(hourCount, 1));
    const JSONValue* hourly = (*root)["hourly"];
    const auto& hourTimes = column(hourly, "time");
    const auto& hourTemperatures = column(hourly, "temperature_2m");
    const auto& hourCodes = column(hourly, "weather_code");
    const auto& hourChances = column(hourly, "precipitation_probability");
    // Keeps the hour in progress: at 14:20 the cutoff is 13:20, so the 14:00 row stays and 13:00
    // goes. The comparison is strict, so at 15:00 sharp the 14:00 row goes as well.
    const Date cutoff = now.adding(-3600);
    // The time column leads, and the others are matched by index. Skipped rows do not count toward
    // wantedHours, so later rows can fill their places.
    for (size_t i = 0; i < hourTimes.size() && report.hours.size() < wantedHours; ++i) {
        auto time = localDateEntry(hourTimes, i, offset);
        if (!time || !(*time > cutoff)) continue;
        auto hourTemperature = number(entry(hourTemperatures, i));
        auto hourCode = truncated(number(entry(hourCodes, i)));
        if (!hourTemperature || !hourCode) continue;
        // The chance of precipitation is optional and does not cost the row.
        report.hours.push_back({*time, *hourTemperature, *hourCode, rounded(number(entry(hourChances, i)))});
    }

    const JSONValue* daily = (*root)["daily"];
    const auto& dayTimes = column(daily, "time");
    const auto& dayCodes = column(daily, "weather_code");
    const auto& dayHighs = column(daily, "temperature_2m_max");
    const auto& dayLows = column(daily, "temperature_2m_min");
    const auto& dayChances = column(daily, "precipitation_probability_max");
    const auto& sunrises = column(daily, "sunrise");
    const auto& sunsets = column(daily, "sunset");
    // Unlike the hours, days have no cutoff or limit: every row with a date, code, high and low is
    // kept in response order.
    for (size_t i = 0; i < dayTimes.size(); ++i) {
        auto date = localDateEntry(dayTimes, i, offset);
        if (!date) continue;
        auto dayCode = truncated(number(entry(dayCodes, i)));
        auto high = number(entry(dayHighs, i));
        auto low = number(entry(dayLows, i));
        if (!dayCode || !high || !low) continue;
        // Sunrise and sunset use the same offset as the day and are left empty when missing or
        // unreadable.
        report.days.push_back({*date, *dayCode, *high, *low, rounded(number(entry(dayChances, i))),
                               localDateEntry(sunrises, i, offset), localDateEntry(sunsets, i, offset)});
    }
    return report;
}

std::expected<std::vector<WeatherPlace>, WeatherError> parsePlaces(std::string_view body) {
    auto root = parseBody(body);
    if (!root) return std::unexpected(WeatherError::badResponse("not JSON"));
    std::vector<WeatherPlace> places;
    // Only a body that is not JSON is an error. An empty object or one without a "results" array
    // means no matches and gives an empty list.
    if (!isNonEmptyObject(&*root)) return places;
    const JSONValue* results = (*root)["results"];
    if (!results || !results->asArray()) return places;
    for (const JSONValue& result : *results->asArray()) {
        if (!isNonEmptyObject(&result)) continue;
        auto name = text(result["name"]);
        auto latitude = number(result["latitude"]);
        auto longitude = number(result["longitude"]);
        // Name and both coordinates are required; the two region texts below may be missing.
        if (!name || !latitude || !longitude) continue;
        // A place off the globe would only make a forecast request fail.
        if (std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) continue;
        // The limits are inclusive, so a pole at 90 or a place at longitude 180 gets this far.
        places.push_back({*name, text(result["admin1"]), text(result["country"]), *latitude, *longitude});
    }
    return places;
}

}  // namespace brimlet::OpenMeteo
