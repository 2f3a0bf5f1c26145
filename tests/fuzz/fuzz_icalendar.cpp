// iCalendar files as the vdir layer reads them: parsed, their runaway time
// zones set aside, every series expanded over a year within the budget, and
// written back. No input may take more than the budget's steps and
// occurrences, nor give an occurrence that ends before it starts or lies
// outside the range.
#include <libical/ical.h>

#include <map>

#include "FuzzSupport.h"
#include "core/text/Calendar.h"
#include "platform/SystemLog.h"
#include "platform/linux/ICalendarItems.h"
#include "platform/linux/vdir/ICalDocument.h"

using namespace brimlet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        SystemLog::setSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    static const Calendar local("Europe/Berlin", "en_US");
    auto document = ICalDocument::parse(fuzz::bytes(data, size));
    if (!document) return 0;
    std::map<std::string, ICalendarItems::Series> series;
    icalcomponent* calendar = document->calendar();
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        auto& group = series[ICalendarItems::uid(event)];
        if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
            group.overrides.push_back(event);
        else if (!group.master)
            group.master = event;
    }
    Date from = *local.date(2026, 1, 1);
    Date to = *local.date(2027, 1, 1);
    // A budget a tenth of the application's keeps each run quick; it is
    // what a runaway rule meets, and inputs meet it far more often.
    ICalendarItems::Budget budget;
    budget.stepsPerSeries = 2'000;
    budget.stepsPerRange = 10'000;
    budget.occurrencesPerSeries = 50;
    budget.occurrencesPerRange = 500;
    size_t total = 0;
    for (const auto& [uid, group] : series) {
        for (const auto& occurrence : ICalendarItems::expand(group, from, to, local, budget)) {
            ++total;
            fuzz::fuzzCheck(occurrence.end >= occurrence.start, "an occurrence ends after it starts", uid);
            fuzz::fuzzCheck(occurrence.start < to, "an occurrence starts before the range ends", uid);
        }
        if (budget.spent()) break;
    }
    fuzz::fuzzCheck(budget.steps <= budget.stepsPerRange, "a range never takes more steps than its budget");
    fuzz::fuzzCheck(total <= budget.occurrencesPerRange + budget.occurrencesPerSeries,
                    "a range never holds more occurrences than its budget");
    (void)document->serialize();
    document.reset();
    // libical keeps its last 2,500 temporary texts for its callers: kept from
    // run to run they look like a leak, and every run is checked for one.
    icalmemory_free_ring();
    return 0;
}
