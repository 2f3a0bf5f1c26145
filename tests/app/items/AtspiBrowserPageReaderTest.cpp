// The accessibility-bus reader against a real session bus of the test's
// own: with the desktop's accessibility bus (at-spi2-core, started on
// demand as on a desktop) and without it.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

#include "platform/linux/AtspiBrowserPageReader.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

// Milliseconds. qWaitFor returns as soon as its condition holds, so the long limit costs time only
// in a run that fails.
constexpr int kWait = 20000;

// Blocks for up to ten seconds. A call that fails or times out also gives false, so false alone
// does not tell a switch that is off from a bus that did not answer.
bool statusEnabled() {
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")});
    QDBusMessage answer = QDBusConnection::sessionBus().call(get, QDBus::Block, 10000);
    // Properties.Get wraps its result in a variant, which has to be opened before the boolean can
    // be read. value(0) on an empty argument list yields an invalid QVariant, which ends up as
    // false.
    return answer.type() == QDBusMessage::ReplyMessage &&
           answer.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

// Plays the part of another program changing the setting. The ASSERT leaves only this helper when
// the call fails; the calling test goes on to its next line.
void setStatusEnabled(bool enabled) {
    QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Set"));
    // Set expects a variant as its third argument. A bare bool would give the message another
    // signature, hence the QDBusVariant.
    set.setArguments(
        {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(enabled))});
    ASSERT_EQ(QDBusConnection::sessionBus().call(set, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
}

// An available reader gives the empty string, which lets the result be compared and printed
// without a check.
std::string reasonOf(const AtspiBrowserPageReader& reader) {
    return reader.unavailableReason().value_or("");
}

TEST(AtspiBrowserPageReader, WithoutTheAccessibilityBusItSaysWhatIsMissing) {
    TempDir services;  // activates nothing
    PrivateSessionBus bus("DBUS_SESSION_BUS_ADDRESS", services.path());
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
    AtspiBrowserPageReader reader;
    // The wait runs the event loop, so a reason that is found only after the constructor returns
    // still counts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return reasonOf(reader) == AtspiBrowserPageReader::noAccessibilityBusReason; }, kWait))
        << reasonOf(reader);
    EXPECT_FALSE(reader.canTurnOnReading());
}

TEST(AtspiBrowserPageReader, AccessibilityTurnedOnHereOrElsewhereMakesPagesReadable) {
    if (!std::filesystem::exists("/usr/share/dbus-1/services/org.a11y.Bus.service"))
        GTEST_SKIP() << "at-spi2-core is not installed";
    PrivateSessionBus bus;  // the standard services: the accessibility bus starts on demand
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
    AtspiBrowserPageReader reader;
    int changes = 0;
    reader.onAvailabilityChanged = [&] { ++changes; };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return reasonOf(reader) == AtspiBrowserPageReader::accessibilityOffReason; }, kWait))
        << reasonOf(reader);
    EXPECT_TRUE(reader.canTurnOnReading());
    // This has to come before statusEnabled(): that call is addressed to org.a11y.Bus, and the
    // session bus starts an activatable service when a message is sent to it. Asked afterwards,
    // the name could be registered because of the test itself.
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")))
        << "asking must not start the accessibility bus";
    EXPECT_FALSE(statusEnabled());

    // Empty until the callback runs, which keeps "no answer yet" apart from an answer of false.
    std::optional<bool> turnedOn;
    reader.turnOnReading([&](bool done) { turnedOn = done; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return turnedOn.has_value(); }, kWait));
    EXPECT_TRUE(*turnedOn);
    EXPECT_FALSE(reader.unavailableReason());
    EXPECT_TRUE(statusEnabled()) << "the desktop's own switch, which browsers follow";

    // Turned off elsewhere (the desktop's settings): followed.
    int before = changes;
    setStatusEnabled(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.unavailableReason().has_value(); }, kWait));
    // Compared with the count taken just before the switch went off, because turning reading on
    // may already have raised it.
    EXPECT_GT(changes, before);
    setStatusEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.unavailableReason().has_value(); }, kWait));
}

}  // namespace
}  // namespace brimlet::test
