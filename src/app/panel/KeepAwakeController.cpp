/*
 * Turns a request to stay awake into one power hold and ends it at a wall-clock time. start()
 * records a pending request and asks for a hold; the answer goes to granted(), which swaps holds,
 * publishes the state and sets the timer. The timer and the wake handler both call checkEnd(),
 * which stops or waits again. Callbacks check alive_ before touching the object, and a generation
 * number tells a current answer from a stale one.
 */
#include "app/panel/KeepAwakeController.h"

#include <cmath>

#include "app/kit/Formatters.h"
#include "core/settings/Preferences.h"
#include "platform/Platform.h"

namespace brimlet {

namespace {

// A timed end that fires this close to its wall-clock time counts as reached.
constexpr double endSlack = 0.5;

}  // namespace

KeepAwakeController::KeepAwakeController(Preferences& prefs, PowerAssertions& power, Clock clock)
    : prefs_(prefs), power_(power), clock_(std::move(clock)), timer_(this) {
    // The monotonic timer stands still while the machine sleeps: look at the
    // wall clock again on waking.
    std::weak_ptr<bool> alive = alive_;
    power_.setWakeHandler([this, alive] {
        if (auto living = alive.lock(); living && *living) checkEnd();
    });
}

// alive_ is cleared first, so an answer that arrives from now on releases its hold without using
// the members.
KeepAwakeController::~KeepAwakeController() {
    *alive_ = false;
    power_.setWakeHandler({});
    releaseHold();
}

Date KeepAwakeController::now() const {
    return clock_ ? clock_() : Date::now();
}

void KeepAwakeController::start(std::optional<double> seconds, bool byFocus) {
    // An infinite or NaN duration means no end, and a negative one ends at once.
    if (seconds && !std::isfinite(*seconds)) seconds = std::nullopt;
    if (seconds) seconds = std::max(*seconds, 0.0);
    Request request{++generation_, seconds, byFocus};
    // Set before acquire(), so that even an answer given during that call finds its request.
    pending_ = request;
    auto kind = prefs_.keepAwakeDisplay() ? PowerAssertions::Kind::display : PowerAssertions::Kind::system;
    std::weak_ptr<bool> alive = alive_;
    power_.acquire(kind, assertionName, [this, alive, request](std::optional<PowerAssertions::Hold> hold) {
        auto living = alive.lock();
        // If request 2 is made while 1 still waits, the answer to 1 finds generation 2 pending and
        // gives its hold back.
        bool current = living && *living && pending_ && pending_->generation == request.generation;
        if (!current) {
            // A stop or a newer start came first: this hold is nobody's.
            if (hold) power_.release(*hold);
            return;
        }
        pending_.reset();
        if (!hold) {
            Platform::sounds().beep();
            return;
        }
        granted(request, *hold);
    });
}

void KeepAwakeController::granted(const Request& request, PowerAssertions::Hold hold) {
    releaseHold();
    hold_ = hold;
    std::optional<Date> until;
    // The time counts from the grant, so a slow answer doesn't shorten it.
    if (request.seconds) until = now().adding(*request.seconds);
    publish(true, until, request.byFocus);
    timer_.cancel();
    // Listeners run inside publish() and may have called stop(). Testing until_, not the local
    // value, then leaves no timer behind.
    if (until_) scheduleEnd();
}

void KeepAwakeController::stop() {
    ++generation_;
    pending_.reset();
    releaseHold();
    timer_.cancel();
    publish(false, std::nullopt, false);
}

void KeepAwakeController::scheduleEnd() {
    double remaining = until_->secondsSince(now());
    std::weak_ptr<bool> alive = alive_;
    timer_.schedule(std::max(remaining, 0.0), [this, alive] {
        if (auto living = alive.lock(); living && *living) checkEnd();
    });
}

void KeepAwakeController::checkEnd() {
    if (!active_ || !until_) return;
    // With 0.3 seconds left this stops; with 20 left, as after the clock was set back, it waits
    // those 20.
    if (until_->secondsSince(now()) <= endSlack)
        stop();
    else
        scheduleEnd();
}

void KeepAwakeController::releaseHold() {
    if (!hold_) return;
    power_.release(*hold_);
    hold_.reset();
}

// The fields are all set before anyone is told, so listeners read a consistent state; an unchanged
// state tells nobody.
void KeepAwakeController::publish(bool active, std::optional<Date> until, bool byFocus) {
    if (active == active_ && until == until_ && byFocus == startedByFocus_) return;
    active_ = active;
    until_ = until;
    startedByFocus_ = byFocus;
    Q_EMIT stateChanged();
    if (onChange) onChange();
}

std::string KeepAwakeController::statusText() const {
    if (!active_) return "Off";
    if (!until_) return "On until turned off";
    return "On until " + Formatters::time().format(*until_);
}

}  // namespace brimlet
