// A day's events from a calendar folder of 5,000 files once the files are
// cached (target: under 20 ms, off the main thread), and a change to one file
// reflected by the running calendar service (target: within 1 s).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "app/calendar/CalendarService.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "core/storage/JSONValue.h"
#include "platform/linux/VdirCalendarStore.h"

using namespace brimlet;
namespace fs = std::filesystem;

namespace {

// In-memory defaults for the benchmark's own preferences.
class Defaults final : public DefaultsStore {
public:
    // A lookup through find leaves the map unchanged, so a missing key gives nullopt instead of
    // creating an empty value, and a present one is returned as a copy.
    std::optional<JSONValue> object(std::string_view key) const override {
        auto it = values_.find(std::string(key));
        return it == values_.end() ? std::nullopt : std::optional(it->second);
    }
    void set(std::string_view key, JSONValue value) override { values_[std::string(key)] = std::move(value); }
    void remove(std::string_view key) override { values_.erase(std::string(key)); }
    void clear() override { values_.clear(); }

private:
    std::map<std::string, JSONValue> values_;
};

// Spreads the events over 1 to 28 June 2026 and the start hours 8 to 17, half an hour each. For i
// = 14 this gives day 15 and hour 12, so 12:00 to 12:30 UTC on the queried day. 179 of the 5,000
// numbers land on day 15, and every fiftieth event also repeats weekly, so those that start on 1
// June fall on the 15th again.
std::string event(int i) {
    int day = 1 + i % 28, hour = 8 + i % 10;
    char text[512];
    std::snprintf(text, sizeof text,
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:e%d\r\n"
                  "SUMMARY:Event %d\r\nDTSTART:202606%02dT%02d0000Z\r\nDTEND:202606%02dT%02d3000Z\r\n%s"
                  "END:VEVENT\r\nEND:VCALENDAR\r\n",
                  i, i, day, hour, day, hour, i % 50 == 0 ? "RRULE:FREQ=WEEKLY\r\n" : "");
    return text;
}

// The stream is a temporary, so it is flushed and closed before the function returns, and a reader
// sees the whole file from then on.
void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The process number in the name keeps two runs at the same time out of each other's files.
    fs::path root = fs::temp_directory_path() / ("brimlet-bench-calendar-" + std::to_string(::getpid()));
    fs::create_directories(root / "work");
    for (int i = 0; i < 5000; ++i) write(root / "work" / ("e" + std::to_string(i) + ".ics"), event(i));
    // UTC matches the Z times in the files, so no event shifts to a neighbouring day.
    Calendar utc("UTC", "en_US");
    Date from = *utc.date(2026, 6, 15);
    Date to = *utc.date(2026, 6, 16);

    // As the calendar service keeps it: listed again when the watcher reports a change.
    VdirCalendarStore store{VdirStoreRoot(root), VdirFileOperations::standard(), CalendarService::tickInterval};
    store.events(from, to, utc);  // the first query reads and parses every file
    std::vector<double> times;
    size_t count = 0;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        count = store.events(from, to, utc).size();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With 20 samples this is index 10, the upper of the two middle values.
    double median = times[times.size() / 2];
    std::printf("calendar day, 5000 files cached: median %.2f ms for %zu events (target < 20 ms): %s\n", median, count,
                median < 20 ? "met" : "NOT met");

    auto defaults = std::make_shared<Defaults>();
    // The folder is stored before the preferences and the service are built on these defaults, so
    // it is in place when the service starts.
    defaults->set(CalendarService::rootKey, JSONValue(root.string()));
    Preferences prefs(defaults);
    // The clock stands still at 9:00 on 15 June 2026, so the service's current day is the one the
    // files were made for, whatever the machine's date.
    CalendarService service(
        prefs, [&] { return from.adding(9 * 3600); }, {}, utc);
    service.start();
    // The wait runs the event loop, which the service needs to deliver its results. After 60 s the
    // run goes on with whatever has been loaded.
    if (!QTest::qWaitFor([&] { return !service.isBusy() && !service.events().empty(); }, 60000))
        std::printf("the service did not load the day\n");
    size_t before = service.events().size();
    QElapsedTimer change;
    // Started before the write, so the figure includes the time to create the file.
    change.start();
    write(root / "work" / "new.ics",
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:new\r\nSUMMARY:New\r\n"
          "DTSTART:20260615T200000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // The new event starts at 20:00 UTC on the same day, so exactly one more is expected. The
    // limit of 10 s lies well above the target, so a late change still gets a measured time.
    bool seen = QTest::qWaitFor([&] { return service.events().size() == before + 1; }, 10000);
    double reflected = static_cast<double>(change.elapsed()) / 1000;
    std::printf("calendar change reflected after %.3f s (target < 1 s): %s\n", reflected,
                seen && reflected < 1 ? "met" : "NOT met");
    fs::remove_all(root);
    return 0;
}
