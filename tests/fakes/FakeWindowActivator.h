#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/WindowActivator.h"

namespace brimlet::test {

// Records each request; processes listed in `withWindows` have a window,
// those in `names` one of a named application.
class FakeWindowActivator final : public WindowActivator {
public:
    bool activateWindowOf(const std::vector<int32_t>& pids) override {
        requests.push_back(pids);
        for (int32_t pid : pids)
            for (int32_t owner : withWindows)
                if (pid == owner) return true;
        return false;
    }

    std::optional<std::string> applicationNameOf(const std::vector<int32_t>& pids) override {
        for (int32_t pid : pids)
            if (auto found = names.find(pid); found != names.end()) return found->second;
        return std::nullopt;
    }

    std::vector<int32_t> withWindows;
    std::map<int32_t, std::string> names;  // the application of each process's window
    std::vector<std::vector<int32_t>> requests;
};

}  // namespace brimlet::test
