// The task store's change path and a reminders sync at the sizes users reach:
// a change of one task in a list of 10,000, saved; and a sync of 2,000
// reminders against 2,000 linked tasks that agree (the common periodic run).
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/tasks/RemindersSync.h"
#include "app/tasks/TaskStore.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletCommand.h"
#include "core/storage/BrimletDateCoding.h"
#include "core/storage/FileIO.h"
#include "platform/linux/vdir/ICalDocument.h"
#include "platform/linux/vdir/VdirReminderMapping.h"
#include "platform/linux/vdir/VdirReminderStore.h"
#include "platform/linux/vdir/VdirScan.h"
#include "platform/linux/vdir/VdirThread.h"

using namespace brimlet;
namespace fs = std::filesystem;

namespace {

// Keeps settings in a map for the life of the process, so the benchmark neither reads nor changes
// the settings of the user who runs it. Each of the two measurements makes its own instance.
class MemoryDefaults final : public DefaultsStore {
public:
    std::optional<JSONValue> object(std::string_view key) const override {
        // The map compares std::string keys only, so the view is copied into a string for the
        // lookup. A missing key gives nullopt, and a found value is returned as a copy.
        auto it = values.find(std::string(key));
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void set(std::string_view key, JSONValue value) override { values[std::string(key)] = std::move(value); }
    void remove(std::string_view key) override { values.erase(std::string(key)); }
    void clear() override { values.clear(); }
    std::map<std::string, JSONValue> values;
};

// Takes a copy, so sorting leaves the caller's samples in the order they were measured. The list
// must not be empty. An odd count gives the true middle (index 10 of 21, index 2 of 5), an even
// one the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void verdict(const char* what, double measured, double target) {
    std::printf("%s: %.1f ms (target < %.0f ms): %s\n", what, measured, target, measured < target ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    // The event loop and the zero timer of the sync measurement need an application object, so it
    // is made before anything else.
    QCoreApplication app(argc, argv);
    // The UUID gives each run a folder of its own, so runs side by side do not share files.
    fs::path base = fs::temp_directory_path() / ("brimlet-bench-" + makeUUIDString());
    fs::create_directories(base / "data");
    auto defaults = std::make_shared<MemoryDefaults>();
    Calendar calendar = Calendar::current();
    Date now = Date::now();

    // A change of one task among 10,000, including the save.
    {
        std::vector<TaskItem> many;
        for (int i = 0; i < 10'000; ++i)
            many.emplace_back(makeUUIDString(), "Task number " + std::to_string(i), i % 3 == 0, now.adding(-i));
        // The list is saved before the store is built over the same folder, so the store starts
        // from a file that already holds 10,000 tasks.
        BrimletDataStore data{JSONFileStore(base / "data")};
        (void)data.saveTasks(many);
        TaskStore store(data, *defaults);
        std::vector<double> times;
        for (int i = 0; i < 21; ++i) {
            auto start = std::chrono::steady_clock::now();
            // Steps through positions 0, 37, 74 and so on up to 740, well inside the list. The new
            // title differs each round, so no rename leaves a title as it was.
            store.rename(store.tasks()[static_cast<size_t>(i * 37)], "Renamed " + std::to_string(i));
            times.push_back(millisecondsSince(start));
        }
        // The first change after loading encodes every task; later ones only the changed task.
        std::printf("  the first change after loading: %.1f ms\n", times.front());
        // The slower first change is one sample of 21, so it hardly moves the median; that is why
        // it is also printed by itself above.
        verdict("mutate one task of 10,000 with the save (median of 21)", median(times), 20);
    }

    // A sync of 2,000 reminders against 2,000 tasks that agree with them.
    {
        fs::path list = base / "calendars/BrimletBrimlet";
        fs::create_directories(list);
        FileIO::writeFileAtomically(list / "displayname", "BrimletBrimlet");
        std::vector<TaskItem> linked;
        for (int i = 0; i < 2'000; ++i) {
            std::string uid = makeUUIDString();
            TaskItem task(makeUUIDString(), "Reminder " + std::to_string(i), false, now.adding(-3600));
            task.reminderID = uid;
            // The day cycles through 1 to 28 January 2027: i = 27 gives the 28th and i = 28 the
            // 1st again. It never leaves the month, so the date exists and can be dereferenced on
            // the next line.
            task.remindAt = calendar.date(2027, 1, 1 + i % 28, 9, 30);
            task.day = calendar.startOfDay(*task.remindAt);
            linked.push_back(task);
            // Repeats the task's title, open state and reminder time, so the two sides agree and
            // the sync has no difference to carry over.
            ReminderWrite write{task.id, uid, task.title, false, {}, task.remindAt, true};
            ICalDocument document = ICalDocument::makeCalendar();
            icalcomponent_add_component(document.calendar(),
                                        VdirReminderMapping::makeTodo(uid, write, calendar, now.adding(-7200)));
            FileIO::writeFileAtomically(list / (uid + ".ics"), document.serialize());
        }
        // A second data folder keeps the 10,000 tasks of the first measurement out of this one.
        fs::create_directories(base / "data2");
        BrimletDataStore data{JSONFileStore(base / "data2")};
        (void)data.saveTasks(linked);
        auto prefsDefaults = std::make_shared<MemoryDefaults>();
        prefsDefaults->set(RemindersSync::lastSyncKey, JSONValue(BrimletDateCoding::string(now)));
        Preferences prefs(prefsDefaults);
        prefs.setRemindersSync(true);
        TaskStore tasks(data, *prefsDefaults);
        VdirReminderStore reminders{VdirStoreRoot(base / "calendars")};
        // Declared after the three objects it is given, so it is destroyed before them.
        RemindersSync sync(tasks, prefs, reminders);

        std::vector<double> offMain, whole;
        for (int i = 0; i < 5; ++i) {
            auto start = std::chrono::steady_clock::now();
            size_t count = 0;
            VdirThread::run([&] {
                auto scan =
                    VdirScan::read(list, ICAL_VTODO_COMPONENT, [&](const VdirScannedFile&, const ICalDocument& d) {
                        (void)VdirReminderMapping::snapshot(d.master(ICAL_VTODO_COMPONENT), calendar);
                        ++count;
                    });
                (void)scan;
            });
            VdirThread::waitForIdle();
            offMain.push_back(millisecondsSince(start));

            QEventLoop loop;
            // Connected before the sync can start, so the end of the run is not missed.
            QObject::connect(&sync, &RemindersSync::runFinished, &loop, &QEventLoop::quit);
            start = std::chrono::steady_clock::now();
            // The zero timer starts the sync from inside the running loop. Called directly before
            // exec, a sync that finished at once would quit a loop not yet running, and exec would
            // then wait for a signal already sent.
            QTimer::singleShot(0, &sync, [&] { sync.syncNow(); });
            loop.exec();
            whole.push_back(millisecondsSince(start));
            if (count != 2'000) std::printf("read %zu reminders, not 2,000\n", count);
        }
        // Shows whether the runs left the list alone: with both sides in agreement the count stays
        // at 2,000.
        std::printf("sync state: %s, %zu tasks\n", sync.statusText().c_str(), tasks.tasks().size());
        verdict("reading 2,000 reminders off the main thread (median of 5)", median(offMain), 200);
        verdict("a whole sync run of 2,000 reminders against 2,000 tasks (median of 5)", median(whole), 200);
    }
    // Both blocks have ended by now, so the stores and the sync are destroyed before their folders
    // are deleted.
    fs::remove_all(base);
    return 0;
}
