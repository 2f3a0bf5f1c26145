// The Tasks tab's hot paths: a character typed into the entry field (parse
// and preview chips); the Today view rebuilt from a published list of 500
// tasks (rows kept by id, chips recomputed, laid out); and the same view
// after the top task is ticked (it moves to the done rows below, every
// row above it moves up and the visible rows are drawn again). Then a long
// history (3,000 and 30,000 tasks: half done on earlier days, a quarter open
// today or overdue, a quarter in the Inbox): the tab opened in each mode, a
// tick shown, and the memory the open tab holds per task.
#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "BenchSupport.h"
#include "app/tasks/TaskInputField.h"
#include "app/tasks/TaskListView.h"
#include "app/tasks/TaskPaneMode.h"
#include "app/tasks/TaskRow.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskTitleField.h"
#include "app/tasks/TasksPane.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletCommand.h"
#include "core/tasks/TaskPlanner.h"
#include "fakes/MemoryDefaultsStore.h"

using namespace brimlet;
namespace fs = std::filesystem;

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Resident memory now, from /proc/self/statm.
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

std::vector<TaskItem> history(int count, Date now, const Calendar& calendar) {
    std::vector<TaskItem> tasks;
    tasks.reserve(static_cast<size_t>(count));
    Date today = calendar.startOfDay(now);
    for (int i = 0; i < count; ++i) {
        int kind = i % 4;  // 0, 1: done on an earlier day; 2: open today or overdue; 3: the Inbox
        TaskItem t(makeUUIDString(), "Task number " + std::to_string(i) + " with a title of usual length", kind < 2,
                   now.adding(-86400.0 * (1 + i % 400)));
        if (kind < 2) {
            t.day = today.adding(-86400.0 * (1 + i % 400));
            t.completedAt = *t.day;
        } else if (kind == 2) {
            t.day = today.adding(-86400.0 * (i % 3));
            if (i % 3 == 0) t.remindAt = now.adding((i % 24 - 12) * 1800.0);
        }
        if (i % 7 == 0) t.deadline = now.adding(86400.0 * (i % 4));
        tasks.push_back(std::move(t));
    }
    return tasks;
}

struct ManyTasksFigures {
    double build = 0;             // the tab made and first shown
    double shown[3] = {0, 0, 0};  // shown again (the panel opened) in Today, Week and Inbox mode
    double tick = 0;
    double bytes = 0;  // resident growth from before the store to the open tab
};

