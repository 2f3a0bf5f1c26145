#pragma once

#include <vector>

#include "platform/ChildProcessLauncher.h"

namespace brimlet::test {

// Answers every run with `outcome` and records the requests.
class FakeChildProcessLauncher final : public ChildProcessLauncher {
public:
    ProcessOutcome run(const ProcessRequest& request) override {
        requests.push_back(request);
        return outcome;
    }
    ProcessOutcome outcome{.status = 0, .output = "", .timedOut = false, .launched = true};
    std::vector<ProcessRequest> requests;
};

}  // namespace brimlet::test
