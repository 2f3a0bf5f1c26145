/*
 * Exercises the notification center over D-Bus, mostly against an in-process daemon that claims
 * the notification name on the session bus and records what it receives. The tests post through
 * the center, let the Qt event loop run until the calls have arrived, and then compare the
 * recorded fields. Two tests start buses of their own and hand the center a named connection, to
 * cover a daemon that is started on demand and a name that nobody can provide.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>
#include <QVariantMap>
#include <filesystem>

#include "platform/linux/FreedesktopNotificationCenter.h"
#include "support/OnDemandNotificationDaemon.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

// A notification daemon on the private session bus, on a connection of its
// own, that records every Notify call.
class FakeNotificationDaemon : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString app;
        QString summary;
        QString body;
        QVariantMap hints;
    };

    // The daemon's capabilities; the freedesktop one lists none by default.
    QStringList capabilities;

    // The object is registered before the name is claimed, so a caller that finds the name owned
    // also finds the object at its path.
    FakeNotificationDaemon() : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-daemon")) {
        connection_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                   QDBusConnection::ExportScriptableSlots);
        // False when something else already owns the name, such as a desktop's own daemon. Tests
        // assert owned() first, as their notifications would otherwise go elsewhere.
        owned_ = connection_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    // Gives up both the bus name and the connection name, so the next instance in this process can
    // claim them again, as the second pass of the markup test does.
    ~FakeNotificationDaemon() override {
        connection_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus("fake-daemon");
    }
    bool owned() const { return owned_; }
    std::vector<Call> calls;

public Q_SLOTS:
    // ExportScriptableSlots exports only slots marked Q_SCRIPTABLE; without the mark a caller gets
    // an unknown-method error.
    Q_SCRIPTABLE QStringList GetCapabilities() { return capabilities; }
    Q_SCRIPTABLE uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
                             const QStringList&, const QVariantMap& hints, int) {
        calls.push_back({app, summary, body, hints});
        // Taken after the push, so the first id is 1; 0 is not a valid notification id.
        return static_cast<uint>(calls.size());
    }

private:
    QDBusConnection connection_;
    bool owned_ = false;
};

TEST(FreedesktopNotificationCenter, SendsTitleBodyAndTheSoundHint) {
    if (!sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    FakeNotificationDaemon daemon;
    ASSERT_TRUE(daemon.owned());
    FreedesktopNotificationCenter center;
    ASSERT_TRUE(center.isAvailable());

    center.post("Reminder", "Call Sam", true);
    center.post("Focus session complete", "25 min \u00B7 Deep work", false);
    // The daemon lives in this thread, so its slot runs only while the event loop does; a plain
    // sleep would leave calls empty. ASSERT guards the indexing below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return daemon.calls.size() == 2; }, 5000));

    EXPECT_EQ(daemon.calls[0].app, QStringLiteral("BrimletBrimlet"));
    EXPECT_EQ(daemon.calls[0].summary, QStringLiteral("Reminder"));
    EXPECT_EQ(daemon.calls[0].body, QStringLiteral("Call Sam"));
    EXPECT_EQ(daemon.calls[0].hints.value(QStringLiteral("sound-name")).toString(),
              QStringLiteral("message-new-instant"));
    // The sound flag picks one of two hints: true names a sound and leaves suppress-sound out,
    // false sets suppress-sound.
    EXPECT_FALSE(daemon.calls[0].hints.contains(QStringLiteral("suppress-sound")));

    EXPECT_EQ(daemon.calls[1].body, QString::fromUtf8("25 min \u00B7 Deep work"));
    EXPECT_TRUE(daemon.calls[1].hints.value(QStringLiteral("suppress-sound")).toBool());
}

// Agents' output is text: a daemon that reads bodies as markup gets it escaped.
TEST(FreedesktopNotificationCenter, EscapesBodiesForADaemonThatReadsMarkup) {
    if (!sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    const std::string body = "Run <b>rm</b> & \"echo\" <a href='x'>";
    for (bool markup : {false, true}) {
        FakeNotificationDaemon daemon;
        ASSERT_TRUE(daemon.owned());
        // Set before the center exists, so it sees this list whenever it asks for the
        // capabilities.
        if (markup) daemon.capabilities = {QStringLiteral("body"), QStringLiteral("body-markup")};
        FreedesktopNotificationCenter center;
        center.post("Claude needs permission \u00B7 <site>", body, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return daemon.calls.size() == 1; }, 5000));
        EXPECT_EQ(daemon.calls[0].body,
                  markup ? QStringLiteral("Run &lt;b&gt;rm&lt;/b&gt; &amp; &quot;echo&quot; &lt;a href='x'&gt;")
                         : QString::fromStdString(body));
        // The summary keeps its angle brackets in both passes; only the body is escaped.
        EXPECT_EQ(daemon.calls[0].summary, QString::fromUtf8("Claude needs permission \u00B7 <site>"));
    }
}

// Most daemons are not running until the first Notify starts them through
// their service file: that is a daemon to post to, not a missing one.
TEST(FreedesktopNotificationCenter, PostsToADaemonTheBusStartsOnDemand) {
    OnDemandNotificationDaemon bus(BRIMLET_NOTIFICATION_DAEMON, "BRIMLET_TEST_ON_DEMAND_BUS");
    ASSERT_TRUE(bus.running());
    {
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("on-demand"));
        ASSERT_TRUE(connection.isConnected());
        // Nothing owns the name yet, so a delivered notification can only come from the bus
        // starting the daemon.
        ASSERT_FALSE(connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")));

        FreedesktopNotificationCenter center(connection);
        EXPECT_TRUE(center.isAvailable());
        center.post("Reminder", "Call Sam", true);
        // The long limit leaves room for a whole process to start.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bus.logged().empty(); }, 20000));
        EXPECT_EQ(bus.logged(), "Reminder\tCall Sam\n");
    }
    // Comes after the inner scope, so the center and the local handle are gone before the named
    // connection is closed.
    QDBusConnection::disconnectFromBus(QStringLiteral("on-demand"));
}

TEST(FreedesktopNotificationCenter, UnavailableWhenNothingOwnsOrCanStartTheName) {
    TempDir services;  // a service folder without a notification daemon
    PrivateSessionBus bus("BRIMLET_TEST_EMPTY_BUS", services.path());
    ASSERT_TRUE(bus.running());
    {
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("no-daemon"));
        ASSERT_TRUE(connection.isConnected());
        EXPECT_FALSE(FreedesktopNotificationCenter(connection).isAvailable());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("no-daemon"));
}

}  // namespace
}  // namespace brimlet::test

#include "FreedesktopNotificationsTest.moc"
