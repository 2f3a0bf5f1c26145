/*
 * Stands in for the audio output with no device or thread: start hands the render callback to a
 * Stream, and pull runs it on the calling thread. Streams share one counter with the output, so a
 * test can see how many are still alive.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/AudioOutput.h"

namespace brimlet::test {

// An output that starts what it is told to and pulls only when the test asks.
class FakeAudioOutput final : public AudioOutput {
public:
    struct Stream final : AudioStream {
        Stream(Render render, std::shared_ptr<int> live) : render(std::move(render)), live(std::move(live)) {
            // The parameter of the same name has been moved from and is null by now, so the count
            // must go through the member.
            ++*this->live;
        }
        ~Stream() override { --*live; }
        Render render;
        std::shared_ptr<int> live;
    };

    std::optional<std::string> unavailableReason() const override { return unavailable; }
    int preferredSampleRate() const override { return rate; }
    std::expected<std::unique_ptr<AudioStream>, std::string> start(int sampleRate, Render render) override {
        // Recorded before the error check, so refused starts are listed too.
        startedRates.push_back(sampleRate);
        if (startError) return std::unexpected(*startError);
        auto stream = std::make_unique<Stream>(std::move(render), liveStreams);
        // The caller owns the stream; this pointer only borrows it.
        newest = stream.get();
        return stream;
    }

    // Pulls frames from the newest stream while it lives.
    std::vector<float> pull(size_t frames) {
        // Zero-filled, so a pull with no live stream returns silence of the full length.
        std::vector<float> out(frames * channelCount);
        if (*liveStreams > 0 && newest) newest->render(out.data(), frames, channelCount);
        return out;
    }

    std::optional<std::string> unavailable;
    std::optional<std::string> startError;
    int rate = 44100;
    std::vector<int> startedRates;
    std::shared_ptr<int> liveStreams = std::make_shared<int>(0);
    Stream* newest = nullptr;
};

}  // namespace brimlet::test
