#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>

#include "app/focus/FocusSoundPlayer.h"
#include "core/settings/Preferences.h"
#include "fakes/FakeAudioOutput.h"
#include "fakes/MemoryDefaultsStore.h"
#include "platform/linux/WavFileAudioOutput.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"
#include "support/WavReader.h"

namespace brimlet::test {
namespace {

constexpr double tick = 1.0 / 30.0;

// A player over in-memory settings and a clock the test moves by hand.
struct PlayerFixture : ::testing::Test {
    PlatformFakes fakes;
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{defaults};
    double now = 100;
    FakeAudioOutput output;
    FocusSoundPlayer player{prefs, output, [this] { return now; }};

    // Moves the clock on by `n` fade ticks of 1/30 s.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            now += tick;
            player.fadeTick();
        }
    }
};

float peak(const std::vector<float>& samples) {
    float m = 0;
    for (float s : samples) m = std::max(m, std::abs(s));
    return m;
}

TEST_F(PlayerFixture, StartFadesInToTheVolumeSettingAndEndsExactlyOnIt) {
    prefs.setFocusAmbientVolume(0.8);
    player.play(FocusSound::rain, false);
    EXPECT_EQ(player.playing(), FocusSound::rain);
    EXPECT_FALSE(player.startedByFocus());
    EXPECT_EQ(player.volume(), 0.0f);
    ticks(18);
    EXPECT_NEAR(player.volume(), 0.4, 0.01) << "smoothstep is half-way at half time";
    ticks(17);
    EXPECT_TRUE(player.isFading());
    ticks(2);  // the first tick at or after 1.2 s
    EXPECT_EQ(player.volume(), 0.8f);
    EXPECT_FALSE(player.isFading());
}

TEST_F(PlayerFixture, StopFadesOutThenStopsTheOutput) {
    player.play(FocusSound::white, true);
    ticks(40);
    player.stop();
    EXPECT_EQ(player.playing(), FocusSound::off);
    EXPECT_FALSE(player.startedByFocus());
    EXPECT_EQ(*output.liveStreams, 1) << "still fading out";
    ticks(9);
    EXPECT_NEAR(player.volume(), 0.25, 0.01);
    ticks(10);
    EXPECT_EQ(*output.liveStreams, 0);
    EXPECT_FALSE(player.hasOutput());
}

TEST_F(PlayerFixture, PlayingOffIsStop) {
    player.play(FocusSound::pink, false);
    ticks(40);
    player.play(FocusSound::off, false);
    EXPECT_EQ(player.playing(), FocusSound::off);
    ticks(20);
    EXPECT_EQ(*output.liveStreams, 0);
    // With nothing playing, stop has nothing to fade.
    player.play(FocusSound::off, false);
    EXPECT_EQ(output.startedRates.size(), 1u);
}

TEST_F(PlayerFixture, TheSameSoundGoesOnAndWhoStartedItFollowsTheTable) {
    struct Case {
        bool firstByFocus, againByFocus, expected;
    };
    for (Case c :
         {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}, Case{false, false, false}}) {
        FakeAudioOutput out;
        FocusSoundPlayer p(prefs, out, [this] { return now; });
        p.play(FocusSound::rain, c.firstByFocus);
        for (int i = 0; i < 40; ++i) {
            now += tick;
            p.fadeTick();
        }
        float volume = p.volume();
        p.play(FocusSound::rain, c.againByFocus);
        EXPECT_EQ(out.startedRates.size(), 1u) << "no restart";
        EXPECT_EQ(p.volume(), volume);
        EXPECT_FALSE(p.isFading());
        EXPECT_EQ(p.startedByFocus(), c.expected) << c.firstByFocus << c.againByFocus;
    }
}

TEST_F(PlayerFixture, PlayDuringTheFadeOutRestartsFromSilence) {
    player.play(FocusSound::brown, false);
    ticks(40);
    player.stop();
    ticks(6);
    player.play(FocusSound::brown, false);
    EXPECT_EQ(output.startedRates.size(), 2u);
    EXPECT_EQ(*output.liveStreams, 1) << "the old output stopped at once";
    EXPECT_EQ(player.volume(), 0.0f);
    EXPECT_EQ(player.playing(), FocusSound::brown);
    ticks(40);
    EXPECT_EQ(*output.liveStreams, 1) << "the cancelled fade-out never stops the new sound";
    EXPECT_EQ(player.volume(), 0.5f);
}

TEST_F(PlayerFixture, AVolumeChangeDuringTheFadeInTakesOverFromTheGainReached) {
    player.play(FocusSound::ocean, false);
    ticks(18);
    float reached = player.volume();
    player.ramp(1.0f, FocusSoundPlayer::volumeChangeSeconds);
    EXPECT_EQ(player.volume(), reached);
    ticks(4);
    double t = 4 * tick / 0.3, s = t * t * (3 - 2 * t);
    EXPECT_NEAR(player.volume(), reached + (1 - reached) * s, 1e-4);
    ticks(6);  // 0.333 s: at or after 0.3 s
    EXPECT_EQ(player.volume(), 1.0f);
    EXPECT_FALSE(player.isFading());
}

