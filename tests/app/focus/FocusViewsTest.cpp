#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include "app/focus/FocusController.h"
#include "app/focus/FocusPane.h"
#include "app/focus/FocusRing.h"
#include "app/focus/FocusSoundPlayer.h"
#include "app/focus/FocusToolsBar.h"
#include "app/focus/FocusWidget.h"
#include "app/focus/InsightsCard.h"
#include "app/kit/BrimletIconButton.h"
#include "app/kit/PillButton.h"
#include "app/panel/KeepAwakeController.h"
#include "core/focus/FocusSession.h"
#include "core/settings/Preferences.h"
#include "core/text/Calendar.h"
#include "fakes/FakeAudioOutput.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

using Phase = FocusTimerEngine::Phase;

QString outputPath(const QString& name) {
    // Creating the folder on each call lets any test run alone and in any order; mkpath also
    // succeeds when the folder is already there.
    QDir dir(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/focus"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// A widget drawn at twice the scale on the panel's black.
QImage render(QWidget& widget) {
    // The widget may take its size hint here in place of the size a test gave it, so the image
    // size must be computed after this call.
    widget.adjustSize();
    // The size is in device pixels: two per logical pixel, plus 32 for a margin of 8 logical
    // pixels on each side. A 150 by 150 widget gives an image of 332 by 332.
    QImage image(widget.size() * 2 + QSize(32, 32), QImage::Format_ARGB32_Premultiplied);
    // Has to be set before the painter is opened, so that the painter works in logical coordinates
    // and the offset of 8 below means 16 device pixels.
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    QPainter p(&image);
    // Passing DrawChildren alone leaves out the window background, which would otherwise paint
    // over the black fill.
    widget.render(&p, QPoint(8, 8), QRegion(), QWidget::DrawChildren);
    return image;
}

FocusSession session(Date start, double minutes) {
    // The counter lives across calls, so every session made in this process has a different id,
    // even when start and length are the same.
    static int n = 0;
    char id[40];
    // The number is padded with zeros to 12 digits, which completes the last group of the UUID
    // form. The text is 36 characters and a terminator, within the 40 bytes of the buffer.
    std::snprintf(id, sizeof id, "0F8FAD5B-D9CB-469F-A165-%012d", ++n);
    return FocusSession{.id = id,
                        .startedAt = start,
                        .endedAt = start.adding(minutes * 60),
                        .duration = minutes * 60,
                        .completed = true};
}

// The views over a controller with a hand-moved clock at a local noon.
struct ViewsFixture : ::testing::Test {
    // Members are built in this order and destroyed in reverse. The settings, store and fakes must
    // stay above the objects that are given them, and the controller comes last so that it goes
    // first.
    PlatformFakes fakes;
    TempDir folder;
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{defaults};
    BrimletDataStore store{JSONFileStore(folder.path())};
    Calendar calendar = Calendar::current();
    // Noon leaves hours on both sides within the same local day, so tests can step back three
    // hours or forward some minutes without changing which day is today.
    Date clock = *calendar.date(2026, 3, 12, 12, 0);
    FakeAudioOutput output;
    // No clock is passed, unlike for the two controllers, so moving the fixture's clock does not
    // move a sound's fade.
    FocusSoundPlayer sounds{prefs, output};
    // The lambda reads the member at each call, so a later change to the clock is seen without
    // rebuilding the controller.
    KeepAwakeController keepAwake{prefs, *fakes.power, [this] { return clock; }};
    std::unique_ptr<FocusController> focus;

    void SetUp() override { makeController(); }
    // Replaces the controller, destroying the old one. Call it before building any view, since the
    // views are handed a reference to the controller.
    void makeController() {
        focus =
            std::make_unique<FocusController>(store, prefs, FocusController::TaskSource{}, [this] { return clock; });
    }
    // Moves the clock; a pause and resume makes the controller read it, as its tick would.
    void advance(double seconds) {
        clock = clock.adding(seconds);
        // When the timer is idle or paused only the clock moves; resuming here would change the
        // phase the test has set up.
        if (focus->engine().phase != Phase::running) return;
        // Both calls happen at the same clock value, so the pair adds no paused time to the
        // session.
        focus->pause();
        focus->resume();
    }
};

TEST_F(ViewsFixture, SetupControlsStartACountdownOrStopwatchAndEmptyTheLabel) {
    FocusPane pane(*focus, sounds, keepAwake, prefs);
    pane.resize(620, 180);
    pane.show();
    EXPECT_TRUE(pane.showsSetupControls());
    EXPECT_EQ(pane.minutes(), 25);
    EXPECT_TRUE(pane.presetButton(1)->isProminent());

    pane.setMinutes(30);  // one step up from 25
    // 30 minutes matches none of the four presets, so none may stay highlighted, including the 25
    // minute one that was.
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(pane.presetButton(i)->isProminent()) << i;
    pane.labelField()->setText(QStringLiteral("<b>Write</b> the report"));
    // Return in the label field starts the session just as the start button does. The target is in
    // seconds: 30 * 60 = 1800.
    QTest::keyClick(pane.labelField(), Qt::Key_Return);
    EXPECT_EQ(focus->engine().phase, Phase::running);
    EXPECT_EQ(focus->engine().target, 1800);
    EXPECT_EQ(pane.titleText(), QStringLiteral("<b>Write</b> the report")) << "the typed label is plain text";
    // The label belongs to one session and is cleared on starting, while the chosen length is kept
    // for the next.
    EXPECT_TRUE(pane.labelField()->text().isEmpty());
    EXPECT_EQ(pane.minutes(), 30);
    EXPECT_FALSE(pane.showsSetupControls());
    EXPECT_EQ(pane.statusText(), QStringLiteral("Stay with it."));
    focus->finish();
    EXPECT_TRUE(pane.showsSetupControls());

    pane.stopwatchBox()->setChecked(true);
    // A stopwatch has no length, so the stepper is disabled and no preset is highlighted until a
    // preset is picked again.
    EXPECT_FALSE(pane.stepper()->isEnabled());
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(pane.presetButton(i)->isProminent()) << i;
    pane.labelField()->setText(QStringLiteral("   "));
    pane.startButton()->click();
    EXPECT_EQ(focus->engine().mode, FocusMode::stopwatch);
    EXPECT_EQ(pane.titleText(), QStringLiteral("Stopwatch")) << "a label of blanks is no label";
    EXPECT_EQ(pane.statusText(), QStringLiteral("Counting up"));
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents.
    // Adding five minutes makes no sense without a target.
    EXPECT_TRUE(pane.addFiveButton()->isHidden());
    EXPECT_EQ(pane.ring()->caption(), QStringLiteral("elapsed"));
    focus->finish();

    pane.presetButton(2)->click();  // 45m turns the stopwatch off
    EXPECT_FALSE(pane.isStopwatch());
    EXPECT_FALSE(pane.stopwatchBox()->isChecked());
    EXPECT_TRUE(pane.presetButton(2)->isProminent());
    EXPECT_TRUE(pane.stepper()->isEnabled());
}

TEST_F(ViewsFixture, ActiveControlsPauseResumeAddFiveAndStop) {
    FocusPane pane(*focus, sounds, keepAwake, prefs);
    pane.resize(620, 180);
    pane.show();
    pane.startButton()->click();
    pane.pauseButton()->click();
    EXPECT_EQ(focus->engine().phase, Phase::paused);
    EXPECT_EQ(pane.statusText(), QStringLiteral("Paused"));
    EXPECT_EQ(pane.pauseButton()->text(), QStringLiteral("Resume"));
    EXPECT_EQ(pane.pauseButton()->property("symbol").toString(), QStringLiteral("play.fill"));
    pane.addFiveButton()->click();
    // The default 25 minutes plus 5 gives 30 * 60 = 1800 seconds.
    EXPECT_EQ(focus->engine().target, 1800) << "+5 min works while paused";
    // The same button pauses and resumes; which one it does follows the phase, as its text and
    // symbol do.
    pane.pauseButton()->click();
    EXPECT_EQ(focus->engine().phase, Phase::running);
    EXPECT_EQ(pane.stopButton()->toolTip(), QStringLiteral("Stop and save"));
    pane.stopButton()->click();
    EXPECT_EQ(focus->engine().phase, Phase::idle);
    EXPECT_EQ(pane.ring()->clockText(), QStringLiteral("Ready"));
}

TEST_F(ViewsFixture, ComingBackToTheTabResetsTheLengthToTheDefault) {
    prefs.setFocusDefaultMinutes(40);
    FocusPane pane(*focus, sounds, keepAwake, prefs);
    pane.show();
    EXPECT_EQ(pane.minutes(), 40);
    // Changes the pane's length only. Showing the pane again must read the setting, still 40,
    // rather than keep the 90.
    pane.setMinutes(90);
    pane.hide();
    pane.show();
    EXPECT_EQ(pane.minutes(), 40);
}

TEST_F(ViewsFixture, LongTitlesAreCutToTwoLines) {
    FocusPane pane(*focus, sounds, keepAwake, prefs);
    pane.resize(620, 180);
    pane.show();
    // The 300 letters without a space test breaking inside a word, and the tail after them tests
    // ordinary wrapping.
    focus->start(25, std::string(300, 'w') + " and a long tail of words that goes on and on");
    // Lets pending layout and paint events run, so the picture shows the new title.
    QApplication::processEvents();
    QImage image = render(pane);
    ASSERT_TRUE(image.save(outputPath("pane-long-title.png")));
}

TEST_F(ViewsFixture, RingFollowsThePhaseAndAnimatesTheArc) {
    FocusRing ring(*focus, 100, 7);
    EXPECT_EQ(ring.clockText(), QStringLiteral("Ready"));
    EXPECT_TRUE(ring.caption().isEmpty());
    EXPECT_EQ(ring.targetProgress(), 0);
    focus->start(10, std::nullopt);
    // 150 of 600 seconds is a progress of 0.25 and leaves 450 seconds, shown as 7:30.
    advance(150);
    focus->pause();
    EXPECT_DOUBLE_EQ(ring.targetProgress(), 0.25);
    EXPECT_EQ(ring.caption(), QStringLiteral("left"));
    EXPECT_EQ(ring.clockText(), QStringLiteral("7:30"));
    // The target progress changes at once but the drawn arc moves towards it over time; jumping to
    // the end makes the drawn value comparable without waiting.
    ring.finishAnimation();
    EXPECT_DOUBLE_EQ(ring.shownProgress(), 0.25);
}

TEST_F(ViewsFixture, WidgetStartsTheDefaultCountdownWhateverThePaneHolds) {
    // The widget takes its length from the setting and passes no label, so its session is a plain
    // countdown of 30 * 60 = 1800 seconds.
    prefs.setFocusDefaultMinutes(30);
    FocusWidget widget(*focus, prefs);
    widget.resize(150, 150);
    widget.show();
    EXPECT_EQ(widget.startButton()->text(), QStringLiteral("Focus 30m"));
    widget.startButton()->click();
    EXPECT_EQ(focus->engine().mode, FocusMode::countdown);
    EXPECT_EQ(focus->engine().target, 1800);
    EXPECT_FALSE(focus->engine().label);
    EXPECT_TRUE(widget.startButton()->isHidden());
    widget.pauseButton()->click();
    EXPECT_EQ(focus->engine().phase, Phase::paused);
    EXPECT_EQ(widget.pauseButton()->toolTip(), QString());
    widget.stopButton()->click();
    EXPECT_EQ(focus->engine().phase, Phase::idle);
    EXPECT_FALSE(widget.startButton()->isHidden());
}

TEST_F(ViewsFixture, PaneAndWidgetImages) {
    FocusPane pane(*focus, sounds, keepAwake, prefs);
    pane.resize(620, 180);
    pane.show();
    FocusWidget widget(*focus, prefs);
    widget.resize(150, 150);
    widget.show();
    // The assertions return from the lambda only, so one picture that fails to save marks the test
    // failed but the later ones are still tried.
    auto shoot = [&](const char* name) {
        QApplication::processEvents();
        // Both arcs are put at their final place so that the pictures do not depend on how far an
        // animation happened to get.
        pane.ring()->finishAnimation();
        widget.ring()->finishAnimation();
        ASSERT_TRUE(render(pane).save(outputPath(QStringLiteral("pane-%1.png").arg(name))));
        ASSERT_TRUE(render(widget).save(outputPath(QStringLiteral("widget-%1.png").arg(name))));
    };
    shoot("idle");
    focus->start(25, std::string("Write the quarterly report"));
    // 9:25 into a 25 minute session leaves 15:35 on the clock.
    advance(9 * 60 + 25);
    shoot("running");
    focus->pause();
    shoot("paused");
    focus->finish();
    focus->start(0, std::nullopt);
    advance(42);
    shoot("stopwatch");
}

TEST_F(ViewsFixture, InsightsCardReadsZerosWithNoSessions) {
    InsightsSummary s = focus->insights();
    InsightsCard::Texts t = InsightsCard::texts(s);
    EXPECT_TRUE(t.streak.isEmpty());
    EXPECT_EQ(t.focusToday, QStringLiteral("0m"));
    EXPECT_EQ(t.sessionsToday, QStringLiteral("0"));
    EXPECT_EQ(t.sessionsCaption, QStringLiteral("sessions"));
    EXPECT_EQ(t.tasksCaption, QStringLiteral("tasks done"));
    EXPECT_EQ(t.weekLine, QStringLiteral("This week: 0m \u00B7 0 tasks done"));
    // The chart needs an entry for each of its seven days, including days without sessions.
    EXPECT_EQ(s.daily.size(), 7u);
    InsightsCard card(*focus);
    card.resize(InsightsCard::cardWidth, 180);
    ASSERT_TRUE(render(card).save(outputPath("insights-empty.png")));
}

TEST_F(ViewsFixture, InsightsCardShowsAThreeDayStreakFromTheSessionsFile) {
    // 9:00 on the clock's day. The sessions fall on three consecutive days, two of them yesterday,
    // so the streak must count days and not sessions: four sessions, but 3 days. Yesterday totals
    // 25 + 45 = 70 minutes and today 25.
    Date today = clock.adding(-3 * 3600);
    ASSERT_TRUE(store.saveFocusSessions({session(today.adding(-2 * 86400), 50), session(today.adding(-86400), 25),
                                         session(today.adding(-86400 - 3600), 45), session(today, 25)}));
    // The controller from SetUp was built before the sessions were saved; a new one starts with
    // them in the store.
    makeController();
    InsightsCard::Texts t = InsightsCard::texts(focus->insights());
    EXPECT_EQ(t.streak, QStringLiteral("3-day streak"));
    EXPECT_EQ(t.focusToday, QStringLiteral("25m"));
    EXPECT_EQ(t.sessionsToday, QStringLiteral("1"));
    EXPECT_EQ(t.sessionsCaption, QStringLiteral("session"));
    InsightsCard card(*focus);
    card.resize(InsightsCard::cardWidth, 180);
    QImage image = render(card);
    ASSERT_TRUE(image.save(outputPath("insights-streak.png")));
    // Today's bar is full orange, yesterday's at 0.45: sample the bars' middles.
    auto barColour = [&](int index) {
        // The seven bars share the card's width less 12 on each side. The column sampled is the
        // middle of a slot, moved by the 8 pixel margin that render() adds and doubled for device
        // pixels. Index 6 is today and 5 yesterday.
        double slot = (InsightsCard::cardWidth - 24) / 7.0;
        int x = static_cast<int>((8 + 12 + slot * (index + 0.5)) * 2);
        QColor brightest;
        for (int y = 2 * 80; y < image.height(); ++y) {  // below the header and the tiles
            QColor c = image.pixelColor(x, y);
            // Orange has far more red than blue, so this skips white and grey text and the
            // background. If no orange pixel is found the colour keeps a red of 0 and the lower
            // bounds below fail.
            if (c.red() - c.blue() > 60 && c.red() > brightest.red()) brightest = c;
        }
        return brightest;
    };
    QColor todayBar = barColour(6), yesterdayBar = barColour(5);
    EXPECT_GT(todayBar.red(), 230);
    // Full red of 255 at 0.45 over black is about 115, well inside the range from 80 to 200.
    EXPECT_LT(yesterdayBar.red(), 200);
    EXPECT_GT(yesterdayBar.red(), 80);
}

TEST_F(ViewsFixture, SoundMenuChoosesSoundAndVolumeAndTheToolIconFollowsThePlayer) {
    FocusToolsBar bar(sounds, keepAwake, prefs);
    bar.show();
    // The cast is unchecked and holds only as long as the bar creates this button as a ToolIcon.
    auto* icon = static_cast<FocusToolsBar::ToolIcon*>(bar.soundButton());
    EXPECT_EQ(icon->symbol(), "speaker.wave.2");
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Background sound"));
    bar.rebuildSoundMenu();
    // Matches the whole text and gives null when there is no such entry. Search again after each
    // rebuild instead of keeping an action from the earlier menu.
    auto find = [&](QMenu& menu, const QString& text) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == text) return a;
        return nullptr;
    };
    ASSERT_TRUE(find(*bar.soundMenu(), QStringLiteral("Off")));
    EXPECT_TRUE(find(*bar.soundMenu(), QStringLiteral("Off"))->isChecked());
    find(*bar.soundMenu(), QStringLiteral("Rain"))->trigger();
    EXPECT_EQ(prefs.focusAmbient(), FocusSound::rain);
    EXPECT_EQ(sounds.playing(), FocusSound::rain);
    // A sound picked from the menu counts as started by the user, not by a focus session.
    EXPECT_FALSE(sounds.startedByFocus());
    EXPECT_TRUE(icon->isActive());
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Playing Rain"));

    bar.rebuildSoundMenu();
    EXPECT_TRUE(find(*bar.soundMenu(), QStringLiteral("Rain"))->isChecked());
    QMenu* volume = find(*bar.soundMenu(), QStringLiteral("Volume"))->menu();
    ASSERT_TRUE(volume);
    ASSERT_EQ(volume->actions().size(), 4);
    EXPECT_FALSE(volume->actions()[1]->icon().isNull()) << "50% carries the checkmark";
    EXPECT_TRUE(volume->actions()[0]->icon().isNull());
    volume->actions()[3]->trigger();
    EXPECT_EQ(prefs.focusAmbientVolume(), 1.0);
    EXPECT_TRUE(sounds.isFading()) << "the playing sound ramps to the new volume";

    find(*bar.soundMenu(), QStringLiteral("Off"))->trigger();
    EXPECT_FALSE(sounds.isPlaying());
    EXPECT_EQ(prefs.focusAmbient(), FocusSound::rain) << "Off leaves the timer's sound";

    // 0.6 equals none of the four volumes offered, so no entry may carry the checkmark; the
    // nearest one is not marked instead.
    prefs.setFocusAmbientVolume(0.6);
    bar.rebuildSoundMenu();
    volume = find(*bar.soundMenu(), QStringLiteral("Volume"))->menu();
    for (QAction* a : volume->actions()) EXPECT_TRUE(a->icon().isNull()) << a->text().toStdString();
    QAction* withTimer = find(*bar.soundMenu(), QStringLiteral("Play During Focus Sessions"));
    ASSERT_TRUE(withTimer);
    withTimer->trigger();
    EXPECT_FALSE(prefs.focusAmbientWithTimer());
}

