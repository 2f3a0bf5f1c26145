/*
 * Builds an occurrence's id from its item and start, and takes the item's part back out.
 */
#include "core/calendar/CalendarEvent.h"

#include <charconv>

namespace brimlet {

std::string CalendarEvent::makeID(std::string_view itemID, Date start) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, start.secondsSince1970(), std::chars_format::fixed);
    std::string seconds(buffer, result.ptr);
    // Whole seconds print without a point, so "1750000000" gains ".0" here.
    if (seconds.find('.') == std::string::npos) seconds += ".0";
    return std::string(itemID) + "|" + seconds;
}

std::string CalendarEvent::itemID(std::string_view id) {
    size_t position = 0;
    while (position <= id.size()) {
        size_t bar = id.find('|', position);
        if (bar == std::string_view::npos) bar = id.size();
        // Empty pieces are stepped over: "|a|5.0" gives "a".
        if (bar > position) return std::string(id.substr(position, bar - position));
        position = bar + 1;
    }
    return {};
}

}  // namespace brimlet