TEST_F(PlayerFixture, VolumeSettingsOutsideZeroToOneAreClampedWhereTheGainIsSet) {
    struct Case {
        double setting;
        float gain;
    };
    for (Case c : {Case{5, 1.0f}, Case{std::numeric_limits<double>::quiet_NaN(), 0.0f}, Case{-2, 0.0f},
                   Case{std::numeric_limits<double>::infinity(), 1.0f}}) {
        prefs.setFocusAmbientVolume(c.setting);
        player.play(FocusSound::white, false);
        ticks(40);
        EXPECT_EQ(player.volume(), c.gain) << c.setting;
        EXPECT_LE(peak(output.pull(4800)), 1.0f) << c.setting;
        player.shutDown();
    }
}

TEST_F(PlayerFixture, ADeviceWithoutASampleRateGets48000) {
    output.rate = 0;
    player.play(FocusSound::pink, false);
    ASSERT_EQ(output.startedRates, std::vector<int>{48000});
    EXPECT_EQ(player.sampleRate(), 48000);
    output.rate = 44100;
    player.play(FocusSound::white, false);
    EXPECT_EQ(player.sampleRate(), 44100);
}

TEST_F(PlayerFixture, AFailedStartLeavesThePlayerOffNotInTheOldSoundsState) {
    player.play(FocusSound::rain, true);
    ticks(40);
    output.startError = "The sound device could not be opened";
    player.play(FocusSound::ocean, false);
    EXPECT_EQ(player.playing(), FocusSound::off);
    EXPECT_FALSE(player.startedByFocus());
    EXPECT_FALSE(player.hasOutput());
    EXPECT_EQ(*output.liveStreams, 0);
    EXPECT_EQ(player.problem(), "The sound device could not be opened");
    EXPECT_EQ(fakes.sounds->beeps, 1);
    output.startError.reset();
    player.play(FocusSound::ocean, false);
    EXPECT_EQ(player.playing(), FocusSound::ocean);
    EXPECT_FALSE(player.problem());
}

TEST_F(PlayerFixture, WithoutAnAudioBackEndNothingPlaysAndThePlayerSaysWhy) {
    output.unavailable = "No sound output device was found";
    int changes = 0;
    QObject::connect(&player, &FocusSoundPlayer::playingChanged, [&] { ++changes; });
    player.play(FocusSound::white, true);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(output.startedRates.empty());
    EXPECT_EQ(player.problem(), "No sound output device was found");
    EXPECT_EQ(player.unavailableReason(), "No sound output device was found");
    EXPECT_EQ(fakes.sounds->beeps, 1);
    EXPECT_GE(changes, 1) << "the views learn of the problem";
    player.stop();
    player.ramp(0.3f, 0.3);
    EXPECT_FALSE(player.isFading());
}

TEST_F(PlayerFixture, BothChannelsCarryTheSameSignal) {
    prefs.setFocusAmbientVolume(1.0);
    player.play(FocusSound::pink, false);
    ticks(40);
    std::vector<float> samples = output.pull(2048);
    for (size_t i = 0; i < samples.size(); i += 2) ASSERT_EQ(samples[i], samples[i + 1]) << i;
    EXPECT_GT(peak(samples), 0.01f);
}

// The envelope of the WAV output, one value per fade tick: the RMS of the
// frames written during that tick.
std::vector<double> envelope(const WavContents& wav, size_t framesPerTick) {
    std::vector<double> values;
    for (size_t start = 0; start + framesPerTick <= wav.frames(); start += framesPerTick) {
        double sum = 0;
        for (size_t f = start; f < start + framesPerTick; ++f) sum += double(wav.samples[f * 2]) * wav.samples[f * 2];
        values.push_back(std::sqrt(sum / framesPerTick));
    }
    return values;
}

void saveEnvelopePlot(const std::vector<double>& values, double full, const QString& path) {
    QImage image(640, 240, QImage::Format_ARGB32);
    image.fill(QColor(18, 18, 20));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(255, 255, 255, 40));
    for (int s = 0; s <= 3; ++s)
        p.drawLine(QPointF(s * 30 * 640.0 / values.size(), 0), QPointF(s * 30 * 640.0 / values.size(), 240));
    QPainterPath path2;
    for (size_t i = 0; i < values.size(); ++i) {
        QPointF pt(i * 640.0 / values.size(), 220 - 200 * values[i] / full);
        i == 0 ? path2.moveTo(pt) : path2.lineTo(pt);
    }
    p.setPen(QPen(QColor(255, 149, 0), 2));
    p.drawPath(path2);
    p.end();
    QDir().mkpath(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/focus"));
    image.save(path);
}