TEST_F(ViewsFixture, WithoutAnAudioBackEndTheTabSaysSo) {
    output.unavailable = "No sound output device was found";
    FocusPane pane(*focus, sounds, keepAwake, prefs);
    pane.resize(620, 180);
    pane.show();
    // The problem appears only once a sound has been asked for, not merely because the pane is
    // shown.
    EXPECT_TRUE(pane.soundProblemLabel()->isHidden());
    sounds.play(FocusSound::rain, false);
    EXPECT_FALSE(pane.soundProblemLabel()->isHidden());
    EXPECT_TRUE(pane.soundProblemLabel()->text().contains(QStringLiteral("No sound output device was found")));
    pane.toolsBar()->rebuildSoundMenu();
    EXPECT_EQ(pane.toolsBar()->soundMenu()->actions().first()->text(),
              QStringLiteral("No sound output device was found"));
    ASSERT_TRUE(render(pane).save(outputPath("pane-no-sound-device.png")));
}

TEST_F(ViewsFixture, KeepAwakeMenuStartsForADurationTurnsOffAndFollowsTheController) {
    FocusToolsBar bar(sounds, keepAwake, prefs);
    bar.show();
    auto* icon = static_cast<FocusToolsBar::ToolIcon*>(bar.keepAwakeButton());
    EXPECT_EQ(icon->symbol(), "cup.and.saucer");
    EXPECT_FALSE(icon->isActive());
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Keep this computer awake"));
    // Rebuilds the menu before listing it, so it is also called just to refresh the entries before
    // one is triggered by index.
    auto titles = [&] {
        bar.rebuildKeepAwakeMenu();
        QStringList out;
        for (QAction* a : bar.keepAwakeMenu()->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    QStringList off = {"For 30 Minutes",
                       "For 1 Hour",
                       "For 2 Hours",
                       "For 4 Hours",
                       "Until Turned Off",
                       "-",
                       "Keep Awake During Focus Sessions",
                       "Keep the Display On Too"};
    EXPECT_EQ(titles(), off);
    bar.keepAwakeMenu()->actions()[4]->trigger();  // until turned off
    EXPECT_TRUE(keepAwake.isActive());
    // An empty end time means that keep-awake runs until it is turned off.
    EXPECT_FALSE(keepAwake.until());
    EXPECT_FALSE(keepAwake.startedByFocus());
    EXPECT_EQ(icon->symbol(), "cup.and.saucer.fill");
    EXPECT_TRUE(icon->isActive());
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Keep awake: On until turned off"));
    titles();
    bar.keepAwakeMenu()->actions()[0]->trigger();  // replaces it with 30 minutes
    ASSERT_TRUE(keepAwake.until());
    // The clock has not moved since the start, so the difference is exactly 30 * 60 seconds.
    EXPECT_DOUBLE_EQ(keepAwake.until()->secondsSince(clock), 1800);
    QStringList on = titles();
    // While keep-awake is on the menu has two more entries, which shifts the later indices: 6 is
    // now Turn Off, where the inactive menu has the focus session setting.
    ASSERT_EQ(on.size(), off.size() + 2);
    EXPECT_EQ(on[6], QStringLiteral("Turn Off"));
    bar.keepAwakeMenu()->actions()[6]->trigger();
    EXPECT_FALSE(keepAwake.isActive());
    EXPECT_FALSE(icon->isActive());

    // Brings back the inactive menu, so that index 6 below means the focus session setting again
    // and not Turn Off.
    titles();
    bar.keepAwakeMenu()->actions()[6]->trigger();
    EXPECT_TRUE(prefs.keepAwakeWithTimer());
    bar.keepAwakeMenu()->actions()[7]->trigger();
    EXPECT_FALSE(prefs.keepAwakeDisplay());
}

TEST_F(ViewsFixture, MenusOpen) {
    FocusPane pane(*focus, sounds, keepAwake, prefs);
    pane.resize(620, 180);
    pane.show();
    sounds.play(FocusSound::pink, false);
    keepAwake.start(3600, false);
    for (auto [menu, name] : {std::pair{pane.toolsBar()->soundMenu(), "menu-sound.png"},
                              std::pair{pane.toolsBar()->keepAwakeMenu(), "menu-keep-awake.png"}}) {
        // popup() returns at once, whereas exec() would block the test until the menu was closed.
        menu->popup(QPoint(100, 100));
        QApplication::processEvents();
        ASSERT_TRUE(menu->isVisible());
        ASSERT_TRUE(menu->grab().toImage().save(outputPath(QString::fromUtf8(name))));
        menu->hide();
    }
    ASSERT_TRUE(render(pane).save(outputPath("pane-sound-and-keep-awake-on.png")));
}

}  // namespace
}  // namespace brimlet::test
