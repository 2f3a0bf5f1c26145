// The built application plays the timer's ambient sound through its WAV
// output: a session started from the command line fades the sound in, and
// stopping the session fades it out and ends the stream.
#include <gtest/gtest.h>

#include <cmath>

#include "core/focus/FocusStatus.h"
#include "core/settings/DefaultsStore.h"
#include "core/storage/BrimletDataStore.h"
#include "support/RunningAppFixture.h"
#include "support/WavReader.h"

namespace brimlet::test {
namespace {

using AmbientSoundEndToEnd = RunningAppFixture;

TEST_F(AmbientSoundEndToEnd, ASessionPlaysFadesAndStopsItsSound) {
    std::filesystem::path wavFolder = home / "wav";
    env["BRIMLETBRIMLET_AMBIENT_WAV_DIR"] = wavFolder.string();
    {
        JSONDefaultsStore defaults(defaultsFile);
        defaults.set("focusAmbient", JSONValue(std::string("white")));
        defaults.set("focusAmbientVolume", JSONValue(0.5));
    }
    launch();

    std::filesystem::path wav = wavFolder / "ambient-1.wav";
    ASSERT_EQ(cli({"--focus", "5"}).status, 0);
    // Generous bounds: the unoptimised sanitizer build synthesises slowly on a loaded machine.
    ASSERT_TRUE(waitUntil(
        [&] {
            auto contents = readWav(wav);
            return contents && contents->frames() > 48000 * 2;  // past the 1.2 s fade-in
        },
        std::chrono::seconds(120)))
        << "status: " << readFile(home / "data/focus-status.json") << "\n" << app->log();
    ASSERT_TRUE(holdsOpen(app->pid(), wav)) << "the stream plays until it is stopped";
    ASSERT_EQ(cli({"--stop-focus"}).status, 0);
    // The stream ends once the fade-out is over: the output then closes the
    // file, with its final sizes written.
    ASSERT_TRUE(waitUntil([&] { return !holdsOpen(app->pid(), wav); }, std::chrono::seconds(120))) << app->log();
    auto contents = readWav(wav);
    ASSERT_TRUE(contents);
    double tail = 0;
    size_t n = std::min<size_t>(480, contents->frames());
    for (size_t f = contents->frames() - n; f < contents->frames(); ++f)
        tail += double(contents->samples[f * 2]) * contents->samples[f * 2] / n;
    EXPECT_LT(std::sqrt(tail), 0.005) << "faded out before it stopped";
    auto rms = [&](double from, double to) {
        size_t a = static_cast<size_t>(from * contents->sampleRate), b = static_cast<size_t>(to * contents->sampleRate);
        double sum = 0;
        for (size_t f = a; f < b; ++f) sum += double(contents->samples[f * 2]) * contents->samples[f * 2];
        return std::sqrt(sum / static_cast<double>(b - a));
    };
    double steady = rms(1.5, 2.0);
    EXPECT_NEAR(steady, 0.5 * 0.3 / std::sqrt(3.0), 0.01) << "white noise at the volume setting";
    EXPECT_LT(rms(0, 0.05), steady * 0.1) << "fades in from silence";
    EXPECT_FALSE(std::filesystem::exists(wavFolder / "ambient-2.wav")) << "one session, one stream";
    EXPECT_EQ(app->stop(SIGTERM), 0) << app->log();
}

}  // namespace
}  // namespace brimlet::test
