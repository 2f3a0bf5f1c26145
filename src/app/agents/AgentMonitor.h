#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QThreadPool>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/agents/AgentTerminalController.h"
#include "app/kit/Debouncer.h"
#include "app/kit/RepeatingTimer.h"
#include "core/agents/AgentBridgeStore.h"
#include "core/agents/AgentEffect.h"
#include "core/agents/AgentTracker.h"
#include "core/storage/Signal.h"

namespace brimlet {

class AgentUsageLoader;
class CommandChannelReceiver;
class Preferences;

// The application's agent service: applies the hooks' events from the
// command channel to the tracker, forwards its effects, keeps "app.json" for
// waiting hooks, writes the user's decisions, drops requests of hooks that
// died, prunes old sessions, reads token usage on one worker thread and
// types replies into the agents' terminals. Main thread only.
class AgentMonitor : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<Date()>;
    using ReplyResult = AgentTerminalController::ReplyResult;

    // Seconds: the tick, how long a reply message stays, the least time
    // between two usage reads of a session, and the pruning ages.
    static constexpr double tickInterval = 2.0;
    static constexpr double replyMessageSeconds = 6.0;
    static constexpr double usageInterval = 4.0;
    static constexpr double endedAfter = 900;
    static constexpr double silentAfter = 43200;
    static constexpr double staleDecisionAge = 60;
    static constexpr double settingsDebounce = 0.3;
    static constexpr double terminalNameSeconds = 30;

    // Over the "Agents" folder of the data folder; reads and writes nothing.
    AgentMonitor(Preferences& prefs, const std::filesystem::path& dataDirectory, Clock clock = {},
                 QObject* parent = nullptr);
    ~AgentMonitor() override;

    // Once: app.json, the hook script when connected, the channel, the parked
    // requests, stale decisions, the settings and the tick.
    void start();
    bool isStarted() const { return started_; }
    // At quit: app.json goes, so waiting hooks stop waiting; the tick stops.
    void shutDown();

    void writeStatus();
    void handle(const AgentEvent& event);
    void tick();
    void loadUsage(const std::string& sessionID, bool force);

    void decide(const std::string& approvalID, AgentDecision decision, std::optional<std::string> message = {});
    ReplyResult reply(const std::string& sessionID, const std::string& text);
    void focusTerminal(const std::string& sessionID);
    // The session's terminal by name ("kitty"), for the row's "Show in …";
    // looked up again after `terminalNameSeconds` or when the terminal changes.
    std::optional<std::string> terminalName(const std::string& sessionID);
    void dismiss(const std::string& sessionID);
    void clearFinished();

    // Sample sessions and a request for snapshots; writes nothing.
    void loadSnapshotSample();
    void clearApprovalsForSnapshot();

    const AgentTracker& tracker() const { return tracker_; }
    const std::map<std::string, std::string>& replyResults() const { return replyResults_; }
    bool isConnected() const { return isConnected_; }
    void setConnected(bool connected);
    // Reads again whether hooks of any agent are installed. Whoever connects
    // or disconnects an agent calls it afterwards (the settings pane); an
    // edit of the agents' settings files by hand is seen on its own, since
    // the monitor watches their folders from start on.
    void refreshConnected();
    // The folders watched for that, and the settings files whose symbolic
    // links are followed to the folder and file they lead to; tests point
    // them elsewhere before start.
    std::vector<std::filesystem::path> settingsFolders;
    std::vector<std::filesystem::path> settingsFiles;
    // Whether the channel reaches this monitor (a session bus exists).
    bool isListening() const;
    Date now() const { return clock_(); }

    std::function<void(const AgentEffect&)> onEffect;

    AgentBridgeStore bridgeStore;
    // Runs every tickInterval while there are sessions or approvals.
    RepeatingTimer ticker;

    // What the monitor asks of the system; tests replace them.
    std::function<bool(int32_t pid)> isAlive;
    std::function<bool()> hooksConnected;
    std::function<void()> rewriteScript;
    std::function<ReplyResult(const std::string& text, const std::optional<AgentTerminal>& terminal)> replier;
    std::function<void(const std::optional<AgentTerminal>& terminal)> focuser;
    std::function<std::optional<std::string>(const std::optional<AgentTerminal>& terminal)> namer;

Q_SIGNALS:
    void trackerChanged();
    void replyResultsChanged();
    void connectedChanged();
    // A usage read finished (whatever it found); for tests and benchmarks.
    void usageRead(const QString& sessionID);

private:
    // Starts the tick while there is something to tick for, stops it after.
    void followSessions();
    bool ticking_ = false;  // between start() and shutDown()
    void forward(const std::vector<AgentEffect>& effects);
    void applyUsage(const std::string& sessionID, const std::optional<AgentUsage>& usage);
    void replayPending();
    void setTracker(AgentTracker tracker);
    void watchSettings();

    Preferences& prefs_;
    Clock clock_;
    AgentTracker tracker_;
    std::map<std::string, std::string> replyResults_;
    bool isConnected_ = false;
    bool started_ = false;
    std::shared_ptr<AgentUsageLoader> usage_;
    QThreadPool usageWorker_;
    std::map<std::string, Date> lastUsageRead_;
    struct TerminalName {
        std::optional<AgentTerminal> terminal;
        std::optional<std::string> name;
        Date at;
    };
    std::map<std::string, TerminalName> terminalNames_;
    std::unique_ptr<CommandChannelReceiver> channel_;
    std::vector<Subscription> cancellables_;
    QFileSystemWatcher settingsWatcher_;
    Debouncer settingsDebouncer_{this};
};

}  // namespace brimlet
