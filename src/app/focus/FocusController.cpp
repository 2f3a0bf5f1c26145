#include "app/focus/FocusController.h"

#include <cmath>

#include "app/kit/Haptics.h"
#include "core/focus/DurationFormatter.h"
#include "core/focus/FocusStatus.h"
#include "core/focus/Insights.h"
#include "core/settings/Preferences.h"
#include "core/text/Calendar.h"

namespace brimlet {

FocusController::FocusController(BrimletDataStore& store, Preferences& prefs, TaskSource tasks, Clock clock)
    : store_(store), prefs_(prefs), tasks_(std::move(tasks)), clock_(clock ? std::move(clock) : Clock(&Date::now)) {
    now_ = clock_();
    sessions_ = store_.loadFocusSessions();
}

FocusController::~FocusController() = default;

void FocusController::setEngine(FocusTimerEngine engine, bool animated) {
    engine_ = std::move(engine);
    Q_EMIT engineChanged(animated);
}

void FocusController::setNow(Date now) {
    now_ = now;
    Q_EMIT nowChanged();
}

void FocusController::start(double minutes, std::optional<std::string> label) {
    if (engine_.isActive()) finish();
    // Clamped before any arithmetic: a command may carry 1e300 or infinity.
    bool stopwatch = !(minutes > 0);
    double boundedMinutes = stopwatch ? 1 : std::clamp(minutes, 1.0, maximumMinutes);
    FocusTimerEngine started = engine_;
    // One reading of the clock for the engine and the views, so a new
    // 25-minute timer shows 25:00 rather than 24:59.
    Date now = clock_();
    started.start(stopwatch ? FocusMode::stopwatch : FocusMode::countdown, boundedMinutes * 60, label, now);
    setEngine(std::move(started), true);
    setNow(now);
    startTicking();
    persistState();
    Haptics::levelChange();
}

void FocusController::pause() {
    Date now = clock_();
    engine_.pause(now);
    Q_EMIT engineChanged(false);
    setNow(now);
    persistState();
}

void FocusController::resume() {
    Date now = clock_();
    engine_.resume(now);
    Q_EMIT engineChanged(false);
    setNow(now);
    persistState();
}

void FocusController::togglePause() {
    if (engine_.phase == FocusTimerEngine::Phase::running)
        pause();
    else
        resume();
}

void FocusController::addFiveMinutes() {
    engine_.addTime(300);
    Q_EMIT engineChanged(false);
    setNow(clock_());
    persistState();
}

void FocusController::finish() {
    FocusTimerEngine finished = engine_;
    Date now = clock_();
    std::optional<FocusSession> session = finished.finish(now);
    engine_ = std::move(finished);
    now_ = now;
    ticker_.stop();
    // Everything durable comes before anything the user sees or hears: if a
    // side effect takes the process down, the next launch must not find the
    // same countdown running and finish (and record) it again.
    bool recorded = session && record(*session);
    persistState();
    Q_EMIT engineChanged(true);
    Q_EMIT nowChanged();
    if (!recorded) return;
    Q_EMIT sessionsChanged();
    Q_EMIT insightsChanged();
    if (session->completed && onSessionCompleted) onSessionCompleted(*session);
}

bool FocusController::record(const FocusSession& session) {
    for (const auto& existing : sessions_)
        if (existing.id == session.id) return false;
    sessions_.push_back(session);
    // Under the file's lock, re-read: the one record is added once.
    (void)store_.appendFocusSession(session);
    return true;
}

void FocusController::writeStatus() {
    (void)store_.saveFocusStatus(FocusStatus(engine_, clock_(), lastHandledCommandID_));
}

void FocusController::persistState() {
    engine_.save(prefs_.defaults());
    writeStatus();
}

void FocusController::acknowledge(const std::string& commandID) {
    lastHandledCommandID_ = commandID;
    writeStatus();
}

void FocusController::restore() {
    std::optional<FocusTimerEngine> stored = FocusTimerEngine::load(prefs_.defaults());
    if (stored && stored->isActive()) {
        setEngine(std::move(*stored), false);
        setNow(clock_());
        if (engine_.isComplete(now_))
            finish();
        else
            startTicking();
    }
    // A launch that finds the file already telling readers what it would
    // write leaves it alone: no write of the disk before the panel shows.
    FocusStatus status(engine_, clock_(), lastHandledCommandID_);
    std::optional<FocusStatus> written = store_.loadFocusStatus();
    if (written && written->readsTheSameAs(status)) return;
    (void)store_.saveFocusStatus(status);
}

void FocusController::clearHistory() {
    sessions_.clear();
    (void)store_.saveFocusSessions(sessions_);
    Q_EMIT sessionsChanged();
    Q_EMIT insightsChanged();
}

void FocusController::startTicking() {
    ticker_.start(1.0, 0.05, false, [this] { tick(); });
}

void FocusController::tick() {
    setNow(clock_());
    if (engine_.isComplete(now_)) finish();
}

std::string FocusController::clockText() const {
    if (auto remaining = engine_.remaining(now_)) return DurationFormatter::clock(*remaining);
    return DurationFormatter::clock(engine_.elapsed(now_));
}

double FocusController::progress() const {
    return engine_.progress(now_);
}

InsightsSummary FocusController::insights() const {
    std::vector<TaskItem> tasks = tasks_ ? tasks_() : std::vector<TaskItem>{};
    return Insights::summarize(sessions_, tasks, 7, clock_(), Calendar::current());
}

}  // namespace brimlet
