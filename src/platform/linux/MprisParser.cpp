/*
 * Turns the loosely typed properties of a media player into a plain snapshot of texts, numbers and
 * flags. Values are first stripped of their D-Bus variant wrapping; the text, list and time
 * helpers then accept only the types their field allows and answer with an empty text, an empty
 * list or 0 otherwise, so no error is ever reported. snapshot() drives the rest: it opens the
 * nested metadata through map() and gives each entry to the helper for its kind. The functions
 * share no state.
 */
#include "platform/linux/MprisParser.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <cmath>

namespace brimlet::MprisParser {

namespace {

// A variant may itself hold a variant, hence the loop. The callers compare exact metatypes and
// would take a value that is still wrapped for a wrong type.
QVariant unwrap(QVariant value) {
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

// The first `limit` UTF-16 units, never half a surrogate pair.
std::string cut(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text.toStdString();
    qsizetype end = limit;
    // With a limit of 1024, a high surrogate at index 1023 has its other half at 1024, outside the
    // cut, so the text ends after 1023 units.
    if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
    return text.left(end).toStdString();
}

// An object path has a metatype of its own and is tested before the string; without that, a track
// ID sent as a path would come out empty.
std::string text(const QVariant& raw, qsizetype limit = textLimit) {
    QVariant value = unwrap(raw);
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return cut(value.value<QDBusObjectPath>().path(), limit);
    if (value.metaType().id() != QMetaType::QString) return {};
    return cut(value.toString(), limit);
}

// A URL is kept whole or not at all: a cut one leads somewhere else.
std::string url(const QVariant& raw) {
    QVariant value = unwrap(raw);
    if (value.metaType().id() != QMetaType::QString) return {};
    QString address = value.toString();
    return address.size() <= urlLimit ? address.toStdString() : std::string();
}

// QtDBus reads an argument as whatever type it is asked for without checking
// (a map of strings read as a{sv} follows a null iterator), so a nested
// argument is read only when its signature is the one expected.
bool isArgumentOf(const QVariant& value, const char* signature) {
    return value.metaType() == QMetaType::fromType<QDBusArgument>() &&
           value.value<QDBusArgument>().currentSignature() == QLatin1StringView(signature);
}

// A lone string counts as a list of one, and an array still in its D-Bus form is read only when it
// is an array of strings.
std::vector<std::string> texts(const QVariant& raw) {
    QVariant value = unwrap(raw);
    QStringList items;
    if (value.metaType().id() == QMetaType::QString)
        items.push_back(value.toString());
    else if (value.metaType().id() == QMetaType::QStringList)
        items = value.toStringList();
    else if (isArgumentOf(value, "as"))
        items = qdbus_cast<QStringList>(value.value<QDBusArgument>());
    std::vector<std::string> list;
    for (const QString& item : items) {
        if (list.size() == listLimit) break;
        list.push_back(cut(item, textLimit));
    }
    return list;
}

// NaN and the infinities fail isfinite, and negative values fail the comparison; all of them
// become 0.
double finiteNonNegative(double value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

}  // namespace

// The empty map makes every later lookup miss, so a player without usable metadata still gets a
// snapshot, with empty texts and a duration of 0.
QVariantMap map(const QVariant& raw) {
    QVariant value = unwrap(raw);
    if (value.metaType().id() == QMetaType::QVariantMap) return value.toMap();
    if (isArgumentOf(value, "a{sv}")) return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return {};
}

// A name that is too long is refused instead of cut, since a shortened one would name a different
// file.
std::string desktopEntry(const QVariant& raw) {
    QVariant value = unwrap(raw);
    if (value.metaType().id() != QMetaType::QString) return {};
    QString name = value.toString();
    return name.size() <= desktopEntryLimit ? name.toStdString() : std::string();
}

double seconds(const QVariant& raw) {
    QVariant value = unwrap(raw);
    switch (value.metaType().id()) {
        // Converted to double before the division, so the fraction survives: 215500000 becomes
        // 215.5.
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
    // Any other status, a missing one included, leaves both flags false.
    s.isPlaying = status == "Playing";
    s.isPaused = status == "Paused";
    QVariantMap metadata = map(player.value(QStringLiteral("Metadata")));
    s.title = text(metadata.value(QStringLiteral("xesam:title")));
    s.artists = texts(metadata.value(QStringLiteral("xesam:artist")));
    s.album = text(metadata.value(QStringLiteral("xesam:album")));
    s.duration = seconds(metadata.value(QStringLiteral("mpris:length")));
    std::string art = url(metadata.value(QStringLiteral("mpris:artUrl")));
    if (!art.empty()) s.artworkURL = art;
    s.trackID = text(metadata.value(QStringLiteral("mpris:trackid")));
    s.position = seconds(player.value(QStringLiteral("Position")));
    // The position held at the moment of reading, so that moment is kept beside it.
    s.positionTime = readAt;
    QVariant rate = unwrap(player.value(QStringLiteral("Rate")));
    bool ok = false;
    double r = rate.toDouble(&ok);
    // A missing or unreadable rate counts as normal speed, 1.0, while a readable but negative one,
    // such as -1, becomes 0.
    s.rate = ok ? finiteNonNegative(r) : 1.0;
    if (!ok) s.rate = 1.0;
    return s;
}

}  // namespace brimlet::MprisParser
