#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <memory>

#include "app/shell/SettingsFileSync.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

struct SettingsFileFixture : ::testing::Test {
    TempDir dir;
    std::filesystem::path file = dir / "app.brimletbrimlet.json";
    std::shared_ptr<JSONDefaultsStore> store = std::make_shared<JSONDefaultsStore>(file);
    Preferences prefs{store};
    SettingsFileSync sync{prefs, *store};

    std::optional<JSONValue> onDisk(std::string_view key) { return JSONDefaultsStore(file).object(key); }
};

// A slider's drag: every step changes the setting, the file takes the last.
TEST_F(SettingsFileFixture, ADragIsWrittenOnceItPauses) {
    prefs.setHoverDelay(0.1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return onDisk("hoverDelay") == JSONValue(0.1); }, 5000));
    // A hand's pace; a loaded machine may stretch a step past the pause, and
    // then a write in between is right.
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    bool paused = false;
    for (int step = 1; step <= 14; ++step) {
        QElapsedTimer sinceStep;
        sinceStep.start();
        prefs.setHoverDelay(0.1 + step * 0.05);
        QTest::qWait(40);
        paused = paused || sinceStep.elapsed() >= SettingsFileSync::writeDelayMilliseconds;
        if (!paused && sinceFirst.elapsed() < SettingsFileSync::longestWaitMilliseconds) {
            EXPECT_EQ(onDisk("hoverDelay"), JSONValue(0.1)) << "not written while the drag goes on";
        }
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return onDisk("hoverDelay") == JSONValue(0.1 + 14 * 0.05); }, 5000));
}

// A hand edit while the application runs reaches the settings and stays
// when the application next writes.
TEST_F(SettingsFileFixture, AnEditByAnotherProgramIsReadBackAndKept) {
    sync.flush();
    std::vector<double> announced;
    auto subscription = prefs.closeDelayChanged().subscribe([&](const double& v) { announced.push_back(v); });
    {
        JSONDefaultsStore editor(file);
        editor.set("closeDelay", JSONValue(1.7));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return prefs.closeDelay() == 1.7; }, 5000));
    EXPECT_EQ(announced, std::vector<double>{1.7});
    prefs.setAccent(AccentChoice::teal);
    sync.flush();
    EXPECT_EQ(onDisk("closeDelay"), JSONValue(1.7));
    EXPECT_EQ(onDisk("accent"), JSONValue("teal"));
}

}  // namespace
}  // namespace brimlet::test
