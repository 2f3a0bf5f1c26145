#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/FocusStarter.h"
#include "app/kit/RepeatingTimer.h"
#include "core/focus/FocusSession.h"
#include "core/focus/FocusTimerEngine.h"
#include "core/focus/InsightsSummary.h"
#include "core/storage/BrimletDataStore.h"
#include "core/storage/Date.h"
#include "core/tasks/TaskItem.h"

namespace brimlet {

class Preferences;

// The application's one focus timer: ticks once a second while a session
// exists, records finished sessions, mirrors the timer into focus-status.json
// for other processes, keeps it under "focus.engine" across restarts and
// acknowledges the commands the application handles. Main thread only.
class FocusController : public QObject, public FocusStarter {
    Q_OBJECT
    // For views: the clock text and ring move on every tick and change of state.
    Q_PROPERTY(QString clockText READ clockTextForViews NOTIFY nowChanged)
    Q_PROPERTY(double progress READ progress NOTIFY nowChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY nowChanged)
public:
    using Clock = std::function<Date()>;
    using TaskSource = std::function<std::vector<TaskItem>()>;

    // Commands may carry any number; minutes beyond a day are taken as a day.
    static constexpr double maximumMinutes = 24 * 60;

    // Reads focus-sessions.json; writes nothing and starts no timer. `tasks`
    // gives the task list for the insights (none: no tasks).
    FocusController(BrimletDataStore& store, Preferences& prefs, TaskSource tasks = {}, Clock clock = {});
    ~FocusController() override;

    const FocusTimerEngine& engine() const { return engine_; }
    Date now() const { return now_; }
    const std::vector<FocusSession>& sessions() const { return sessions_; }
    bool isTicking() const { return ticker_.isRunning(); }
    const std::optional<std::string>& lastHandledCommandID() const { return lastHandledCommandID_; }

    // Minutes ≤ 0 (or not a number) start a stopwatch; otherwise a countdown
    // of the larger of the minutes and 1, at most a day.
    void start(double minutes, std::optional<std::string> label) override;
    void pause();
    void resume();
    void togglePause();
    void addFiveMinutes();
    void finish();
    void acknowledge(const std::string& commandID);
    void persistState();
    void restore();
    void clearHistory();

    // The timer as clock text at `now()`: a countdown's remaining time, a stopwatch's elapsed time.
    std::string clockText() const;
    QString clockTextForViews() const { return QString::fromStdString(clockText()); }
    double progress() const;
    bool isActive() const { return engine_.isActive(); }
    InsightsSummary insights() const;
    // The task list the insights read changed.
    void noteTasksChanged() { Q_EMIT insightsChanged(); }

    // Called with each countdown that reached its end.
    std::function<void(const FocusSession&)> onSessionCompleted;

Q_SIGNALS:
    // `animated`: a start or finish, which the views show with the spring.
    void engineChanged(bool animated);
    void nowChanged();
    void sessionsChanged();
    // What the insights summarize changed: a session or the tasks.
    void insightsChanged();

private:
    void setEngine(FocusTimerEngine engine, bool animated);
    void setNow(Date now);
    void startTicking();
    void tick();
    void writeStatus();
    // Adds the session unless one with its id is already recorded.
    bool record(const FocusSession& session);

    FocusTimerEngine engine_;
    Date now_;
    std::vector<FocusSession> sessions_;
    BrimletDataStore& store_;
    Preferences& prefs_;
    TaskSource tasks_;
    Clock clock_;
    RepeatingTimer ticker_;
    std::optional<std::string> lastHandledCommandID_;
};

}  // namespace brimlet
