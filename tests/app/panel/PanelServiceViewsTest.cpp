// The views of now playing, the mirror and the battery, rendered to PNG over
// the panel's black, and the camera's rules.
#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/panel/BatteryMonitor.h"
#include "app/panel/BatteryWidget.h"
#include "app/panel/CameraController.h"
#include "app/panel/MediaPlayerView.h"
#include "app/panel/MirrorPane.h"
#include "app/panel/MirrorView.h"
#include "app/panel/NowPlayingService.h"
#include "app/shell/LiveActivityFeeds.h"
#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "panel/PanelFixture.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

// The folder is made on each call because saving an image does not create missing folders. mkpath
// also succeeds when the folder is already there, so the tests can run in any order.
QString outputPath(const QString& name) {
    QDir dir(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/services"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// The widget drawn on the open panel's black, 12 pixels of it around.
QImage render(QWidget& widget, QSize size) {
    // The size is set before showing, so the widget lays itself out once at the size that is
    // drawn. A 306 by 150 widget gives a 330 by 174 image, and the widget's point (x, y) is found
    // at (x + 12, y + 12) in it.
    widget.resize(size);
    widget.show();
    QImage image(size + QSize(24, 24), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    // DrawChildren without DrawWindowBackground keeps the widget's own window background out, so
    // the black filled in above shows wherever nothing is painted.
    widget.render(&p, QPoint(12, 12), QRegion(), QWidget::DrawChildren);
    p.end();
    return image;
}

// An album cover in warm orange with a darker disc.
QImage cover() {
    // Every colour painted here has more red than blue. The tint and glow tests depend on that
    // when they compare the two channels, so a new colour has to keep to it.
    QImage image(300, 300, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 300, 300);
    g.setColorAt(0, QColor(250, 140, 40));
    g.setColorAt(1, QColor(200, 60, 40));
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(60, 20, 20));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(150, 150), 90, 90);
    p.setBrush(QColor(250, 200, 120));
    p.drawEllipse(QPointF(150, 150), 18, 18);
    return image;
}

// Members are built in the order written and destroyed in reverse, so media comes after the
// preferences and fakes it is given and goes before them.
struct ViewsFixture : ::testing::Test {
    PlatformFakes fakes;
    Preferences prefs{std::make_shared<MemoryDefaultsStore>()};
    NowPlayingService media{prefs, *fakes.mediaPlayers};

    // The track goes straight into the service without a player. The cover is a separate call, so
    // a test can pass false and set a picture of its own.
    void play(bool withCover = true) {
        media.apply("Midnight Drive", "The Night Owls", "Neon Roads", 245, 83, true, 1);
        if (withCover) media.setArtwork(cover());
    }
};

TEST_F(ViewsFixture, TheMediaWidgetTintsWithTheCoverOrTheAccent) {
    play();
    MediaPlayerView tinted(media, prefs, 78);
    QImage image = render(tinted, {306, 150});
    ASSERT_TRUE(image.save(outputPath("media-tinted.png")));
    QColor fill = tinted.tint();
    EXPECT_GT(fill.red(), fill.blue());  // the cover's warm tint

    // The same cover is still in the service here, so the preference is the only thing that
    // differs between the two views.
    prefs.setTintWithArtwork(false);
    MediaPlayerView plain(media, prefs, 78);
    ASSERT_TRUE(render(plain, {306, 150}).save(outputPath("media-accent.png")));
    EXPECT_GT(plain.tint().blue(), plain.tint().red());  // the blue accent
}

TEST_F(ViewsFixture, DraggingTheTimelineFollowsThePointerAndSeeksOnRelease) {
    play();
    fakes.mediaPlayers->players = {};
    MediaPlayerView view(media, prefs, 78);
    view.resize(306, 150);
    view.show();
    QRectF bar = view.barRect();
    QPoint start(static_cast<int>(bar.left() + bar.width() * 0.25), static_cast<int>(bar.center().y()));
    QPoint middle(static_cast<int>(bar.left() + bar.width() * 0.6), start.y());
    QTest::mousePress(&view, Qt::LeftButton, {}, start);
    // A move event names no button as its cause; the held left button goes in the following
    // argument, which is how the view can tell a drag from a hover. sendEvent delivers before it
    // returns, so the drag can be read at once.
    QMouseEvent move(QEvent::MouseMove, QPointF(middle), QPointF(view.mapToGlobal(middle)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&view, &move);
    ASSERT_TRUE(view.dragFraction());
    // The pointer position was cut to a whole pixel, which the tolerance absorbs: on a bar 200
    // pixels wide, one pixel is 0.005.
    EXPECT_NEAR(*view.dragFraction(), 0.6, 0.01);
    ASSERT_TRUE(render(view, {306, 150}).save(outputPath("media-seeking.png")));
    // Released past the end: the seek goes to the duration.
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(static_cast<int>(bar.right() + 50), start.y()));
    EXPECT_FALSE(view.dragFraction());
    // On a bar 200 pixels wide, 50 pixels past the end would be the fraction 1.25, or about 306
    // seconds. The position has to stop at the track's 245.
    EXPECT_EQ(media.elapsed(media.now()), 245);
}

TEST_F(ViewsFixture, TheIdleViewOffersTheInstalledPlayers) {
    // Button names are compared in order. The installed set sorts itself, so the order of ids
    // written in a case has no effect: the third lists spotify first and still expects Music
    // first.
    struct Case {
        std::set<std::string> installed;
        std::vector<QString> buttons;
        const char* file;
    };
    for (const Case& c : {Case{{}, {}, "media-idle-none.png"},
                          Case{{"org.gnome.Music"}, {QStringLiteral("Music")}, "media-idle-one.png"},
                          Case{{"spotify", "org.gnome.Music"},
                               {QStringLiteral("Music"), QStringLiteral("Spotify")},
                               "media-idle-two.png"}}) {
        fakes.mediaPlayers->installed = c.installed;
        MediaPlayerView idle(media, prefs, 78);
        EXPECT_EQ(idle.launchButtonNames(), c.buttons) << c.file;
        ASSERT_TRUE(render(idle, {306, 150}).save(outputPath(c.file)));
    }
}

TEST_F(ViewsFixture, TheClosedShapeShowsTheCoverAndItsTint) {
    PanelFixture panel;
    // Connected before play(), so the track and its cover reach the panel as they are set. The
    // panel is a local and is destroyed before the fixture's media.
    LiveActivityFeeds::connectMedia(panel.live, media);
    play();
    panel.vm->setHovering(true);
    QImage image = panel.render();
    ASSERT_TRUE(image.save(outputPath("closed-playing.png")));
    EXPECT_TRUE(panel.live.state().mediaPlaying);
    ASSERT_TRUE(panel.live.visuals().artworkColor);
    EXPECT_GT(panel.live.visuals().artworkColor->red(), panel.live.visuals().artworkColor->blue());
}

TEST_F(ViewsFixture, ATwoColourCoverIsDrawnAsItsPictureNotAsNoise) {
    // A dithered grey, as two-colour covers are: it must come out grey.
    QImage mono(300, 300, QImage::Format_Mono);
    // In this format setPixel takes an index into this table, not a colour. (x + y) % 2 therefore
    // lays a checkerboard of black and white, whose average is about 127.
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) mono.setPixel(x, y, (x + y) % 2);
    PanelFixture panel;
    LiveActivityFeeds::connectMedia(panel.live, media);
    play(false);
    media.setArtwork(mono);
    const QImage& drawn = panel.live.visuals().artwork;
    ASSERT_FALSE(drawn.isNull());
    // Smooth scaling brings each pixel near 127, well inside 70 to 185. Picking single source
    // pixels instead would give 0 or 255, and each of those is counted.
    int noisy = 0;
    for (int y = 10; y < drawn.height() - 10; ++y)
        for (int x = 10; x < drawn.width() - 10; ++x)
            if (int grey = qGray(drawn.pixel(x, y)); grey < 70 || grey > 185) ++noisy;
    EXPECT_EQ(noisy, 0) << "the dithered grey stays grey when scaled for the closed shape";
    panel.vm->setHovering(true);
    ASSERT_TRUE(panel.render().save(outputPath("closed-two-colour-cover.png")));
}

