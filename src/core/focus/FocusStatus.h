#pragma once

#include <expected>
#include <optional>
#include <string>

#include "core/focus/FocusMode.h"
#include "core/focus/FocusTimerEngine.h"
#include "core/storage/Date.h"
#include "core/storage/JSONCoding.h"

namespace brimlet {

// The snapshot of the timer that the application writes to focus-status.json
// for other processes. A reader advances a running timer by the time since
// updatedAt.
struct FocusStatus {
    FocusTimerEngine::Phase phase = FocusTimerEngine::Phase::idle;
    FocusMode mode = FocusMode::countdown;
    std::optional<std::string> label;
    double elapsed = 0;               // running time at updatedAt
    std::optional<double> remaining;  // countdown only, idle included
    std::optional<double> target;     // only for a countdown that is running or paused
    Date updatedAt;
    std::optional<std::string> lastHandledCommandID;

    FocusStatus() = default;
    FocusStatus(const FocusTimerEngine& engine, Date now,
                std::optional<std::string> lastHandledCommandID = std::nullopt);

    friend bool operator==(const FocusStatus&, const FocusStatus&) = default;

    // Whether a reader of either snapshot sees the same timer: an idle or
    // paused one is shown as stored, whenever it was written, while a
    // running one is advanced by the time since its updatedAt.
    bool readsTheSameAs(const FocusStatus& other) const;
};

template <>
struct JSONCoding<FocusStatus> {
    static JSONValue encode(const FocusStatus& s);
    static std::expected<FocusStatus, std::string> decode(JSONView v);
};

}  // namespace brimlet
