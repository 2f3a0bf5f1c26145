// The running application with players of the test's own on its session
// bus: what plays reaches the closed panel with its cover, a new track raises
// its peek, and nothing ever starts a player.
#include <gtest/gtest.h>
#include <signal.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstring>

#include "support/AppProcess.h"
#include "support/FakeMprisPlayer.h"
#include "support/TestSupport.h"
#include "support/X11PanelShape.h"

namespace brimlet::test {
namespace {

// Waits with the test's own event loop running, so its players answer.
bool pumpUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
    // The condition is tested before the clock, so one that already holds succeeds without running
    // the loop. With a condition that never holds, the call is a plain pause: `pumpUntil([] {
    // return false; }, 400)` keeps the players answering for about 400 ms, and its false result is
    // ignored.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        // Returns early once no events are pending; the 20 ms only caps a busy round, so the
        // condition is looked at again often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Serves one PNG cover over HTTP and counts the requests.
class CoverServer : public QTcpServer {
public:
    CoverServer() {
        QImage image(120, 120, QImage::Format_RGB32);
        image.fill(QColor(40, 200, 120));
        QPainter p(&image);
        p.fillRect(30, 30, 60, 60, QColor(20, 90, 60));
        p.end();
        // The buffer writes straight into the member, which outlives it: each response sends these
        // bytes and takes its Content-Length from their size.
        QBuffer buffer(&png_);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Port 0 lets the system pick a free one, so parallel runs don't collide. url() reads the
        // chosen port back and is useful only after this call.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained until
            // it returns null.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The blank line ends an HTTP request head. Neither method nor path is looked
                    // at: whatever is asked for gets the same cover.
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    ++requests;
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(png_.size()) + "\r\n\r\n" + png_);
                    // Closes only after the queued bytes are written, so the cover isn't cut
                    // short.
                    socket->disconnectFromHost();
                });
                // Deferred deletion, because the socket is still emitting its own signal at this
                // point. Its readyRead handler goes with it.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/cover.png").arg(serverPort()); }
    int requests = 0;

private:
    QByteArray png_;
};