TEST_F(ViewsFixture, TheCoversGlowHasRoomOnTheLeadingSide) {
    play();
    MediaPlayerView view(media, prefs, 78);
    QImage image = render(view, {306, 150});
    ASSERT_TRUE(image.save(outputPath("media-glow.png")));
    // Just left of the cover, at its middle: the warm glow, not the panel's black.
    QRectF cover = view.coverRect();
    // The 12 is the margin that render() adds. With the cover's left edge at 20, the sample is at
    // 12 + 20 - 3 = 29, three pixels outside the cover.
    QColor glow = image.pixelColor(12 + static_cast<int>(cover.left()) - 3, 12 + static_cast<int>(cover.center().y()));
    EXPECT_GT(glow.red(), 8) << "glow drawn beside the cover";
    EXPECT_GT(glow.red(), glow.blue());
}

TEST_F(ViewsFixture, TheCoversTooltipNamesThePlayer) {
    // The desktop entry is written before any view is built, so the name can be found when the
    // tooltip is made. The variable has to be set, since the path is built directly from its
    // value.
    std::filesystem::path applications = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "applications";
    std::filesystem::create_directories(applications);
    writeFile(applications / "org.example.Tunes.desktop",
              "[Desktop Entry]\nType=Application\nName=Tunes Deluxe\nExec=tunes\n");
    struct Case {
        const char* busName;
        const char* desktopEntry;
        QString tip;
    };
    // The name comes from the desktop entry, not from the bus name: tunes gives "Tunes Deluxe". An
    // empty entry, or one that is not installed, falls back to "player".
    const Case cases[] = {
        {"org.mpris.MediaPlayer2.spotify", "spotify", QStringLiteral("Open Spotify")},
        {"org.mpris.MediaPlayer2.tunes", "org.example.Tunes", QStringLiteral("Open Tunes Deluxe")},
        {"org.mpris.MediaPlayer2.unknown", "", QStringLiteral("Open player")},
        {"org.mpris.MediaPlayer2.gone", "org.example.NotInstalled", QStringLiteral("Open player")},
    };
    for (const Case& c : cases) {
        MediaPlayerSnapshot player;
        player.busName = c.busName;
        player.desktopEntry = c.desktopEntry;
        player.isPlaying = true;
        player.title = "Midnight Drive";
        fakes.mediaPlayers->players = {player};
        media.refresh();
        // Checked first, so that a tooltip mismatch cannot come from the service still following
        // the player of the case before.
        ASSERT_EQ(media.playerBusName(), c.busName);
        MediaPlayerView view(media, prefs, 78);
        EXPECT_EQ(view.toolTip(), c.tip) << c.busName;
    }
}

