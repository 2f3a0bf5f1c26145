/*
 * Pins down the sound generator sample by sample: its random numbers, the exact output for given
 * seeds, and the timing of rain drops and ocean waves. A synthesizer's output depends on its
 * sound, rate and seed alone, so two instances built alike can be compared for equality, whether
 * read through fill or next. Rain and ocean are also run against a plain second implementation
 * that must make its random draws in the same order, because one draw too many shifts all that
 * follow. The wide and narrow loops must agree exactly, while the reference is allowed a small
 * tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

#include "core/focus/AmbientSynth.h"
#include "core/storage/StringEnum.h"

namespace brimlet {
namespace {

std::vector<float> samples(FocusSound sound, double rate, uint64_t seed, size_t count) {
    AmbientSynth synth(sound, rate, seed);
    std::vector<float> out(count);
    synth.fill(out.data(), count);
    return out;
}

TEST(SoundRandom, IsSplitMix64FromAnySeedIncludingZero) {
    // Seed 0 is the case that would leave some generators stuck at zero; SplitMix64 adds a
    // constant to its state before mixing, so it moves on.
    SoundRandom random(0);
    EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(random.next(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(random.next(), 0x06C45D188009454Full);
}

TEST(SoundRandom, UnitStaysBelowOneAndBipolarWithinBounds) {
    // The largest output of next() still maps below 1.
    double largest = static_cast<double>(~0ull >> 11) * 0x1.0p-53;
    // ~0ull >> 11 is 2^53 - 1, which a double holds exactly, so the product is 1 - 2^-53, the
    // double just below 1.
    EXPECT_LT(largest, 1.0);
    SoundRandom random(7);
    for (int i = 0; i < 100000; ++i) {
        double u = random.unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        float b = random.bipolar();
        ASSERT_GE(b, -1.0f);
        ASSERT_LE(b, 1.0f);
    }
}

// The comparison is exact, so reordering float operations can break it. For white noise with seed
// 0, the first draw 0xE220A8397B1DCDAF is about 0.8833 of the full range, which is 0.7666 as a
// bipolar value; 0.3 times that is the expected 0.22999.
TEST(AmbientSynth, FirstSamplesMatchTheReferenceArithmetic) {
    // Computed independently, operation by operation in 32-bit floats.
    EXPECT_EQ(samples(FocusSound::white, 48000, 0, 3),
              (std::vector<float>{0.22998648881912231f, -0.0410832017660141f, -0.2841397523880005f}));
    EXPECT_EQ(samples(FocusSound::pink, 44100, 42, 4),
              (std::vector<float>{0.07878462970256805f, -0.06451962143182755f, -0.10603544861078262f,
                                  -0.11055965721607208f}));
    EXPECT_EQ(samples(FocusSound::brown, 8000, 42, 4),
              (std::vector<float>{0.029840365052223206f, -0.012755810283124447f, -0.03985496610403061f,
                                  -0.05832052230834961f}));
}

TEST(AmbientSynth, OffIsSilentButCountsSamples) {
    AmbientSynth synth(FocusSound::off, 48000, 1);
    // Filled with ones so that the silence has to be written, not merely left in place.
    std::vector<float> out(100, 1.0f);
    synth.fill(out.data(), out.size());
    EXPECT_EQ(out, std::vector<float>(100, 0.0f));
    EXPECT_EQ(synth.sampleIndex(), 100);
}

TEST(AmbientSynth, SameSeedSameSamplesAndFillEqualsNext) {
    for (FocusSound sound : allCases<FocusSound>()) {
        auto a = samples(sound, 48000, 99, 20000);
        EXPECT_EQ(a, samples(sound, 48000, 99, 20000)) << rawValue(sound);
        AmbientSynth one(sound, 48000, 99);
        std::vector<float> viaNext(a.size());
        for (float& s : viaNext) s = one.next();
        EXPECT_EQ(a, viaNext) << rawValue(sound);
        // Silence is the same for every seed, so off cannot show a difference.
        if (sound != FocusSound::off) {
            EXPECT_NE(a, samples(sound, 48000, 100, 20000)) << rawValue(sound);
        }
    }
}

TEST(AmbientSynth, NoSampleLeavesTheUnitRange) {
    for (FocusSound sound : allCases<FocusSound>()) {
        for (float s : samples(sound, 48000, 5, 48000 * 20)) {
            // NaN fails both comparisons, so this catches it as well as an overshoot.
            ASSERT_TRUE(s >= -1.0f && s <= 1.0f) << rawValue(sound) << " " << s;
        }
    }
}

TEST(AmbientSynth, FillOfNothingLeavesTheStateAlone) {
    AmbientSynth synth(FocusSound::rain, 48000, 3);
    AmbientSynth before = synth;
    synth.fill(nullptr, 0);
    EXPECT_EQ(synth, before);
}

TEST(AmbientSynth, RainDropsComeAboutTwentyFiveTimesASecondAtAnyRate) {
    // The chance of a drop per sample has to shrink as the rate grows: 25 / 8000 is one sample in
    // 320, 25 / 96000 one in 3840.
    for (double rate : {8000.0, 44100.0, 48000.0, 96000.0}) {
        AmbientSynth synth(FocusSound::rain, rate, 11);
        int drops = 0;
        float previous = 0;
        const int seconds = 60;
        for (int64_t i = 0; i < static_cast<int64_t>(rate) * seconds; ++i) {
            synth.next();
            // A new drop raises the level; decay only lowers it.
            if (synth.dropLevel() > previous) ++drops;
            previous = synth.dropLevel();
        }
        double perSecond = static_cast<double>(drops) / seconds;
        // A minute should bring about 1500 drops. The margin of 2.5 a second allows 150 either
        // way, roughly four times the random spread of sqrt(1500), about 39.
        EXPECT_NEAR(perSecond, 25.0, 2.5) << rate;
    }
}

TEST(AmbientSynth, FirstOceanWaveLastsNineSecondsAtAnyRate) {
    for (double rate : {8000.0, 48000.0}) {
        AmbientSynth synth(FocusSound::ocean, rate, 17);
        EXPECT_EQ(synth.wavePeriod(), 9.0);
        int64_t wrapAt = -1;
        for (int64_t i = 1; i <= static_cast<int64_t>(rate * 10); ++i) {
            synth.next();
            // The period changes only when a wave ends, so the first change marks the wrap: about
            // sample 72000 at 8000 Hz and 432000 at 48000 Hz. The margin of one sample below
            // absorbs rounding in the summed phase.
            if (synth.wavePeriod() != 9.0) {
                wrapAt = i;
                break;
            }
        }
        EXPECT_NEAR(static_cast<double>(wrapAt), 9 * rate, 1) << rate;
        EXPECT_GE(synth.wavePeriod(), 7.0);
        EXPECT_LT(synth.wavePeriod(), 12.0);
    }
}

TEST(AmbientSynth, OceanStartsQuietAtTheFootOfTheFirstWave) {
    auto start = samples(FocusSound::ocean, 48000, 23, 4800);
    AmbientSynth synth(FocusSound::ocean, 48000, 23);
    std::vector<float> crest(48000 * 5);
    synth.fill(crest.data(), crest.size());  // 4.5 s in: the crest of the first wave
    auto rms = [](const float* s, size_t n) {
        double sum = 0;
        for (size_t i = 0; i < n; ++i) sum += static_cast<double>(s[i]) * s[i];
        return std::sqrt(sum / static_cast<double>(n));
    };
    // Compares the first 0.1 seconds with the second from 4 to 5, which is centred on the crest at
    // half of the 9-second period.
    EXPECT_LT(rms(start.data(), start.size()), rms(crest.data() + 48000 * 4, 48000));
}

// Rain and ocean one sample at a time, straight from their formulas: the
// generator's own draws, tanh from the C library, and the ocean's swell
// computed afresh for every sample.
class ReferenceSound {
public:
    // The same rate and seed as the synthesizer under test are needed, since both must draw the
    // same random sequence.
    ReferenceSound(FocusSound sound, double rate, uint64_t seed) : sound_(sound), rate_(rate), random_(seed) {}

    float next() {
        float value = sound_ == FocusSound::rain ? std::tanh(1.2f * rain()) * 0.8f : std::tanh(1.1f * ocean()) * 0.85f;
        return std::clamp(value, -1.0f, 1.0f);
    }

private:
    // The cast to float can round a unit just under 1 up to 1.0f, so the result can be 1 itself.
    float bipolar() { return static_cast<float>(random_.unit()) * 2.0f - 1.0f; }
    float pink() {
        float w = bipolar();
        b_[0] = 0.99886f * b_[0] + 0.0555179f * w;
        b_[1] = 0.99332f * b_[1] + 0.0750759f * w;
        b_[2] = 0.969f * b_[2] + 0.153852f * w;
        b_[3] = 0.8665f * b_[3] + 0.3104856f * w;
        b_[4] = 0.55f * b_[4] + 0.5329522f * w;
        b_[5] = -0.7616f * b_[5] - 0.016898f * w;
        // b_[6] still holds the term from the previous sample here; updating it before the sum
        // would remove that one-sample delay.
        float value = (b_[0] + b_[1] + b_[2] + b_[3] + b_[4] + b_[5] + b_[6] + 0.5362f * w) * 0.11f;
        b_[6] = 0.115926f * w;
        return value;
    }
    float rain() {
        float p = pink();
        // A one-pole high-pass: a steady input cancels out in p - highIn_ and the output dies away
        // by 0.97 a sample, leaving the hiss.
        float h = 0.97f * (highOut_ + p - highIn_);
        highOut_ = h;
        highIn_ = p;
        float s = 0.25f * p + 0.9f * h;
        // The chance is drawn for every sample, the level only on a hit, and the noise below only
        // while a drop sounds. This order is part of the formula, because all of them share one
        // generator with pink().
        if (25.0 / rate_ > random_.unit()) {
            drop_ = static_cast<float>(0.15 + 0.45 * random_.unit());
            // The level falls to 1/e in 4 milliseconds, which is 32 samples at 8000 Hz.
            decay_ = static_cast<float>(std::exp(-1.0 / (0.004 * rate_)));
        }
        if (drop_ > 0.001f) {
            s += bipolar() * drop_;
            drop_ *= decay_;
        }
        return s;
    }
    float ocean() {
        phase_ += 1.0 / (period_ * rate_);
        // Subtracting 1 instead of resetting to 0 carries the overshoot into the next wave. The
        // new period lies between 7 and 12 seconds.
        if (phase_ >= 1.0) {
            phase_ -= 1.0;
            period_ = 7.0 + 5.0 * random_.unit();
        }
        double swell = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * phase_);
        float w = bipolar();
        // Dividing by 1.02 makes the sum leak, so it cannot drift: from 1 with w at 1 it gives
        // 1.02 / 1.02, and it stays within -1 to 1.
        brown_ = (brown_ + 0.02f * w) / 1.02f;
        // The body keeps 0.18 of its level in the trough, while the foam vanishes there and
        // gathers near the crest. At a swell of 0.5 the body factor is about 0.45 and the foam
        // factor 0.0625. The body's draw must come before the one inside pink().
        float body = brown_ * 3.5f * static_cast<float>(0.18 + 0.82 * std::pow(swell, 1.6));
        float foam = static_cast<float>(std::pow(swell, 4)) * pink() * 0.35f;
        return foam + body;
    }

    FocusSound sound_;
    double rate_;
    SoundRandom random_;
    float b_[7] = {};
    float brown_ = 0, highIn_ = 0, highOut_ = 0, drop_ = 0, decay_ = 0;
    double phase_ = 0, period_ = 9.0;
};

// Lets synthesizers created in its scope use the AVX2 loop, or not.
struct WideLoopScope {
    // The setting counts when a synthesizer is created, so the scope has to be opened before the
    // constructor runs.
    explicit WideLoopScope(bool allowed) { AmbientSynth::allowWideLoop(allowed); }
    // Goes back to true, not to the value found on entry, so these scopes must not be nested.
    ~WideLoopScope() { AmbientSynth::allowWideLoop(true); }
};

TEST(AmbientSynth, RainAndOceanFollowTheirFormulasWhateverTheBufferSizesAndLoop) {
    struct Case {
        FocusSound sound;
        double rate;
        double seconds;
        float tolerance;  // rain: tanh's last place; ocean: also its swell followed in straight lines
    };
    for (Case c : {Case{FocusSound::rain, 44100, 3, 2e-7f}, Case{FocusSound::rain, 8000, 6, 2e-7f},
                   Case{FocusSound::ocean, 8000, 20, 2e-6f}, Case{FocusSound::ocean, 48000, 2, 2e-6f}}) {
        size_t total = static_cast<size_t>(c.rate * c.seconds);
        std::vector<float> byLoop[2];
        for (bool wide : {false, true}) {
            WideLoopScope scope(wide);
            AmbientSynth synth(c.sound, c.rate, 2024);
            ReferenceSound reference(c.sound, c.rate, 2024);
            // Uneven sizes, with 63, 64 and 65 next to each other, make blocks end at shifting
            // places, so state lost between two fill calls shows up as a difference from the
            // reference.
            const size_t sizes[] = {512, 1, 63, 64, 65, 480, 7, 1024};
            std::vector<float>& out = byLoop[wide];
            out.resize(total);
            float worst = 0;
            for (size_t k = 0, done = 0; done < total; ++k) {
                size_t n = std::min(sizes[k % std::size(sizes)], total - done);
                synth.fill(out.data() + done, n);
                for (size_t i = done; i < done + n; ++i) worst = std::max(worst, std::fabs(out[i] - reference.next()));
                done += n;
            }
            EXPECT_LE(worst, c.tolerance) << rawValue(c.sound) << " at " << c.rate << (wide ? ", wide" : "");
            EXPECT_EQ(synth.sampleIndex(), static_cast<int64_t>(total));
        }
        EXPECT_EQ(byLoop[0], byLoop[1]) << "both loops give the same samples";
    }
}

TEST(AmbientSynth, SoftClipIsTanhToWithinOneUlp) {
    int exact = 0, total = 0;
    // Growing by a factor of 1.001 gives small and large inputs equal weight: about 72,500
    // magnitudes, each tried with both signs.
    for (double x = 1e-30; x < 30; x *= 1.001) {
        for (float input : {static_cast<float>(x), -static_cast<float>(x)}) {
            float expected = static_cast<float>(std::tanh(static_cast<double>(input)));
            float got = AmbientSynth::softClip(input);
            // The allowed error is the gap from the expected float to its neighbour in the
            // direction of 2.
            ASSERT_LE(std::fabs(got - expected), std::fabs(std::nextafter(expected, 2.0f) - expected)) << input;
            exact += got == expected;
            ++total;
        }
    }
    EXPECT_GT(exact, total * 99 / 100);
    EXPECT_EQ(AmbientSynth::softClip(0.0f), 0.0f);
    EXPECT_EQ(AmbientSynth::softClip(100.0f), 1.0f);
    EXPECT_EQ(AmbientSynth::softClip(-100.0f), -1.0f);
}

TEST(AmbientSynth, VolumeAboveOneIsClampedWhenScaling) {
    EXPECT_EQ(AmbientSynth::clampedVolume(0.5), 0.5f);
    EXPECT_EQ(AmbientSynth::clampedVolume(1.7), 1.0f);
    EXPECT_EQ(AmbientSynth::clampedVolume(-0.2), 0.0f);
    EXPECT_EQ(AmbientSynth::clampedVolume(std::nan("")), 0.0f);
    EXPECT_EQ(AmbientSynth::clampedVolume(INFINITY), 1.0f);
    std::vector<float> out{1.0f, -1.0f, 0.5f};
    // A volume of 3 must act as 1 and leave the samples as they are. The halves used afterwards
    // are exact in binary, so plain equality holds.
    AmbientSynth::applyVolume(out.data(), out.size(), 3.0);
    EXPECT_EQ(out, (std::vector<float>{1.0f, -1.0f, 0.5f}));
    AmbientSynth::applyVolume(out.data(), out.size(), 0.5);
    EXPECT_EQ(out, (std::vector<float>{0.5f, -0.5f, 0.25f}));
}

TEST(FocusSound, TitlesAndSymbols) {
    EXPECT_EQ(FocusSoundInfo::title(FocusSound::ocean), "Ocean Waves");
    EXPECT_EQ(FocusSoundInfo::symbol(FocusSound::rain), "cloud.rain");
    EXPECT_EQ(FocusSoundInfo::title(FocusSound::off), "Off");
    EXPECT_EQ(enumFromRaw<FocusSound>("Rain"), std::nullopt);
}

}  // namespace
}  // namespace brimlet
