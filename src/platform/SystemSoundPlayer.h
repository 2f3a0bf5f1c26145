#pragma once

#include <string>

namespace brimlet {

// The desktop's named event sounds and the alert beep.
class SystemSoundPlayer {
public:
    virtual ~SystemSoundPlayer() = default;

    // Plays the named sound ("Glass"); the beep when the sound theme lacks it.
    virtual void play(const std::string& name) = 0;
    virtual void beep() = 0;
};

}  // namespace brimlet
