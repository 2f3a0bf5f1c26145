/*
 * Keeps the pattern of each haptic request in call order, so a test can compare sequences.
 */
#pragma once

#include <vector>

#include "platform/HapticPerformer.h"

namespace brimlet::test {

class FakeHapticPerformer final : public HapticPerformer {
public:
    void perform(Pattern pattern) override { performed.push_back(pattern); }
    std::vector<Pattern> performed;
};

}  // namespace brimlet::test
