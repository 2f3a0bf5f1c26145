#include "platform/linux/EdsRegistry.h"

#include <gio/gio.h>

#include "platform/linux/EdsSupport.h"

namespace brimlet::EdsRegistry {

bool isRunning() {
    ErrorRef error;
    GObjectRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error.error));
    if (!bus.p) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus.p, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error.error);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

}  // namespace brimlet::EdsRegistry
