#pragma once

#include "platform/AudioOutput.h"

namespace brimlet {

// The sound server's default output device through Qt Multimedia: each
// stream is a QAudioSink in pull mode on a thread of its own.
class QtAudioSinkOutput final : public AudioOutput {
public:
    std::optional<std::string> unavailableReason() const override;
    int preferredSampleRate() const override;
    std::expected<std::unique_ptr<AudioStream>, std::string> start(int sampleRate, Render render) override;
};

}  // namespace brimlet
