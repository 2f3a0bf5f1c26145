#pragma once

#include <atomic>
#include <cstddef>

#include "core/focus/AmbientSynth.h"

namespace brimlet {

// The synthesizer of one playing sound with its gain: the output's render
// thread alone runs the synthesizer; the main thread only sets the gain.
struct SynthBox {
    explicit SynthBox(AmbientSynth synth) : synth(synth) {}

    // Fills `frames` frames of `channels` interleaved samples with the
    // synthesizer's mono signal at the current gain. Never allocates, locks
    // or blocks.
    void render(float* interleaved, size_t frames, int channels) {
        if (!interleaved || frames == 0 || channels <= 0) return;
        // The mono samples go to the front, then spread out from the back so
        // no sample is overwritten before it is copied.
        synth.fill(interleaved, frames);
        AmbientSynth::applyVolume(interleaved, frames, gain.load(std::memory_order_relaxed));
        if (channels == 1) return;
        for (size_t i = frames; i-- > 0;) {
            float sample = interleaved[i];
            for (int c = channels - 1; c >= 0; --c) interleaved[i * channels + c] = sample;
        }
    }

    AmbientSynth synth;
    std::atomic<float> gain = 0;
};

}  // namespace brimlet
