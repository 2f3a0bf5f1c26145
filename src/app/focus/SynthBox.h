#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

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
        // The gain glides across the buffer from where the last one ended:
        // the main thread's fade steps arrive late on a busy machine, and a
        // step taken at once would click.
        float to = AmbientSynth::clampedVolume(gain.load(std::memory_order_relaxed));
        float from = applied_;
        if (from == to) {
            AmbientSynth::applyVolume(interleaved, frames, to);
        } else {
            float step = (to - from) / static_cast<float>(frames);
            for (size_t i = 0; i < frames; ++i) interleaved[i] *= from + step * static_cast<float>(i + 1);
        }
        applied_ = to;
        renderedBuffers.fetch_add(1, std::memory_order_release);
        if (from == 0 && to == 0) silentBuffers.fetch_add(1, std::memory_order_release);
        if (channels == 1) return;
        for (size_t i = frames; i-- > 0;) {
            float sample = interleaved[i];
            for (int c = channels - 1; c >= 0; --c) interleaved[i * channels + c] = sample;
        }
    }

    AmbientSynth synth;
    std::atomic<float> gain = 0;
    // Buffers rendered wholly silent: a fade-out is over once one more has
    // been rendered after the gain reached zero.
    std::atomic<uint64_t> silentBuffers = 0;
    std::atomic<uint64_t> renderedBuffers = 0;

private:
    float applied_ = 0;  // the render thread's own
};

}  // namespace brimlet
