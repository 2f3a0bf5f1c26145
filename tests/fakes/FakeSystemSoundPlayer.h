/*
 * Logs named sounds in order and counts beeps separately, so the order between the two is not
 * kept.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/SystemSoundPlayer.h"

namespace brimlet::test {

class FakeSystemSoundPlayer final : public SystemSoundPlayer {
public:
    void play(const std::string& name) override { played.push_back(name); }
    void beep() override { ++beeps; }

    std::vector<std::string> played;
    int beeps = 0;
};

}  // namespace brimlet::test
