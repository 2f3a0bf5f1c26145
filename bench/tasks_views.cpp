// The Tasks tab's hot paths: a character typed into the entry field (parse
// and preview chips); the Today view rebuilt from a published list of 500
// tasks (rows kept by id, chips recomputed, laid out); and the same view
// after the top task is ticked (it moves to the done rows below, every
// row above it moves up and the visible rows are drawn again).
#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "BenchSupport.h"
#include "app/tasks/TaskInputField.h"
#include "app/tasks/TaskListView.h"
#include "app/tasks/TaskRow.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskTitleField.h"
#include "app/tasks/TasksPane.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletCommand.h"
#include "fakes/MemoryDefaultsStore.h"

using namespace brimlet;
namespace fs = std::filesystem;

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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
        const TaskItem* target = nullptr;
        for (TaskRow* row : pane.todayList()->rowsInOrder()) {
            const TaskItem* task = store.task(row->task().id);
            if (task && !task->repeatRule && (round % 2 == 0) != task->isDone) {
                target = task;
                if (round % 2 == 0) break;  // the top open one; the last done one when ticking back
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
    fs::remove_all(folder);
    return 0;
}
