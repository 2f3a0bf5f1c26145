// Frame times of the panel's open and close animations on the real window:
// the work of each frame (the window's update request, in which the shape,
// its mask and the content are drawn) and the gap between frames. Target:
// every frame under 16 ms. Run under an X server:
//   xvfb-run -a build/bin/bench_panel_open_frames [runs]
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/panel/BrimletPanel.h"
#include "app/panel/BrimletRootView.h"
#include "app/panel/BrimletWindowController.h"
#include "app/panel/LiveActivityCenter.h"
#include "app/panel/PanelServices.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "platform/PanelPlatform.h"

using namespace brimlet;

namespace {

// Times every update request of the watched window: one frame's drawing.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Null until the panel exists, so until then every event passes through untimed.
    QObject* watched = nullptr;
    std::vector<double> work, gaps;
    QElapsedTimer clock;
    // In milliseconds on the same clock; a negative value means no frame has been seen yet. It is
    // reset before each animation so that the pause between two animations is not recorded as a
    // gap; n frames therefore give n - 1 gaps.
    double lastFrameEnd = -1;

    // A gap runs from the end of one frame to the start of the next, not from start to start.
    // Frames at 0 to 4 ms and 16 to 21 ms record work of 4 and 5 and a gap of 12. The clock must
    // be running before a window is watched.
    bool notify(QObject* receiver, QEvent* event) override {
        if (receiver != watched || event->type() != QEvent::UpdateRequest) return QApplication::notify(receiver, event);
        double start = clock.nsecsElapsed() / 1e6;
        bool result = QApplication::notify(receiver, event);
        double end = clock.nsecsElapsed() / 1e6;
        work.push_back(end - start);
        if (lastFrameEnd >= 0) gaps.push_back(start - lastFrameEnd);
        lastFrameEnd = end;
        return result;
    }
};

// Takes the nearest rank without interpolating, on a copy so the caller's order is kept. With 40
// values, p = 0.99 gives 39.11 and so index 39, the largest; p = 0.5 gives index 20. An empty list
// gives 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
    return values[index];
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number parses as 0 and is raised to one run.
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("skipped: no X display (run under xvfb-run -a)\n");
        return 0;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Qt chooses its platform plugin while this object is constructed, so the variable has to be
    // set before it.
    TimingApplication app(argc, argv);
    app.clock.start();

    // The process id keeps simultaneous runs apart, and the preferences live in this folder rather
    // than in the user's own settings.
    auto folder = std::filesystem::temp_directory_path() / ("brimlet-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Preferences prefs(std::make_shared<JSONDefaultsStore>(folder / "prefs.json"));
    LiveActivityCenter live(prefs);
    PanelServices services{prefs, live};
    PanelPlatform platform = PanelPlatform::makeX11();
    BrimletWindowController controller(QGuiApplication::primaryScreen(), services, *platform.pointer,
                                       *platform.windowSystem);
    app.watched = &controller.panel();
    QTest::qWait(200);

    std::vector<double> openWork, closeWork, allGaps;
    auto settle = [&] {
        // The first wait gives the animation time to begin, since the loop below would end at once
        // if it had not. The last wait collects frames still due after it stops.
        QTest::qWait(20);
        while (controller.panel().rootView()->isAnimating()) QTest::qWait(5);
        QTest::qWait(30);
    };
    for (int i = 0; i < runs; ++i) {
        app.work.clear();
        app.gaps.clear();
        app.lastFrameEnd = -1;
        controller.vm().open();
        settle();
        openWork.insert(openWork.end(), app.work.begin(), app.work.end());
        allGaps.insert(allGaps.end(), app.gaps.begin(), app.gaps.end());

        // The opening's samples are already copied out, so clearing here keeps the two directions
        // apart.
        app.work.clear();
        app.gaps.clear();
        app.lastFrameEnd = -1;
        controller.vm().close();
        settle();
        closeWork.insert(closeWork.end(), app.work.begin(), app.work.end());
        allGaps.insert(allGaps.end(), app.gaps.begin(), app.gaps.end());
    }

    auto report = [](const char* name, const std::vector<double>& v) {
        std::printf("%-12s frames %4zu   median %6.2f ms   p99 %6.2f ms   max %6.2f ms\n", name, v.size(),
                    percentile(v, 0.5), percentile(v, 0.99), v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()));
    };
    std::printf("panel open/close animation, %d runs each, %s\n", runs,
                platform.windowSystem->isCompositing() ? "composited" : "shaped window (no compositor)");
    report("open work", openWork);
    report("close work", closeWork);
    report("frame gap", allGaps);
    // Only the work inside frames is judged; gaps are printed but have no part in the verdict. A
    // direction without frames counts as 0.
    double worst = std::max(openWork.empty() ? 0 : *std::max_element(openWork.begin(), openWork.end()),
                            closeWork.empty() ? 0 : *std::max_element(closeWork.begin(), closeWork.end()));
    char line[120];
    std::snprintf(line, sizeof line, "slowest frame's work: %.2f ms", worst);
    std::printf("%-58s target: %-26s %s\n", line, "under 16 ms (one frame)", worst < 16 ? "met" : "NOT met");
    std::filesystem::remove_all(folder);
    // A missed target is only printed; the exit status stays 0.
    return 0;
}
