#pragma once

#include <cstddef>
#include <cstdint>

#include "core/focus/FocusSound.h"
#include "core/focus/SoundRandom.h"

namespace brimlet {

// Synthesizes one ambient sound, one mono sample at a time, from a seeded
// generator and a few small filters. A plain value with no locks: it runs on
// the audio thread, which alone touches it once playback starts. The same
// sound, sample rate and seed always give the same samples.
class AmbientSynth {
public:
    AmbientSynth(FocusSound sound, double sampleRate, uint64_t seed);

    // The next sample, in [-1, 1].
    float next();
    // Writes `count` samples, each what next() would return. Never allocates,
    // locks or blocks: it runs inside the audio render callback.
    void fill(float* out, size_t count);

    // tanh, as accurate as the C library's float tanh and about twice as
    // fast: it runs for every sample of rain and ocean.
    static float softClip(float x);

    // Scales samples by the output volume, clamped to 0...1 (a value that is
    // not a number is silence), so a volume setting above 1 never clips.
    static float clampedVolume(double volume);
    static void applyVolume(float* samples, size_t count, double volume);

    FocusSound sound() const { return sound_; }
    double sampleRate() const { return sampleRate_; }
    int64_t sampleIndex() const { return sampleIndex_; }
    double wavePhase() const { return wavePhase_; }
    double wavePeriod() const { return wavePeriod_; }
    float dropLevel() const { return dropLevel_; }
    const SoundRandom& random() const { return random_; }

    friend bool operator==(const AmbientSynth&, const AmbientSynth&) = default;

private:
    float pink();
    float nextBrown();
    float rain();
    float ocean();
    static void oceanGains(double phase, float& body, float& foam);

    FocusSound sound_;
    double sampleRate_;
    SoundRandom random_;
    float b0_ = 0, b1_ = 0, b2_ = 0, b3_ = 0, b4_ = 0, b5_ = 0, b6_ = 0;
    float brown_ = 0;
    float dropLevel_ = 0;
    float dropDecay_ = 0;
    float highPassIn_ = 0;
    float highPassOut_ = 0;
    double wavePhase_ = 0;
    double wavePeriod_ = 9.0;
    // The wave's gains, stepped each sample towards the next computed point
    // (the foot of the wave to start with: body 0.18, no foam).
    static constexpr int kEnvelopeSamples = 32;
    int envelopeLeft_ = 0;
    float bodyGain_ = 0.18f, bodyEnd_ = 0.18f, bodyStep_ = 0;
    float foamGain_ = 0, foamEnd_ = 0, foamStep_ = 0;
    int64_t sampleIndex_ = 0;
    // Per-sample divisions hoisted out of the render loop; same values.
    double dropChance_;  // 25 / sampleRate: the chance of a new drop per sample
    double waveStep_;    // 1 / (wavePeriod × sampleRate)
};

}  // namespace brimlet
