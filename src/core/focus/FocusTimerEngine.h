#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/focus/FocusMode.h"
#include "core/focus/FocusSession.h"
#include "core/storage/Date.h"
#include "core/storage/JSONValue.h"
#include "core/storage/StringEnum.h"

namespace brimlet {

class DefaultsStore;

BRIMLET_STRING_ENUM(FocusTimerPhase, idle, running, paused);

// The state of the one focus timer and all of its arithmetic. A plain value
// with no clock of its own: every operation that depends on time takes `now`.
// Operations called in a phase where they do not act change nothing.
struct FocusTimerEngine {
    using Phase = FocusTimerPhase;

    // A finished session with less running time than this is not recorded.
    static constexpr double minimumRecordedDuration = 30;
    static constexpr double defaultTarget = 1500;
    static constexpr double minimumTarget = 60;
    // The key in the application's defaults domain that keeps the running timer.
    static constexpr std::string_view defaultsKey = "focus.engine";

    Phase phase = Phase::idle;
    FocusMode mode = FocusMode::countdown;
    double target = defaultTarget;     // seconds; at least 60 after a start
    std::optional<std::string> label;  // trimmed, never empty
    std::optional<Date> startedAt;     // pauses do not change it
    double accumulated = 0;            // running time of the ended segments
    std::optional<Date> segmentStart;  // set only while running

    // Starts a new session whatever the phase; finishing the old one is the caller's task.
    void start(FocusMode newMode, double duration, std::optional<std::string_view> newLabel, Date now);
    void pause(Date now);
    void resume(Date now);
    void togglePause(Date now);
    // Extends a countdown that is running or paused.
    void addTime(double seconds);
    // Ends a running or paused session and resets the engine. The session
    // comes back only when it ran at least minimumRecordedDuration.
    std::optional<FocusSession> finish(Date now);
    // The id of the session started at that instant: the same however often
    // the session is finished again (a relaunch after a crash), so it is
    // recorded once.
    static std::string sessionID(Date startedAt, FocusMode mode);

    // Running time at `now`; a countdown's is capped at its target.
    double elapsed(Date now) const;
    // Time left of a countdown; nothing for a stopwatch.
    std::optional<double> remaining(Date now) const;
    // 0 to 1: a countdown's share of its target, a stopwatch's share of the current minute.
    double progress(Date now) const;
    bool isComplete(Date now) const;
    bool isActive() const { return phase != Phase::idle; }

    // The "focus.engine" form: compact JSON whose points in time are seconds
    // since 2001-01-01 00:00:00 UTC.
    JSONValue storedValue() const;
    std::string storedText() const;
    // Nothing when a required key is missing, a value has the wrong type or a
    // raw text lies outside its enumeration.
    static std::optional<FocusTimerEngine> fromStoredValue(const JSONValue& value);
    static std::optional<FocusTimerEngine> fromStoredText(std::string_view text);

    // Reads and writes the engine under defaultsKey. The value is the compact
    // JSON text; a stored object is read too.
    static std::optional<FocusTimerEngine> load(const DefaultsStore& defaults);
    void save(DefaultsStore& defaults) const;

    friend bool operator==(const FocusTimerEngine&, const FocusTimerEngine&) = default;
};

}  // namespace brimlet
