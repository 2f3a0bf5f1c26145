#pragma once

#include <QVariant>
#include <QVariantMap>
#include <string>

#include "platform/MediaPlayers.h"

namespace brimlet {

// Reads the properties of org.mpris.MediaPlayer2.Player into a snapshot: the
// typed fields are read one by one, never joined and split again, and times
// that are negative or not finite count as 0. Pure.
namespace MprisParser {

MediaPlayerSnapshot snapshot(const std::string& busName, const QVariantMap& player, Date readAt);
// A time in microseconds (int64, uint64, double or smaller integers) as
// seconds; 0 for anything else.
double seconds(const QVariant& microseconds);
// A nested a{sv} as QtDBus hands it over (a map, or a D-Bus argument still to read).
QVariantMap map(const QVariant& value);

}  // namespace MprisParser

}  // namespace brimlet
