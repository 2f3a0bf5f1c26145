/*
 * Follows a battery reading from its source to what the panel shows and announces. The first group
 * puts readings into a fake source and checks the level, texts and callbacks of BatteryMonitor;
 * the second checks how UPower properties and sysfs folders become a PowerSourceReading. The last
 * test joins both ends over a private system bus. BatteryMonitor remembers its earlier readings,
 * so the order of the reads within a test matters, and the first one only sets the starting point.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "app/panel/BatteryMonitor.h"
#include "platform/linux/UPowerPowerSources.h"
#include "support/FakeUPower.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

// Minutes of -1 mean that no estimate is known; the status text then leaves the time out.
PowerSourceReading onBattery(double percentage, int minutesToEmpty = -1) {
    return {.hasBattery = true, .percentage = percentage, .minutesToEmpty = minutesToEmpty};
}
PowerSourceReading onMains(double percentage, bool charging, bool charged = false, int minutesToFull = -1) {
    return {.hasBattery = true,
            .percentage = percentage,
            .pluggedIn = true,
            .charging = charging,
            .charged = charged,
            .minutesToFull = minutesToFull};
}

// Joins a monitor to a fake source and records its callbacks in order, so a test can compare the
// whole list, including calls that should not have come.
struct BatteryFixture : ::testing::Test {
    FakePowerSources sources;
    // Holds on to sources, so it must be declared after it: members are built in this order and
    // destroyed in reverse.
    BatteryMonitor battery{sources};
    std::vector<std::pair<bool, int>> sourceChanges;
    std::vector<int> warnings;

    BatteryFixture() {
        battery.onPowerSourceChange = [this](bool plugged, int level) { sourceChanges.emplace_back(plugged, level); };
        battery.onLowBattery = [this](int level) { warnings.push_back(level); };
    }
    // Refreshes directly, so the new reading has taken effect when this returns and no event loop
    // is needed.
    void read(const PowerSourceReading& reading) {
        sources.reading = reading;
        battery.refresh();
    }
};

TEST_F(BatteryFixture, LevelsAreRoundedAndKeptWithinZeroToHundred) {
    struct Case {
        double percentage;
        int level;
    };
    // 92.5 rounds up, and values outside the range go to the nearer end. Infinity is the
    // exception: it gives 0 like NaN and not 100, so it has to be caught before clamping.
    for (Case c : {Case{93.0, 93}, Case{92.5, 93}, Case{0.4, 0}, Case{104.7, 100}, Case{-3, 0}, Case{std::nan(""), 0},
                   Case{INFINITY, 0}}) {
        read(onBattery(c.percentage));
        EXPECT_EQ(battery.level(), c.level) << c.percentage;
    }
}

TEST_F(BatteryFixture, MainsComingAndGoingIsReportedButNotOnTheFirstRead) {
    // There is no earlier state to compare with, so being on mains here is not a change.
    read(onMains(50, true));
    EXPECT_TRUE(sourceChanges.empty());
    read(onBattery(50));
    read(onMains(50, true));
    EXPECT_EQ(sourceChanges, (std::vector<std::pair<bool, int>>{{false, 50}, {true, 50}}));
}

TEST_F(BatteryFixture, LowBatteryWarnsOnceAtTwentyAndOnceAtTenUntilMainsReturns) {
    struct Case {
        const char* name;
        std::vector<double> levels;  // one read each, on battery
        std::vector<int> warnings;
    };
    // In the first case 22 sets the start, 20 uses the first stage and 10 the second, so 15 and 9
    // stay silent. In the second the first 8 is silent, and the next two reads use one stage each,
    // although 8 is already below both limits.
    for (const Case& c : {Case{"falling", {22, 22, 20, 15, 10, 9}, {20, 10}},
                          Case{"unplugged at 8 %", {8, 8, 8}, {8, 8}}, Case{"first read low never warns", {5}, {}}}) {
        SCOPED_TRACE(c.name);
        // A new monitor for each case, since the used stages and the first read are remembered in
        // it.
        BatteryMonitor fresh(sources);
        std::vector<int> got;
        fresh.onLowBattery = [&](int level) { got.push_back(level); };
        for (double level : c.levels) {
            // Set here and not through read(), which would refresh the fixture's own monitor as
            // well.
            sources.reading = onBattery(level);
            fresh.refresh();
        }
        EXPECT_EQ(got, c.warnings);
    }
    // Mains resets the stages.
    for (double level : {50.0, 15.0, 15.0}) read(onBattery(level));
    // Before this, 50 set the start, the first 15 warned and the second was silent. Mains clears
    // the used stage, so the next 15 warns again.
    read(onMains(15, true));
    read(onBattery(15));
    EXPECT_EQ(warnings, (std::vector<int>{15, 15}));
}

TEST_F(BatteryFixture, StatusTextsFollowTheFirstMatchingRule) {
    struct Case {
        PowerSourceReading reading;
        const char* text;
    };
    // The order of the rules shows in the overlaps: 100 % without charging is also plugged in and
    // not charging, and a source that says charged at 70 % counts as full. 65 minutes become 1h
    // 05m.
    for (const Case& c : {Case{onMains(100, false), "Fully charged"}, Case{onMains(70, false, true), "Fully charged"},
                          Case{onMains(80, false), "Plugged in, not charging"}, Case{onMains(80, true), "Charging"},
                          Case{onMains(80, true, false, 65), "Charging \u00B7 1h 05m to full"},
                          Case{onBattery(80), "On battery"}, Case{onBattery(80, 45), "45m remaining"}}) {
        read(c.reading);
        EXPECT_EQ(battery.statusText(), c.text);
    }
    EXPECT_EQ(BatteryMonitor::format(59), "59m");
    // Hours appear from 60 minutes on, and the minutes then keep two digits.
    EXPECT_EQ(BatteryMonitor::format(60), "1h 00m");
    EXPECT_EQ(BatteryMonitor::format(125), "2h 05m");
}

TEST_F(BatteryFixture, ADesktopHasNoBatteryAndRaisesNothing) {
    read(PowerSourceReading{.pluggedIn = true});
    // The mains flag changes between the two reads, but without a battery that is not reported.
    read(PowerSourceReading{.pluggedIn = false});
    EXPECT_FALSE(battery.hasBattery());
    EXPECT_TRUE(sourceChanges.empty());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(BatteryFixture, ASignalledChangeRereadsOnALaterTurn) {
    sources.reading = onBattery(40);
    // start reads once before it returns, so the level is there at once.
    battery.start();
    EXPECT_EQ(battery.level(), 40);
    sources.reading = onBattery(39);
    sources.change();
    // The signal has only asked for a new read; the old level stays until the event loop turns.
    EXPECT_EQ(battery.level(), 40);
    QTRY_COMPARE_WITH_TIMEOUT(battery.level(), 39, 10000);
}

TEST(UPowerReading, DisplayDevicePropertiesMapToAReading) {
    struct Case {
        QVariantMap device;
        bool onBattery;
        PowerSourceReading reading;
    };
    // The parameters are typed so that each QVariant holds the same type the bus would deliver,
    // such as uint for the state.
    auto device = [](uint type, bool present, double percentage, uint state, qint64 toEmpty, qint64 toFull) {
        return QVariantMap{
            {"Type", type},   {"IsPresent", present},   {"PowerSupply", true}, {"Percentage", percentage},
            {"State", state}, {"TimeToEmpty", toEmpty}, {"TimeToFull", toFull}};
    };
    // Times come in seconds and are kept in minutes: 5400 gives 90 and 1800 gives 30, while 0 and
    // -60 give -1 for unknown. Mains is the opposite of the separate onBattery flag. A percentage
    // of 103.5 is passed on as it is, since the monitor does the clamping.
    for (const Case& c : {Case{device(2, true, 61, 2, 5400, 0), true, {true, 61, false, false, false, 90, -1}},
                          Case{device(2, true, 80, 1, 0, 1800), false, {true, 80, true, true, false, -1, 30}},
                          Case{device(2, true, 100, 4, 0, 0), false, {true, 100, true, false, true, -1, -1}},
                          Case{device(2, false, 0, 0, 0, 0), false, {false, 0, true, false, false, -1, -1}},
                          Case{device(0, true, 0, 0, 0, 0), false, {false, 0, true, false, false, -1, -1}},
                          Case{device(2, true, 103.5, 1, -60, 0), false, {true, 103.5, true, true, false, -1, -1}}}) {
        EXPECT_EQ(UPowerPowerSources::fromUPower(c.device, c.onBattery), c.reading) << c.device.value("State").toUInt();
    }
}

TEST(SysfsReading, TheFirstSystemBatteryAndTheAdapterAreRead) {
    TempDir root;
    // Writes only the files it is given, so a second call for the same name changes those and
    // leaves the rest. The line break is added because sysfs values end with one.
    auto supply = [&](const std::string& name, std::map<std::string, std::string> files) {
        std::filesystem::create_directories(root / name);
        for (auto& [file, text] : files) writeFile(root / name / file, text + "\n");
    };
    supply("AC", {{"type", "Mains"}, {"online", "0"}});
    supply("BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "47"}, {"status", "Discharging"}});
    // A device's own battery, told by its scope. Its 5 % must not be taken for the computer's 47
    // %.
    supply("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}, {"status", "Discharging"}});
    auto reading = UPowerPowerSources::fromSysfs(root.path());
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->hasBattery);
    EXPECT_EQ(reading->percentage, 47);
    EXPECT_FALSE(reading->pluggedIn);

    // Only the changed files are written; type, presence and capacity are still there from the
    // first call.
    supply("AC", {{"online", "1"}});
    supply("BAT0", {{"status", "Full"}});
    reading = UPowerPowerSources::fromSysfs(root.path());
    EXPECT_TRUE(reading->pluggedIn);
    EXPECT_TRUE(reading->charged);

    TempDir desktop;
    std::filesystem::create_directories(desktop / "AC");
    writeFile(desktop / "AC" / "type", "Mains\n");
    // A folder without a battery gives a reading that says so, while a missing folder gives no
    // reading at all.
    EXPECT_FALSE(UPowerPowerSources::fromSysfs(desktop.path())->hasBattery);
    EXPECT_FALSE(UPowerPowerSources::fromSysfs(desktop / "missing"));
}

}  // namespace
}  // namespace brimlet::test

namespace brimlet::test {
namespace {

TEST(UPowerPowerSources, TheDisplayDeviceIsReadAndFollowedOnTheSystemBus) {
    if (!ensurePrivateSystemBus()) GTEST_SKIP() << "no dbus-daemon";
    // Made before the sources, so the service is already on the bus when they look for it.
    FakeUPower upower;
    ASSERT_TRUE(upower.isRegistered());
    TempDir noSysfs;
    // The sysfs path does not exist, so the battery can only have come from the bus.
    UPowerPowerSources sources(noSysfs / "missing");
    BatteryMonitor battery(sources);
    std::vector<std::pair<bool, int>> changes;
    battery.onPowerSourceChange = [&](bool plugged, int level) { changes.emplace_back(plugged, level); };
    battery.start();
    // The properties arrive over the bus, so the battery may appear only after some turns of the
    // loop.
    QTRY_VERIFY_WITH_TIMEOUT(battery.hasBattery(), 10000);
    EXPECT_EQ(battery.level(), 57);
    EXPECT_FALSE(battery.isPluggedIn());
    EXPECT_EQ(battery.statusText(), "2h 00m remaining");

    QTest::qWait(100);  // the match rules are in place
    // All the values are changed first and announced once, so the monitor does not see a
    // half-changed state.
    upower.onBattery = false;
    upower.device.insert(QStringLiteral("State"), 1u);
    upower.device.insert(QStringLiteral("Percentage"), 58.4);
    upower.announce();
    QTRY_VERIFY_WITH_TIMEOUT(battery.isCharging(), 10000);
    EXPECT_TRUE(battery.isPluggedIn());
    // Only the switch to mains is listed: the first reading from the bus is no change, and 58.4 is
    // reported as 58.
    EXPECT_EQ(changes, (std::vector<std::pair<bool, int>>{{true, 58}}));
}

}  // namespace
}  // namespace brimlet::test
