// The settings window: its first show in a fresh process (built, laid out
// and painted; target under 150 ms) and switching to each pane at a
// person's pace, a pane not shown since it was last left included (until
// its frame is painted; target under one frame, 16 ms, for every pane).
// Wall time decides; the thread's CPU time is printed beside it, since a
// loaded machine stretches the wall time. The memory the window holds once
// its panes are ready is printed too.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "BenchSupport.h"
#include "app/kit/HotKeyCenter.h"
#include "app/panel/ServiceEnvironment.h"
#include "app/settings/SettingsSelection.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/SettingsWindowController.h"
#include "app/shell/AppServices.h"
#include "core/settings/Preferences.h"
#include "core/storage/JSONFileStore.h"
#include "fakes/MemoryDefaultsStore.h"

using namespace brimlet;

namespace {

// CPU time of this thread: what the work costs, apart from a loaded machine's waits.
double cpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Notes when a widget inside the shown pane is painted.
class PaintWatch : public QObject {
public:
    QWidget* pane = nullptr;
    bool painted = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && pane && object->isWidgetType() &&
            (object == pane || pane->isAncestorOf(static_cast<QWidget*>(object))))
            painted = true;
        return false;
    }
};

// Runs the event loop until the shown pane's frame is painted and flushed.
void settle(SettingsWindow* window, PaintWatch& watch) {
    watch.pane = window->currentPane();
    watch.painted = false;
    QElapsedTimer bound;
    bound.start();
    while (!watch.painted && bound.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1048576.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // No bus of the user's: the services built here reach none.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    char pattern[] = "/tmp/brimlet-bench-settings-XXXXXX";
    std::filesystem::path folder = ::mkdtemp(pattern);
    QApplication app(argc, argv);
    int status = 0;
    {
        Preferences prefs(std::make_shared<test::MemoryDefaultsStore>());  // touches no settings file
        AppServices services(prefs, BrimletDataStore(JSONFileStore(folder)));
        ServiceEnvironment environment = ServiceEnvironment::from(services);
        SettingsWindowController controller(nullptr);

        PaintWatch watch;
        app.installEventFilter(&watch);
        double memoryBefore = residentMegabytes();

        QElapsedTimer timer;
        timer.start();
        double cpuStart = cpuMilliseconds();
        controller.show(environment);
        settle(controller.window(), watch);
        double firstShow = timer.nsecsElapsed() / 1e6;
        double firstShowCPU = cpuMilliseconds() - cpuStart;

        // Every pane in turn, seven rounds, at a person's pace: the window
        // prepares the next panes while it is idle between clicks.
        auto idle = [](int milliseconds) {
            QElapsedTimer wait;
            wait.start();
            while (wait.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        };
        idle(3000);
        double memoryReady = residentMegabytes();
        constexpr int rounds = 7;
        std::map<SettingsPane, std::vector<double>> times, cpu;
        for (int round = 0; round < rounds; ++round) {
            for (SettingsPane pane : allCases<SettingsPane>()) {
                timer.restart();
                double cpuBefore = cpuMilliseconds();
                controller.selection().setPane(pane);
                settle(controller.window(), watch);
                times[pane].push_back(timer.nsecsElapsed() / 1e6);
                cpu[pane].push_back(cpuMilliseconds() - cpuBefore);
                // The pane left is deleted after the frame, as the application's own loop does.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                idle(300);
            }
        }
        bool firstMet = firstShow < 150;
        std::printf("%-40s %8.2f ms                (target < 150 ms)  %s   [CPU %.2f ms]\n", "first show of the window",
                    firstShow, bench::verdict(firstMet), firstShowCPU);
        bool allMet = true;
        double slowestMedian = 0, worstOfAll = 0;
        for (auto& [pane, values] : times) {
            double median = bench::median(values);
            double worst = *std::max_element(values.begin(), values.end());
            slowestMedian = std::max(slowestMedian, median);
            worstOfAll = std::max(worstOfAll, worst);
            bool met = median < 16;
            allMet = allMet && met;
            std::string what = "switch to " + std::string(rawValue(pane));
            std::printf("%-40s %8.2f ms median %6.2f worst  (target < 16 ms)  %s   [CPU %.2f ms]\n", what.c_str(),
                        median, worst, bench::verdict(met), bench::median(cpu[pane]));
        }
        std::printf("%-40s %8.2f ms median %6.2f worst  (target < 16 ms)  %s\n", "slowest pane switch", slowestMedian,
                    worstOfAll, bench::verdict(allMet));
        std::printf("%-40s %8.1f MB                 (target < 60 MB)  %s\n", "memory of the window, panes ready",
                    memoryReady - memoryBefore, bench::verdict(memoryReady - memoryBefore < 60));
        (void)status;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