// One X connection for moving the pointer and reading the panel's shape. xcb_connect gives back an
// object even when it fails, so the error check and the disconnect are valid either way; after a
// failure root stays 0 and the test skips before using it.
struct Display {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = 0;
    Display() {
        if (!xcb_connection_has_error(c)) root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~Display() { xcb_disconnect(c); }
    QSize panelShape(pid_t pid) { return test::panelShape(c, pid); }
    void pointer(int x, int y) {
        // Detail 0 makes the motion absolute, in root window coordinates. XCB only queues the
        // request, hence the flush that follows.
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
        xcb_flush(c);
    }
    int width() { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->width_in_pixels; }
};

TEST(NowPlayingX11, AFakePlayerDrivesTheClosedPanel) {
    Display x;
    if (xcb_connection_has_error(x.c)) GTEST_SKIP() << "no X display";
    TempDir home;
    TempDir services;
    // The bus runs a service file's Exec line when someone calls a name that has no owner. Here
    // that would be `touch`, so any attempt to start this player leaves a file behind.
    std::filesystem::path marker = services / "spotify-was-started";
    writeFile(services / "org.mpris.MediaPlayer2.spotify.service",
              "[D-BUS Service]\nName=org.mpris.MediaPlayer2.spotify\nExec=/usr/bin/touch " + marker.string() + "\n");
    // Started after the service file is written, so the entry is there when the daemon reads its
    // directory.
    PrivateSessionBus bus("BRIMLET_TEST_PLAYER_BUS", services.path());
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
    QString address = QString::fromStdString(bus.address());

    CoverServer covers;
    FakeMprisPlayer alpha(QStringLiteral("alpha"), address);
    FakeMprisPlayer beta(QStringLiteral("beta"), address);
    // MPRIS counts in microseconds: 240'000'000 is a track of four minutes, and the position below
    // is 30 seconds into it. Only this player offers a cover, so a request at the cover server
    // comes from its track.
    alpha.setTrack(QStringLiteral("Northern Lights"), {QStringLiteral("Aurora Quartet")}, QStringLiteral("Skies"),
                   240'000'000, covers.url());
    alpha.position = 30'000'000;
    beta.setTrack(QStringLiteral("Second Player"), {QStringLiteral("Someone")}, QString(), 100'000'000);

    std::filesystem::create_directories(home / "config/BrimletBrimlet");
    // Has to be on disk before the application starts, since it is started with this directory as
    // its configuration home.
    writeFile(home / "config/BrimletBrimlet/app.brimletbrimlet.json",
              R"({"hasLaunchedBefore": true, "hotkeyToggle": null, "hotkeyClipboard": null})");
    // Parks the pointer away from the top edge. Hovering would widen the closed shape by itself
    // and pass for the effect of a playing track.
    x.pointer(x.width() / 2, 700);
    // Every directory points into the temporary home and the session bus is the private one, so
    // the desktop's own settings and players stay out of the test. The system bus address leads to
    // no socket, and xcb is forced because the shape is read through the X server.
    AppProcess app({}, {{"HOME", home.path().string()},
                        {"XDG_CONFIG_HOME", (home / "config").string()},
                        {"XDG_DATA_HOME", (home / "data").string()},
                        {"BRIMLETBRIMLET_DATA_DIR", (home / "data").string()},
                        {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                        {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket"},
                        {"QT_QPA_PLATFORM", "xcb"}});

    // The player is read and its cover fetched; the closed shape widens for it.
    ASSERT_TRUE(pumpUntil([&] { return alpha.propertyReads > 0 && covers.requests > 0; })) << app.log();
    // 202 is the idle closed width, 190 + 2 * 6, so anything wider is room made for the player.
    ASSERT_TRUE(pumpUntil([&] { return x.panelShape(app.pid()).width() > 202; })) << app.log();
    // The baseline for the peek: the next check asks only for more height than this, not for an
    // exact size.
    QSize playing = x.panelShape(app.pid());

    // A new track raises its peek: the caption lowers the shape.
    alpha.setTrack(QStringLiteral("Second Song"), {QStringLiteral("Aurora Quartet")}, QStringLiteral("Skies"),
                   200'000'000, covers.url(), QStringLiteral("/org/mpris/track/2"));
    alpha.announce();
    EXPECT_TRUE(pumpUntil([&] { return x.panelShape(app.pid()).height() > playing.height(); })) << app.log();
    // Gives the peek time to settle before the picture, which is saved for a look and not compared
    // with anything.
    pumpUntil([] { return false; }, 400);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QDir().mkpath(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/services"));
        screen->grabWindow(0, x.width() / 2 - 300, 0, 600, 120)
            .save(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/services/x11-track-peek.png"));
    }

    // Opened on the home tab, the media widget shows the track and its cover.
    std::map<std::string, std::optional<std::string>> env{{"HOME", home.path().string()},
                                                          {"XDG_CONFIG_HOME", (home / "config").string()},
                                                          {"XDG_DATA_HOME", (home / "data").string()},
                                                          {"BRIMLETBRIMLET_DATA_DIR", (home / "data").string()},
                                                          {"DBUS_SESSION_BUS_ADDRESS", bus.address()}};
    // A second run of the executable passes the command to the running application and exits. It
    // gets the same home, data directory and bus, so that both runs share one environment.
    EXPECT_EQ(runProcess(BRIMLET_EXECUTABLE, {"--open", "home"}, {}, env).status, 0);
    // 200 lies between the closed height of 24 and the open height of 244, so it tells the two
    // states apart without waiting for the last frame of the animation.
    EXPECT_TRUE(pumpUntil([&] { return x.panelShape(app.pid()).height() > 200; })) << app.log();
    pumpUntil([] { return false; }, 800);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0, x.width() / 2 - 400, 0, 800, 300)
            .save(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/services/x11-home-playing.png"));
    EXPECT_EQ(runProcess(BRIMLET_EXECUTABLE, {"--close"}, {}, env).status, 0);
    // Passes as soon as the shape drops below the same threshold, even while it is still closing.
    EXPECT_TRUE(pumpUntil([&] { return x.panelShape(app.pid()).height() < 200; })) << app.log();

    // Every player stops: the shape goes back, and asking the named players
    // never started the one that is not running.
    alpha.playbackStatus = QStringLiteral("Stopped");
    beta.playbackStatus = QStringLiteral("Stopped");
    alpha.announce();
    beta.announce();
    // Up to 214 is accepted: the idle 202 plus the 12 that hovering adds to the closed shape.
    EXPECT_TRUE(pumpUntil([&] { return x.panelShape(app.pid()).width() <= 202 + 12; })) << app.log();
    // An absence can't be waited for, so a late start gets two seconds to leave its marker before
    // the file is looked for.
    pumpUntil([] { return false; }, 2000);
    EXPECT_FALSE(std::filesystem::exists(marker));
    // Asked to terminate, the application has to shut down in order and report 0, not die from the
    // signal.
    EXPECT_EQ(app.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace brimlet::test
