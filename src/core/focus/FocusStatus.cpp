/*
 * Takes a snapshot of the timer engine at one instant, compares snapshots and converts them to and
 * from JSON.
 */
#include "core/focus/FocusStatus.h"

#include <algorithm>

namespace brimlet {

// The same `now` gives both elapsed and updatedAt, so a reader can add the time since updatedAt to
// elapsed without a gap or an overlap.
FocusStatus::FocusStatus(const FocusTimerEngine& engine, Date now, std::optional<std::string> commandID)
    : phase(engine.phase),
      mode(engine.mode),
      label(engine.label),
      elapsed(engine.elapsed(now)),
      updatedAt(now),
      lastHandledCommandID(std::move(commandID)) {
    if (engine.mode == FocusMode::countdown) {
        // With a target of 1500 and 600 elapsed, 900 remain. An idle countdown gets this value as
        // well, but no target.
        remaining = std::max(engine.target - elapsed, 0.0);
        if (engine.isActive()) target = engine.target;
    }
}

bool FocusStatus::readsTheSameAs(const FocusStatus& other) const {
    // This holds even for two equal snapshots: a running one is never reported as reading the
    // same.
    if (phase == FocusTimerEngine::Phase::running || other.phase == FocusTimerEngine::Phase::running) return false;
    // Levelling updatedAt on a copy lets the defaulted comparison cover the other fields,
    // lastHandledCommandID included, and also fields added later.
    FocusStatus sameTime = other;
    sameTime.updatedAt = updatedAt;
    return *this == sameTime;
}

JSONValue JSONCoding<FocusStatus>::encode(const FocusStatus& s) {
    return JSONObjectWriter()
        .set("phase", s.phase)
        .set("mode", s.mode)
        .set("label", s.label)
        .set("elapsed", s.elapsed)
        .set("remaining", s.remaining)
        .set("target", s.target)
        .set("updatedAt", s.updatedAt)
        .set("lastHandledCommandID", s.lastHandledCommandID)
        .build();
}

std::expected<FocusStatus, std::string> JSONCoding<FocusStatus>::decode(JSONView v) {
    JSONObjectReader r(v);
    FocusStatus s;
    s.phase = r.required<FocusTimerEngine::Phase>("phase");
    s.mode = r.required<FocusMode>("mode");
    s.label = r.optional<std::string>("label");
    s.elapsed = r.required<double>("elapsed");
    s.remaining = r.optional<double>("remaining");
    s.target = r.optional<double>("target");
    s.updatedAt = r.required<Date>("updatedAt");
    s.lastHandledCommandID = r.optional<std::string>("lastHandledCommandID");
    return r.finish(std::move(s));
}

}  // namespace brimlet
