// The status icon in front of a real StatusNotifierItem host: xfce4-panel,
// started on the test's display with its default configuration.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <xcb/xcb.h>

#include "app/kit/TrayAvailability.h"
#include "app/shell/AppServices.h"
#include "app/shell/StatusItemController.h"
#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/AppProcess.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";

// Reads the list of items from the watcher on the session bus. With no watcher there, the property
// is an invalid QVariant and the result an empty list, so callers can poll this without checking
// for the service first. The call blocks, which works because the watcher lives in the panel's
// process and not on this thread.
QStringList registeredItems() {
    QDBusInterface watcher(QString::fromLatin1(watcherName), QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.kde.StatusNotifierWatcher"));
    return watcher.property("RegisteredStatusNotifierItems").toStringList();
}

TEST(TrayHost, TheItemShowsInARealPanelByItsSymbolicNameAndAClickOpensItsMenu) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X server";
    const std::string panel = "/usr/bin/xfce4-panel";
    const std::string xfconfd = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd";
    if (!std::filesystem::exists(panel) || !std::filesystem::exists(xfconfd)) GTEST_SKIP() << "no xfce4-panel";
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    // A bus name has one owner at a time. With another host already holding it, the waits below
    // would succeed without the panel started here.
    ASSERT_FALSE(bus.interface()->isServiceRegistered(QString::fromLatin1(watcherName)).value())
        << "another tray host runs on this bus";

    TempDir config;
    // XDG_CONFIG_HOME points both processes at this temporary directory, so the panel runs on a
    // copy of the system default and leaves the user's own settings alone. Declared before the
    // processes, the directory also outlives them.
    writeFile(config / "xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml",
              readFile("/etc/xdg/xfce4/panel/default.xml"));
    std::map<std::string, std::optional<std::string>> env{{"XDG_CONFIG_HOME", config.path().string()}};
    AppProcess settings(xfconfd, {}, env);
    // The panel reads its settings through xfconfd, so that service must own its bus name before
    // the panel starts.
    ASSERT_TRUE(waitUntil([] { return busNameHasOwner("org.xfce.Xfconf"); }, std::chrono::seconds(20)))
        << settings.log();
    // The host comes first, as on a desktop that starts its panel before the
    // application (Qt picks the kind of tray once per process).
    AppProcess host(panel, {}, env);
    ASSERT_TRUE(QTest::qWaitFor([&] { return busNameHasOwner(watcherName); }, 30000)) << host.log();
    TrayAvailability tray([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Asks again on each round, so this wait depends on the tray being there and not on a
            // change being noticed. The wait after the panel stops does not call recheck() and so
            // tests the noticing itself.
            tray.recheck();
            return tray.isAvailable();
        },
        30000))
        << host.log();

    PlatformFakes fakes;
    Preferences prefs{std::make_shared<MemoryDefaultsStore>()};
    TempDir data;
    AppServices services{prefs, BrimletDataStore(JSONFileStore(data.path()))};
    StatusItemController controller{services, {}};
    controller.setVisible(true);
    // Registration goes through the bus to the panel's process, so the item appears some time
    // after setVisible().
    ASSERT_TRUE(QTest::qWaitFor([&] { return !registeredItems().isEmpty(); }, 20000)) << host.log();

    // The host looks the icon up by its name; the item answers a click.
    QString item = registeredItems().front();
    // An entry is the service name followed by the object path, so ":1.42/StatusNotifierItem"
    // gives ":1.42". Without a slash, section() returns the whole text.
    QString service = item.section(QLatin1Char('/'), 0, 0);
    // Asked from a connection of its own and without blocking: the item
    // answers on this very thread.
    QDBusConnection probe = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host-probe"));
    QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconName");
    QDBusPendingCall pending = probe.asyncCall(get);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000));
    // A failed call leaves a default value here, which becomes an empty string and fails the
    // comparison below.
    QDBusPendingReply<QDBusVariant> iconName = pending;
    EXPECT_EQ(iconName.value().variant().toString(), QStringLiteral("app.brimletbrimlet-symbolic"));
    QDBusMessage activate = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
    // Activate takes two integers, the screen position of the click. Its reply is not awaited; the
    // menu becoming visible is the proof that it arrived.
    activate << 200 << 10;
    probe.asyncCall(activate);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.menu()->isVisible(); }, 10000));
    controller.menu()->hide();

    // The host goes: the desktop shows no tray again.
    host.stop(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray.isAvailable(); }, 30000));
    settings.stop(SIGTERM);
    // Qt holds a named connection until it is dropped by name; otherwise it would stay registered
    // after the test.
    QDBusConnection::disconnectFromBus(QStringLiteral("host-probe"));
}

TEST(TrayHost, AnXEmbedTrayIsNoticedWhenItTakesItsSelectionWithoutPolling) {
    // An XEmbed tray of the test's own: a window that takes the screen's
    // tray selection, then lets it go.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X server";
    int screenNumber = 0;
    // A connection of its own makes the test a separate X client, as a real tray would be. The
    // null name means the display in DISPLAY, and the call also fills in the default screen's
    // number.
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    ASSERT_FALSE(xcb_connection_has_error(c));
    // Each screen has its own tray selection; screen 0 gives "_NET_SYSTEM_TRAY_S0".
    std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
    // The 0 before the length is only_if_exists: the atom is created when no client has used the
    // name yet, as can happen on a display without a tray.
    auto* atomReply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    ASSERT_TRUE(atomReply);
    xcb_atom_t selection = atomReply->atom;
    std::free(atomReply);
    auto owned = [&] {
        auto* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
        // A missing reply counts as no owner. The reply belongs to the caller and is freed either
        // way, since free() accepts null.
        bool has = r && r->owner != XCB_NONE;
        std::free(r);
        return has;
    };
    ASSERT_FALSE(owned()) << "another tray runs on this display";

    int asked = 0;
    TrayAvailability tray([&] {
        ++asked;
        return owned();
    });
    // With polling ruled out here, the two changes below can be noticed through X events alone.
    // The counter serves the failure message, showing whether the tray was asked again at all.
    EXPECT_FALSE(tray.polls()) << "the X server reports the tray's coming and going";
    EXPECT_FALSE(tray.isAvailable());

    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t window = xcb_generate_id(c);
    // The window is there to own the selection, so it is 1 by 1, input only and left unmapped. An
    // input-only window must have depth 0 and no border.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    // xcb buffers requests. Without the flush the server might not see the new owner, and so would
    // send no event for the tray to notice.
    xcb_flush(c);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.isAvailable(); }, 20000)) << "asked " << asked << " times";

    // The X server clears a selection when its owner window is destroyed, so this stands for a
    // tray that exits without giving the selection up first.
    xcb_destroy_window(c, window);  // the tray quits
    xcb_flush(c);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray.isAvailable(); }, 20000));
    xcb_disconnect(c);
}

}  // namespace
}  // namespace brimlet::test
