// Synthesis speed: seconds of audio generated per second of CPU, per sound,
// filling 512-frame buffers as the audio callback does. Rounds interleave
// the sounds, and each figure is the median over the rounds, so a burst of
// load on the machine falls on every sound alike.
#include <time.h>

#include <cstdio>
#include <string>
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

namespace {

struct Subject {
    FocusSound sound;
    bool wide;  // whether AVX2 may be used, where the processor has it
    std::string name;
    std::vector<double> speeds;
};

constexpr double kRate = 48000;
constexpr size_t kFrames = 512;

// Real-time multiple of one run of `seconds` of audio.
double measure(const Subject& subject, double seconds, uint64_t seed) {
    AmbientSynth::allowWideLoop(subject.wide);
    AmbientSynth synth(subject.sound, kRate, seed);
    AmbientSynth::allowWideLoop(true);
    std::vector<float> buffer(kFrames);
    size_t total = static_cast<size_t>(kRate * seconds);
    float sink = 0;
    double start = cpuSeconds();
    for (size_t done = 0; done < total; done += kFrames) {
        synth.fill(buffer.data(), kFrames);
        sink += buffer[kFrames / 2];
    }
    double cpu = cpuSeconds() - start;
    if (sink == 1e30f) std::printf("!");
    return seconds / cpu;
}

}  // namespace

int main() {
    const int rounds = 15;
    const double secondsPerRound = 12;
    std::vector<Subject> subjects;
    for (FocusSound sound : allCases<FocusSound>()) {
        if (sound == FocusSound::off) continue;
        subjects.push_back({sound, true, std::string(rawValue(sound)), {}});
    }
    // Rain and ocean have a second, portable loop for processors without AVX2.
    subjects.push_back({FocusSound::rain, false, "rain, portable loop", {}});
    subjects.push_back({FocusSound::ocean, false, "ocean, portable loop", {}});
    std::printf("ambient synthesis at %.0f Hz, %zu-frame buffers: median of %d rounds of %.0f s of audio per sound\n",
                kRate, kFrames, rounds, secondsPerRound);
    for (int round = 0; round < rounds; ++round)
        for (Subject& subject : subjects)
            subject.speeds.push_back(measure(subject, secondsPerRound, 12345 + static_cast<uint64_t>(round)));
    // Each sound against white noise (the cheapest sound), so a loaded
    // machine shows in the anchor too.
    double white = 0;
    for (const Subject& subject : subjects)
        if (subject.sound == FocusSound::white) white = bench::median(subject.speeds);
    for (const Subject& subject : subjects) {
        double speed = bench::median(subject.speeds);
        char line[160];
        std::snprintf(line, sizeof line, "  %-20s %7.1fx real time (%5.2fx white noise's time)", subject.name.c_str(),
                      speed, white / speed);
        bench::report(line, "at least 500x real time", speed >= 500);
    }
    return 0;
}