// The Tasks tab over a long history: built and shown, shown again in each
// mode (each opening of the panel recomputes what it shows), a task ticked
// in the Today view and shown, and the memory the store and the open tab hold.
ManyTasksFigures measureManyTasks(int count, Preferences& prefs, Calendar calendar, Date now) {
    fs::path folder = fs::temp_directory_path() / ("bench-tasks-many-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ManyTasksFigures figures;
    {
        double before = residentBytes();
        BrimletDataStore data{JSONFileStore(folder)};
        auto defaults = std::make_shared<test::MemoryDefaultsStore>();
        TaskStore store(data, *defaults);
        store.clock = [&] { return now; };
        store.calendar = [&] { return calendar; };
        auto tasks = history(count, now, calendar);
        store.mutate(false, [&](std::vector<TaskItem>& list) { list = std::move(tasks); });
        QApplication::processEvents();

        auto start = std::chrono::steady_clock::now();
        TasksPane pane(store, nullptr, prefs, *defaults);
        pane.resize(628, 190);
        pane.show();
        QApplication::processEvents();
        figures.build = millisecondsSince(start);
        figures.bytes = std::max(0.0, residentBytes() - before);

        const TaskPaneMode modes[] = {TaskPaneMode::today, TaskPaneMode::week, TaskPaneMode::inbox};
        for (int m = 0; m < 3; ++m) {
            pane.setMode(modes[m]);
            QApplication::processEvents();
            std::vector<double> opens;
            for (int round = 0; round < 5; ++round) {
                pane.hide();
                QApplication::processEvents();
                auto shownAt = std::chrono::steady_clock::now();
                pane.show();
                QApplication::processEvents();
                opens.push_back(millisecondsSince(shownAt));
            }
            figures.shown[m] = bench::median(opens);
        }
        pane.setMode(TaskPaneMode::today);
        QApplication::processEvents();

        // A tick shown: the publish and the views' work, not the save.
        std::chrono::steady_clock::time_point published, rebuilt;
        QObject::connect(&store, &TaskStore::tasksChanged, [&] { published = std::chrono::steady_clock::now(); });
        QObject::connect(
            &store, &TaskStore::tasksChanged, &pane, [&] { rebuilt = std::chrono::steady_clock::now(); },
            Qt::QueuedConnection);
        std::vector<double> ticks;
        for (int round = 0; round < 10; ++round) {
            auto rows = pane.todayList()->rowsInOrder();
            if (rows.empty()) break;
            const TaskItem* target = store.task(rows.front()->task().id);
            if (!target) break;
            store.toggle(*target);
            QApplication::processEvents();
            ticks.push_back(std::chrono::duration<double, std::milli>(rebuilt - published).count());
        }
        figures.tick = bench::median(ticks);
    }
    fs::remove_all(folder);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    fs::path folder = fs::temp_directory_path() / ("bench-tasks-views-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    BrimletDataStore data{JSONFileStore(folder)};
    auto defaults = std::make_shared<test::MemoryDefaultsStore>();
    Preferences prefs(defaults);
    Calendar calendar("Europe/Berlin", "en_US");
    Date now = *calendar.date(2026, 12, 16, 10, 0);
    TaskStore store(data, *defaults);
    store.clock = [&] { return now; };
    store.calendar = [&] { return calendar; };
    // 500 tasks of today, a third with reminders, some with deadlines and repeats, a fifth done.
    store.mutate(false, [&](std::vector<TaskItem>& tasks) {
        for (int i = 0; i < 500; ++i) {
            TaskItem t(makeUUIDString(), "Task number " + std::to_string(i) + " with a title of usual length",
                       i % 5 == 0, now.adding(-86400));
            t.day = calendar.startOfDay(now);
            if (i % 3 == 0) t.remindAt = now.adding((i % 24 - 12) * 1800.0);
            if (i % 7 == 0) t.deadline = now.adding(86400.0 * (i % 4));
            if (i % 11 == 0) t.repeatRule = TaskRepeat::weekly;
            if (t.isDone) t.completedAt = now.adding(-600);
            tasks.push_back(std::move(t));
        }
    });

    // Stamps around the pane's own work when the store publishes: the first
    // slot runs before the pane's, the last after it.
    std::chrono::steady_clock::time_point published, rebuilt;
    QObject::connect(&store, &TaskStore::tasksChanged, [&] { published = std::chrono::steady_clock::now(); });
    TasksPane pane(store, nullptr, prefs, *defaults);
    QObject::connect(&store, &TaskStore::tasksChanged, [&] { rebuilt = std::chrono::steady_clock::now(); });
    pane.resize(628, 190);
    pane.show();
    QApplication::processEvents();

    // Typing: one character at a time into the entry field.
    const QString phrase = QStringLiteral("call mom tomorrow at 5pm every week by friday ");
    std::vector<double> keystrokes;
    TaskTitleField* field = pane.inputField()->field();
    for (int round = 0; round < 6; ++round) {
        field->clear();
        for (QChar c : phrase) {
            auto start = std::chrono::steady_clock::now();
            QTest::keyClick(field, c.toLatin1());
            keystrokes.push_back(millisecondsSince(start));
        }
    }
    double typing = bench::median(keystrokes);

    // Rebuilding: the store publishes the list again (as after a change).
    std::vector<double> rebuilds;
    for (int round = 0; round < 40; ++round) {
        auto start = std::chrono::steady_clock::now();
        Q_EMIT store.tasksChanged(false);
        QApplication::processEvents();
        rebuilds.push_back(millisecondsSince(start));
    }
    double rebuild = bench::median(rebuilds);
    std::sort(rebuilds.begin(), rebuilds.end());
    double rebuildP90 = rebuilds[rebuilds.size() * 9 / 10];

    // Ticking: the first open task without a repeat rule is ticked, then
    // ticked back (the store's save is not counted, the view's work is).
    std::vector<double> ticks;
    for (int round = 0; round < 40; ++round) {
        // In the Today view's order: the top open one; the last done one when ticking back.
        const TaskItem* target = nullptr;
        for (const TaskItem& shown : TaskPlanner::today(store.tasks(), now, calendar)) {
            const TaskItem* task = store.task(shown.id);
            if (task && !task->repeatRule && (round % 2 == 0) != task->isDone) {
                target = task;
                if (round % 2 == 0) break;
            }
        }
        if (!target) break;
        store.toggle(*target);
        auto start = std::chrono::steady_clock::now();
        QApplication::processEvents();
        ticks.push_back(std::chrono::duration<double, std::milli>(rebuilt - published).count() +
                        millisecondsSince(start));
    }
    double tick = ticks.empty() ? 1e9 : bench::median(ticks);

    char line[160];
    std::snprintf(line, sizeof line, "a character typed into the entry field: median %.3f ms", typing);
    bench::report(line, "< 0.25 ms", typing < 0.25);
    std::snprintf(line, sizeof line, "Today view of 500 tasks rebuilt: median %.2f ms (p90 %.2f)", rebuild, rebuildP90);
    bench::report(line, "< 16 ms (one frame)", rebuild < 16);
    std::snprintf(line, sizeof line, "Today view of 500 tasks after a task is ticked: median %.2f ms (%zu ticks)", tick,
                  ticks.size());
    bench::report(line, "< 16 ms (one frame)", ticks.size() == 40 && tick < 16);

    ManyTasksFigures few = measureManyTasks(30, prefs, calendar, now);
    ManyTasksFigures many[2] = {measureManyTasks(3000, prefs, calendar, now),
                                measureManyTasks(30000, prefs, calendar, now)};
    const int counts[2] = {3000, 30000};
    const double limits[2] = {16, 100};
    const char* names[] = {"Today", "Week", "Inbox"};
    for (int c = 0; c < 2; ++c) {
        char target[48];
        std::snprintf(target, sizeof target, "< %.0f ms", limits[c]);
        for (int m = 0; m < 3; ++m) {
            std::snprintf(line, sizeof line, "Tasks tab shown in %s mode, %d tasks: median %.2f ms", names[m],
                          counts[c], many[c].shown[m]);
            bench::report(line, target, many[c].shown[m] < limits[c]);
        }
        std::snprintf(line, sizeof line, "a tick shown in Today, %d tasks: median %.2f ms", counts[c], many[c].tick);
        bench::report(line, target, many[c].tick < limits[c]);
        double extra = many[c].build - few.build;
        std::snprintf(line, sizeof line, "Tasks tab built, %d tasks: %.1f ms (30 tasks: %.1f ms)", counts[c],
                      many[c].build, few.build);
        std::snprintf(target, sizeof target, "< %.0f ms more than 30 tasks", limits[c]);
        bench::report(line, target, extra < limits[c]);
    }
    double perTask = (many[1].bytes - many[0].bytes) / (counts[1] - counts[0]);
    std::snprintf(line, sizeof line, "memory of the store and open tab: %.0f bytes per task", perTask);
    bench::report(line, "< 1000 bytes per task", perTask < 1000);
    fs::remove_all(folder);
    return 0;
}
