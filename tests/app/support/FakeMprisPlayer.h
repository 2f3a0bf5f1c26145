#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace brimlet::test {

// An MPRIS 2 player of the test's own, on a connection of its own to the
// session bus (or the bus at `address`): its properties are plain fields,
// its method calls are recorded, and it can be made to hang.
class FakeMprisPlayer : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit FakeMprisPlayer(const QString& suffix, const QString& address = {});
    ~FakeMprisPlayer() override;
    bool isRegistered() const { return registered_; }
    QString busName() const { return QStringLiteral("org.mpris.MediaPlayer2.") + suffix_; }

    // The track: metadata keys as MPRIS names them.
    void setTrack(const QString& title, const QStringList& artists, const QString& album, qlonglong lengthMicroseconds,
                  const QString& artUrl = {}, const QString& trackID = QStringLiteral("/org/mpris/track/1"));
    // Announces the changed properties (PropertiesChanged).
    void announce();

    QString playbackStatus = QStringLiteral("Playing");
    QVariantMap metadata;
    // Sent as Metadata instead of `metadata` when set: a player that sends another D-Bus type.
    QVariant metadataAs;
    qlonglong position = 0;  // µs
    double rate = 1.0;
    QString desktopEntry;
    bool canRaise = true;
    // Answers nothing while set: a hung player.
    bool hang = false;

    QStringList calls;  // "Next", "SetPosition /org/mpris/track/1 42000000", …
    int propertyReads = 0;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QVariantMap playerProperties() const;
    QVariantMap rootProperties() const;

    QString suffix_;
    QString connectionName_;
    QDBusConnection bus_;
    bool registered_ = false;
};

}  // namespace brimlet::test
