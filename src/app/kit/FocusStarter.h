#pragma once

#include <optional>
#include <string>

namespace brimlet {

// Starts a focus session on a piece of work: how views of other areas offer
// "Focus on This" without knowing the focus timer.
class FocusStarter {
public:
    virtual ~FocusStarter() = default;
    // Minutes ≤ 0 (or not a number) start a stopwatch; otherwise a countdown.
    virtual void start(double minutes, std::optional<std::string> label) = 0;
};

}  // namespace brimlet
