/*
 * Checks the colours, sizes, animation and input rules of the small widgets and helpers that the
 * panel is built from. Most tests set up a widget that is never shown, send it events directly and
 * read back the colour or progress it would paint with. Hover looks of the icon button are
 * animated, so those tests wait for its progress to reach an end before they compare colours. The
 * last test lays the parts out together, saves a picture and checks one pixel of it.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/kit/ArtworkTint.h"
#include "app/kit/BrimletIconButton.h"
#include "app/kit/DragGesture.h"
#include "app/kit/EmptyPaneView.h"
#include "app/kit/HoverRowButton.h"
#include "app/kit/PillButton.h"
#include "app/kit/SectionTitle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"

namespace brimlet::test {
namespace {

// sendEvent calls the handler before it returns, so hover state can be checked on the next line
// without a real pointer or a visible window.
void sendEnter(QWidget& widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&widget, &enter);
}

QString outputPath(const QString& name) {
    // mkpath also creates missing parents and succeeds when the folder is already there, so each
    // caller may ask for a path without setting up first.
    QDir().mkpath(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR));
    return QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/") + name;
}

TEST(ArtworkTint, GreyGivesSoftWhiteAndDullColoursBrighten) {
    QImage grey(8, 8, QImage::Format_RGB32);
    // Equal channels have no hue to strengthen, so the result is a fixed light grey of 0.9 and not
    // a brightened 128.
    grey.fill(QColor(128, 128, 128));
    auto white = vibrantAverageColor(grey);
    ASSERT_TRUE(white);
    EXPECT_NEAR(white->redF(), 0.9, 0.005);
    EXPECT_NEAR(white->blueF(), 0.9, 0.005);

    QImage red(8, 8, QImage::Format_RGB32);
    QColor dullRed = QColor::fromRgb(100, 40, 40);
    red.fill(dullRed);
    auto tint = vibrantAverageColor(red);
    // Guards the dereferences below, since the function may return no colour at all.
    ASSERT_TRUE(tint);
    EXPECT_NEAR(tint->valueF(), 0.82, 0.01);
    // For (100, 40, 40) the saturation is 60 / 100 = 0.6, so 0.75 is expected, while the value
    // rises from 0.39 to 0.82. The cap at 1 matters for colours whose saturation is above 0.8.
    EXPECT_NEAR(tint->hsvSaturationF(), std::min(1.0f, dullRed.hsvSaturationF() * 1.25f), 0.01);
    EXPECT_NEAR(tint->hueF(), dullRed.hueF(), 0.01);

    // A null image has no pixels to average, and the answer is no colour instead of black.
    EXPECT_FALSE(vibrantAverageColor(QImage()));
}

TEST(Springs, SettleAtTheTargetWithinTheirDuration) {
    for (const Theme::Spring& spring : {Theme::spring, Theme::quickSpring}) {
        EXPECT_EQ(spring.value(0), 0);
        // The spring may still be 0.002 short when its duration ends, but the easing curve made
        // from it must end at exactly 1, or an animation would stop just before its target.
        EXPECT_NEAR(spring.value(spring.durationMilliseconds() / 1000.0), 1.0, 0.002);
        QEasingCurve curve = spring.easingCurve();
        EXPECT_EQ(curve.valueForProgress(1.0), 1.0);
        EXPECT_GT(curve.valueForProgress(0.3), 0.5) << "a spring moves fast at first";
    }
    EXPECT_LT(Theme::quickSpring.durationMilliseconds(), Theme::spring.durationMilliseconds());
}

TEST(Symbols, EveryNameOfTheTableDrawsOneGlyphOfTheIconFont) {
    // Measured at size 24, where one glyph may be at most 24.5 wide; the half leaves room for
    // rounding.
    QFontMetricsF metrics(Symbols::font(24));
    for (std::string_view name : Symbols::allNames()) {
        QString ligature = Symbols::text(name);
        // A ligature the font does not know is drawn as its letters: many glyphs wide.
        EXPECT_LE(metrics.horizontalAdvance(ligature), 24.5) << name << " → " << ligature.toStdString();
    }
    EXPECT_EQ(Symbols::ligature("bolt.fill"), "bolt");
    // The clipboard row's pin buttons: a glyph for each, unpinning unlike the pinned mark.
    EXPECT_TRUE(Symbols::ligature("pin"));
    EXPECT_NE(Symbols::ligature("pin.slash"), Symbols::ligature("pin.fill"));
    EXPECT_FALSE(Symbols::ligature("no.such.symbol"));
    // ligature reports an unknown name as empty, while text falls back to a visible question
    // symbol, so a mistyped name still draws something.
    EXPECT_EQ(Symbols::text("no.such.symbol"), QStringLiteral("help_outline"));
}

TEST(IconButton, ActiveIsABlackSymbolOnAWhiteCircleHoveredOrNot) {
    BrimletIconButton button("play.fill", 30);
    button.setActive(true);
    EXPECT_EQ(button.symbolColor(), QColor(Qt::black));
    EXPECT_EQ(button.circleColor(), QColor(Qt::white));
    // Sent while the button is active: hovering must be noted but must not change the black on
    // white.
    sendEnter(button);
    ASSERT_TRUE(button.isHovered());
    EXPECT_EQ(button.symbolColor(), QColor(Qt::black));
    EXPECT_EQ(button.circleColor(), QColor(Qt::white));

    // The enter event from above still counts, so the button now goes over to its hover look; the
    // colours are compared only once that look is complete.
    button.setActive(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.hoverProgress() >= 1; }, 3000));
    EXPECT_NEAR(button.circleColor().alphaF(), 0.12, 0.01);
    EXPECT_NEAR(button.symbolColor().alphaF(), 1.0, 0.01);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.hoverProgress() <= 0; }, 3000));
    // At rest the circle is fully transparent and only the dimmed symbol remains.
    EXPECT_EQ(button.circleColor().alpha(), 0);
    EXPECT_NEAR(button.symbolColor().alphaF(), 0.78, 0.01);
}

// The hover look comes and goes with the quick spring, not in one step.
TEST(IconButton, HoverFollowsTheQuickSpring) {
    BrimletIconButton button("play.fill", 30);
    std::vector<double> seen;
    sendEnter(button);
    EXPECT_LT(button.hoverProgress(), 1) << "not at once";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // qWaitFor calls this again and again while the loop runs, so the condition also
            // serves to sample the animation.
            seen.push_back(button.hoverProgress());
            return button.hoverProgress() >= 1;
        },
        3000));
    // One sample well between the ends is enough to show that the look did not jump from 0 to 1.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double v) { return v > 0.05 && v < 0.95; }));
}

TEST(PillButton, ProminentFillsWithTheTintAndBlackText) {
    PillButton plain(QStringLiteral("Snooze"));
    EXPECT_NEAR(plain.fillColor().alphaF(), 0.09, 0.01);
    EXPECT_EQ(plain.textColor(), QColor(Qt::white));
    PillButton prominent(QStringLiteral("Start"));
    prominent.setProminent(true);
    // The tint is pure red, so a red channel of 255 shows that the fill takes its colour from it;
    // the alpha is checked apart.
    prominent.setTint(QColor(255, 0, 0));
    EXPECT_EQ(prominent.fillColor().red(), 255);
    EXPECT_NEAR(prominent.fillColor().alphaF(), 0.9, 0.01);
    EXPECT_EQ(prominent.textColor(), QColor(Qt::black));
    sendEnter(prominent);
    // Read straight after the event with no wait: unlike the icon button, the pill changes its
    // fill in one step.
    EXPECT_NEAR(prominent.fillColor().alphaF(), 1.0, 0.01);
}

TEST(EmptyPaneView, HasTwoRowsWithoutASubtitleAndThreeWithOne) {
    EXPECT_EQ(EmptyPaneView("tray", QStringLiteral("Tray is empty")).rowCount(), 2);
    EXPECT_EQ(EmptyPaneView("tray", QStringLiteral("Tray is empty"), QStringLiteral("Drop files here")).rowCount(), 3);
}

TEST(DragGesture, ADragStartsOncePastTheDragDistanceAndAClickIsAReleaseNoDragUsed) {
    // Taken from the application and not written as a number, since the platform or the user's
    // settings can change it.
    const int far = QApplication::startDragDistance();
    // Builds events as Qt does: button is the one that changed, so a move carries none, and held
    // is the set still down after the event.
    auto mouse = [](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        return QMouseEvent(type, QPointF(at), QPointF(at), button, held, Qt::NoModifier);
    };
    auto press = [&](Qt::MouseButton button, QPoint at = {10, 10}) {
        return mouse(QEvent::MouseButtonPress, at, button, button);
    };
    auto move = [&](QPoint at, Qt::MouseButtons held = Qt::LeftButton) {
        return mouse(QEvent::MouseMove, at, Qt::NoButton, held);
    };
    auto release = [&](QPoint at) { return mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); };
    const QRect area(0, 0, 100, 40);

    DragGesture left;
    EXPECT_TRUE(left.press(press(Qt::LeftButton)));
    EXPECT_FALSE(left.startsDrag(move({10 + far - 1, 10}))) << "short of the drag distance";
    // Far enough for a drag, but with no button held. The refusal leaves the press in place, as
    // the next move still starts a drag from it.
    EXPECT_FALSE(left.startsDrag(move({10 + far, 10}, Qt::NoButton))) << "the button was let go";
    EXPECT_TRUE(left.startsDrag(move({10, 10 + far})));
    EXPECT_FALSE(left.startsDrag(move({10, 30 + far}))) << "one drag per press";
    // Released on the very spot of the press, which would be a click if no drag had started.
    EXPECT_FALSE(left.releaseIsClick(release({10, 10}), area)) << "the drag used the press";

    DragGesture right;
    // A refused press leaves no state behind, so neither the long move nor the release after it
    // has an effect.
    EXPECT_FALSE(right.press(press(Qt::RightButton))) << "passed on to the view";
    EXPECT_FALSE(right.startsDrag(move({60, 10}, Qt::RightButton)));
    EXPECT_FALSE(right.releaseIsClick(release({10, 10}), area));

    DragGesture click;
    ASSERT_TRUE(click.press(press(Qt::LeftButton)));
    // A shift of 2 and 1 between press and release still counts as a click.
    EXPECT_TRUE(click.releaseIsClick(release({12, 11}), area));
    EXPECT_FALSE(click.isPressed());
    ASSERT_TRUE(click.press(press(Qt::LeftButton)));
    // x = 140 lies outside the area, which is 100 wide. The release ends the press even though it
    // is no click, so the next one, back inside, finds nothing pressed.
    EXPECT_FALSE(click.releaseIsClick(release({140, 11}), area)) << "let go outside the view";
    EXPECT_FALSE(click.releaseIsClick(release({12, 11}), area)) << "a release without a press";
}

// Renders the kit on the panel's black to a PNG for a look.
TEST(ViewKit, RendersOnBlack) {
    // On the stack, and it comes to own all that is added through its layouts, so the widgets made
    // with new below need no delete.
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::black);
    sheet.setPalette(palette);
    auto* column = new QVBoxLayout(&sheet);
    column->addWidget(makeSectionTitle(QStringLiteral("Buttons")));
    // Has no parent until addLayout further down; the widgets added to it before then get the
    // sheet as their parent at that point.
    auto* row = new QHBoxLayout;
    auto* active = new BrimletIconButton("play.fill", 34);
    active->setActive(true);
    row->addWidget(active);
    row->addWidget(new BrimletIconButton("forward.fill", 34));
    auto* hovered = new BrimletIconButton("gearshape.fill", 34);
    row->addWidget(hovered);
    auto* plain = new PillButton(QStringLiteral("+5 min"));
    row->addWidget(plain);
    auto* prominent = new PillButton(QStringLiteral("Start"));
    prominent->setProminent(true);
    row->addWidget(prominent);
    row->addStretch(1);
    column->addLayout(row);
    auto* hoverRow = new HoverRowButton(10);
    auto* rowLayout = new QHBoxLayout(hoverRow);
    auto* rowText = new QLabel(QStringLiteral("Standup · 10:00"));
    rowText->setStyleSheet(QStringLiteral("color: white;"));
    rowLayout->addWidget(rowText);
    column->addWidget(hoverRow);
    column->addWidget(makeSectionTitle(QStringLiteral("Symbols")));
    auto* symbols = new QLabel;
    // 12 cells of 24 pixels, one for each name in the list below; a longer list needs a wider
    // strip, or the last symbols are cut off.
    QPixmap strip(24 * 12, 24);
    strip.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label, because a
        // pixmap should not be shared while it is being painted on.
        QPainter painter(&strip);
        int x = 0;
        for (const char* name :
             {"sparkles", "bolt.fill", "bell.fill", "checklist", "timer", "music.note", "tray.full.fill", "calendar",
              "terminal.fill", "camera.fill", "bookmark.fill", "house.fill"}) {
            painter.drawPixmap(x, 0, Symbols::pixmap(name, 24, Qt::white));
            x += 24;
        }
    }
    symbols->setPixmap(strip);
    column->addWidget(symbols);
    auto* empty = new EmptyPaneView("tray.full.fill", QStringLiteral("Tray is empty"),
                                    QStringLiteral("Drop files on the brimlet to keep them here"));
    empty->setMinimumHeight(120);
    column->addWidget(empty);
    sheet.resize(380, 330);
    sheet.show();
    // Both rows get a hover look for the picture; only the icon button has a progress to wait for.
    sendEnter(*hovered);
    sendEnter(*hoverRow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hovered->hoverProgress() >= 1; }, 3000));
    QImage image = sheet.grab().toImage();
    EXPECT_TRUE(image.save(outputPath(QStringLiteral("view-kit.png"))));
    // The active button's circle is white at its centre.
    QPoint centre = active->mapTo(&sheet, QPoint(3, 17));
    EXPECT_EQ(image.pixelColor(centre), QColor(Qt::white));
}

}  // namespace
}  // namespace brimlet::test
