#pragma once

namespace brimlet {

// Force feedback of the pointing device.
class HapticPerformer {
public:
    enum class Pattern { alignment, levelChange };

    virtual ~HapticPerformer() = default;
    virtual void perform(Pattern pattern) = 0;
};

}  // namespace brimlet
