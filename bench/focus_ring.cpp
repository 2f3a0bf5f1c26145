// The time to paint one frame of the focus ring (100 pt at scale 2, a running
// countdown with its arc and clock). Target: under 2 ms a frame.
//   build/bin/bench_focus_ring [frames]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/focus/FocusController.h"
#include "app/focus/FocusRing.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletDataStore.h"

using namespace brimlet;

int main(int argc, char** argv) {
    // Has to be set before the application object is made, which is when Qt picks its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
    // Text that is not a number also reads as 0 and falls back here, so the list of times is never
    // empty when it is indexed below.
    if (frames <= 0) frames = 2000;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "brimlet-bench-ring";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Preferences prefs(std::make_shared<JSONDefaultsStore>(folder / "prefs.json"));
    BrimletDataStore store{JSONFileStore(folder)};
    Date clock = Date::now();
    // The controller gets the clock by reference, so moving the variable moves its time without
    // any waiting.
    FocusController focus(store, prefs, {}, [&] { return clock; });
    focus.start(25, std::nullopt);
    FocusRing ring(focus, 100, 7);
    ring.finishAnimation();

    QImage image(ring.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        clock = clock.adding(1);
        focus.pause();  // the controller reads the clock, as on its tick
        focus.resume();
        // Done before the timer starts, so only the painting is measured.
        ring.finishAnimation();
        QElapsedTimer timer;
        timer.start();
        image.fill(Qt::transparent);
        QPainter p(&image);
        ring.render(&p);
        // Ending the painter inside the timed part makes sure its work on the image is complete.
        p.end();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // For 2,000 frames these are indexes 1,000, 1,980 and 1,999. With 100 frames or fewer the p99
    // is the slowest frame itself.
    double median = times[times.size() / 2], p99 = times[times.size() * 99 / 100], worst = times.back();
    std::printf("focus ring frame, %d frames: median %.3f ms  p99 %.3f ms  max %.3f ms\n", frames, median, p99, worst);
    std::printf("target: under 2 ms a frame (p99 %.3f ms): %s\n", p99, p99 < 2 ? "met" : "NOT met");
    std::filesystem::remove_all(folder);
    return 0;
}
