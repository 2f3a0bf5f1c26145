/*
 * Plays an MPRIS player through one virtual object that answers property reads and method calls by
 * hand. Replies are built from the public fields at the moment of the request, so a changed field
 * shows in the next read, but clients are notified only when announce() is called. Method calls
 * are recorded in `calls` and change no field: PlayPause, for one, leaves playbackStatus alone.
 */
#include "support/FakeMprisPlayer.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace brimlet::test {

namespace {
const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// `name` is Qt's name for the connection inside this process, not the name owned on the bus. An
// empty address means the session bus.
QDBusConnection connectBus(const QString& address, const QString& name) {
    return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                             : QDBusConnection::connectToBus(address, name);
}
}  // namespace

// The suffix goes into both names: "one" gives the connection fake-mpris-one and the service
// org.mpris.MediaPlayer2.one. Two players alive at once therefore need different suffixes.
FakeMprisPlayer::FakeMprisPlayer(const QString& suffix, const QString& address)
    : suffix_(suffix),
      connectionName_(QStringLiteral("fake-mpris-") + suffix),
      bus_(connectBus(address, connectionName_)) {
    registered_ = bus_.registerVirtualObject(path, this) && bus_.registerService(busName());
}

FakeMprisPlayer::~FakeMprisPlayer() {
    bus_.unregisterService(busName());
    bus_.unregisterObject(path);
    QDBusConnection::disconnectFromBus(connectionName_);
}

void FakeMprisPlayer::setTrack(const QString& title, const QStringList& artists, const QString& album,
                               qlonglong lengthMicroseconds, const QString& artUrl, const QString& trackID) {
    // The whole map is replaced, so nothing of the previous track remains. An empty artUrl leaves
    // the key out instead of sending an empty string, and trackID has to be a valid D-Bus object
    // path.
    metadata = {{QStringLiteral("xesam:title"), title},
                {QStringLiteral("xesam:artist"), artists},
                {QStringLiteral("xesam:album"), album},
                {QStringLiteral("mpris:length"), lengthMicroseconds},
                {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackID))}};
    if (!artUrl.isEmpty()) metadata.insert(QStringLiteral("mpris:artUrl"), artUrl);
}

// A valid metadataAs replaces the whole Metadata value, whatever its type, and `metadata` is then
// not sent at all.
QVariantMap FakeMprisPlayer::playerProperties() const {
    return {{QStringLiteral("PlaybackStatus"), playbackStatus},
            {QStringLiteral("Metadata"), metadataAs.isValid() ? metadataAs : QVariant(metadata)},
            {QStringLiteral("Position"), position},
            {QStringLiteral("Rate"), rate},
            {QStringLiteral("CanGoNext"), true},
            {QStringLiteral("CanGoPrevious"), true},
            {QStringLiteral("CanPlay"), true},
            {QStringLiteral("CanPause"), true},
            {QStringLiteral("CanSeek"), true},
            {QStringLiteral("CanControl"), true}};
}

QVariantMap FakeMprisPlayer::rootProperties() const {
    return {{QStringLiteral("Identity"), suffix_},
            {QStringLiteral("DesktopEntry"), desktopEntry},
            {QStringLiteral("CanRaise"), canRaise},
            {QStringLiteral("CanQuit"), false}};
}

void FakeMprisPlayer::announce() {
    QDBusMessage signal = QDBusMessage::createSignal(path, propertiesInterface, QStringLiteral("PropertiesChanged"));
    // Every player property is sent, changed or not, and the list of invalidated names stays
    // empty.
    signal << playerInterface << playerProperties() << QStringList();
    bus_.send(signal);
}

// Describes only methods, no properties. The argument types of SetPosition, an object path and a
// 64-bit integer, are the ones handleMessage reads.
QString FakeMprisPlayer::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.mpris.MediaPlayer2\"><method name=\"Raise\"/></interface>"
        "<interface name=\"org.mpris.MediaPlayer2.Player\"><method name=\"Next\"/><method name=\"Previous\"/>"
        "<method name=\"PlayPause\"/><method name=\"SetPosition\"><arg type=\"o\" direction=\"in\"/>"
        "<arg type=\"x\" direction=\"in\"/></method></interface>");
}

bool FakeMprisPlayer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    if (message.interface() == propertiesInterface) {
        // Counted before the hang check, so a test can see that a read reached the player even
        // though it got no answer.
        ++propertyReads;
        if (hang) return true;  // never answers: the caller's timeout must save it
        QString interface = args.value(0).toString();
        // Any interface name other than the root one, even an empty one, selects the player's
        // properties.
        QVariantMap properties = interface == rootInterface ? rootProperties() : playerProperties();
        if (member == QStringLiteral("GetAll")) {
            connection.send(message.createReply(QVariant::fromValue(properties)));
            return true;
        }
        if (member == QStringLiteral("Get")) {
            QVariant value = properties.value(args.value(1).toString());
            // Get has to return a D-Bus variant, hence the extra wrapper; without it the bare type
            // of the value would be sent.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        // Set ends up here, so fields can only be changed by the test itself, not over the bus.
        return false;
    }
    QString call = member;
    if (member == QStringLiteral("SetPosition"))
        call += QStringLiteral(" ") + args.value(0).value<QDBusObjectPath>().path() + QStringLiteral(" ") +
                QString::number(args.value(1).toLongLong());
    // Recorded before hanging or refusing, so calls that got no answer or an error are listed as
    // well.
    calls << call;
    // Returning true marks the call as handled, which keeps QtDBus from sending an error of its
    // own, so the caller is left waiting.
    if (hang) return true;
    if (member == QStringLiteral("Raise") && !canRaise) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"), call));
        return true;
    }
    // Any other member gets an empty success reply, even one that introspect does not list.
    connection.send(message.createReply());
    return true;
}

}  // namespace brimlet::test
