#pragma once

#include <filesystem>
#include <memory>

#include "platform/AudioOutput.h"

namespace brimlet {

// Writes each stream to a WAV file (32-bit float, two channels) in a folder:
// the n-th stream to "ambient-<n>.wav". For measurement and tests: the same
// render path as the device, with no sound server needed.
class WavFileAudioOutput final : public AudioOutput {
public:
    enum class Pacing {
        realTime,  // a thread of the stream's own pulls as a device would
        manual,    // nothing is pulled until renderFrames() asks
    };

    WavFileAudioOutput(std::filesystem::path folder, Pacing pacing, int sampleRate = 48000);
    ~WavFileAudioOutput() override;

    std::optional<std::string> unavailableReason() const override;
    int preferredSampleRate() const override { return sampleRate_; }
    std::expected<std::unique_ptr<AudioStream>, std::string> start(int sampleRate, Render render) override;

    // Manual pacing: pulls and writes frames of the newest stream while it
    // runs; returns how many were written.
    size_t renderFrames(size_t frames);
    // The file of the newest stream, or an empty path before the first.
    std::filesystem::path lastFile() const { return lastFile_; }
    int streamCount() const { return streamCount_; }

    struct Writer;

private:
    std::filesystem::path folder_;
    Pacing pacing_;
    int sampleRate_;
    int streamCount_ = 0;
    std::filesystem::path lastFile_;
    std::weak_ptr<Writer> manualWriter_;
};

}  // namespace brimlet
