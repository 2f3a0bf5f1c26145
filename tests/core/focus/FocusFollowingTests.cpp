/*
 * Checks the decision about which sound and keep-awake steps follow from the state of the focus
 * timer. Each case describes one situation as plain data and compares the whole list of steps, so
 * order counts as well as content. The recurring rule is ownership: what the timer started it may
 * stop, and what the user started is left alone.
 */
#include <gtest/gtest.h>

#include "core/focus/FocusFollowing.h"

namespace brimlet {
namespace {

using FocusFollowing::Situation;
using FocusFollowing::Step;

enum class Engine { idle, running, paused };

// Idle sets neither flag, running sets both, and paused is active without running.
// ambientWithTimer is left at its default, which must be true for the first case to start the
// sound.
Situation at(Engine e) {
    Situation s;
    s.active = e != Engine::idle;
    s.running = e == Engine::running;
    s.ambient = FocusSound::rain;
    s.keepAwakeWithTimer = true;
    return s;
}

TEST(FocusFollowing, EngineStatesTimesWhoStartedTheSoundAndKeepAwake) {
    struct Case {
        const char* name;
        Situation situation;
        std::vector<Step> steps;
    };
    // The situation is taken by value, so each case changes its own copy of the base state.
    auto with = [](Situation s, auto change) {
        change(s);
        return s;
    };
    std::vector<Case> cases = {
        {"running, nothing on: both start, sound first",
         at(Engine::running),
         {Step::playAmbient, Step::startKeepAwake}},
        {"running, user's sound plays: never replaced",
         with(at(Engine::running), [](Situation& s) { s.soundPlaying = true; }),
         {Step::startKeepAwake}},
        {"running, user's keep-awake on: left alone",
         with(at(Engine::running), [](Situation& s) { s.keepAwakeActive = true; }),
         {Step::playAmbient}},
        {"running, ambient off",
         with(at(Engine::running), [](Situation& s) { s.ambient = FocusSound::off; }),
         {Step::startKeepAwake}},
        {"running, sound not with timer",
         with(at(Engine::running), [](Situation& s) { s.ambientWithTimer = false; }),
         {Step::startKeepAwake}},
        {"running, keep-awake not with timer",
         with(at(Engine::running), [](Situation& s) { s.keepAwakeWithTimer = false; }),
         {Step::playAmbient}},
        {"running, timer's own sound and keep-awake already on",
         with(at(Engine::running),
              [](Situation& s) {
                  // One flag says that the thing is on, the other that the timer started it. With
                  // both already on, a repeated evaluation asks for nothing, so the steps are not
                  // issued twice.
                  s.soundPlaying = s.soundStartedByFocus = true;
                  s.keepAwakeActive = s.keepAwakeStartedByFocus = true;
              }),
         {}},
        {"paused, timer's sound and keep-awake: only the sound stops",
         with(at(Engine::paused),
              [](Situation& s) {
                  // A pause ends the sound but not keep-awake, which stays on until the timer is
                  // idle.
                  s.soundPlaying = s.soundStartedByFocus = true;
                  s.keepAwakeActive = s.keepAwakeStartedByFocus = true;
              }),
         {Step::stopSound}},
        {"paused, user's sound", with(at(Engine::paused), [](Situation& s) { s.soundPlaying = true; }), {}},
        {"paused, nothing on", at(Engine::paused), {}},
        {"idle, timer's sound and keep-awake: both stop, sound first",
         with(at(Engine::idle),
              [](Situation& s) {
                  s.soundPlaying = s.soundStartedByFocus = true;
                  s.keepAwakeActive = s.keepAwakeStartedByFocus = true;
              }),
         {Step::stopSound, Step::stopKeepAwake}},
        {"idle, user's sound and keep-awake: untouched",
         with(at(Engine::idle),
              [](Situation& s) {
                  // The StartedByFocus flags stay false here, which marks both as the user's own.
                  s.soundPlaying = true;
                  s.keepAwakeActive = true;
              }),
         {}},
        {"idle, timer's keep-awake only",
         with(at(Engine::idle), [](Situation& s) { s.keepAwakeActive = s.keepAwakeStartedByFocus = true; }),
         {Step::stopKeepAwake}},
        {"idle at launch, nothing on", at(Engine::idle), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(FocusFollowing::steps(c.situation), c.steps) << c.name;
}

}  // namespace
}  // namespace brimlet
