// The built application plays the timer's ambient sound through its WAV
// output: a session started from the command line fades the sound in, and
// stopping the session fades it out and ends the stream.
#include <gtest/gtest.h>

#include <cmath>

#include "core/focus/FocusStatus.h"
#include "core/settings/DefaultsStore.h"
#include "core/storage/BrimletDataStore.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "support/WavReader.h"

namespace brimlet::test {
namespace {

TEST(AmbientSoundEndToEnd, ASessionPlaysFadesAndStopsItsSound) {
    if (!sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    TempDir home;
    std::filesystem::path wavFolder = home / "wav";
    std::map<std::string, std::optional<std::string>> env{
        {"HOME", home.path().string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_DATA_HOME", (home / "share").string()},
        {"BRIMLETBRIMLET_DATA_DIR", (home / "data").string()},
        {"BRIMLETBRIMLET_AMBIENT_WAV_DIR", wavFolder.string()},
        {"QT_QPA_PLATFORM", std::nullopt},
    };
    {
        JSONDefaultsStore defaults(home / "config/BrimletBrimlet/app.brimletbrimlet.json");
        defaults.set("focusAmbient", JSONValue(std::string("white")));
        defaults.set("focusAmbientVolume", JSONValue(0.5));
    }
    BrimletDataStore store{JSONFileStore(home / "data")};
    AppProcess app({}, env);
    ASSERT_TRUE(waitUntil([&] { return store.loadFocusStatus().has_value(); })) << app.log();

    std::filesystem::path wav = wavFolder / "ambient-1.wav";
    ASSERT_EQ(runProcess(BRIMLET_EXECUTABLE, {"--focus", "5"}, {}, env).status, 0);
    // Generous bounds: the unoptimised sanitizer build synthesises slowly on a loaded machine.
    ASSERT_TRUE(waitUntil(
        [&] {
            auto contents = readWav(wav);
            return contents && contents->frames() > 48000 * 2;  // past the 1.2 s fade-in
        },
        std::chrono::seconds(120)))
        << app.log();
    ASSERT_EQ(runProcess(BRIMLET_EXECUTABLE, {"--stop-focus"}, {}, env).status, 0);
    // The stream ends once the fade-out is over: the file, whose sizes are
    // rewritten a few times a second while it plays, then stays as it is.
    size_t last = 0;
    auto changed = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil(
        [&] {
            auto contents = readWav(wav);
            if (!contents) return false;
            if (contents->frames() != last) {
                last = contents->frames();
                changed = std::chrono::steady_clock::now();
                return false;
            }
            return std::chrono::steady_clock::now() - changed > std::chrono::milliseconds(1500);
        },
        std::chrono::seconds(120)))
        << app.log();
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
    EXPECT_EQ(app.stop(SIGTERM), 0) << app.log();
}

}  // namespace
}  // namespace brimlet::test
