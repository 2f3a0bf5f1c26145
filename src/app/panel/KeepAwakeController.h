#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "app/kit/Debouncer.h"
#include "core/storage/Date.h"
#include "platform/PowerAssertions.h"

namespace brimlet {

class Preferences;

// Keeps the machine awake for a while, until turned off, or while the focus
// timer runs, through at most one hold of the platform's power assertions.
// `isActive` is true only while a hold is really held: a new hold is taken
// before the old one is let go, and a refusal (with the beep) leaves the
// state as it was. Main thread only.
class KeepAwakeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive NOTIFY stateChanged)
public:
    using Clock = std::function<Date()>;

    // The name the desktop shows in its list of inhibitors.
    static constexpr const char* assertionName = "BrimletBrimlet Keep Awake";

    // Holds nothing. `clock` gives the wall clock (tests fix it).
    KeepAwakeController(Preferences& prefs, PowerAssertions& power, Clock clock = {});
    ~KeepAwakeController() override;

    // Replaces any current keep-awake: for `seconds` (nothing: until turned
    // off), display or system as the preference keepAwakeDisplay says at this
    // call. The state changes when the hold is granted, which may be later.
    void start(std::optional<double> seconds, bool byFocus = false);
    // Releases everything, also a start still waiting for its hold; safe when off.
    void stop();

    bool isActive() const { return active_; }
    // When the current keep-awake ends; nothing without an end or when off.
    std::optional<Date> until() const { return until_; }
    bool startedByFocus() const { return startedByFocus_; }
    // A start is waiting for the platform's answer.
    bool isStarting() const { return pending_.has_value(); }
    // Whether the keep-awake asked for last, held or still waiting for its
    // hold, was the focus timer's: a session that ends while the answer is on
    // its way must still be able to take it back.
    bool wantedByFocus() const { return pending_ ? pending_->byFocus : startedByFocus_; }
    // "Off", "On until turned off", or "On until " and the end's short time.
    std::string statusText() const;

    // Called after every change of isActive, until or startedByFocus.
    std::function<void()> onChange;

Q_SIGNALS:
    void stateChanged();

private:
    struct Request {
        uint64_t generation;
        std::optional<double> seconds;
        bool byFocus;
    };
    void granted(const Request& request, PowerAssertions::Hold hold);
    void scheduleEnd();
    void checkEnd();
    void releaseHold();
    void publish(bool active, std::optional<Date> until, bool byFocus);
    Date now() const;

    Preferences& prefs_;
    PowerAssertions& power_;
    Clock clock_;
    bool active_ = false;
    std::optional<Date> until_;
    bool startedByFocus_ = false;
    std::optional<PowerAssertions::Hold> hold_;
    std::optional<Request> pending_;
    uint64_t generation_ = 0;
    Debouncer timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace brimlet
