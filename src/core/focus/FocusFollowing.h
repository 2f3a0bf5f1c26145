#pragma once

#include <vector>

#include "core/focus/FocusSound.h"

namespace brimlet {

// The rules by which the ambient sound and keep-awake follow the focus
// timer, without touching what the user started themselves.
namespace FocusFollowing {

struct Situation {
    bool active = false;   // a session exists (running or paused)
    bool running = false;  // and it runs
    bool ambientWithTimer = true;
    FocusSound ambient = FocusSound::off;
    bool soundPlaying = false;
    bool soundStartedByFocus = false;
    bool keepAwakeWithTimer = false;
    bool keepAwakeActive = false;
    bool keepAwakeStartedByFocus = false;
};

enum class Step {
    playAmbient,     // the preferred sound, started by the timer
    startKeepAwake,  // until turned off, started by the timer
    stopSound,
    stopKeepAwake,
};

// What to do, in order: sound first, then keep-awake.
std::vector<Step> steps(const Situation& s);

}  // namespace FocusFollowing

}  // namespace brimlet
