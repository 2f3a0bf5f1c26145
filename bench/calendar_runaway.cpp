// A day's events read from a calendar folder holding rules that repeat by
// the second, minute or hour, in events and in time zones, each case in a
// process of its own: its time and its peak memory (targets: each case
// under 250 ms and 64 MB at its peak; a case that has not finished after
// 60 s is stopped and counts as not met).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SystemLog.h"
#include "platform/linux/VdirCalendarStore.h"

using namespace brimlet;
namespace fs = std::filesystem;

namespace {

// The body has to end with a line break of its own, because the closing line is joined straight to
// it.
std::string calendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n" + body + "END:VCALENDAR\r\n";
}

std::string series(const std::string& uid, const std::string& rule, const std::string& start = "20200101T000000Z") {
    return calendar("BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTART:" + start + "\r\nDURATION:PT1M\r\nRRULE:" + rule +
                    "\r\nSUMMARY:" + uid + "\r\nEND:VEVENT\r\n");
}

// The event happens once and only the zone repeats, so the cost under test is that of finding the
// zone's offset. At +0100 the event runs from 9:00 to 10:00 UTC on the queried day.
std::string invitation(const std::string& zoneRule) {
    return calendar("BEGIN:VTIMEZONE\r\nTZID:Evil\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:" + zoneRule +
                    "\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                    "BEGIN:VEVENT\r\nUID:invite\r\nDTSTART;TZID=Evil:20260615T100000\r\n"
                    "DTEND;TZID=Evil:20260615T110000\r\nSUMMARY:Invitation\r\nEND:VEVENT\r\n");
}

struct Case {
    const char* name;
    std::vector<std::string> files;
};

// Runs one case in a child; its peak memory comes from the kernel's account.
void run(const Case& c, const fs::path& root, int& unmet) {
    fs::path folder = root / "calendars";
    // Clears the files of the case before, which would otherwise be read and counted in this one.
    fs::remove_all(folder);
    fs::create_directories(folder / "work");
    for (size_t i = 0; i < c.files.size(); ++i)
        std::ofstream(folder / "work" / ("f" + std::to_string(i) + ".ics"), std::ios::binary) << c.files[i];
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    // Taken before the fork, so the time covers starting the child, reading the folder and ending
    // the process.
    auto started = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        // Log lines are dropped in the child, which keeps them out of the printed figures.
        SystemLog::setSink([](std::string_view) {});
        Calendar utc("UTC", "en_US");
        VdirCalendarStore store{VdirStoreRoot(folder)};
        size_t count = store.events(*utc.date(2026, 6, 15), *utc.date(2026, 6, 16), utc).size();
        (void)!::write(pipe[1], &count, sizeof count);
        ::_exit(0);
    }
    ::close(pipe[1]);
    int status = 0;
    rusage usage{};
    bool finished = false;
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
        // WNOHANG returns at once while the child runs, so the loop can keep its own time limit.
        // It looks about every 5 ms, which can add that much to a measured time. The usage is that
        // of this child alone, so an earlier case's peak does not carry over.
        if (::wait4(child, &status, WNOHANG, &usage) == child) {
            finished = true;
            break;
        }
        ::usleep(5000);
    }
    // Read before a child that ran over is killed, so its time shows about 60 s.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!finished) {
        ::kill(child, SIGKILL);
        ::wait4(child, &status, 0, &usage);
    }
    size_t count = 0;
    // The parent has closed its own writing end, so if the child died without an answer this reads
    // end of file instead of blocking, and the case is not met. The count is small enough to wait
    // in the pipe after the child has gone.
    bool answered = ::read(pipe[0], &count, sizeof count) == sizeof count;
    ::close(pipe[0]);
    // Linux gives ru_maxrss in KiB: 65,536 becomes 64, which already misses the target.
    double megabytes = static_cast<double>(usage.ru_maxrss) / 1024;
    bool met = finished && answered && seconds < 0.25 && megabytes < 64;
    if (!met) ++unmet;
    if (finished)
        std::printf("%s: %.3f s, peak %.0f MB, %zu events (targets < 0.25 s, < 64 MB): %s\n", c.name, seconds,
                    megabytes, count, met ? "met" : "NOT met");
    else
        std::printf("%s: stopped after %.0f s at %.0f MB (targets < 0.25 s, < 64 MB): NOT met\n", c.name, seconds,
                    megabytes);
    // Shows each result as soon as it is known, and leaves no pending output for the next fork to
    // copy.
    std::fflush(stdout);
}

}  // namespace

int main() {
    fs::path root = fs::temp_directory_path() / ("brimlet-bench-runaway-" + std::to_string(::getpid()));
    // The 30th of February does not exist, so those rules give a search no match to stop at, while
    // the 29th comes only in leap years. The rule with COUNT=900000 and BYHOUR=10 yields 60
    // occurrences a day, so it runs for 15,000 days and ends in early 1941, long before the
    // queried day.
    std::vector<Case> cases{
        {"three minutely series",
         {series("a", "FREQ=MINUTELY"), series("b", "FREQ=MINUTELY;INTERVAL=2"),
          series("c", "FREQ=MINUTELY", "19000101T000000Z")}},
        {"three minutely series with BY parts",
         {series("a", "FREQ=MINUTELY;BYHOUR=9,10,11"), series("b", "FREQ=MINUTELY;BYDAY=MO,TU"),
          series("c", "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=29")}},
        {"minutely series counted from 1900 with BY parts",
         {series("a", "FREQ=MINUTELY;COUNT=900000;BYHOUR=10", "19000101T000000Z")}},
        {"secondly series that never falls", {series("a", "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30")}},
        {"hourly series that never falls", {series("a", "FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30")}},
        {"invitation in a secondly time zone", {invitation("FREQ=SECONDLY")}},
        {"invitation in a secondly time zone with BY parts", {invitation("FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30")}},
        {"invitation in an hourly time zone that never falls", {invitation("FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30")}},
        {"invitation in a daily time zone that never falls", {invitation("FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30")}},
        {"invitation in a yearly time zone that never falls", {invitation("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30")}},
    };
    int unmet = 0;
    // One case at a time, so they do not compete for the processor while being timed.
    for (const auto& c : cases) run(c, root, unmet);
    fs::remove_all(root);
    std::printf("calendar rules of seconds, minutes and hours: %s\n", unmet == 0 ? "all targets met" : "NOT met");
    return 0;
}
