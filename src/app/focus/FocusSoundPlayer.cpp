#include "app/focus/FocusSoundPlayer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <algorithm>
#include <chrono>

#include "app/focus/SynthBox.h"
#include "core/settings/Preferences.h"
#include "platform/AudioOutput.h"
#include "platform/Platform.h"

namespace brimlet {

namespace {
FocusSoundPlayer::Clock steadyClock() {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return static_cast<double>(timer->nsecsElapsed()) / 1e9; };
}
}  // namespace

FocusSoundPlayer::FocusSoundPlayer(Preferences& preferences, AudioOutput& output, Clock clock)
    : prefs(preferences), output_(output), clock_(clock ? std::move(clock) : steadyClock()) {}

FocusSoundPlayer::~FocusSoundPlayer() {
    stopOutput();
}

std::optional<std::string> FocusSoundPlayer::unavailableReason() const {
    return output_.unavailableReason();
}

void FocusSoundPlayer::play(FocusSound sound, bool byFocus) {
    if (sound == FocusSound::off) return stop();
    if (sound == playing_ && stream_) {
        // The sound goes on; one the user picked stays the user's.
        setState(sound, byFocus && startedByFocus_);
        return;
    }
    stopOutput();
    // Whatever played before has stopped: until the new start succeeds the
    // player is off, so the views and the timer following see the truth.
    setState(FocusSound::off, false);

    auto fail = [this](std::string reason) {
        problem_ = std::move(reason);
        Platform::sounds().beep();
        Q_EMIT playingChanged();
    };
    if (auto reason = output_.unavailableReason()) return fail(*reason);
    int rate = output_.preferredSampleRate();
    if (rate <= 0) rate = fallbackSampleRate;

    auto seed = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    auto box = std::make_shared<SynthBox>(AmbientSynth(sound, rate, seed));
    box->gain = 0;
    auto started = output_.start(
        rate, [box](float* interleaved, size_t frames, int channels) { box->render(interleaved, frames, channels); });
    if (!started) return fail(started.error());

    box_ = std::move(box);
    stream_ = std::move(*started);
    sampleRate_ = rate;
    problem_.reset();
    setState(sound, byFocus);
    ramp(static_cast<float>(prefs.focusAmbientVolume()), fadeInSeconds);
}

void FocusSoundPlayer::stop() {
    if (!stream_) {
        if (playing_ != FocusSound::off) setState(FocusSound::off, startedByFocus_);
        return;
    }
    setState(FocusSound::off, false);
    QPointer<FocusSoundPlayer> self(this);
    ramp(0, fadeOutSeconds, [self] {
        if (self) self->stopOutput();
    });
}

void FocusSoundPlayer::ramp(float target, double duration, std::function<void()> completion) {
    fade_.stop();
    fadeState_ = {};
    if (!stream_) {
        if (completion) completion();
        return;
    }
    fadeState_ = Fade{volume(), AmbientSynth::clampedVolume(target), clock_(), duration, std::move(completion)};
    QPointer<FocusSoundPlayer> self(this);
    fade_.start(1.0 / 30.0, 0, false, [self] {
        if (self) self->fadeTick();
    });
}

void FocusSoundPlayer::fadeTick() {
    if (!fade_.isRunning()) return;
    double elapsed = clock_() - fadeState_.start;
    if (fadeState_.drainingFrom) {
        // A second past the fade, an output that renders nothing is stopped anyway.
        bool drained = !box_ || box_->silentBuffers.load(std::memory_order_acquire) > *fadeState_.drainingFrom ||
                       elapsed > fadeState_.duration + 1.0;
        if (!drained) return;
    } else {
        double t = fadeState_.duration > 0 ? std::min(elapsed / fadeState_.duration, 1.0) : 1.0;
        t = std::max(t, 0.0);
        auto s = static_cast<float>(t * t * (3 - 2 * t));
        setVolume(fadeState_.from + (fadeState_.target - fadeState_.from) * s);
        if (t < 1) return;
        // On a busy machine the ticks come late and the output may not have
        // rendered the silence yet: stopping now would end the stream on a
        // loud sample. An output that has rendered nothing has nothing to end.
        if (fadeState_.target == 0 && box_ && box_->renderedBuffers.load(std::memory_order_acquire) > 0) {
            fadeState_.drainingFrom = box_->silentBuffers.load(std::memory_order_acquire);
            return;
        }
    }
    fade_.stop();
    std::function<void()> completion = std::move(fadeState_.completion);
    fadeState_ = {};
    if (completion) completion();
}

void FocusSoundPlayer::shutDown() {
    stopOutput();
    if (playing_ != FocusSound::off || startedByFocus_) setState(FocusSound::off, false);
}

float FocusSoundPlayer::volume() const {
    return box_ ? box_->gain.load(std::memory_order_relaxed) : 0.0f;
}

void FocusSoundPlayer::setVolume(float volume) {
    if (box_) box_->gain.store(AmbientSynth::clampedVolume(volume), std::memory_order_relaxed);
}

void FocusSoundPlayer::stopOutput() {
    fade_.stop();
    fadeState_ = {};
    // The stream stops on its own thread before the synthesizer goes.
    stream_.reset();
    box_.reset();
}

void FocusSoundPlayer::setState(FocusSound sound, bool byFocus) {
    if (playing_ == sound && startedByFocus_ == byFocus) return;
    playing_ = sound;
    startedByFocus_ = byFocus;
    Q_EMIT playingChanged();
}

}  // namespace brimlet
