/*
 * Runs the panel manager with its real panels and view model on a fake platform: pointer, window
 * list and window system are fakes that the tests drive by hand. A fake event is handled before
 * the call returns, so its direct effects are checked at once, while hover, close and rebuild
 * delays run on real timers and are waited for. Checks that something has not happened yet count
 * only if a stopwatch shows that the machine kept up. Each test builds its own fixture, since open
 * state, peeks, counters and settings live in it.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <functional>

#include "ManagerFixture.h"
#include "app/kit/CopyDrop.h"
#include "app/panel/BrimletClosedView.h"
#include "app/panel/BrimletPanel.h"
#include "app/panel/BrimletRootView.h"
#include "app/tasks/TaskDragItem.h"
#include "app/tasks/TaskTitleField.h"

using namespace brimlet;
using Phase = SwipeDetector::Phase;
using T = PointerMonitor::EventType;

TEST(BrimletManager, OnePanelAtTheTopCentreOfThePrimaryScreen) {
    test::ManagerFixture f;
    ASSERT_EQ(f.manager->controllers().size(), 1u);
    QRect frame = f.panel().panel().geometry();
    Rect2D screen = f.screen();
    EXPECT_EQ(frame.top(), screen.y);
    // The centre of a QRect is a whole number, so it may differ by a fraction from the screen's
    // exact middle.
    EXPECT_NEAR(frame.center().x(), screen.midX(), 1);
    EXPECT_EQ(frame.width(), 660 + 56);
    EXPECT_EQ(frame.height(), 244 + 28);
    // Closed and without the pointer on it, the window lets clicks through to whatever lies below,
    // although it is far larger than the visible shape.
    EXPECT_TRUE(f.panel().panel().ignoresMouseEvents());
    EXPECT_EQ(f.manager->activeController(), &f.panel());
}

TEST(BrimletManager, APlayingVisualizerPutsItsFramesInsideTheShapeAndOnlyWhileClosed) {
    test::ManagerFixture f;
    auto& system = *f.fake.windowSystem;
    // With images accepted but no frames run by the window system, the application has to time and
    // put each frame itself, and the fake records every one.
    system.putsImages = true;
    f.live.setState({.mediaPlaying = true, .mediaTitle = "Song"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return system.puts.size() >= 3; }, 5000));
    BrimletPanel& window = f.panel().panel();
    // In the window's own coordinates, like the positions of the puts, so the two can be compared
    // directly.
    QPainterPath outline = window.rootView()->outline();
    for (const auto& put : system.puts) {
        EXPECT_EQ(put.window, &window);
        EXPECT_TRUE(outline.contains(QRectF(QRect(put.at, put.image.size())))) << "inside the black shape";
    }
    f.vm().open();
    // Lets a frame that was already under way arrive before the count is taken.
    QTest::qWait(50);
    size_t whileOpen = system.puts.size();
    // Long enough for about four frames at 15 a second, so a visualizer still running would be
    // noticed.
    QTest::qWait(300);
    EXPECT_EQ(system.puts.size(), whileOpen) << "nothing is put over the open panel";
}

TEST(BrimletManager, APlayingVisualizerRunsItsFramesByThemselvesWhileClosedAndAsItLooksNow) {
    test::ManagerFixture f;
    auto& system = *f.fake.windowSystem;
    system.putsImages = true;
    // The window system now repeats the frames by itself: it is given one job with a position, an
    // interval and a function that draws the frame.
    system.runsFrames = true;
    BrimletPanel& window = f.panel().panel();
    BrimletClosedView* closed = window.rootView()->closedView();
    f.live.setState({.mediaPlaying = true, .mediaTitle = "Song"});
    // Waits for the shape to settle as well, since the bars' place depends on its final size and
    // is compared with the outline below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.rootView()->isAnimating() && system.frames.size() == 1; }, 5000));
    EXPECT_TRUE(closed->framesRunning());
    size_t puts = system.puts.size();
    QTest::qWait(300);
    EXPECT_EQ(system.puts.size(), puts) << "the application no longer times the frames";

    // The frames cover the bars where the shape paints them, right of the cut-out.
    auto job = system.frames.front();
    // The job was copied, so its handle can still be compared after the fake's list has changed.
    EXPECT_EQ(job.window, &window);
    // Whole milliseconds: 1000 / 15 gives 66.
    EXPECT_EQ(job.intervalMs, 1000 / 15);
    QRect area(job.at, job.pixels);
    EXPECT_TRUE(window.rootView()->outline().contains(QRectF(area))) << "inside the black shape";
    EXPECT_GT(area.left(), window.width() / 2 + 95);
    QImage shape = window.grab().toImage();
    QImage frame = job.frame();
    // Lists the columns that hold at least one pixel brighter than 40 of 255, counted from the
    // left edge of the given area. That makes a frame of its own and a part of the whole window
    // comparable.
    auto barColumns = [](const QImage& image, const QRect& within) {
        std::vector<int> columns;
        for (int x = within.left(); x <= within.right(); ++x)
            for (int y = within.top(); y <= within.bottom(); ++y)
                if (qGray(image.pixel(x, y)) > 40) {
                    // One bright pixel settles a column, so each is listed once and in order.
                    columns.push_back(x - within.left());
                    break;
                }
        return columns;
    };
    EXPECT_FALSE(barColumns(frame, frame.rect()).empty());
    // Only the columns are compared and not the heights, since the two pictures may show different
    // moments of the movement.
    EXPECT_EQ(barColumns(frame, frame.rect()), barColumns(shape, area)) << "the bars in the same columns";
    for (int x = 0; x < frame.width(); ++x)
        for (int y : {0, frame.height() - 1}) EXPECT_EQ(qGray(frame.pixel(x, y)), 0) << "the shape's black around them";

    // A new tint starts them again in it.
    f.live.setVisuals({.artworkColor = QColor(255, 40, 40)});
    // There is one job before and after the change, so only the new handle tells that the old one
    // was replaced.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return system.frames.size() == 1 && system.frames.front().handle != job.handle; }, 5000));
    frame = system.frames.front().frame();
    bool red = false;
    // Looks for pixels with much red and little blue. White bars would pass the first test but
    // fail the second.
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qRed(frame.pixel(x, y)) > 200 && qBlue(frame.pixel(x, y)) < 80) red = true;
    EXPECT_TRUE(red);

    // None run over the open panel, nor while paused.
    f.vm().open();
    // No wait here: the frames must be gone when open returns, or they would be drawn over the
    // open panel.
    EXPECT_TRUE(system.frames.empty()) << "stopped as the panel opens";
    f.vm().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return system.frames.size() == 1; }, 5000));
    // The title stays, so it is the pause alone that ends the frames.
    f.live.setState({.mediaPlaying = false, .mediaTitle = "Song"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return system.frames.empty(); }, 5000));
    // The application must not have taken over the timing in their place.
    EXPECT_FALSE(closed->isTicking());

    // A working agent's spinner runs by itself too, at its own rate.
    f.live.setState({.agentWorkingSince = Date::now().adding(-75)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.rootView()->isAnimating() && system.frames.size() == 1; }, 5000));
    // 1000 / 30 gives 33 ms, about twice the visualizer's rate.
    EXPECT_EQ(system.frames.front().intervalMs, 1000 / 30);
    frame = system.frames.front().frame();
    area = QRect(system.frames.front().at, system.frames.front().pixels);
    EXPECT_TRUE(window.rootView()->outline().contains(QRectF(area)));
    EXPECT_FALSE(barColumns(frame, frame.rect()).empty()) << "the arc is drawn";
}

TEST(BrimletManager, HoverOpensAfterTheDelayAndLeavingClosesAfterTheCloseDelay) {
    test::ManagerFixture f;
    f.fake.pointer->moveTo(f.onCutOut());
    EXPECT_TRUE(f.vm().isHovering());
    EXPECT_FALSE(f.panel().panel().ignoresMouseEvents()) << "takes clicks while hovered";
    EXPECT_FALSE(f.vm().isOpen());
    QTest::qWait(60);
    f.fake.pointer->moveTo({f.panel().centerX() + 5, f.screen().y + 12});  // a move does not restart the wait
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.vm().isOpen(); }, 5000));
    EXPECT_EQ(f.taps, 1);
    EXPECT_EQ(f.opened, 1);

    // Started before the pointer moves, so it can only overstate the time since leaving. If it
    // reads less than 300 ms, the close delay cannot have passed.
    test::Stopwatch left;
    f.fake.pointer->moveTo(f.farAway());
    // Half of the close delay.
    QTest::qWait(150);
    if (left.within(300)) {
        EXPECT_TRUE(f.vm().isOpen()) << "closeDelay is 0.3 s";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.vm().isOpen(); }, 5000));
    EXPECT_TRUE(f.panel().panel().ignoresMouseEvents());
}

TEST(BrimletManager, APointerOnAMenuOpenedFromThePanelKeepsItOpen) {
    test::ManagerFixture f;
    f.fake.pointer->moveTo(f.onCutOut());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.vm().isOpen(); }, 1000));
    QMenu menu;
    menu.addAction(QStringLiteral("Rain"));
    // 300 below the top of the screen, and the panel's window is only 272 high, so the menu opens
    // outside it and the pointer really leaves the panel.
    menu.popup(QPoint(f.panel().centerX(), f.screen().y + 300));
    // The open popup is what keeps the panel open, so it must be active before the pointer moves
    // off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }, 1000));
    f.fake.pointer->moveTo(f.farAway());  // onto the menu, below the panel
    QTest::qWait(700);                    // well past the close delay of 0.3 s
    EXPECT_TRUE(f.vm().isOpen());
    menu.hide();
}

TEST(BrimletManager, LeavingBeforeTheHoverDelayOpensNothing) {
    test::ManagerFixture f;
    test::Stopwatch entered;
    f.fake.pointer->moveTo(f.onCutOut());
    QTest::qWait(40);
    // Noted before the pointer leaves. If the machine was so slow that 120 ms had passed, the
    // panel may have opened rightly and the last check is left out.
    bool leftInTime = entered.within(120);
    f.fake.pointer->moveTo(f.farAway());
    EXPECT_FALSE(f.vm().isHovering());
    QTest::qWait(250);
    if (leftInTime) {
        EXPECT_FALSE(f.vm().isOpen());
    }

    f.prefs.setOpenOnHover(false);
    f.fake.pointer->moveTo(f.onCutOut());
    // Hovering is still tracked with the setting off; only the opening is left out.
    EXPECT_TRUE(f.vm().isHovering());
    QTest::qWait(250);
    EXPECT_FALSE(f.vm().isOpen());
}

// Opening on the way to a peek's button would take the button away: such a
// peek waits for a click, and hovering opens again once it is gone.
TEST(BrimletManager, AHoveredPeekWithAButtonWaitsForAClick) {
    test::ManagerFixture f;
    Peek peek;
    peek.caption = ClosedPresentation::Caption{"Design review", "Starts in 3 min"};
    peek.action = ClosedPresentation::Action{"Join"};
    // Shown for 60 seconds, so the peek cannot end by itself during the test.
    f.live.show(peek, 60, [] {});
    f.fake.pointer->moveTo(f.onCutOut());
    EXPECT_TRUE(f.vm().isHovering());
    EXPECT_FALSE(f.panel().panel().ignoresMouseEvents()) << "the button takes clicks";
    QTest::qWait(400);  // past the hover delay of 0.12 s
    EXPECT_FALSE(f.vm().isOpen());

    f.live.dismissPeek();
    // A small move on the shape, so the manager hears from the pointer again now that the peek is
    // gone.
    f.fake.pointer->moveTo({f.panel().centerX() + 5, f.screen().y + 12});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.vm().isOpen(); }, 5000));
}

TEST(BrimletManager, ReturningWithinTheCloseDelayKeepsThePanelOpen) {
    test::ManagerFixture f;
    // Even a delay of 0 does not close inside the move itself; the check runs on a later turn of
    // the loop.
    f.prefs.setCloseDelay(0);
    f.fake.pointer->moveTo(f.onCutOut());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.vm().isOpen(); }, 5000));
    f.fake.pointer->moveTo(f.farAway());
    // The loop has not turned since the pointer left, so the check finds it back on the shape.
    f.fake.pointer->moveTo(f.onCutOut());
    QTest::qWait(120);
    EXPECT_TRUE(f.vm().isOpen()) << "the exit check reads the pointer again";
    f.fake.pointer->moveTo(f.farAway());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.vm().isOpen(); }, 5000));
}

TEST(BrimletManager, CommandOpenedPanelWaitsForThePointerBeforeAutoClosing) {
    test::ManagerFixture f;
    // Puts the pointer outside before the panel opens, so that it has never been on it.
    f.fake.pointer->moveTo(f.farAway());
    f.manager->openActive(BrimletTab::tasks);
    EXPECT_TRUE(f.vm().isOpen());
    EXPECT_EQ(f.vm().tab(), BrimletTab::tasks);
    // A move from one outside point to another is not an exit, so it must not start the close
    // delay.
    f.fake.pointer->moveTo({f.farAway().x + 3, f.farAway().y});
    // Longer than the close delay of 0.3 s, which would have closed the panel had it been started.
    QTest::qWait(450);
    EXPECT_TRUE(f.vm().isOpen());
    f.manager->toggleActive();
    EXPECT_FALSE(f.vm().isOpen());
    f.manager->toggleActive();
    EXPECT_TRUE(f.vm().isOpen());
    f.manager->closeAll();
    EXPECT_FALSE(f.vm().isOpen());
}

TEST(BrimletManager, PinnedPanelsSurviveExitAndOutsideClicksButNotEscape) {
    test::ManagerFixture f;
    f.fake.pointer->moveTo(f.onCutOut());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.vm().isOpen(); }, 5000));
    f.vm().setPinned(true);
    f.fake.pointer->moveTo(f.farAway());
    QTest::qWait(450);
    EXPECT_TRUE(f.vm().isOpen());

    // An outside click spares a pinned panel; Escape does not.
    f.fake.pointer->send(T::leftMouseDown, f.farAway());
    EXPECT_TRUE(f.vm().isOpen());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&f.panel().panel(), &escape);
    EXPECT_FALSE(f.vm().isOpen());
    // Closing also takes the pin away, so the panel does not come back pinned when it is next
    // opened.
    EXPECT_FALSE(f.vm().isPinned());
}

TEST(BrimletManager, EscapeEndsATitleEditBeforeItClosesThePanel) {
    test::ManagerFixture f;
    f.manager->openActive(std::nullopt);
    // A child of the panel, so a key press it does not accept goes on to the panel, as Qt passes
    // keys up to the parent.
    auto* field = new TaskTitleField(&f.panel().panel());
    int ended = 0;
    field->onEscape = [&] { ++ended; };
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &escape);
    EXPECT_EQ(ended, 1);
    // The field has used the key press, so it never reached the panel.
    EXPECT_TRUE(f.vm().isOpen());
    // A plain field takes no Escape: the panel closes as before.
    auto* other = new QLineEdit(&f.panel().panel());
    // A new event, because the first one carries the accepted mark from its delivery.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(other, &again);
    EXPECT_FALSE(f.vm().isOpen());
}

TEST(BrimletManager, OurOwnDragOpensTheTrayOnlyWhenItOffersWhatTheTrayTakes) {
    test::ManagerFixture f;
    Rect2D closed = f.panel().closedRect();
    Point2D nearCutOut{closed.right() + 30, closed.bottom() + 25};
    Point2D start = f.farAway();
    // One whole drag up to the closed shape. The count goes up after the press and before the
    // first move, which is what marks the drag as one that carries content.
    auto dragOver = [&] {
        f.fake.pointer->send(T::leftMouseDown, start);
        f.fake.pointer->changeCount += 1;
        f.fake.pointer->send(T::leftMouseDragged, {start.x + 10, start.y});
        f.fake.pointer->send(T::leftMouseDragged, nearCutOut);
    };
    // Set for both drags, so the first one is refused because of its own data and not because of
    // this flag.
    f.fake.pointer->droppable = true;
    {
        QMimeData card;
        card.setData(QString::fromLatin1(TaskDragItem::mimeType), QByteArray(R"({"id":"x"})"));
        // Announces the data as a drag of ours for as long as it lives. It is declared after the
        // data it points to, so it goes first.
        CopyDrop::OwnDrag own(&card);
        dragOver();
        EXPECT_FALSE(f.vm().isOpen()) << "a task card is not a file, link or text";
        // Ends this drag, so that the press in the next one starts afresh.
        f.fake.pointer->send(T::leftMouseUp, nearCutOut);
    }
    {
        QMimeData text;
        text.setText(QStringLiteral("a line"));
        CopyDrop::OwnDrag own(&text);
        dragOver();
        EXPECT_TRUE(f.vm().isOpen());
        // The tab is checked too, since the panel would otherwise open on the one last used.
        EXPECT_EQ(f.vm().tab(), BrimletTab::tray);
        f.fake.pointer->send(T::leftMouseUp, nearCutOut);
    }
}

TEST(BrimletManager, OutsideClicksCloseButNotWithinFourPoints) {
    test::ManagerFixture f;
    f.manager->openActive(std::nullopt);
    Rect2D body = f.panel().zones().body();
    // 3 points off each edge is still within the margin of four, while 6 further down is past it.
    // The second click uses the other button, which closes just as well.
    f.fake.pointer->send(T::leftMouseDown, {body.right() + 3, body.bottom() + 3});
    EXPECT_TRUE(f.vm().isOpen());
    f.fake.pointer->send(T::rightMouseDown, {body.right() + 6, body.bottom() + 6});
    EXPECT_FALSE(f.vm().isOpen());

    f.manager->openActive(std::nullopt);
    // Far outside the panel, like a click that would close it; only the second argument makes the
    // difference.
    f.manager->handle({T::leftMouseDown, f.farAway()}, true);  // a click in a window of ours
    EXPECT_TRUE(f.vm().isOpen());
}

TEST(BrimletManager, ShortcutDigitsSelectVisibleTabs) {
    test::ManagerFixture f;
    // Digits count the visible tabs, so with these two Notes answers to 2.
    f.prefs.setEnabledTabs({BrimletTab::home, BrimletTab::notes});
    f.manager->openActive(BrimletTab::home);
    auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&f.panel().panel(), &event);
        return event.isAccepted();
    };
    press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(f.vm().tab(), BrimletTab::notes);
    // There is no third tab, and the two presses of 1 lack the exact modifier, so none of the
    // three may leave Notes.
    press(Qt::Key_3, Qt::ControlModifier);
    press(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_1, Qt::NoModifier);
    EXPECT_EQ(f.vm().tab(), BrimletTab::notes);
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(f.vm().tab(), BrimletTab::home);
}

TEST(BrimletManager, ContentDragOpensTrayAndClosesAfterRelease) {
    test::ManagerFixture f;
    Point2D start = f.farAway();
    f.fake.pointer->send(T::leftMouseDown, start);
    f.fake.pointer->send(T::leftMouseDragged, {start.x + 10, start.y});
    Rect2D closed = f.panel().closedRect();
    Point2D nearCutOut{closed.right() + 30, closed.bottom() + 25};  // inside the drag zone
    f.fake.pointer->send(T::leftMouseDragged, nearCutOut);
    EXPECT_FALSE(f.vm().isOpen()) << "no content on the drag selection";

    // The release ends the empty drag; the next press takes a new starting count for the content
    // check.
    f.fake.pointer->send(T::leftMouseUp, nearCutOut);
    f.fake.pointer->send(T::leftMouseDown, start);
    f.fake.pointer->changeCount += 1;
    f.fake.pointer->send(T::leftMouseDragged, {start.x + 10, start.y});
    // Content alone does not open the panel: the drag is still far away and must first come into
    // the drag zone.
    EXPECT_FALSE(f.vm().isOpen());
    f.fake.pointer->send(T::leftMouseDragged, nearCutOut);
    EXPECT_TRUE(f.vm().isOpen());
    EXPECT_EQ(f.vm().tab(), BrimletTab::tray);
    EXPECT_TRUE(f.vm().openedByDrag);
    EXPECT_EQ(f.levelChanges, 1);

    // Released far outside: closes 0.9 s later.
    test::Stopwatch released;
    // The mark of the drag is cleared with the release, while the panel itself stays for the rest
    // of the delay.
    f.fake.pointer->send(T::leftMouseUp, f.farAway());
    EXPECT_FALSE(f.vm().openedByDrag);
    // Two thirds of the delay; on a slower machine the check below is skipped.
    QTest::qWait(600);
    if (released.within(900)) {
        EXPECT_TRUE(f.vm().isOpen());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.vm().isOpen(); }, 5000));
}

TEST(BrimletManager, SwipesOpenCloseAndSwitchTabs) {
    test::ManagerFixture f;
    Point2D cut = f.onCutOut();
    auto& c = f.panel();
    // One notch of 30 is more than the two touchpad steps below add up to, so it is the kind of
    // device that is refused and not the distance.
    c.handleScroll(0, 30, Phase::began, false, cut);
    EXPECT_FALSE(f.vm().isOpen()) << "a wheel mouse never opens";
    // The steps of one gesture are added up, and by the second one 20 is enough to open.
    c.handleScroll(0, 10, Phase::began, true, cut);
    c.handleScroll(0, 10, Phase::changed, true, cut);
    EXPECT_TRUE(f.vm().isOpen());

    // Near the top edge of the open panel and left of its middle, where sideways swipes change
    // tabs.
    Point2D header{c.centerX() - 200, f.screen().y + 10};
    BrimletTab before = f.vm().tab();
    c.handleScroll(-60, 0, Phase::began, true, header);
    EXPECT_NE(f.vm().tab(), before);
    BrimletTab second = f.vm().tab();
    // Follows at once in the same gesture and is just as long, so only the time limit holds it
    // back.
    c.handleScroll(-60, 0, Phase::changed, true, header);
    EXPECT_EQ(f.vm().tab(), second) << "at most one switch every 0.35 s";
    // The tab switch does not use the gesture up: its vertical part still closes the panel.
    c.handleScroll(0, -30, Phase::changed, true, header);
    EXPECT_FALSE(f.vm().isOpen());
}

TEST(BrimletManager, TrackSwipesSkipWithATitleAndShowAPeek) {
    test::ManagerFixture f;
    auto& c = f.panel();
    Point2D cut = f.onCutOut();
    c.handleScroll(-50, 0, Phase::began, true, cut);
    EXPECT_EQ(f.nextTracks, 0) << "no title, no skip";
    // Ends the gesture that did nothing, so that the next one is judged afresh with a title in
    // place.
    c.handleScroll(0, 0, Phase::ended, true, cut);

    f.title = "Song";
    c.handleScroll(-50, 0, Phase::began, true, cut);
    EXPECT_EQ(f.nextTracks, 1);
    // Longer than the swipe that skipped, but it belongs to the same gesture.
    c.handleScroll(-80, 0, Phase::changed, true, cut);
    EXPECT_EQ(f.nextTracks, 1) << "once per gesture";
    ASSERT_TRUE(f.live.peek());
    EXPECT_EQ(f.live.peek()->right,
              (ClosedPresentation::Side{ClosedPresentation::Icon{"forward.fill", ClosedPresentation::Tint::white}}));
    // The sideways swipe on the closed shape is used for the track alone and does not open the
    // panel.
    EXPECT_FALSE(f.vm().isOpen());
}

TEST(BrimletManager, FullScreenHidesTheClosedPanelOnly) {
    test::ManagerFixture f;
    Rect2D s = f.screen();
    f.fake.windows->frontmost = 4242;
    // The window belongs to the frontmost process and covers the whole screen; both are set to
    // match, so it counts as full screen.
    f.fake.windows->windows = {{4242, 0, s.x, s.y, s.width, s.height, 1}};
    f.manager->checkFullScreen();
    EXPECT_TRUE(f.panel().hiddenForFullScreen);
    f.fake.pointer->moveTo(f.onCutOut());
    EXPECT_FALSE(f.vm().isHovering()) << "no hover while hidden";

    f.manager->openActive(std::nullopt);  // a hot key still shows it
    EXPECT_TRUE(f.vm().isOpen());
    // The value the panel is heading for is checked, so the test does not depend on how far a fade
    // has come.
    EXPECT_EQ(f.panel().panel().targetOpacity(), 1);
    f.vm().close();
    // The full-screen window is still there, so closing hides the panel again instead of leaving
    // the closed shape.
    EXPECT_EQ(f.panel().panel().targetOpacity(), 0);

    // No check is asked for here: the changed setting itself must bring the panel back, a little
    // later.
    f.prefs.setHideInFullScreen(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.panel().hiddenForFullScreen; }, 5000));
    EXPECT_EQ(f.panel().panel().targetOpacity(), 1);
}

TEST(BrimletManager, FullScreenFollowsTheWindowListsReportsWithThePollAsSafetyNet) {
    test::ManagerFixture f;
    EXPECT_TRUE(f.manager->pollsFullScreen()) << "a list that reports nothing is asked on a timer";

    // The old manager goes first, so that two never share the same fakes, and the new one finds
    // the flag already set when it starts.
    f.manager.reset();
    f.fake.windows->reportsEveryChange = true;
    f.manager = std::make_unique<BrimletManager>(f.services, f.fake.platform);
    f.manager->start();
    EXPECT_TRUE(f.manager->pollsFullScreen()) << "a change no property announces is still found";
    // The list's own report is what hides the panel then.
    Rect2D s = f.screen();
    f.fake.windows->frontmost = 4242;
    f.fake.windows->windows = {{4242, 0, s.x, s.y, s.width, s.height, 1}};
    // Calling an empty std::function would throw, so the manager must have set it before it is
    // called below.
    ASSERT_TRUE(f.fake.windows->onActiveChange);
    f.fake.windows->onActiveChange();
    EXPECT_TRUE(f.panel().hiddenForFullScreen);
}

TEST(BrimletManager, AnActiveWindowThatNamesNoProcessIsJudgedByItself) {
    test::ManagerFixture f;
    Rect2D s = f.screen();
    f.fake.windows->frontmost = std::nullopt;
    // A process id of 0 cannot be matched with the frontmost process, so the active window is
    // given directly.
    f.fake.windows->active = FullScreenDetector::Window{0, 0, s.x, s.y, s.width, s.height, 1};
    f.manager->checkFullScreen();
    EXPECT_TRUE(f.panel().hiddenForFullScreen) << "a full-screen window without a process id";

    // Half as wide as the screen, so it no longer fills it; a single changed field has to turn the
    // answer.
    f.fake.windows->active->width = s.width / 2;
    f.manager->checkFullScreen();
    EXPECT_FALSE(f.panel().hiddenForFullScreen) << "an ordinary one";

    // Full width again, so only the setting can be the reason for the last answer.
    f.fake.windows->active->width = s.width;
    f.prefs.setHideInFullScreen(false);
    f.manager->checkFullScreen();
    EXPECT_FALSE(f.panel().hiddenForFullScreen) << "the setting still rules";
}

TEST(BrimletManager, OpeningClearsThePeekAndPeeksWhileOpenAreLost) {
    test::ManagerFixture f;
    Peek peek;
    peek.caption = ClosedPresentation::Caption{"Hello", std::nullopt};
    f.live.show(peek, 3);
    ASSERT_TRUE(f.live.peek());
    f.manager->openActive(std::nullopt);
    EXPECT_FALSE(f.live.peek());
    // A peek that comes while the panel is open is dropped and not kept for later, which is why
    // nothing is shown after closing.
    f.live.show(peek, 3);
    EXPECT_FALSE(f.live.peek());
    f.manager->closeAll();
    EXPECT_TRUE(f.live.presentation().isEmpty());
}

TEST(BrimletManager, PresentOpensOnlyAClosedPanel) {
    test::ManagerFixture f;
    f.manager->openActive(BrimletTab::notes);
    // False because the panel was already open: a request must not take the tab away from someone
    // using it.
    EXPECT_FALSE(f.manager->present(BrimletTab::agents));
    EXPECT_EQ(f.vm().tab(), BrimletTab::notes);
    f.manager->closeAll();
    EXPECT_FALSE(f.manager->present(BrimletTab::agents)) << "Agents is not enabled by default";
    // The panel opens even though the asked tab is not available, so the return value and the open
    // state have to be read apart.
    EXPECT_TRUE(f.vm().isOpen());
    f.manager->closeAll();
    f.prefs.enableTab(BrimletTab::agents);
    EXPECT_TRUE(f.manager->present(BrimletTab::agents));
}

TEST(BrimletManager, PanelSettingChangesRebuildOnce) {
    test::ManagerFixture f;
    f.manager->openActive(std::nullopt);
    test::Stopwatch changed;
    // Two changes in a row fall into one delay, so a single rebuild follows and uses the last
    // size.
    f.prefs.setPanelSize(PanelSize::large);
    f.prefs.setPanelSize(PanelSize::compact);
    QTest::qWait(100);
    if (changed.within(250)) {
        EXPECT_TRUE(f.vm().isOpen()) << "debounced by 0.25 s: not rebuilt yet";
    }
    // A rebuilt panel may well sit at the old one's address: it is told by
    // being closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.vm().isOpen(); }, 5000));
    EXPECT_FALSE(f.vm().isOpen());
    // The height of the compact size, so the first of the two changes has left no trace.
    EXPECT_EQ(f.vm().panelSize().height, 214);
    // The old panel was open when it was replaced, and the centre must hear of its end, or it
    // would go on dropping peeks.
    EXPECT_FALSE(f.live.isAnyBrimletOpen());
}

TEST(LiveActivityCenter, NewestPeekGetsItsFullDuration) {
    test::ManagerFixture f;
    Peek first, second;
    first.caption = ClosedPresentation::Caption{"First", std::nullopt};
    second.caption = ClosedPresentation::Caption{"Second", std::nullopt};
    // This peek would end at 600 ms. The second one comes at about 300 and lasts until 900, and
    // the check at about 700 falls between the two.
    f.live.show(first, 0.6);
    QTest::qWait(300);
    test::Stopwatch secondShown;
    f.live.show(second, 0.6);
    QTest::qWait(400);
    // Past the first peek's end (0.6 s after it) and before the second's.
    if (secondShown.within(600)) {
        ASSERT_TRUE(f.live.peek()) << "the first peek's hide was cancelled";
        EXPECT_EQ(f.live.peek()->caption->title, "Second");
    }
    // The second peek still has to end by itself; cancelling the first hide must not leave it up
    // for good.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.live.peek(); }, 5000));
}

TEST(BrimletManager, AClickOnAnythingThatTakesTextMakesThePanelKey) {
    struct Case {
        const char* what;
        std::function<QWidget*(QWidget& parent)> make;  // returns the widget the click lands on
        bool takesKeyboard;
    };
    const Case cases[] = {
        {"a line edit", [](QWidget& p) { return new QLineEdit(&p); }, true},
        {"a text box's viewport", [](QWidget& p) { return (new QPlainTextEdit(&p))->viewport(); }, true},
        {"a spin box's field", [](QWidget& p) { return (new QSpinBox(&p))->findChild<QLineEdit*>(); }, true},
        {"a read-only line",
         [](QWidget& p) {
             auto* line = new QLineEdit(&p);
             line->setReadOnly(true);
             return line;
         },
         false},
        {"a button", [](QWidget& p) { return new QPushButton(QStringLiteral("Go"), &p); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so the count of keyboard grabs starts at zero and the panel
        // does not have the keyboard yet.
        test::ManagerFixture f;
        ASSERT_TRUE(f.manager->present(BrimletTab::home));
        BrimletPanel& panel = f.panel().panel();
        QWidget* target = c.make(*panel.rootView());
        ASSERT_TRUE(target);
        // The click may land on an inner part, such as a viewport or a spin box's field. It is the
        // outer control, the direct child of the root view, that has to be placed and shown.
        QWidget* control = target->parentWidget() == panel.rootView() ? target : target->parentWidget();
        control->setGeometry(100, 60, 200, 60);
        control->show();
        ASSERT_FALSE(panel.isKey()) << "shown by a request, the panel leaves the keyboard alone";
        // Sent to the inner widget itself, so the panel has to notice a click that it does not
        // receive directly.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(f.fake.windowSystem->taken > 0, c.takesKeyboard);
    }
}

TEST(BrimletManager, TouchpadScrollsAroundTheClosedShapeOpenIt) {
    // The desktop's scrolls reach the panel wherever they happen; the swipe
    // zone reaches past the hover zone: 30 beside the shape and 18 below.
    struct Case {
        const char* name;
        // Each case moves past one edge only and stays within the shape in the other direction. 28
        // lies inside the 30 beside it and 32 outside; 16 lies inside the 18 below it and 20
        // outside.
        double dx, dy;  // from the shape's right edge and bottom
        bool opens;
    };
    const std::vector<Case> cases = {
        {"beside", 28, -10, true},
        {"below", -90, 16, true},
        {"past the side", 32, -10, false},
        {"past the bottom", -90, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ManagerFixture f;
        Rect2D shape = f.panel().closedRect();
        Point2D p{shape.right() + c.dx, shape.bottom() + c.dy};
        f.fake.pointer->moveTo(p);
        // Makes sure that an opening comes from the scroll and not from the hover delay.
        ASSERT_FALSE(f.vm().isHovering()) << "outside the hover zone";
        // Goes through the pointer monitor, unlike the tests that call handleScroll, so the way
        // from the desktop to the right panel is covered too.
        f.fake.pointer->scroll(0, 10, Phase::began, p);
        f.fake.pointer->scroll(0, 10, Phase::changed, p);
        EXPECT_EQ(f.vm().isOpen(), c.opens);
        f.fake.pointer->scroll(0, 0, Phase::ended, p);
    }
    test::ManagerFixture f;
    // 20 beside the shape is well within the swipe zone, so a wheel is refused here for what it is
    // and not for where it is.
    Point2D beside{f.panel().closedRect().right() + 20, f.panel().closedRect().y + 5};
    f.fake.pointer->scroll(0, 30, Phase::began, beside, false);
    EXPECT_FALSE(f.vm().isOpen()) << "a wheel's notches never open";
}
