#include "core/focus/AmbientSynth.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <numbers>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRIMLET_SYNTH_WIDE 1
#else
#define BRIMLET_SYNTH_WIDE 0
#endif

namespace brimlet {

namespace {

std::atomic<bool> wideLoopAllowed{true};

bool processorHasWideVectors() {
#if BRIMLET_SYNTH_WIDE
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// By value, not through std::clamp's references, so a loop of them vectorises.
inline float clampUnit(float value) {
    float low = value < -1.0f ? -1.0f : value;
    return low > 1.0f ? 1.0f : low;
}

// Rain and ocean are rendered in blocks of this many samples: the raw samples
// first, then their clip in one loop of fixed length, which vectorises.
constexpr size_t kBlock = 64;

// Rain and ocean end in softClip(drive × raw) × level.
constexpr float kRainDrive = 1.2f, kRainLevel = 0.8f;
constexpr float kOceanDrive = 1.1f, kOceanLevel = 0.85f;

// tanh rounds to ±1 in float beyond |x| = 10; the kernel below takes no
// more, for its power of two.
inline float clampDrive(float x) {
    float low = x < -10.0f ? -10.0f : x;
    return low > 10.0f ? 10.0f : low;
}

// tanh of |x| ≤ 10 in double precision, rounded once to float. With
// m = e^(−2|x|) − 1, tanh|x| = −m / (2 + m), and m = 2^k·(e^r − 1) + (2^k − 1)
// where k is −2|x| / ln 2 rounded and |r| ≤ ln 2 / 2. The Taylor series of
// e^r − 1 keeps small inputs exact, so no input takes a branch (a clamp here
// would stop the block loop from vectorising).
[[gnu::always_inline]] inline float tanhKernel(float x) {
    constexpr double kLn2Hi = 0x1.62e42feep-1;  // ln 2 to 32 bits, so k · kLn2Hi is exact
    constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
    constexpr double kShift = 0x1.8p52;  // adding it rounds to an integer held in the low bits
    double a = std::fabs(static_cast<double>(x));
    double y = -2.0 * a;
    double shifted = y * std::numbers::log2e + kShift;
    double k = shifted - kShift;
    double r = (y - k * kLn2Hi) - k * kLn2Lo;
    double p = 1.0 / 39916800;
    p = p * r + 1.0 / 3628800;
    p = p * r + 1.0 / 362880;
    p = p * r + 1.0 / 40320;
    p = p * r + 1.0 / 5040;
    p = p * r + 1.0 / 720;
    p = p * r + 1.0 / 120;
    p = p * r + 1.0 / 24;
    p = p * r + 1.0 / 6;
    p = p * r + 1.0 / 2;
    p = p * r + 1.0;
    p = p * r;  // e^r − 1, to 1e-14 of itself
    // 2^k: k's low bits moved into the exponent field (k lies in −29…0).
    double scale = std::bit_cast<double>((std::bit_cast<uint64_t>(shifted) << 52) + (uint64_t{1023} << 52));
    double m = scale * p + (scale - 1.0);
    return std::copysign(static_cast<float>(-m / (2.0 + m)), x);
}

}  // namespace

float AmbientSynth::softClip(float x) {
    return tanhKernel(clampDrive(x));
}

AmbientSynth::AmbientSynth(FocusSound sound, double sampleRate, uint64_t seed)
    : sound_(sound),
      sampleRate_(sampleRate),
      dropChance_(25.0 / sampleRate),
      newDropDecay_(static_cast<float>(std::exp(-1.0 / (0.004 * sampleRate)))),
      wide_(wideLoopAllowed.load(std::memory_order_relaxed) && processorHasWideVectors()) {
    state_.random = SoundRandom(seed);
    state_.waveStep = 1.0 / (state_.wavePeriod * sampleRate);
}

// Paul Kellet's refined pink-noise filter.
[[gnu::always_inline]] inline float AmbientSynth::pink(State& s) {
    float w = s.random.bipolar();
    s.b0 = 0.99886f * s.b0 + 0.0555179f * w;
    s.b1 = 0.99332f * s.b1 + 0.0750759f * w;
    s.b2 = 0.969f * s.b2 + 0.153852f * w;
    s.b3 = 0.8665f * s.b3 + 0.3104856f * w;
    s.b4 = 0.55f * s.b4 + 0.5329522f * w;
    s.b5 = -0.7616f * s.b5 - 0.016898f * w;
    float value = (s.b0 + s.b1 + s.b2 + s.b3 + s.b4 + s.b5 + s.b6 + 0.5362f * w) * 0.11f;
    s.b6 = 0.115926f * w;
    return value;
}

[[gnu::always_inline]] inline float AmbientSynth::nextBrown(State& s) {
    float w = s.random.bipolar();
    s.brown = (s.brown + 0.02f * w) / 1.02f;
    return s.brown * 3.5f;
}

// A high-passed pink bed with short noise bursts for drops, about 25 a second
// at any sample rate; before its clip.
[[gnu::always_inline]] inline float AmbientSynth::rain(State& s) const {
    float p = pink(s);
    float h = 0.97f * (s.highPassOut + p - s.highPassIn);
    s.highPassOut = h;
    s.highPassIn = p;
    float value = 0.25f * p + 0.9f * h;
    double u = s.random.unit();
    if (dropChance_ > u) {
        s.dropLevel = static_cast<float>(0.15 + 0.45 * s.random.unit());
        s.dropDecay = newDropDecay_;
    }
    if (s.dropLevel > 0.001f) {
        value += s.random.bipolar() * s.dropLevel;
        s.dropLevel = s.dropLevel * s.dropDecay;
    }
    return value;
}

// The swell's gains at a point of the wave: the body follows swell^1.6 above
// a floor, the foam swell^4.
inline void AmbientSynth::oceanGains(double phase, float& body, float& foam) {
    double swell = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * phase);
    body = static_cast<float>(0.18 + 0.82 * std::pow(swell, 1.6));
    double swell2 = swell * swell;  // swell⁴ by two squarings, cheaper than a second pow()
    foam = static_cast<float>(swell2 * swell2);
}

// Slow waves of brown noise with pink foam on the crests, before their clip;
// the first wave lasts 9 s, every later one 7 to 12 s.
[[gnu::always_inline]] inline float AmbientSynth::ocean(State& s) const {
    s.wavePhase += s.waveStep;
    if (s.wavePhase >= 1.0) {
        s.wavePhase -= 1.0;
        s.wavePeriod = 7.0 + 5.0 * s.random.unit();
        s.waveStep = 1.0 / (s.wavePeriod * sampleRate_);
    }
    // A wave takes seconds: its gains are computed every few dozen samples
    // (under a millisecond) and followed in straight lines between.
    if (s.envelopeLeft == 0) {
        s.bodyGain = s.bodyEnd;
        s.foamGain = s.foamEnd;
        double ahead = s.wavePhase + kEnvelopeSamples * s.waveStep;
        oceanGains(ahead - std::floor(ahead), s.bodyEnd, s.foamEnd);
        s.bodyStep = (s.bodyEnd - s.bodyGain) / kEnvelopeSamples;
        s.foamStep = (s.foamEnd - s.foamGain) / kEnvelopeSamples;
        s.envelopeLeft = kEnvelopeSamples;
    }
    float body = nextBrown(s) * s.bodyGain;  // the brown draw comes before the pink one
    float foam = s.foamGain * pink(s) * 0.35f;
    s.bodyGain += s.bodyStep;
    s.foamGain += s.foamStep;
    --s.envelopeLeft;
    return foam + body;
}

// Rain or ocean: each sample is clampUnit(softClip(drive × raw) × level), as
// in next().
template <FocusSound kSound>
[[gnu::always_inline]] inline void AmbientSynth::fillClipped(State& s, float* out, size_t count) const {
    constexpr bool isRain = kSound == FocusSound::rain;
    float block[kBlock];
    while (count > 0) {
        size_t n = std::min(count, kBlock);
        for (size_t i = 0; i < n; ++i) {
            if constexpr (isRain)
                block[i] = clampDrive(kRainDrive * rain(s));
            else
                block[i] = clampDrive(kOceanDrive * ocean(s));
        }
        std::fill(block + n, block + kBlock, 0.0f);
        constexpr float level = isRain ? kRainLevel : kOceanLevel;
        for (size_t i = 0; i < kBlock; ++i) block[i] = clampUnit(tanhKernel(block[i]) * level);
        out = std::copy_n(block, n, out);
        count -= n;
    }
}

void AmbientSynth::allowWideLoop(bool allowed) {
    wideLoopAllowed.store(allowed, std::memory_order_relaxed);
}

// Rain and ocean, the sounds with a clip.
[[gnu::always_inline]] inline void AmbientSynth::fillShapedInline(State& s, float* out, size_t count) const {
    // A copy of its own, which the rare calls to cos and pow cannot reach, so
    // the state stays in registers across them.
    State local = s;
    if (sound_ == FocusSound::rain)
        fillClipped<FocusSound::rain>(local, out, count);
    else
        fillClipped<FocusSound::ocean>(local, out, count);
    s = local;
}

void AmbientSynth::fillShaped(State& s, float* out, size_t count) const {
    fillShapedInline(s, out, count);
}

// The same loop for processors with AVX2: four doubles to a vector for the
// clip and three-operand instructions elsewhere. AVX2 brings no fused
// multiply-add, so every operation rounds as in the portable loop.
#if BRIMLET_SYNTH_WIDE
[[gnu::target("avx2")]]
#endif
void AmbientSynth::fillShapedWide(State& s, float* out, size_t count) const {
    fillShapedInline(s, out, count);
}

float AmbientSynth::next() {
    State& s = state_;
    float value = 0;
    switch (sound_) {
        case FocusSound::off:
            value = 0;
            break;
        case FocusSound::white:
            value = s.random.bipolar() * 0.3f;
            break;
        case FocusSound::pink:
            value = pink(s) * 0.9f;
            break;
        case FocusSound::brown:
            value = nextBrown(s) * 0.9f;
            break;
        case FocusSound::rain:
            value = softClip(kRainDrive * rain(s)) * kRainLevel;
            break;
        case FocusSound::ocean:
            value = softClip(kOceanDrive * ocean(s)) * kOceanLevel;
            break;
    }
    ++s.sampleIndex;
    return clampUnit(value);
}

// The same samples as next(), on a local copy of the state and with the
// sound chosen once per buffer, so each loop inlines its generator.
void AmbientSynth::fill(float* out, size_t count) {
    State s = state_;
    switch (sound_) {
        case FocusSound::off:
            std::fill(out, out + count, 0.0f);
            break;
        case FocusSound::white:
            for (size_t i = 0; i < count; ++i) out[i] = clampUnit(s.random.bipolar() * 0.3f);
            break;
        case FocusSound::pink:
            for (size_t i = 0; i < count; ++i) out[i] = clampUnit(pink(s) * 0.9f);
            break;
        case FocusSound::brown:
            for (size_t i = 0; i < count; ++i) out[i] = clampUnit(nextBrown(s) * 0.9f);
            break;
        case FocusSound::rain:
        case FocusSound::ocean:
            if (wide_)
                fillShapedWide(s, out, count);
            else
                fillShaped(s, out, count);
            break;
    }
    s.sampleIndex += static_cast<int64_t>(count);
    state_ = s;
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
