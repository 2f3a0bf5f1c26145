/*
 * Runs the focus timer through its idle, running and paused phases and stores it as JSON. Running
 * time is the sum of the ended segments plus the open one since segmentStart: pause folds the open
 * segment into that sum and resume opens a new one. The time left, the progress, the completion
 * test and the finished session all derive from elapsed. As segmentStart is stored too, a timer
 * saved while running goes on counting after a load.
 */
#include "core/focus/FocusTimerEngine.h"

#include <algorithm>
#include <cmath>

#include "core/settings/DefaultsStore.h"
#include "core/storage/BrimletCommand.h"
#include "core/storage/JSONCoding.h"
#include "core/storage/JSONWriter.h"
#include "core/text/Text.h"

namespace brimlet {

namespace {

// Trimmed of white space and line breaks, Unicode ones included; empty is none.
std::optional<std::string> trimmedLabel(std::optional<std::string_view> label) {
    if (!label) return std::nullopt;
    std::string text = Text::trimmed(*label, Text::TrimSet::whitespaceAndNewlines);
    if (text.empty()) return std::nullopt;
    return text;
}

// "focus.engine" keeps points in time as seconds since 2001-01-01 00:00:00 UTC.
constexpr double kReferenceDateOffset = 978307200.0;

}  // namespace

void FocusTimerEngine::start(FocusMode newMode, double duration, std::optional<std::string_view> newLabel, Date now) {
    mode = newMode;
    // A duration of 45 becomes 60, and so does NaN, as the comparison is then false.
    target = duration > minimumTarget ? duration : minimumTarget;
    label = trimmedLabel(newLabel);
    startedAt = now;
    accumulated = 0;
    segmentStart = now;
    phase = Phase::running;
}

void FocusTimerEngine::pause(Date now) {
    if (phase != Phase::running) return;
    // Must come before the two lines below, because elapsed counts the open segment only while the
    // phase is running and segmentStart is set. For a countdown the capped value is kept: 1510 s
    // against a target of 1500 are stored as 1500.
    accumulated = elapsed(now);
    segmentStart.reset();
    phase = Phase::paused;
}

void FocusTimerEngine::resume(Date now) {
    if (phase != Phase::paused) return;
    // The sum of earlier segments stays as it is, so the time spent paused is never counted.
    segmentStart = now;
    phase = Phase::running;
}

void FocusTimerEngine::togglePause(Date now) {
    if (phase == Phase::running)
        pause(now);
    else if (phase == Phase::paused)
        resume(now);
}

void FocusTimerEngine::addTime(double seconds) {
    if (phase == Phase::idle || mode != FocusMode::countdown) return;
    // Only the target moves. With 600 of 1500 s elapsed, adding 300 raises the time left from 900
    // to 1200.
    target += seconds;
}

std::string FocusTimerEngine::sessionID(Date startedAt, FocusMode mode) {
    // Whole seconds: the stored timer keeps its start as a double, which may
    // come back a microsecond off; recorded sessions start at least 30 s apart.
    long long seconds = std::llround(startedAt.secondsSinceReferenceDate());
    // The UUID is derived from this text alone, with nothing random in it. The mode keeps a
    // countdown and a stopwatch started in the same second apart.
    return nameBasedUUIDString("focus-session:" + std::to_string(seconds) + ":" + std::string(rawValue(mode)));
}

std::optional<FocusSession> FocusTimerEngine::finish(Date now) {
    // The second test guards the dereferences below, since fromStoredValue accepts an active phase
    // without startedAt.
    if (phase == Phase::idle || !startedAt) return std::nullopt;
    double e = elapsed(now);
    // Filled before the reset below, which clears the start, label and target it is built from.
    FocusSession session{
        .id = sessionID(*startedAt, mode),
        .startedAt = *startedAt,
        .endedAt = now,
        .duration = e,
        .mode = mode,
        .label = label,
        .completed = mode == FocusMode::countdown && e >= target,
    };
    *this = FocusTimerEngine();
    // The engine is already reset here, so a session of 29 s is dropped and still leaves the timer
    // idle.
    if (e < minimumRecordedDuration) return std::nullopt;
    return session;
}

double FocusTimerEngine::elapsed(Date now) const {
    double total = accumulated;
    // If the clock was set back, the difference is negative; counting it as 0 keeps the total from
    // falling below the ended segments.
    if (phase == Phase::running && segmentStart) total += std::max(now.secondsSince(*segmentStart), 0.0);
    return mode == FocusMode::countdown ? std::min(total, target) : total;
}

std::optional<double> FocusTimerEngine::remaining(Date now) const {
    if (mode != FocusMode::countdown) return std::nullopt;
    return std::max(target - elapsed(now), 0.0);
}

double FocusTimerEngine::progress(Date now) const {
    double e = elapsed(now);
    // 90 s gives 0.5, and at 120 s the value starts again from 0.
    if (mode == FocusMode::stopwatch) return std::fmod(e, 60.0) / 60.0;
    // start keeps the target at 60 or more, but fromStoredValue takes it as stored, so zero is
    // ruled out before dividing.
    if (target > 0) return std::min(e / target, 1.0);
    return 0;
}

bool FocusTimerEngine::isComplete(Date now) const {
    // As elapsed is capped, a countdown past its target shows up as equality. This only reports:
    // the phase stays as it is until finish is called.
    return mode == FocusMode::countdown && phase != Phase::idle && elapsed(now) >= target;
}

JSONValue FocusTimerEngine::storedValue() const {
    JSONValue::Object members{
        {"phase", std::string(rawValue(phase))},
        {"mode", std::string(rawValue(mode))},
        {"target", target},
        {"accumulated", accumulated},
    };
    if (label) members.emplace("label", *label);
    if (startedAt) members.emplace("startedAt", startedAt->secondsSinceReferenceDate());
    if (segmentStart) members.emplace("segmentStart", segmentStart->secondsSinceReferenceDate());
    return JSONValue(std::move(members));
}

std::string FocusTimerEngine::storedText() const {
    // An empty text stands for a failed write, which save relies on.
    return JSONWriter::write(storedValue(), {.pretty = false, .escapeSlashes = true}).value_or(std::string());
}

std::optional<FocusTimerEngine> FocusTimerEngine::fromStoredValue(const JSONValue& value) {
    JSONObjectReader r(value);
    FocusTimerEngine engine;
    engine.phase = r.required<Phase>("phase");
    engine.mode = r.required<FocusMode>("mode");
    engine.target = r.required<double>("target");
    engine.accumulated = r.required<double>("accumulated");
    engine.label = r.optional<std::string>("label");
    // These two are read by hand because they count from 2001: a stored 0 becomes 978307200
    // seconds since 1970. A missing or null member leaves the field unset, while one that is not a
    // number or not a valid date rejects the whole engine.
    for (auto [key, field] :
         {std::pair{"startedAt", &engine.startedAt}, std::pair{"segmentStart", &engine.segmentStart}}) {
        const JSONValue* member = value[key];
        if (!member || member->isNull()) continue;
        const double* seconds = member->asNumber();
        auto date = seconds ? Date::fromSecondsSince1970Checked(*seconds + kReferenceDateOffset) : std::nullopt;
        if (!date) return std::nullopt;
        *field = *date;
    }
    // One test covers the reads made through the reader above; before it, the engine may hold
    // values that were not really stored.
    if (!r.ok()) return std::nullopt;
    return engine;
}

std::optional<FocusTimerEngine> FocusTimerEngine::fromStoredText(std::string_view text) {
    auto json = JSONValue::parse(text);
    if (!json) return std::nullopt;
    return fromStoredValue(*json);
}

std::optional<FocusTimerEngine> FocusTimerEngine::load(const DefaultsStore& defaults) {
    auto stored = defaults.object(defaultsKey);
    if (!stored) return std::nullopt;
    if (const std::string* text = stored->asString()) return fromStoredText(*text);
    return fromStoredValue(*stored);
}

void FocusTimerEngine::save(DefaultsStore& defaults) const {
    auto text = storedText();
    if (text.empty()) return;  // a number that is not finite: keep the old value
    defaults.set(defaultsKey, JSONValue(std::move(text)));
}

}  // namespace brimlet
