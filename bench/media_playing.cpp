// The application with the panel closed while a player of the bench's own
// plays on a private session bus: CPU over 20 s unless given (target: at
// most 0.3 % of one core), then how long a track change takes to reach the
// closed shape as its peek (target: within 100 ms).
//   dbus-run-session -- xvfb-run -a build/bin/bench_media_playing [seconds]
// BENCH_APPLICATION names another build's brimletbrimlet to measure instead,
// so that two builds can be compared in one sitting.
#include <signal.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "BenchSupport.h"
#include "support/FakeMprisPlayer.h"
#include "support/TestSupport.h"
#include "support/X11PanelShape.h"

namespace {

void pump(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("skipped: no X display (run under xvfb-run -a)\n");
        return 0;
    }
    brimlet::test::TempDir home;
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    ::setenv("BRIMLETBRIMLET_DATA_DIR", (home / "data").c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    std::filesystem::create_directories(home / "config/BrimletBrimlet");
    std::ofstream(home / "config/BrimletBrimlet/app.brimletbrimlet.json")
        << (std::getenv("BENCH_NO_VISUALIZER") ? R"({"hasLaunchedBefore": true, "showVisualizer": false})"
                                               : R"({"hasLaunchedBefore": true})");
    brimlet::test::PrivateSessionBus bus;  // exported to the application
    if (!bus.running()) {
        std::printf("skipped: no dbus-daemon\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    brimlet::test::FakeMprisPlayer player(QStringLiteral("bench"));
    player.setTrack(QStringLiteral("Track 0"), {QStringLiteral("Bench")}, QStringLiteral("Album"), 300'000'000);

    const char* program = std::getenv("BENCH_APPLICATION");
    auto started = brimlet::bench::launchApplication(program && *program ? program : BRIMLET_EXECUTABLE,
                                                     home / "data/focus-status.json");
    if (!started) return 1;
    pid_t pid = *started;
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    pump(3000);  // start-up settles; the player is found

    double cpuBefore = brimlet::bench::cpuSeconds(pid);
    QElapsedTimer window;
    window.start();
    pump(seconds * 1000);
    double cpu = brimlet::bench::cpuSeconds(pid) - cpuBefore;
    double share = cpu / (static_cast<double>(window.elapsed()) / 1000.0) * 100.0;

    std::vector<double> latencies;
    for (int change = 1; change <= 5; ++change) {
        int before = brimlet::test::panelShape(x, pid).height();
        player.setTrack(QStringLiteral("Track %1").arg(change), {QStringLiteral("Bench")}, QStringLiteral("Album"),
                        300'000'000, {}, QStringLiteral("/org/mpris/track/%1").arg(change));
        QElapsedTimer latency;
        latency.start();
        player.announce();
        while (brimlet::test::panelShape(x, pid).height() <= before && latency.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        latencies.push_back(static_cast<double>(latency.nsecsElapsed()) / 1e6);
        pump(4000);  // the peek ends
    }
    std::sort(latencies.begin(), latencies.end());
    double median = latencies[latencies.size() / 2];

    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    xcb_disconnect(x);

    std::printf("media playing, panel closed: %.2f %% of one core over %d s (target: at most 0.3 %%): %s\n", share,
                seconds, share <= 0.3 ? "met" : "NOT met");
    std::printf("track change to the closed shape: median %.1f ms, worst %.1f ms of %zu (target: within 100 ms): %s\n",
                median, latencies.back(), latencies.size(), latencies.back() <= 100 ? "met" : "NOT met");
    return 0;
}
