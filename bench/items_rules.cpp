// Times the clipboard rules that run on every copy and every keystroke of the
// tab's search, and the forecast parser on a full six-day answer.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/items/ClipboardEntry.h"
#include "core/items/ClipboardHistoryLogic.h"
#include "core/weather/OpenMeteo.h"

using namespace brimlet;

// Averages wall time over repeated runs of a callable, then uses that on synthetic inputs built in
// memory before any timing starts. Five timings follow one another: an insert, a search, a
// preview, a hash and a forecast parse, each adding a result size to one shared counter. That
// counter ties the results to the exit status, so the calls cannot be dropped as unused work. The
// averages then go into a table beside their limits and are reported in one loop.
template <class F>
double microsecondsPerRun(int runs, F&& body) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) body();
    auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::micro>(elapsed).count() / runs;
}

int main() {
    std::vector<ClipboardEntry> history;
    for (int i = 0; i < 200; ++i) {
        ClipboardEntry e;
        // Pads the counter to the 12 digits of an id's last group: 7 becomes eleven zeros and a 7,
        // 150 becomes nine zeros and 150.
        e.id = "00000000-0000-0000-0000-" + std::string(12 - std::to_string(i).size(), '0') + std::to_string(i);
        e.text = "Copied line number " + std::to_string(i) + " with some ordinary words, café and naïve";
        e.sourceAppName = "Text Editor";
        e.contentHash = ClipboardEntry::hashOfText(*e.text);
        history.push_back(e);
    }
    ClipboardEntry big;
    big.text = std::string(100000, 'x');
    // Overwrites characters rather than inserting, so the text stays at 100000 bytes; the breaks
    // fall at 80, 160 and so on up to 99920.
    for (size_t i = 80; i < big.text->size(); i += 80) (*big.text)[i] = '\n';

    size_t sink = 0;
    double insert = microsecondsPerRun(2000, [&] {
        // The entry is a copy of one already in the list, with the same id, text and hash. Making
        // that copy is part of the timed body.
        ClipboardEntry e = history[150];
        sink += ClipboardHistoryLogic::insert(e, history, 200).entries.size();
    });
    // The query differs from the stored text in case and accent, and its two parts stand in the
    // opposite order there, so a plain substring test would find nothing.
    double search = microsecondsPerRun(200, [&] { sink += ClipboardHistoryLogic::search("NAIVE 19", history).size(); });
    double preview = microsecondsPerRun(50, [&] { sink += big.preview().size(); });
    double hash = microsecondsPerRun(200, [&] { sink += ClipboardEntry::hashOfText(*big.text).size(); });

    std::string times, temps, codes;
    for (int i = 0; i < 144; ++i) {
        char t[32];
        // Hours run on across days: i = 0 gives 2024-06-01T00:00 and i = 143 gives
        // 2024-06-06T23:00. The quotes are part of the JSON element.
        std::snprintf(t, sizeof t, "\"2024-06-%02dT%02d:00\"", 1 + i / 24, i % 24);
        times += (i ? "," : "") + std::string(t);
        temps += (i ? "," : "") + std::to_string(20 + i % 7) + ".5";
        codes += (i ? ",3" : "3");
    }
    std::string body =
        R"({"utc_offset_seconds": 3600, "current": {"temperature_2m": 21.5, "weather_code": 2, "is_day": 1},)"
        R"("hourly": {"time": [)" +
        times + "], \"temperature_2m\": [" + temps + "], \"weather_code\": [" + codes +
        "], \"precipitation_probability\": [" + codes + "]}}";
    // This is 10:00 UTC on 1 June 2024, or 11:00 with the answer's offset of 3600 seconds, so it
    // falls within the first day of the generated hours.
    Date now = Date::fromSecondsSince1970(1717236000);
    double forecast = microsecondsPerRun(500, [&] {
        sink += OpenMeteo::parseForecast(body, "Lisbon", TemperatureUnit::celsius, now, 12)->hours.size();
    });

    // Each runs on the main thread on a copy, a key press or a refresh: far
    // inside one 16 ms frame.
    struct Figure {
        const char* name;
        double micros, target;
    } figures[] = {
        {"clipboard insert into 200 entries", insert, 1000},   {"clipboard search over 200 entries", search, 1000},
        {"preview of a 100000-character text", preview, 1000}, {"content hash of 100000 bytes", hash, 1000},
        {"forecast parse (144 hours)", forecast, 1000},
    };
    for (const auto& f : figures) {
        char line[120], target[60];
        std::snprintf(line, sizeof line, "%-36s %8.2f us", f.name, f.micros);
        std::snprintf(target, sizeof target, "at most %.0f us", f.target);
        brimlet::bench::report(line, target, f.micros <= f.target);
    }
    // The exit status depends on the counter alone; a missed target does not change it.
    return sink == 0;
}
