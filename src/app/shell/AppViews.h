#pragma once

namespace brimlet {

class AppServices;

// The panes of the panel's tabs and the home tab's widgets, over the
// container's services: the one place each area's views are registered. The
// application registers them when it starts its panels; the snapshot
// renderer registers them over a container it never starts.
namespace AppViews {

void registerAll(AppServices& services);
// Drops every registered view (before the services they use go).
void unregisterAll();

}  // namespace AppViews

}  // namespace brimlet
