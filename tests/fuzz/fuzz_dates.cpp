// The shared date coding and the task text parser, in several zones: a date
// read from text writes out and reads back to the same text, and the fast
// reader of the written form agrees with the general one; the parser's
// title is valid UTF-8 and its planned day starts a day of its calendar.
#include <array>

#include "FuzzSupport.h"
#include "core/storage/BrimletDateCoding.h"
#include "core/storage/UTF8.h"
#include "core/tasks/TaskDateParser.h"
#include "core/text/Calendar.h"

using namespace brimlet;

namespace {

const Calendar& calendar(uint8_t choice) {
    // A zone with half-hour offsets, ones with and without daylight saving, and the date line.
    static const std::array<Calendar, 5> calendars{
        Calendar("Europe/Berlin", "en_US"), Calendar("America/New_York", "en_US"), Calendar("Asia/Kolkata", "en_GB"),
        Calendar("Pacific/Apia", "en_US"), Calendar("UTC", "en_US")};
    return calendars[choice % calendars.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::bytes(data, size);
    uint8_t choice = fuzz::takeByte(input);

    // The fast reader of the written form agrees with the general ISO reader.
    auto written = BrimletDateCoding::writtenForm(input);
    auto iso = BrimletDateCoding::isoDate(input, true);
    if (written) fuzz::fuzzCheck(iso == written, "the written form reads as ISO 8601 reads it", input);
    // Years outside 0-9999 are written longer, for the general reader.
    if (iso && BrimletDateCoding::string(*iso) == input && input.size() == 24)
        fuzz::fuzzCheck(written == iso, "every text string() writes for years 0-9999 takes the fast reader", input);

    if (auto date = BrimletDateCoding::date(input)) {
        std::string text = BrimletDateCoding::string(*date);
        auto again = BrimletDateCoding::date(text);
        fuzz::fuzzCheck(again.has_value(), "a written date reads back", text);
        fuzz::fuzzCheck(BrimletDateCoding::string(*again) == text, "a written date reads back the same", text);
    }

    if (input.size() > 512) return 0;  // titles are typed; longer texts only slow the search
    const Calendar& cal = calendar(choice);
    // A moment that moves with the input's second byte, across a year and a daylight-saving change.
    Date now = Date::fromSecondsSince1970(1774000000.0 + (choice >> 3) * 86400.0 * 11.5);
    auto parsed = TaskDateParser::parse(input, now, cal);
    fuzz::fuzzCheck(UTF8::isValid(parsed.title) || !UTF8::isValid(input), "the title of valid text is valid UTF-8",
                    parsed.title);
    if (parsed.day)
        fuzz::fuzzCheck(cal.startOfDay(*parsed.day) == *parsed.day, "a planned day starts a day",
                        BrimletDateCoding::string(*parsed.day));
    return 0;
}
