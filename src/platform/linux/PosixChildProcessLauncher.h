#pragma once

#include "platform/ChildProcessLauncher.h"

namespace brimlet {

// posix_spawn with one pipe for standard output and error; the child leads a
// process group of its own, so the time limit ends its children too. A
// started program gets a session of its own with nothing on its standard
// streams, and a thread of ours reaps it.
class PosixChildProcessLauncher final : public ChildProcessLauncher {
public:
    ProcessOutcome run(const ProcessRequest& request) override;
    bool start(const ProcessRequest& request) override;
};

}  // namespace brimlet