TEST(BatteryWidgetRender, EachStateReadsAtAGlance) {
    PlatformFakes fakes;
    struct Case {
        std::optional<PowerSourceReading> reading;
        const char* file;
    };
    for (const Case& c :
         {Case{PowerSourceReading{
                   .hasBattery = true, .percentage = 64, .pluggedIn = true, .charging = true, .minutesToFull = 52},
               "battery-charging.png"},
          Case{PowerSourceReading{.hasBattery = true, .percentage = 81, .minutesToEmpty = 275},
               "battery-on-battery.png"},
          Case{PowerSourceReading{.hasBattery = true, .percentage = 9, .minutesToEmpty = 14}, "battery-low.png"},
          Case{PowerSourceReading{.pluggedIn = true}, "battery-none.png"}}) {
        // The reading is in place before start(), and the source is declared first so that it
        // outlives the monitor and the widget.
        FakePowerSources sources;
        sources.reading = c.reading;
        BatteryMonitor battery(sources);
        battery.start();
        BatteryWidget widget(battery);
        ASSERT_TRUE(render(widget, {140, 150}).save(outputPath(c.file)));
    }
}

struct MirrorFixture : ::testing::Test {
    PlatformFakes fakes;
    // A reference to the same fake the controller uses, so failures and pictures injected by a
    // test reach the controller.
    FakeCameraSource& source = *fakes.camera;
    CameraController camera{source};
};

