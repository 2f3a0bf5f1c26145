#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPushButton>

#include "app/settings/PermissionRow.h"
#include "app/settings/PermissionsSettings.h"
#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "platform/Platform.h"
#include "platform/linux/FreedesktopNotificationCenter.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

// A notification daemon of the test's own: it only owns the name.
class NotificationDaemon {
public:
    explicit NotificationDaemon(const std::string& address)
        : connection_(QDBusConnection::connectToBus(QString::fromStdString(address), "fake-daemon")) {
        owned_ = connection_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~NotificationDaemon() {
        connection_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus("fake-daemon");
    }
    bool owned() const { return owned_; }

private:
    QDBusConnection connection_;
    bool owned_ = false;
};

TEST(PermissionsPane, RowsTellTheTruthOfThisDesktop) {
    // A bus that can start no daemon (the machine may install some).
    TempDir services;
    PrivateSessionBus bus("BRIMLET_TEST_PERMISSIONS_BUS", services.path());
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
    PlatformFakes fakes;
    Platform::setNotifications(std::make_unique<FreedesktopNotificationCenter>(
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("permissions"))));
    TempDir devices;
    PermissionsSettings::deviceFolder() = devices.path();
    Preferences prefs(std::make_shared<MemoryDefaultsStore>());
    PermissionsSettings pane(prefs, nullptr, nullptr, nullptr);
    pane.show();
    QCoreApplication::processEvents();

    // No daemon owns the name: not allowed, and asking does nothing harmful.
    PermissionRow* notifications = pane.row("Notifications");
    ASSERT_TRUE(notifications);
    EXPECT_EQ(notifications->status(), "Allow\u2026");
    notifications->button()->click();
    {
        NotificationDaemon daemon(bus.address());
        ASSERT_TRUE(daemon.owned());
        pane.update();
        EXPECT_EQ(notifications->status(), "Allowed");
        EXPECT_FALSE(notifications->button()->isVisible());
    }
    pane.update();
    EXPECT_EQ(notifications->status(), "Allow\u2026");

    // No video device: the camera row offers nothing to allow.
    EXPECT_EQ(pane.row("Camera")->status(), "");
    // Synthetic input follows the XTest extension: none on the offscreen platform.
    EXPECT_EQ(pane.row("Accessibility")->status(), "Allow\u2026");
    // Nothing refuses a player's control here.
    EXPECT_EQ(pane.row("Automation (Spotify, GNOME Music)")->status(), "Allowed");
    // Without the calendar service the folder counts as unreadable.
    EXPECT_EQ(pane.row("Calendars")->status(), "Open Settings");
    PermissionsSettings::deviceFolder() = "/dev";
    Platform::setNotifications(nullptr);
    QDBusConnection::disconnectFromBus(QStringLiteral("permissions"));
}

TEST(PermissionsPane, AGrantedRowNeverShowsAButton) {
    PermissionRow row;
    row.setModel({"Camera", "camera", true, "", [] {}, [] {}});
    EXPECT_EQ(row.status(), "Allowed");
    EXPECT_TRUE(row.button()->isHidden());
    row.setModel({"Camera", "camera", false, "", {}, [] {}});
    EXPECT_EQ(row.status(), "Open Settings");
    row.setModel({"Camera", "camera", false, "", [] {}, [] {}});
    EXPECT_EQ(row.status(), "Allow\u2026");
}

}  // namespace
}  // namespace brimlet::test
