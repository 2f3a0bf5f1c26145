// Times the typed-task parser over typical lines and the planner's queries
// over a large list. Prints the cost per line and per query.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/storage/BrimletCommand.h"
#include "core/tasks/TaskDateParser.h"
#include "core/tasks/TaskPlanner.h"

#include "BenchSupport.h"

using namespace brimlet;
using Clock = std::chrono::steady_clock;

namespace {

// The steady clock is not moved by wall clock changes, and the double count keeps fractions of a
// microsecond, which matter for the shortest queries.
double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

size_t sink = 0;  // printed at the end so the work is not optimised away

}  // namespace

int main() {
    // A fixed zone, locale and moment (12 March 2025, 10:00) make words such as "tomorrow" or
    // "next friday" resolve alike on every run, whatever the day it runs.
    const Calendar calendar("Europe/London", "en_GB");
    const Date now = calendar.date(2025, 3, 12, 10).value();

    const std::vector<std::string> templates = {
        "call Mira tomorrow at 5pm",
        "pay rent every month by friday",
        "buy milk",
        "stand-up every weekday at 9:30",
        "report due tomorrow 5pm",
        "book flights in 2 weeks",
        "stretch in half an hour",
        "dinner tonight at 7:15",
        "renew passport march 3rd",
        "meet at 10:30 then 5pm",
        "email the landlord about the heating and the broken window",
        "water plants every monday",
        "submit report by 9am",
        "dentist next friday at 8:45am",
    };
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i)
        lines.push_back(templates[i % templates.size()] + (i % 3 ? "" : " #" + std::to_string(i)));

    // Warm the compiled patterns once, as the entry field does on its first key press.
    sink += TaskDateParser::parse(lines[0], now, calendar).title.size();
    // Each entry is the time of a whole pass over all 3,000 lines, divided by the line count only
    // after the median is taken. The 35 us target thus allows 105 ms a pass.
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        for (const std::string& line : lines) sink += TaskDateParser::parse(line, now, calendar).title.size();
        rounds.push_back(microsecondsSince(start));
    }
    // The entry field parses on every key press: far inside one 16 ms frame.
    double perLine = brimlet::bench::median(rounds) / static_cast<double>(lines.size());
    char line[160];
    std::snprintf(line, sizeof line, "TaskDateParser.parse: %zu lines, %.2f us a line (median of 5)", lines.size(),
                  perLine);
    brimlet::bench::report(line, "at most 35 us a line", perLine <= 35);

    std::vector<TaskItem> tasks;
    tasks.reserve(10'000);
    for (int i = 0; i < 10'000; ++i) {
        // The different moduli mix the fields, so the queries meet many combinations: task 0 is
        // done and has a reminder and a deadline but no day, while task 1 is open and has only a
        // day.
        TaskItem task(makeUUIDString(), "Task " + std::to_string(i), i % 7 == 0, now.adding(-86400.0 * (i % 90)));
        // Runs from -20 (i = 0) to 19 (i = 39) and then repeats, which puts days on both sides of
        // now.
        int offset = i % 40 - 20;
        if (i % 5 != 0) task.day = calendar.addingDays(offset, calendar.startOfDay(now));
        if (i % 3 == 0) task.remindAt = now.adding(3600.0 * (i % 200 - 100));
        if (i % 11 == 0) task.deadline = now.adding(86400.0 * (i % 9 - 4));
        if (task.isDone) task.completedAt = now.adding(-600.0 * (i % 300));
        tasks.push_back(std::move(task));
    }

    auto timeQuery = [&](const char* name, auto&& query) {
        std::vector<double> times;
        for (int round = 0; round < 20; ++round) {
            auto start = Clock::now();
            sink += query();
            times.push_back(microsecondsSince(start));
        }
        // A view recomputes these on a change: within one 16 ms frame.
        double perQuery = brimlet::bench::median(times);
        char text[160];
        std::snprintf(text, sizeof text, "TaskPlanner.%s over %zu tasks: %.0f us a query (median of 20)", name,
                      tasks.size(), perQuery);
        brimlet::bench::report(text, "at most 16000 us a query", perQuery <= 16000);
    };
    timeQuery("today", [&] { return TaskPlanner::today(tasks, now, calendar).size(); });
    timeQuery("inbox", [&] { return TaskPlanner::inbox(tasks, calendar).size(); });
    timeQuery("tasksOn (one day)", [&] { return TaskPlanner::tasksOn(now, tasks, now, calendar).size(); });
    // One query here is a pass over all 10,000 tasks, so the 16,000 us target leaves 1.6 us for
    // each call.
    timeQuery("isOverdue (every task)", [&] {
        size_t n = 0;
        for (const TaskItem& task : tasks) n += TaskPlanner::isOverdue(task, now, calendar);
        return n;
    });
    std::printf("(checksum %zu)\n", sink);
    // A missed target shows in the reported lines; main returns 0 either way.
    return 0;
}
