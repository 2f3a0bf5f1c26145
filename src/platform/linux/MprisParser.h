#pragma once

#include <QVariant>
#include <QVariantMap>
#include <string>

#include "platform/MediaPlayers.h"

namespace brimlet {

// Reads the properties of org.mpris.MediaPlayer2.Player into a snapshot: the
// typed fields are read one by one, never joined and split again, and times
// that are negative or not finite count as 0. Every text is bounded before
// it leaves here (players forward what web pages set, of any size): texts
// are cut at `textLimit` UTF-16 units, lists at `listLimit` items, and a URL
// longer than `urlLimit` is dropped. Nested arguments of another D-Bus type
// than the field's count as missing. Pure.
namespace MprisParser {

inline constexpr qsizetype textLimit = 1024;
inline constexpr size_t listLimit = 32;
inline constexpr qsizetype urlLimit = 8192;
// A desktop entry names a file: longer than a file name may be, it names none.
inline constexpr qsizetype desktopEntryLimit = 255;

MediaPlayerSnapshot snapshot(const std::string& busName, const QVariantMap& player, Date readAt);
// A time in microseconds (int64, uint64, double or smaller integers) as
// seconds; 0 for anything else.
double seconds(const QVariant& microseconds);
// A nested a{sv} as QtDBus hands it over (a map, or a D-Bus argument still to read).
QVariantMap map(const QVariant& value);
// The player's DesktopEntry property; empty unless a text within `desktopEntryLimit`.
std::string desktopEntry(const QVariant& value);

}  // namespace MprisParser

}  // namespace brimlet
