#include "core/focus/AmbientSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brimlet {

namespace {

inline float clampUnit(float value) {
    return std::clamp(value, -1.0f, 1.0f);
}

}  // namespace

// tanh in double precision, rounded once to float. Small inputs take the
// series, where 1 - e^-2x would lose digits.
float AmbientSynth::softClip(float x) {
    double a = std::fabs(static_cast<double>(x));
    double t;
    if (a < 0x1p-8) {
        double a2 = a * a;
        t = a * (1.0 - a2 * (1.0 / 3.0 - a2 * (2.0 / 15.0)));
    } else {
        double e = std::exp(-2.0 * a);
        t = (1.0 - e) / (1.0 + e);
    }
    return std::copysign(static_cast<float>(t), x);
}

AmbientSynth::AmbientSynth(FocusSound sound, double sampleRate, uint64_t seed)
    : sound_(sound),
      sampleRate_(sampleRate),
      random_(seed),
      dropChance_(25.0 / sampleRate),
      waveStep_(1.0 / (wavePeriod_ * sampleRate)) {}

// Paul Kellet's refined pink-noise filter.
inline float AmbientSynth::pink() {
    float w = random_.bipolar();
    b0_ = 0.99886f * b0_ + 0.0555179f * w;
    b1_ = 0.99332f * b1_ + 0.0750759f * w;
    b2_ = 0.969f * b2_ + 0.153852f * w;
    b3_ = 0.8665f * b3_ + 0.3104856f * w;
    b4_ = 0.55f * b4_ + 0.5329522f * w;
    b5_ = -0.7616f * b5_ - 0.016898f * w;
    float value = (b0_ + b1_ + b2_ + b3_ + b4_ + b5_ + b6_ + 0.5362f * w) * 0.11f;
    b6_ = 0.115926f * w;
    return value;
}

inline float AmbientSynth::nextBrown() {
    float w = random_.bipolar();
    brown_ = (brown_ + 0.02f * w) / 1.02f;
    return brown_ * 3.5f;
}

// A high-passed pink bed with short noise bursts for drops, about 25 a second
// at any sample rate.
inline float AmbientSynth::rain() {
    float p = pink();
    float h = 0.97f * (highPassOut_ + p - highPassIn_);
    highPassOut_ = h;
    highPassIn_ = p;
    float s = 0.25f * p + 0.9f * h;
    double u = random_.unit();
    if (dropChance_ > u) {
        dropLevel_ = static_cast<float>(0.15 + 0.45 * random_.unit());
        dropDecay_ = static_cast<float>(std::exp(-1.0 / (0.004 * sampleRate_)));  // a 4 ms time constant
    }
    if (dropLevel_ > 0.001f) {
        s += random_.bipolar() * dropLevel_;
        dropLevel_ = dropLevel_ * dropDecay_;
    }
    return softClip(1.2f * s) * 0.8f;
}

// The swell's gains at a point of the wave: the body follows swell^1.6 above
// a floor, the foam swell^4.
inline void AmbientSynth::oceanGains(double phase, float& body, float& foam) {
    double swell = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * phase);
    body = static_cast<float>(0.18 + 0.82 * std::pow(swell, 1.6));
    double swell2 = swell * swell;  // swell⁴ by two squarings, cheaper than a second pow()
    foam = static_cast<float>(swell2 * swell2);
}

// Slow waves of brown noise with pink foam on the crests; the first wave
// lasts 9 s, every later one 7 to 12 s.
inline float AmbientSynth::ocean() {
    wavePhase_ += waveStep_;
    if (wavePhase_ >= 1.0) {
        wavePhase_ -= 1.0;
        wavePeriod_ = 7.0 + 5.0 * random_.unit();
        waveStep_ = 1.0 / (wavePeriod_ * sampleRate_);
    }
    // A wave takes seconds: its gains are computed every few dozen samples
    // (under a millisecond) and followed in straight lines between.
    if (envelopeLeft_ == 0) {
        bodyGain_ = bodyEnd_;
        foamGain_ = foamEnd_;
        double ahead = wavePhase_ + kEnvelopeSamples * waveStep_;
        oceanGains(ahead - std::floor(ahead), bodyEnd_, foamEnd_);
        bodyStep_ = (bodyEnd_ - bodyGain_) / kEnvelopeSamples;
        foamStep_ = (foamEnd_ - foamGain_) / kEnvelopeSamples;
        envelopeLeft_ = kEnvelopeSamples;
    }
    float body = nextBrown() * bodyGain_;  // the brown draw comes before the pink one
    float foam = foamGain_ * pink() * 0.35f;
    bodyGain_ += bodyStep_;
    foamGain_ += foamStep_;
    --envelopeLeft_;
    return softClip(1.1f * (foam + body)) * 0.85f;
}

float AmbientSynth::next() {
    float value = 0;
    switch (sound_) {
        case FocusSound::off:
            value = 0;
            break;
        case FocusSound::white:
            value = random_.bipolar() * 0.3f;
            break;
        case FocusSound::pink:
            value = pink() * 0.9f;
            break;
        case FocusSound::brown:
            value = nextBrown() * 0.9f;
            break;
        case FocusSound::rain:
            value = rain();
            break;
        case FocusSound::ocean:
            value = ocean();
            break;
    }
    ++sampleIndex_;
    return clampUnit(value);
}

// The same samples as next(), with the sound chosen once per buffer so each
// loop inlines its generator.
void AmbientSynth::fill(float* out, size_t count) {
    switch (sound_) {
        case FocusSound::off:
            std::fill(out, out + count, 0.0f);
            break;
        case FocusSound::white:
            for (size_t i = 0; i < count; ++i) out[i] = clampUnit(random_.bipolar() * 0.3f);
            break;
        case FocusSound::pink:
            for (size_t i = 0; i < count; ++i) out[i] = clampUnit(pink() * 0.9f);
            break;
        case FocusSound::brown:
            for (size_t i = 0; i < count; ++i) out[i] = clampUnit(nextBrown() * 0.9f);
            break;
        case FocusSound::rain:
            for (size_t i = 0; i < count; ++i) out[i] = clampUnit(rain());
            break;
        case FocusSound::ocean:
            for (size_t i = 0; i < count; ++i) out[i] = clampUnit(ocean());
            break;
    }
    sampleIndex_ += static_cast<int64_t>(count);
}

float AmbientSynth::clampedVolume(double volume) {
    if (!(volume > 0)) return 0;  // also NaN
    return volume >= 1 ? 1.0f : static_cast<float>(volume);
}

void AmbientSynth::applyVolume(float* samples, size_t count, double volume) {
    float gain = clampedVolume(volume);
    for (size_t i = 0; i < count; ++i) samples[i] *= gain;
}

}  // namespace brimlet
