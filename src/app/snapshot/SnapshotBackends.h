#pragma once

namespace brimlet {

// Backends for the snapshot mode that reach nothing outside the process: no
// camera is opened, no player, battery or session service is asked, and the
// user's clipboard is neither read nor written. Installed before the service
// container is built.
namespace SnapshotBackends {

void install();

}  // namespace SnapshotBackends

}  // namespace brimlet
