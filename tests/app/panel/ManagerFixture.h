#pragma once

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <memory>

#include "app/panel/BrimletManager.h"
#include "app/panel/BrimletWindowController.h"
#include "app/panel/LiveActivityCenter.h"
#include "app/panel/PanelServices.h"
#include "core/settings/Preferences.h"
#include "fakes/FakePanelPlatform.h"
#include "fakes/MemoryDefaultsStore.h"

namespace brimlet::test {

// Time since a step, for "not yet" checks: on a machine too loaded to run the
// test in time a check made after its deadline says nothing, so it is skipped
// rather than failed.
struct Stopwatch {
    QElapsedTimer timer;
    Stopwatch() { timer.start(); }
    // Whether less than `ms` has passed since the step.
    bool within(qint64 ms) const { return timer.elapsed() < ms; }
};

// A started manager over a hand-driven pointer, on the test's screens.
struct ManagerFixture {
    std::shared_ptr<MemoryDefaultsStore> store = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{store};
    LiveActivityCenter live{prefs};
    int taps = 0, levelChanges = 0, opened = 0;
    std::string title;
    int nextTracks = 0, previousTracks = 0;
    PanelServices services{prefs, live};
    FakePanelPlatform fake;
    std::unique_ptr<BrimletManager> manager;

    ManagerFixture() {
        services.tap = [this] { ++taps; };
        services.levelChange = [this] { ++levelChanges; };
        services.brimletOpened = [this] { ++opened; };
        services.nowPlayingTitle = [this] { return title; };
        services.nextTrack = [this] { ++nextTracks; };
        services.previousTrack = [this] { ++previousTracks; };
        manager = std::make_unique<BrimletManager>(services, fake.platform);
        manager->start();
    }

    BrimletWindowController& panel() { return *manager->controllers().front(); }
    BrimletViewModel& vm() { return panel().vm(); }
    Rect2D screen() const {
        QRect g = QGuiApplication::primaryScreen()->geometry();
        return {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
    }
    // The middle of the closed shape, and a point far from any panel.
    Point2D onCutOut() { return {panel().centerX(), screen().y + 10}; }
    Point2D farAway() { return {screen().x + 5, screen().bottom() - 5}; }
};

}  // namespace brimlet::test
