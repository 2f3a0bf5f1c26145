#pragma once

#include <cstdint>
#include <vector>

#include "platform/WindowActivator.h"

namespace brimlet::test {

// Records each request; processes listed in `withWindows` have a window.
class FakeWindowActivator final : public WindowActivator {
public:
    bool activateWindowOf(const std::vector<int32_t>& pids) override {
        requests.push_back(pids);
        for (int32_t pid : pids)
            for (int32_t owner : withWindows)
                if (pid == owner) return true;
        return false;
    }

    std::vector<int32_t> withWindows;
    std::vector<std::vector<int32_t>> requests;
};

}  // namespace brimlet::test
