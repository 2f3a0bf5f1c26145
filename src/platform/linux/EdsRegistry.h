#pragma once

namespace brimlet::EdsRegistry {

// Evolution Data Server's source registry on the session bus.
inline constexpr const char* name = "org.gnome.evolution.dataserver.Sources5";

// Whether the registry has an owner now (never starting it). Asked through
// QtDBus, so choosing the store loads none of the server's libraries.
bool isRunning();

}  // namespace brimlet::EdsRegistry
