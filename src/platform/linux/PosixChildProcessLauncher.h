#pragma once

#include "platform/ChildProcessLauncher.h"

namespace brimlet {

// posix_spawn with one pipe for standard output and error; the child leads a
// process group of its own, so the time limit ends its children too.
class PosixChildProcessLauncher final : public ChildProcessLauncher {
public:
    ProcessOutcome run(const ProcessRequest& request) override;
};

}  // namespace brimlet