TEST_F(MirrorFixture, TheCameraRunsOnlyWhileAMirrorIsSeen) {
    auto first = std::make_unique<MirrorView>(camera, 18, true);
    auto second = std::make_unique<MirrorView>(camera, 18, false);
    first->show();
    EXPECT_FALSE(camera.isRunning());  // showing a mirror starts nothing
    camera.requestAccessAndStart();
    EXPECT_TRUE(camera.isRunning());
    second->show();
    // The second mirror is shown before the first is hidden, so the viewer count goes 1, 2, 1 and
    // never touches zero, where the camera would stop.
    first->hide();
    EXPECT_TRUE(camera.isRunning());  // one mirror is still on screen
    second->hide();
    EXPECT_FALSE(camera.isRunning());
    EXPECT_EQ(camera.viewers(), 0);
    // Were the count to fall to -1, the next mirror shown would bring it only to 0 and be taken
    // for none.
    camera.viewerDisappeared();  // already none: stays none
    EXPECT_EQ(camera.viewers(), 0);

    // A start that arrives with no mirror on screen does not run the camera.
    camera.requestAccessAndStart();
    EXPECT_FALSE(camera.isRunning());
    EXPECT_EQ(source.starts, 1);
}

TEST_F(MirrorFixture, FailuresEndTheRunAndAGoneCameraIsNoCamera) {
    MirrorView view(camera, 18, false);
    view.show();
    camera.requestAccessAndStart();
    source.fail(CameraSource::Failure::busy);
    EXPECT_FALSE(camera.isRunning());
    EXPECT_TRUE(camera.hasCamera());
    // A busy camera still counts as present, so a new request can start it. After gone the request
    // is refused although the view is still on screen, so a missing viewer is not the reason.
    camera.requestAccessAndStart();
    EXPECT_TRUE(camera.isRunning());
    source.fail(CameraSource::Failure::gone);
    EXPECT_FALSE(camera.isRunning());
    EXPECT_FALSE(camera.hasCamera());
    camera.requestAccessAndStart();
    EXPECT_FALSE(camera.isRunning());
}

TEST_F(MirrorFixture, EveryStateRendersAndTheRunningPictureIsMirrored) {
    struct Case {
        const char* file;
        std::function<void()> setUp;
    };
    for (const Case& c : {Case{"mirror-off.png", [] {}}, Case{"mirror-denied.png", [&] { source.denied = true; }},
                          Case{"mirror-no-camera.png", [&] {
                                   source.present = false;
                                   camera.requestAccessAndStart();
                               }}}) {
        // The cases share one source and controller, so each pass first undoes what the last one
        // changed.
        source.present = true;
        source.denied = false;
        MirrorView view(camera, 18, false);
        view.resize(200, 150);
        view.show();  // reads the access
        c.setUp();
        // The view reads the access when it is shown, so a state changed by setUp() is picked up
        // only by hiding and showing it again.
        view.hide();
        view.show();
        ASSERT_TRUE(render(view, {200, 150}).save(outputPath(c.file)));
    }
    source.present = true;
    source.denied = false;
    MirrorPane pane(camera);
    pane.resize(660, 170);
    pane.show();
    // The pane has to be on screen first, because a start with no viewer leaves the camera off.
    // The picture is delivered only once the camera runs.
    camera.requestAccessAndStart();
    ASSERT_TRUE(camera.isRunning());
    source.deliver(FakeCameraSource::asymmetricPattern());
    QImage image = render(pane, {660, 170});
    ASSERT_TRUE(image.save(outputPath("mirror-running.png")));
    // The camera's left (red) shows on the right of the picture.
    QImage picture = MirrorView::mirroredFill(FakeCameraSource::asymmetricPattern(), QSize(200, 150));
    // The picture is 200 wide, so x = 190 is near its right edge and x = 10 near its left, both at
    // half height. Without mirroring, the red and blue would be found the other way round.
    EXPECT_GT(qRed(picture.pixel(190, 75)), 150);
    EXPECT_GT(qBlue(picture.pixel(10, 75)), 150);
    // qGray reaches 255 only when red, green and blue are all 255, so this point has to be pure
    // white.
    EXPECT_EQ(qGray(picture.pixel(180, 25)), 255);  // the white block, top right now
}

}  // namespace
}  // namespace brimlet::test
