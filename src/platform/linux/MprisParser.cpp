#include "platform/linux/MprisParser.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <cmath>

namespace brimlet::MprisParser {

namespace {

QVariant unwrap(QVariant value) {
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

std::string text(const QVariant& raw) {
    QVariant value = unwrap(raw);
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path().toStdString();
    if (value.metaType().id() != QMetaType::QString) return {};
    return value.toString().toStdString();
}

std::vector<std::string> texts(const QVariant& raw) {
    QVariant value = unwrap(raw);
    std::vector<std::string> list;
    if (value.metaType().id() == QMetaType::QString) {
        list.push_back(value.toString().toStdString());
    } else if (value.metaType().id() == QMetaType::QStringList) {
        for (const QString& item : value.toStringList()) list.push_back(item.toStdString());
    } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        for (const QString& item : qdbus_cast<QStringList>(value.value<QDBusArgument>()))
            list.push_back(item.toStdString());
    }
    return list;
}

double finiteNonNegative(double value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

}  // namespace

QVariantMap map(const QVariant& raw) {
    QVariant value = unwrap(raw);
    if (value.metaType().id() == QMetaType::QVariantMap) return value.toMap();
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return {};
}

double seconds(const QVariant& raw) {
    QVariant value = unwrap(raw);
    switch (value.metaType().id()) {
        case QMetaType::LongLong:
            return finiteNonNegative(static_cast<double>(value.toLongLong()) / 1e6);
        case QMetaType::ULongLong:
            return finiteNonNegative(static_cast<double>(value.toULongLong()) / 1e6);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
            return finiteNonNegative(value.toDouble() / 1e6);
        case QMetaType::Double:
            return finiteNonNegative(value.toDouble() / 1e6);
        default:
            return 0;
    }
}

MediaPlayerSnapshot snapshot(const std::string& busName, const QVariantMap& player, Date readAt) {
    MediaPlayerSnapshot s;
    s.busName = busName;
    std::string status = text(player.value(QStringLiteral("PlaybackStatus")));
    s.isPlaying = status == "Playing";
    s.isPaused = status == "Paused";
    QVariantMap metadata = map(player.value(QStringLiteral("Metadata")));
    s.title = text(metadata.value(QStringLiteral("xesam:title")));
    s.artists = texts(metadata.value(QStringLiteral("xesam:artist")));
    s.album = text(metadata.value(QStringLiteral("xesam:album")));
    s.duration = seconds(metadata.value(QStringLiteral("mpris:length")));
    std::string art = text(metadata.value(QStringLiteral("mpris:artUrl")));
    if (!art.empty()) s.artworkURL = art;
    s.trackID = text(metadata.value(QStringLiteral("mpris:trackid")));
    s.position = seconds(player.value(QStringLiteral("Position")));
    s.positionTime = readAt;
    QVariant rate = unwrap(player.value(QStringLiteral("Rate")));
    bool ok = false;
    double r = rate.toDouble(&ok);
    s.rate = ok ? finiteNonNegative(r) : 1.0;
    if (!ok) s.rate = 1.0;
    return s;
}

}  // namespace brimlet::MprisParser
