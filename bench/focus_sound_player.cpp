// What playing ambient sound costs the application: the player over the WAV
// output paced in real time (the device's path: the render thread pulls the
// synthesizer, applies the gain and interleaves), through a fade-in and ten
// seconds of steady sound. Target: under 1 % of one core.
//   build/bin/bench_focus_sound_player [seconds]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/focus/FocusSoundPlayer.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "platform/linux/WavFileAudioOutput.h"

using namespace brimlet;

namespace {
double processCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    if (seconds <= 0) seconds = 10;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "brimlet-bench-sound";
    std::filesystem::remove_all(folder);
    Preferences prefs(std::make_shared<JSONDefaultsStore>(folder / "prefs.json"));
    WavFileAudioOutput output(folder, WavFileAudioOutput::Pacing::realTime, 48000);

    std::printf("ambient sound playing for %.0f s each (48 kHz stereo float, to a WAV file in real time)\n", seconds);
    double worst = 0;
    for (FocusSound sound : {FocusSound::white, FocusSound::rain, FocusSound::ocean}) {
        FocusSoundPlayer player(prefs, output);
        double cpuBefore = processCPUSeconds();
        QElapsedTimer wall;
        wall.start();
        player.play(sound, false);
        QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&] { app.quit(); });
        app.exec();
        player.shutDown();
        double cpu = processCPUSeconds() - cpuBefore;
        double share = 100 * cpu / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
        worst = std::max(worst, share);
        std::string_view name = rawValue(sound);
        std::printf("  %-6.*s %.3f %% of one core\n", static_cast<int>(name.size()), name.data(), share);
    }
    std::filesystem::remove_all(folder);
    std::printf("target: under 1 %% of one core; worst %.3f %%: %s\n", worst, worst < 1 ? "met" : "NOT met");
    return 0;
}
