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

    // tanh to within one unit in the last place (nearly always exactly the
    // rounded value), with no branch and no call, so a buffer's worth runs
    // in vector registers: it runs for every sample of rain and ocean.
    static float softClip(float x);

    // Scales samples by the output volume, clamped to 0...1 (a value that is
    // not a number is silence), so a volume setting above 1 never clips.
    static float clampedVolume(double volume);
    static void applyVolume(float* samples, size_t count, double volume);

    // Whether synthesizers created from now on may render rain and ocean
    // with AVX2 where the processor has it (the default). The samples are the
    // same either way; tests turn it off to check the portable loop.
    static void allowWideLoop(bool allowed);

    FocusSound sound() const { return sound_; }
    double sampleRate() const { return sampleRate_; }
    int64_t sampleIndex() const { return state_.sampleIndex; }
    double wavePhase() const { return state_.wavePhase; }
    double wavePeriod() const { return state_.wavePeriod; }
    float dropLevel() const { return state_.dropLevel; }
    const SoundRandom& random() const { return state_.random; }

    friend bool operator==(const AmbientSynth&, const AmbientSynth&) = default;

private:
    // Everything that changes from sample to sample. A buffer is rendered on
    // a local copy, which the compiler keeps in registers: written through
    // the object, every field would be stored and loaded again each sample,
    // as the output buffer might alias it.
    struct State {
        SoundRandom random;
        float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        float brown = 0;
        float dropLevel = 0;
        float dropDecay = 0;
        float highPassIn = 0;
        float highPassOut = 0;
        double wavePhase = 0;
        double wavePeriod = 9.0;
        double waveStep = 0;  // 1 / (wavePeriod × sampleRate)
        // The wave's gains, stepped each sample towards the next computed
        // point (the foot of the wave to start with: body 0.18, no foam).
        int envelopeLeft = 0;
        float bodyGain = 0.18f, bodyEnd = 0.18f, bodyStep = 0;
        float foamGain = 0, foamEnd = 0, foamStep = 0;
        int64_t sampleIndex = 0;

        friend bool operator==(const State&, const State&) = default;
    };
    static constexpr int kEnvelopeSamples = 32;

    // The generators, each one sample before the final clip and scale.
    static float pink(State& s);
    static float nextBrown(State& s);
    float rain(State& s) const;
    float ocean(State& s) const;
    static void oceanGains(double phase, float& body, float& foam);
    template <FocusSound kSound>
    void fillClipped(State& s, float* out, size_t count) const;
    // Rain and ocean's buffer loop, compiled for any processor and again for
    // AVX2 (on x86-64; elsewhere the two are the same).
    void fillShapedInline(State& s, float* out, size_t count) const;
    void fillShaped(State& s, float* out, size_t count) const;
    void fillShapedWide(State& s, float* out, size_t count) const;

    FocusSound sound_;
    double sampleRate_;
    // Constants of the sample rate, computed once.
    double dropChance_;   // 25 / sampleRate: the chance of a new drop per sample
    float newDropDecay_;  // e^(−1 / (0.004 × sampleRate)): a drop's 4 ms time constant
    bool wide_;           // rain and ocean run fillShapedWide
    State state_;
};

}  // namespace brimlet
