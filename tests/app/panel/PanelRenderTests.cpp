/*
 * Exercises the panel in its closed and open forms, by measuring the black shape in rendered
 * images and by sending clicks, drags and state changes to the views. Most tests build a fixture,
 * change the view model, the live state or the settings, and then render; rendering finishes
 * animations first, so sizes are final. Tests that watch repaints or ticking show the root view
 * and run the event loop instead. Images are saved as they go, for a look by eye.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <cmath>
#include <functional>

#include "PanelFixture.h"
#include "app/panel/BrimletClosedView.h"
#include "app/panel/BrimletHeaderView.h"
#include "app/panel/BrimletOpenView.h"
#include "app/panel/BrimletTabButton.h"
#include "app/panel/BrimletTabContent.h"
#include "app/panel/HomePane.h"
#include "app/panel/LiveGlyphs.h"

using namespace brimlet;
using P = ClosedPresentation;

namespace {

QString outputPath(const QString& name) {
    QDir dir(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/panel"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// Leaves a little room for rounding and smoothed edges; the colours of the backdrop are far above
// this limit.
bool isBlack(QRgb c) {
    return qRed(c) < 8 && qGreen(c) < 8 && qBlue(c) < 8;
}

// The span of black pixels along one row, and down the column through the
// centre from the top edge: the shape's body width and height.
struct Extent {
    int width = 0, height = 0;
};
// The width runs from the first to the last black pixel of the row, so glyphs and text in between
// don't reduce it. The height is one more than the lowest black row in the centre column. Both
// stay 0 when nothing is black.
Extent blackExtent(const QImage& image, int row) {
    Extent e;
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (isBlack(image.pixel(x, row))) {
            if (first < 0) first = x;
            last = x;
        }
    if (first >= 0) e.width = last - first + 1;
    int cx = image.width() / 2;
    for (int y = 0; y < image.height(); ++y)
        if (isBlack(image.pixel(cx, y))) e.height = y + 1;
    return e;
}

Peek welcomePeek() {
    Peek peek;
    peek.left = P::Icon{"sparkles", P::Tint::accent};
    peek.right = P::Icon{"hand.point.up.left.fill", P::Tint::white};
    peek.caption = P::Caption{"BrimletBrimlet is ready", "Hover over the brimlet to open it"};
    return peek;
}

}  // namespace

TEST(PanelRender, ClosedIdleIsTheBareCutOutHangingFromTheTop) {
    // The row measured below, 12, is halfway down a cut-out 24 high.
    test::PanelFixture f;
    QImage image = f.render();
    ASSERT_TRUE(image.save(outputPath("closed-idle.png")));
    Extent e = blackExtent(image, 12);
    // The body of 190 plus two flares of 6 at mid-height of the flare band.
    EXPECT_NEAR(e.width, 190, 3);
    EXPECT_NEAR(e.height, 24, 1);
    EXPECT_TRUE(isBlack(image.pixel(image.width() / 2, 0))) << "touches the top edge";
    EXPECT_FALSE(f.root->isAnimating());
}

TEST(PanelRender, ClosedWithAPeekWidensAndShowsItsCaption) {
    test::PanelFixture f;
    f.live.show(welcomePeek(), 6);
    QImage image = f.render();
    ASSERT_TRUE(image.save(outputPath("closed-peek.png")));
    Extent e = blackExtent(image, 12);
    // Each side slot adds 46 to the cut-out, 282 in all, and the caption adds 30 below it, 54 in
    // all.
    EXPECT_NEAR(e.width, 190 + 2 * 46, 3);
    EXPECT_NEAR(e.height, 24 + 30, 1);
    // The caption's white text lies inside the shape, under the cut-out.
    bool hasLightText = false;
    // These rows are the caption's band, from the lower edge of the cut-out to that of the shape.
    for (int y = 24; y < 54 && !hasLightText; ++y)
        for (int x = image.width() / 2 - 80; x < image.width() / 2 + 80; ++x)
            if (qGray(image.pixel(x, y)) > 200) hasLightText = true;
    EXPECT_TRUE(hasLightText);
}

TEST(PanelRender, ClosedHoveredGrowsAndShowsAMediaActivity) {
    test::PanelFixture f;
    f.live.setState({.mediaPlaying = true, .mediaTitle = "Song"});
    f.vm->setHovering(true);
    QImage image = f.render();
    ASSERT_TRUE(image.save(outputPath("closed-media-hover.png")));
    Extent e = blackExtent(image, 12);
    // Two slots of 46 for the activity and 12 more for the hover give 294; the hover also adds 3
    // to the height of 24.
    EXPECT_NEAR(e.width, 190 + 2 * 46 + 12, 3);
    EXPECT_NEAR(e.height, 27, 1);
}

TEST(PanelRender, IdleSimulatedCutOutCanBeHidden) {
    test::PanelFixture f;
    f.prefs.setShowIdleSimulatedBrimlet(false);
    f.vm->setHovering(true);  // any refresh picks up the setting
    f.vm->setHovering(false);
    QImage image = f.render();
    // A width of 0 means that no pixel in the row is black: the shape is gone altogether, not just
    // shrunk. Hovering brings it back, wider than the bare cut-out.
    EXPECT_EQ(blackExtent(image, 12).width, 0);
    f.vm->setHovering(true);
    EXPECT_GT(blackExtent(f.render(), 12).width, 190);
}

TEST(PanelRender, OpenOnHomeInEachPanelSize) {
    struct Case {
        PanelSize size;
        const char* name;
        int width, height;
    } cases[] = {{PanelSize::compact, "open-home-compact.png", 650, 214},  // 190 + 460 is wider than 580
                 {PanelSize::regular, "open-home-regular.png", 660, 244},
                 {PanelSize::large, "open-home-large.png", 760, 290}};
    // The cut-out needs 190 + 460 = 650, which is less than the 660 and 760 of the two larger
    // sizes, so those keep their own width.
    for (const auto& c : cases) {
        test::PanelFixture f(c.size);
        f.vm->open(BrimletTab::home);
        QImage image = f.render();
        ASSERT_TRUE(image.save(outputPath(c.name)));
        // Row 100 lies well inside even the lowest panel, 214 high.
        Extent e = blackExtent(image, 100);
        EXPECT_NEAR(e.width, c.width, 2) << c.name;
        EXPECT_NEAR(e.height, c.height, 1) << c.name;
        EXPECT_FALSE(f.root->openView()->isHidden());
        EXPECT_FALSE(f.root->isAnimating());
    }
}

TEST(PanelRender, HeaderSplitsTabsAroundTheCutOut) {
    test::PanelFixture f;
    f.vm->open();
    f.root->finishAnimations();
    auto* header = f.root->openView()->header();
    auto tabs = f.prefs.visibleTabs();
    ASSERT_EQ(tabs.size(), 10u);
    // With an odd number of tabs the extra one goes left: 10 split into 5 and 5, 11 into 6 and 5,
    // and a single tab stands on the left.
    size_t left = BrimletHeaderView::leftCount(tabs.size());
    EXPECT_EQ(left, 5u);
    EXPECT_EQ(BrimletHeaderView::leftCount(11), 6u);
    EXPECT_EQ(BrimletHeaderView::leftCount(1), 1u);
    // The last tab on the left and the first on the right border the gap, which must be at least
    // as wide as the cut-out.
    double gapLeft = header->tabButton(tabs[left - 1])->geometry().right();
    double gapRight = header->tabButton(tabs[left])->geometry().left();
    EXPECT_GE(gapRight - gapLeft, 190) << "no control sits under the camera";
    EXPECT_TRUE(header->tabButton(f.vm->tab())->isActive());

    header->pinButton()->click();
    EXPECT_TRUE(f.vm->isPinned());
    header->pinButton()->click();
    EXPECT_FALSE(f.vm->isPinned());

    header->tabButton(BrimletTab::notes)->click();
    EXPECT_EQ(f.vm->tab(), BrimletTab::notes);
    EXPECT_EQ(f.root->openView()->content()->paneTab(), BrimletTab::notes);
    EXPECT_TRUE(f.vm->isOpen()) << "a tab button never closes";

    bool opened = false;
    // Assigned before the click, as the button closes the panel and calls this in one go.
    f.vm->openSettings = [&] { opened = true; };
    header->settingsButton()->click();
    EXPECT_FALSE(f.vm->isOpen());
    EXPECT_TRUE(opened);
}

TEST(PanelRender, ClosedShapeTapOpensTheCurrentTab) {
    test::PanelFixture f;
    // Selecting while closed changes the tab without opening, so the click has a tab other than
    // the default to open.
    f.vm->select(BrimletTab::focus);
    auto* closed = f.root->closedView();
    QTest::mouseClick(closed, Qt::LeftButton, {}, closed->rect().center());
    EXPECT_TRUE(f.vm->isOpen());
    EXPECT_EQ(f.vm->tab(), BrimletTab::focus);
}

// The meeting peek's "Join": a click on the button joins and takes the peek
// away without opening the panel; a click anywhere else opens it as before.
TEST(PanelRender, APeekButtonActsOnItsOwnAndTheRestOfTheShapeStillOpens) {
    test::PanelFixture f;
    Peek peek;
    peek.left = P::Icon{"calendar", P::Tint::accent};
    peek.right = P::Text{"3m", P::Tint::accent};
    peek.caption = P::Caption{"Design review with the whole team", "Starts in 3 min"};
    peek.action = P::Action{"Join", P::Tint::accent};
    int joined = 0;
    f.live.show(peek, 6, [&] { ++joined; });
    QImage image = f.render();
    ASSERT_TRUE(image.save(outputPath("closed-peek-join.png")));
    auto* closed = f.root->closedView();
    QRectF button = closed->actionRect();
    ASSERT_FALSE(button.isEmpty());
    // The shape around the button is black, so a clearly lighter pixel at its centre shows that
    // the button is filled.
    EXPECT_GT(qGray(image.pixel(closed->mapTo(f.root.get(), button.center().toPoint()))), 60) << "a filled pill";

    QTest::mouseClick(closed, Qt::LeftButton, {}, button.center().toPoint());
    EXPECT_EQ(joined, 1);
    EXPECT_FALSE(f.live.peek());
    EXPECT_FALSE(f.vm->isOpen());
    // The action went away along with the peek, so a second trigger finds none and the meeting
    // can't be joined twice.
    EXPECT_FALSE(f.live.triggerPeekAction()) << "once";

    // Pressed on the button but released off it: nothing.
    f.live.show(peek, 6, [&] { ++joined; });
    // The button's place depends on the size of the shape, so it is read once the new peek has
    // settled.
    f.root->finishAnimations();
    QTest::mousePress(closed, Qt::LeftButton, {}, closed->actionRect().center().toPoint());
    // A point near the lower left, off the button yet still on the shape: the full click at the
    // same spot below opens the panel.
    QTest::mouseRelease(closed, Qt::LeftButton, {}, QPoint(20, closed->height() - 6));
    EXPECT_EQ(joined, 1);
    EXPECT_TRUE(f.live.peek());
    QTest::mouseClick(closed, Qt::LeftButton, {}, QPoint(20, closed->height() - 6));
    EXPECT_EQ(joined, 1);
    EXPECT_TRUE(f.vm->isOpen());

    // Without an action, or without a caption to carry it, no button.
    f.vm->close();
    f.root->finishAnimations();
    // The action is still set here; it is the missing caption that takes the button away.
    peek.caption.reset();
    f.live.show(peek, 6, [&] { ++joined; });
    EXPECT_TRUE(closed->actionRect().isEmpty());
    EXPECT_FALSE(f.live.triggerPeekAction());
}

TEST(PanelRender, EmptyHomeOffersSettings) {
    test::PanelFixture f;
    f.prefs.setHomeWidgets({});
    f.vm->open(BrimletTab::home);
    QTest::qWait(1);  // the widget list is read on a later turn
    QImage image = f.render();
    ASSERT_TRUE(image.save(outputPath("open-home-empty.png")));
    bool opened = false;
    f.vm->openSettings = [&] { opened = true; };
    auto* home = f.root->openView()->content()->pane();
    // The search goes through all levels of the pane, so this also shows that no other button is
    // left on an empty home.
    auto buttons = home->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), QStringLiteral("Open Settings"));
    buttons.front()->click();
    EXPECT_TRUE(opened);
}

namespace {

// Counts the paints of a widget and its children.
struct PaintCounter : QObject {
    int paints = 0;
    // Returning false lets the event go on to its widget, so counting doesn't change what is
    // drawn.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    // Covers the widgets that exist at the time of the call, at any depth. Children made later are
    // not counted, so call it once the view is complete.
    void watch(QWidget* w) {
        w->installEventFilter(this);
        for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
    }
};

}  // namespace

TEST(PanelRender, AnIdleClosedPanelNeverRepaints) {
    test::PanelFixture f;
    f.root->show();
    QTest::qWait(50);
    // The paints that showing brings are let through before counting starts, first those of the
    // opening, then those of the finished animation.
    f.root->finishAnimations();
    QTest::qWait(20);
    PaintCounter counter;
    counter.watch(f.root.get());
    // Runs the event loop rather than sleeping, so a timer that still asked for repaints would be
    // caught.
    QTest::qWait(600);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_FALSE(f.root->isAnimating());

    // A change that shows nothing new draws nothing either.
    f.prefs.setLiveMedia(false);
    // With live media off, the playing track below has nothing to show on the closed shape.
    QTest::qWait(10);
    f.live.setState({.mediaPlaying = true, .mediaTitle = "Song"});
    QTest::qWait(300);
    EXPECT_EQ(counter.paints, 0);

    // Something to show animates, then rests again.
    f.live.setState({.pendingApprovals = 2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.root->isAnimating(); }, 5000));
    QTest::qWait(20);
    // Reset after the shape has settled, so the paints of the animation don't count against the
    // rest that follows.
    counter.paints = 0;
    QTest::qWait(500);
    EXPECT_EQ(counter.paints, 0);
}

TEST(PanelRender, AgentsTabShowsTheBadgeOnlyWhileARequestWaits) {
    test::PanelFixture f;
    // The tab has to be enabled first; the header has a button for the visible tabs.
    f.prefs.enableTab(BrimletTab::agents);
    QTest::qWait(1);  // the header reads the tabs on a later turn
    f.vm->open();
    auto* header = f.root->openView()->header();
    ASSERT_NE(header->tabButton(BrimletTab::agents), nullptr);
    EXPECT_FALSE(header->tabButton(BrimletTab::agents)->hasBadge());
    f.live.setState({.pendingApprovals = 1});
    EXPECT_TRUE(header->tabButton(BrimletTab::agents)->hasBadge());
    EXPECT_FALSE(header->tabButton(BrimletTab::home)->hasBadge());
    // Setting a state replaces the whole of it, so leaving the approvals out clears the badge.
    f.live.setState({});
    EXPECT_FALSE(header->tabButton(BrimletTab::agents)->hasBadge());
}

TEST(PanelRender, DropOnTheClosedShapeOpensTheTray) {
    test::PanelFixture f;
    int dropped = 0;
    f.root->onDrop = [&](const QMimeData&) { ++dropped; };
    QMimeData mime;
    mime.setText(QStringLiteral("hello"));
    // The middle of the cut-out, 10 below the top edge, so the drag meets the closed shape and not
    // the empty window around it.
    QPoint at(f.root->width() / 2, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the root view, which needs neither a real drag nor a visible window. The
    // enter event marks the panel as a target and the drop clears that mark again, while opening
    // the tray.
    QApplication::sendEvent(f.root.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(f.vm->isDropTargeted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.root.get(), &drop);
    EXPECT_EQ(dropped, 1);
    EXPECT_TRUE(f.vm->isOpen());
    EXPECT_EQ(f.vm->tab(), BrimletTab::tray);
    EXPECT_FALSE(f.vm->isDropTargeted());
}

TEST(PanelRender, DropHintShowsOverEveryTabButTray) {
    test::PanelFixture f;
    f.vm->open(BrimletTab::notes);
    f.vm->setDropTargeted(true);
    EXPECT_TRUE(f.root->openView()->isShowingDropHint());
    QImage image = f.render();
    ASSERT_TRUE(image.save(outputPath("open-drop-hint.png")));
    // The panel is still a drop target at this point; the hint goes because the tab is now the
    // tray itself.
    f.vm->select(BrimletTab::tray);
    EXPECT_FALSE(f.root->openView()->isShowingDropHint());
}

TEST(PanelRender, OnlyMovingSidesTickAndOnlyWhileClosed) {
    test::PanelFixture f;
    f.root->show();
    auto* closed = f.root->closedView();
    // A start 75 seconds in the past, so that the picture shows a duration already running.
    f.live.setState({.agentWorkingSince = Date::now().adding(-75)});
    EXPECT_TRUE(closed->isTicking()) << "the spinner turns";
    QImage image = f.render();
    ASSERT_TRUE(image.save(outputPath("closed-agent-working.png")));

    // A title that doesn't play has nothing moving, and with the agent's start gone from the state
    // the spinner stops as well.
    f.live.setState({.mediaPlaying = false, .mediaTitle = "Song"});
    EXPECT_FALSE(closed->isTicking());
    f.live.setState({.mediaPlaying = true, .mediaTitle = "Song"});
    EXPECT_TRUE(closed->isTicking()) << "the visualizer dances while playing";
    f.vm->open();
    EXPECT_FALSE(closed->isTicking()) << "hidden while open";
    f.vm->close();
    EXPECT_TRUE(closed->isTicking());
}

TEST(PanelRender, DurationTexts) {
    EXPECT_EQ(BrimletClosedView::durationText(-5), QStringLiteral("0s"));
    // Fractions are cut off, not rounded, so 59.9 doesn't turn into a full minute.
    EXPECT_EQ(BrimletClosedView::durationText(59.9), QStringLiteral("59s"));
    // 187 is three minutes and 7 seconds, the lower unit padded to two digits. From an hour on the
    // seconds are dropped: 3900 is one hour and 5 minutes. Negative and not-a-number input counts
    // as 0.
    EXPECT_EQ(BrimletClosedView::durationText(187), QStringLiteral("3m 07s"));
    EXPECT_EQ(BrimletClosedView::durationText(3900), QStringLiteral("1h 05m"));
    EXPECT_EQ(BrimletClosedView::durationText(std::nan("")), QStringLiteral("0s"));
}

TEST(PanelRender, LiveGlyphsOnTheClosedShape) {
    struct Case {
        const char* name;
        std::function<void(test::PanelFixture&)> setUp;
    } cases[] = {
        {"closed-focus.png",
         [](test::PanelFixture& f) {
             f.live.setState({.focusActive = true});
             f.live.setVisuals({.focusClockText = QStringLiteral("18:42"), .focusProgress = 0.35});
         }},
        {"closed-approvals.png", [](test::PanelFixture& f) { f.live.setState({.pendingApprovals = 2}); }},
        {"closed-charging-peek.png",
         [](test::PanelFixture& f) {
             Peek peek;
             peek.left = P::Battery{64, true};
             peek.right = P::Text{"64%", P::Tint::green};
             f.live.show(peek, 3.2);
         }},
    };
    // A fresh fixture for each case, so no state or peek is carried over into the next picture.
    for (const auto& c : cases) {
        test::PanelFixture f;
        c.setUp(f);
        QImage image = f.render();
        ASSERT_TRUE(image.save(outputPath(c.name)));
        // Something bright is drawn beside the cut-out, within the shape.
        bool drawn = false;
        // From the centre, half the cut-out of 190 and then one slot of 46 to the left: where the
        // left glyph is drawn.
        int left = image.width() / 2 - 95 - 46;
        for (int y = 2; y < 22 && !drawn; ++y)
            for (int x = left; x < left + 46; ++x)
                if (qGray(image.pixel(x, y)) > 90) drawn = true;
        EXPECT_TRUE(drawn) << c.name;
    }
}

TEST(PanelRender, BatteryAndVisualizerRules) {
    // At 20 the charge is still low and red, from 21 it is white. Charging takes precedence, so
    // even 5 is green.
    EXPECT_EQ(BatteryGlyph::fillColor(20, false), QColor::fromRgbF(1.0f, 0.35f, 0.35f));
    EXPECT_EQ(BatteryGlyph::fillColor(21, false), QColor(Qt::white));
    EXPECT_EQ(BatteryGlyph::fillColor(5, true), QColor::fromRgbF(0.3f, 0.9f, 0.45f));
    // In a body 24 wide the bar stays between 3 and 21. An empty battery keeps a visible stub, and
    // values below 0 or above 100 are held to these ends.
    EXPECT_EQ(BatteryGlyph::chargeWidth(0, 24), 3);
    EXPECT_EQ(BatteryGlyph::chargeWidth(-10, 24), 3);
    EXPECT_EQ(BatteryGlyph::chargeWidth(150, 24), 21);
    for (int bar = 0; bar < 8; ++bar) {
        // Bars at rest stay at one level whatever the time. Playing bars keep between 0.25 and 1,
        // even for very large times.
        EXPECT_EQ(VisualizerBars::level(bar, 12.3, false), 0.2);
        for (double t : {0.0, 0.37, 5.1, 1e6}) {
            double level = VisualizerBars::level(bar, t, true);
            EXPECT_GE(level, 0.25);
            EXPECT_LE(level, 1.0);
        }
    }
    // Half a turn at 0.55, so a full one at 1.1 if it turns evenly.
    EXPECT_NEAR(SpinnerArc::angle(0.55), 180, 1e-9);
}

TEST(PanelRender, ComposedVisualizerFramesAreThePaintedOnes) {
    struct Case {
        QPointF origin;
        QRectF rect;
        double scale;
    } cases[] = {
        {{0, 0}, {1, 1, 18, 10}, 1},
        {{10, 3}, {24.5, 8.3, 18, 13.44}, 1},  // the glyph off the pixel grid, as in a slot
        {{100, 0}, {101.25, 2.7, 18, 10}, 2},
        {{0, 0}, {1, 1, 30, 16}, 1},
    };
    QColor blue = QColor::fromRgbF(0.35f, 0.65f, 1.0f);
    for (const auto& c : cases) {
        // The frame reaches one unit past the far edges of the bars, scaled and rounded up to
        // whole pixels. In the second case the width is 24.5 + 18 + 1 - 10 = 33.5, hence 34
        // pixels.
        QSize size(static_cast<int>(std::ceil((c.rect.right() + 1 - c.origin.x()) * c.scale)),
                   static_cast<int>(std::ceil((c.rect.bottom() + 1 - c.origin.y()) * c.scale)));
        // One composer serves all times of a case, so anything it kept from an earlier frame would
        // show up as a difference in a later one.
        VisualizerBars::FrameComposer composer;
        for (double t : {0.0, 1.37, 2.9, 8.5e8 + 0.25}) {
            // A new QImage has undefined contents, so the composer must write each pixel, the
            // black between the bars included. The painted image gets its black from an explicit
            // fill.
            QImage composed(size, QImage::Format_ARGB32_Premultiplied);
            composed.setDevicePixelRatio(c.scale);
            ASSERT_TRUE(composer.compose(composed, c.origin, c.rect, blue, 4, t)) << c.rect.x();
            QImage painted(size, QImage::Format_ARGB32_Premultiplied);
            painted.setDevicePixelRatio(c.scale);
            painted.fill(Qt::black);
            QPainter p(&painted);
            p.setRenderHint(QPainter::Antialiasing);
            // Moves the frame's origin to the image's corner, so that both ways draw the bars at
            // the same place.
            p.translate(-c.origin);
            VisualizerBars::paint(p, c.rect, blue, true, 4, t);
            p.end();
            // Compares the pixels exactly, with no tolerance: a switch between the two ways of
            // drawing must not be visible.
            EXPECT_TRUE(composed == painted) << "rect at " << c.rect.x() << ", scale " << c.scale << ", t " << t;
        }
    }
    // Bars too close to keep their smoothed edges apart are left to the painter.
    VisualizerBars::FrameComposer composer;
    // Eight bars in a width of 6 leave less than one pixel for each bar and its gap.
    QImage frame(QSize(8, 12), QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(composer.compose(frame, {0, 0}, QRectF(1, 1, 6, 10), blue, 8, 0));
    // So is a frame the bars do not fit in.
    EXPECT_FALSE(composer.compose(frame, {0, 0}, QRectF(1, 1, 18, 10), blue, 4, 0));
}

TEST(PanelRender, APlayingVisualizerPutsItsFramesWithoutRepaintingTheShape) {
    test::PanelFixture f;
    f.root->show();
    f.live.setState({.mediaPlaying = true, .mediaTitle = "Song"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.root->isAnimating(); }, 5000));
    auto* closed = f.root->closedView();
    ASSERT_TRUE(closed->isTicking());
    struct Frame {
        QPoint at;
        QImage image;
    };
    std::vector<Frame> frames;
    // Lets the test play a window that refuses frames: the return value tells the view whether the
    // frame was taken or it has to paint the bars itself.
    bool takes = true;
    closed->putFrame = [&](const QPoint& at, const QImage& image) {
        // A deep copy, so a later frame written into the same buffer can't change the ones already
        // kept.
        if (takes) frames.push_back({at, image.copy()});
        return takes;
    };
    // Paints still due from the animation pass before counting begins.
    QTest::qWait(20);
    PaintCounter counter;
    counter.watch(f.root.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() >= 4; }, 5000));
    EXPECT_EQ(counter.paints, 0) << "a frame never goes through the panel's paint";

    // Each frame covers the bars where the shape draws them, right of the
    // cut-out, on the shape's black, and the bars move from frame to frame.
    QImage shape = f.render();
    bool moved = false;
    for (const Frame& frame : frames) {
        QRect area(frame.at, frame.image.size());
        EXPECT_GT(area.left(), f.root->width() / 2 + 95) << "beside the cut-out, on its right";
        // The rendered shape and the frames come from different moments, so their bars differ.
        // What can be compared is the top and bottom row, which must be black in both for the
        // frame to join the shape without a seam.
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y : {area.top(), area.bottom()}) {
                EXPECT_TRUE(isBlack(shape.pixel(x, y)));
                EXPECT_TRUE(isBlack(frame.image.pixel(x - area.left(), y - area.top())));
            }
        bool bars = false;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (!isBlack(shape.pixel(x, y))) bars = true;
        EXPECT_TRUE(bars) << "the shape draws its bars inside the frame's area";
        EXPECT_EQ(frame.at, frames.front().at);
        // One frame that differs from the first is enough to show movement.
        if (frame.image != frames.front().image) moved = true;
    }
    EXPECT_TRUE(moved);

    // A window that takes no frames gets them painted; so does fading content.
    takes = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000));
    takes = true;
    closed->setContentOpacity(0.5);
    QTest::qWait(20);
    // Frames are accepted again here, yet none may arrive while the content is half transparent.
    // The number put so far stays the same while the paints go on, so each step of the bars went
    // through painting.
    size_t put = frames.size();
    counter.paints = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 2; }, 5000));
    EXPECT_EQ(frames.size(), put);
}

TEST(PanelRender, ARootViewBuiltOverAnOpenPanelStartsSettled) {
    // The snapshot scenes build their root view over a panel already open:
    // no frame of an opening may show.
    test::PanelFixture f;
    f.vm->open(BrimletTab::notes);
    // A second root view on the same model, made after the panel was opened, so it has seen no
    // change from closed to open.
    BrimletRootView root(*f.vm, f.live);
    Size2D w = f.vm->windowSize();
    root.resize(static_cast<int>(w.width), static_cast<int>(w.height));
    // Handles pending events but doesn't finish animations, as the fixture would; a root view that
    // began an opening would still be caught animating.
    QApplication::processEvents();
    EXPECT_FALSE(root.isAnimating());
    EXPECT_EQ(root.displayedFrame(), root.targetFrame());
    EXPECT_DOUBLE_EQ(root.displayedFrame().width, f.vm->panelSize().width);
    // The root view is not shown, so isVisible would be false for both views. This asks whether
    // they would be visible if it were.
    EXPECT_TRUE(root.openView()->isVisibleTo(&root));
    EXPECT_FALSE(root.closedView()->isVisibleTo(&root));
}
