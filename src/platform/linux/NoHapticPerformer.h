#pragma once

#include "platform/HapticPerformer.h"

namespace brimlet {

// Linux offers applications no force feedback of touchpads: the feedback
// requests are accepted and produce nothing.
class NoHapticPerformer final : public HapticPerformer {
public:
    void perform(Pattern) override {}
};

}  // namespace brimlet
