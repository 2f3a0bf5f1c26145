// The settings window: its first show in a fresh process (built, laid out
// and painted; target under 150 ms) and switching to each pane at a
// person's pace (a pane never shown before, painted; target under one
// frame, 16 ms, for every pane). Wall time decides; the thread's CPU time
// is printed beside it, since a loaded machine stretches the wall time.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <vector>

#include "app/settings/SettingsSelection.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/SettingsWindowController.h"
#include "app/shell/AppServices.h"
#include "app/shell/HotKeyCenter.h"
#include "app/shell/ServiceEnvironment.h"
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

double settle(QWidget* window) {
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents();
    window->repaint();
    return timer.nsecsElapsed() / 1e6;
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

        QElapsedTimer timer;
        timer.start();
        double cpuStart = cpuMilliseconds();
        controller.show(environment);
        double build = timer.nsecsElapsed() / 1e6;
        double firstShow = build + settle(controller.window());
        double firstShowCPU = cpuMilliseconds() - cpuStart;

        // Every pane in turn, five rounds, at a person's pace: the window
        // prepares the next panes while it is idle between clicks.
        auto idle = [](int milliseconds) {
            QElapsedTimer wait;
            wait.start();
            while (wait.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        };
        idle(1500);
        std::map<SettingsPane, std::vector<double>> times, cpu;
        for (int round = 0; round < 5; ++round) {
            for (SettingsPane pane : allCases<SettingsPane>()) {
                timer.restart();
                double cpuBefore = cpuMilliseconds();
                controller.selection().setPane(pane);
                double shown = timer.nsecsElapsed() / 1e6 + settle(controller.window());
                times[pane].push_back(shown);
                cpu[pane].push_back(cpuMilliseconds() - cpuBefore);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                idle(250);
            }
        }
        bool firstMet = firstShow < 150;
        std::printf("%-44s %10.2f ms  (target < 150 ms)  %s   [CPU %.2f ms]\n", "first show of the window", firstShow,
                    firstMet ? "met" : "NOT met", firstShowCPU);
        bool allMet = true;
        double worst = 0;
        for (auto& [pane, values] : times) {
            std::sort(values.begin(), values.end());
            double median = values[values.size() / 2];
            worst = std::max(worst, median);
            bool met = median < 16;
            allMet = allMet && met;
            std::vector<double>& cpuValues = cpu[pane];
            std::sort(cpuValues.begin(), cpuValues.end());
            std::string what = "switch to " + std::string(rawValue(pane)) + " (median of 5)";
            std::printf("%-44s %10.2f ms  (target < 16 ms)  %s   [CPU %.2f ms]\n", what.c_str(), median,
                        met ? "met" : "NOT met", cpuValues[cpuValues.size() / 2]);
        }
        std::printf("%-44s %10.2f ms  (target < 16 ms)  %s\n", "slowest pane switch (median)", worst,
                    allMet ? "met" : "NOT met");
        (void)status;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
