#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/RepeatingTimer.h"
#include "core/focus/FocusSound.h"

namespace brimlet {

class AudioOutput;
class AudioStream;
class Preferences;
struct SynthBox;

// Plays one synthesized ambient sound on the audio output, fading in on a
// start, out on a stop and smoothly on a volume change. The volume is a gain
// applied where the samples are written. Main thread only; the synthesizer
// runs on the output's thread.
class FocusSoundPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
public:
    // Seconds on a steady clock; fades measure their progress with it.
    using Clock = std::function<double()>;

    static constexpr double fadeInSeconds = 1.2;
    static constexpr double fadeOutSeconds = 0.6;
    static constexpr double volumeChangeSeconds = 0.3;
    static constexpr int fallbackSampleRate = 48000;

    FocusSoundPlayer(Preferences& prefs, AudioOutput& output, Clock clock = {});
    ~FocusSoundPlayer() override;

    Preferences& prefs;

    FocusSound playing() const { return playing_; }
    bool isPlaying() const { return playing_ != FocusSound::off; }
    // Whether the focus timer started the sound now playing.
    bool startedByFocus() const { return startedByFocus_; }
    // Why the last start played nothing (no sound server, no device), until
    // a start succeeds.
    const std::optional<std::string>& problem() const { return problem_; }
    // Why a start would play nothing now, or nothing.
    std::optional<std::string> unavailableReason() const;

    // Plays `sound` (`off` stops); `byFocus` when the focus timer asks.
    void play(FocusSound sound, bool byFocus);
    // Fades the sound out, then stops the output.
    void stop();
    // Fades the gain to `target` (clamped to 0...1) over `duration` seconds,
    // then calls `completion`. A new ramp replaces a running one, from the
    // gain reached, and the replaced one's completion is never called.
    void ramp(float target, double duration, std::function<void()> completion = {});
    // Stops the output at once, without a fade: the application is quitting.
    void shutDown();

    // The gain the samples are written with now.
    float volume() const;
    bool hasOutput() const { return stream_ != nullptr; }
    bool isFading() const { return fade_.isRunning(); }
    int sampleRate() const { return sampleRate_; }
    // One step of the running fade; its 30-per-second timer calls it.
    void fadeTick();

Q_SIGNALS:
    // `playing`, `startedByFocus` or `problem` changed.
    void playingChanged();

private:
    void stopOutput();
    void setState(FocusSound sound, bool byFocus);
    void setVolume(float volume);

    AudioOutput& output_;
    Clock clock_;
    FocusSound playing_ = FocusSound::off;
    bool startedByFocus_ = false;
    std::optional<std::string> problem_;
    int sampleRate_ = 0;
    // The stream is destroyed (stopped on its thread) before the box it reads.
    std::shared_ptr<SynthBox> box_;
    std::unique_ptr<AudioStream> stream_;

    struct Fade {
        float from = 0, target = 0;
        double start = 0, duration = 0;
        std::function<void()> completion;
        // Reached silence: waits for the output to render a silent buffer
        // (`silentBuffers` past this), so the last samples written are quiet.
        std::optional<uint64_t> drainingFrom;
    };
    Fade fadeState_;
    RepeatingTimer fade_;
};

}  // namespace brimlet
