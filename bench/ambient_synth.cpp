// Synthesis speed: seconds of audio generated per second of CPU, per sound,
// filling 512-frame buffers as the audio callback does.
#include <time.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "core/focus/AmbientSynth.h"
#include "core/storage/StringEnum.h"

using namespace brimlet;

static double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int main() {
    const double rate = 48000;
    const double audioSeconds = 60;
    const size_t frames = 512;
    std::vector<float> buffer(frames);
    std::printf("ambient synthesis at %.0f Hz, %zu-frame buffers, %.0f s of audio per sound\n", rate, frames,
                audioSeconds);
    // Speeds in one run, each against white noise (the cheapest sound), so a
    // loaded machine shows in the anchor too.
    std::vector<std::pair<FocusSound, double>> speeds;
    for (FocusSound sound : allCases<FocusSound>()) {
        AmbientSynth synth(sound, rate, 12345);
        size_t total = static_cast<size_t>(rate * audioSeconds);
        float sink = 0;
        double start = cpuSeconds();
        for (size_t done = 0; done < total; done += frames) {
            synth.fill(buffer.data(), frames);
            sink += buffer[frames / 2];
        }
        double cpu = cpuSeconds() - start;
        if (sink == 1e30f) std::printf("!");
        speeds.emplace_back(sound, audioSeconds / cpu);
    }
    double white = 0;
    for (auto [sound, speed] : speeds)
        if (sound == FocusSound::white) white = speed;
    for (auto [sound, speed] : speeds) {
        if (sound == FocusSound::off) continue;
        char line[120];
        std::snprintf(line, sizeof line, "  %-6s %8.1fx real time (%.2fx the time of white noise)",
                      std::string(rawValue(sound)).c_str(), speed, white / speed);
        brimlet::bench::report(line, "at least 500x real time", speed >= 500);
    }
    return 0;
}
