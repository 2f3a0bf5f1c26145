#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brimlet {

// One running stream of the audio output: it pulls samples until it is
// destroyed. Its destructor returns only once the stream has stopped on its
// own thread, so the render function is never called again after it.
class AudioStream {
public:
    virtual ~AudioStream() = default;
};

// Where synthesized sound goes: the sound server's default device, or a file.
// Streams carry two channels of interleaved 32-bit float samples.
class AudioOutput {
public:
    // Fills `frames` frames of `channels` interleaved samples. Runs on the
    // output's own thread; must not allocate, lock or block.
    using Render = std::function<void(float* interleaved, size_t frames, int channels)>;

    static constexpr int channelCount = 2;

    virtual ~AudioOutput() = default;

    // Why nothing can play now (no sound server, no device), or nothing.
    virtual std::optional<std::string> unavailableReason() const = 0;
    // The device's preferred sample rate; 0 when it reports none.
    virtual int preferredSampleRate() const = 0;
    // Starts a stream at `sampleRate`, or says why the device refused it.
    virtual std::expected<std::unique_ptr<AudioStream>, std::string> start(int sampleRate, Render render) = 0;
};

}  // namespace brimlet
