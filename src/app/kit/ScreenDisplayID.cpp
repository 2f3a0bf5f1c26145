/*
 * Hashes a screen's name, or its make, model and serial number when the name is empty, into a
 * nonzero number.
 */
#include "app/kit/ScreenDisplayID.h"

#include <QScreen>

namespace brimlet {

uint32_t displayID(const QScreen* screen) {
    if (!screen) return 0;
    QByteArray name = screen->name().toUtf8();
    if (name.isEmpty()) name = (screen->manufacturer() + screen->model() + screen->serialNumber()).toUtf8();
    if (name.isEmpty()) return 0;
    // FNV-1a; 0 is kept for "no number".
    uint32_t hash = 2166136261u;
    for (char c : name) {
        // The cast keeps a negative char, as in non-ASCII names, from spreading its sign over the
        // upper bits.
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

}  // namespace brimlet
