#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/storage/Date.h"

namespace brimlet {

// The one JSON date coding: writes ISO 8601 in UTC with milliseconds
// (2025-03-01T08:30:00.000Z); reads numbers as seconds since 1970 and texts
// as ISO 8601 with or without fractions, then four local wall-clock forms.
namespace BrimletDateCoding {

// A date's text in a fixed buffer, for writers that copy it at once.
struct Text {
    char bytes[32];
    unsigned char size = 0;
    std::string_view view() const { return {bytes, size}; }
};
Text text(Date date);
std::string string(Date date);

// Trimmed; ISO 8601 with a fraction, then without; then, in the current
// time zone, "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm", "yyyy-MM-dd HH:mm"
// and "yyyy-MM-dd". Nothing when all fail.
std::optional<Date> date(std::string_view text);

// The two ISO forms alone (Z or ±HH:MM), without trimming or local forms.
std::optional<Date> isoDate(std::string_view text, bool withFraction);
// Only the form string() writes (yyyy-MM-ddTHH:mm:ss.SSSZ, 24 bytes), as
// date() reads it; nothing for any other text. The files hold little else.
std::optional<Date> writtenForm(std::string_view text);
// Whether writtenForm() reads the text, without making the date: its fields
// are in range, so that date writes back as the same text.
bool isWrittenForm(std::string_view text);

// Local wall-clock time in the process's time zone (TZ); a skipped time
// moves forward, a repeated one takes the first.
std::optional<Date> localDate(int year, int month, int day, int hour, int minute, int second);

}  // namespace BrimletDateCoding

}  // namespace brimlet