// The player at half volume over a WAV file whose frames the test renders
// itself, on a clock of its own.
struct FocusSoundWav : ::testing::Test {
    static Preferences halfVolume() {
        Preferences prefs{std::make_shared<MemoryDefaultsStore>()};
        prefs.setFocusAmbientVolume(0.5);
        return prefs;
    }
    PlatformFakes fakes;
    TempDir folder;
    Preferences prefs = halfVolume();
    double now = 0;
    WavFileAudioOutput output{folder.path(), WavFileAudioOutput::Pacing::manual, 48000};
    FocusSoundPlayer player{prefs, output, [this] { return now; }};
};

TEST_F(FocusSoundWav, AFadeInAndOutRenderedToWavHasTheEnvelopesLevelsAndTiming) {
    const size_t framesPerTick = 1600;  // 48000 / 30
    auto step = [&] {
        now += tick;
        player.fadeTick();
        output.renderFrames(framesPerTick);
    };

    player.play(FocusSound::white, false);
    output.renderFrames(framesPerTick);   // the frames before the first tick
    for (int i = 0; i < 60; ++i) step();  // 2 s: the 1.2 s fade-in, then steady
    // Read while it plays: the samples up to the sizes last written (a few
    // times a second), not the frames appended since.
    auto playing = readWav(output.lastFile());
    ASSERT_TRUE(playing) << "a stream still being written reads";
    EXPECT_GT(playing->frames(), 61 * framesPerTick - 48000 / 4);
    EXPECT_LE(playing->frames(), 61 * framesPerTick);
    player.stop();
    for (int i = 0; i < 30 && player.hasOutput(); ++i) step();
    ASSERT_FALSE(player.hasOutput()) << "the output stops when the 0.6 s fade-out ends";

    auto wav = readWav(output.lastFile());
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->format, 3);
    EXPECT_EQ(wav->channels, 2);
    EXPECT_EQ(wav->sampleRate, 48000);
    EXPECT_EQ(wav->bitsPerSample, 32);
    std::vector<double> env = envelope(*wav, framesPerTick);
    // The tick that ends the fade-out (the 18th or, by rounding, the 19th)
    // waits for the output to render one buffer of silence, then stops it.
    ASSERT_GE(env.size(), 1u + 60u + 17u);
    ASSERT_LE(env.size(), 1u + 60u + 20u);

    // The steady level is the volume setting times the synthesizer's own level.
    double steady = 0;
    for (int i = 45; i < 60; ++i) steady += env[i] / 15;
    double whiteRMS = 0.3 / std::sqrt(3.0);  // the synthesizer's white noise: uniform in [-0.3, 0.3]
    EXPECT_NEAR(steady, 0.5 * whiteRMS, 0.005);
    // Fade-in: silent at first, half at 0.6 s, full from 1.2 s on.
    EXPECT_LT(env[0], steady * 0.01);
    EXPECT_NEAR(env[18] / steady, 0.5, 0.1);  // written at 0.6 s
    EXPECT_NEAR(env[36] / steady, 1.0, 0.08);
    for (int i = 1; i < 36; ++i) EXPECT_GE(env[i] + steady * 0.06, env[i - 1]) << "rising at tick " << i;
    // Fade-out over 0.6 s from the stop at 2 s.
    EXPECT_NEAR(env[60 + 9] / steady, 0.5, 0.1);
    EXPECT_LT(env.back(), steady * 0.05);

    saveEnvelopePlot(env, steady * 1.25, QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/focus/fade-envelope.png"));
}

// On a busy machine the fade's ticks come late: the last one may find the
// fade over while the output last rendered at a third of the volume. The
// stream still ends on silence, reached without a step.
TEST_F(FocusSoundWav, AFadeOutWhoseTicksComeLateStillEndsTheStreamOnSilence) {
    player.play(FocusSound::white, false);
    for (int i = 0; i < 60; ++i) {
        now += tick;
        player.fadeTick();
        output.renderFrames(1600);
    }
    player.stop();
    now += 0.25;  // a tick on time, then none until after the fade's end
    player.fadeTick();
    output.renderFrames(1600);
    now += 1.0;
    for (int i = 0; i < 10 && player.hasOutput(); ++i) {
        player.fadeTick();
        output.renderFrames(480);
    }
    ASSERT_FALSE(player.hasOutput());
    auto wav = readWav(output.lastFile());
    ASSERT_TRUE(wav);
    ASSERT_GT(wav->frames(), 480u);
    double tail = 0, loudest = 0;
    for (size_t f = wav->frames() - 480; f < wav->frames(); ++f)
        tail = std::max(tail, std::abs(double(wav->samples[f * 2])));
    for (size_t f = 0; f < wav->frames(); ++f) loudest = std::max(loudest, std::abs(double(wav->samples[f * 2])));
    EXPECT_EQ(tail, 0) << "the last samples written are silent";
    EXPECT_GT(loudest, 0.1);
}

}  // namespace
}  // namespace brimlet::test
