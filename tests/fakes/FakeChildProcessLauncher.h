#pragma once

#include <vector>

#include "platform/ChildProcessLauncher.h"

namespace brimlet::test {

// Answers every run with `outcome` and every start with `starts`, and
// records the requests.
class FakeChildProcessLauncher final : public ChildProcessLauncher {
public:
    ProcessOutcome run(const ProcessRequest& request) override {
        requests.push_back(request);
        return outcome;
    }
    bool start(const ProcessRequest& request) override {
        started.push_back(request);
        return starts;
    }
    ProcessOutcome outcome{.status = 0, .output = "", .timedOut = false, .launched = true};
    std::vector<ProcessRequest> requests;
    bool starts = true;
    std::vector<ProcessRequest> started;
};

}  // namespace brimlet::test
