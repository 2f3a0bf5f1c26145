/*
 * Feeds agent events, live from the command channel or parked on disk, into one AgentTracker and
 * tells listeners what changed. Methods that change state copy tracker_, edit the copy and hand it
 * to setTracker(), which compares, stores, adjusts the tick and then signals. Effects reach
 * onEffect after the new state is stored. Transcript reads run on a one-thread pool and return as
 * queued calls, so tracker_ is touched on the main thread alone. start() opens the channel and
 * enables the tick; shutDown() ends the tick.
 */
#include "app/agents/AgentMonitor.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "app/kit/CommandChannelReceiver.h"
#include "core/agents/AgentHookSetup.h"
#include "core/agents/AgentUsageLoader.h"
#include "core/agents/ProcessLiveness.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletCommand.h"
#include "core/storage/BrimletIPC.h"

namespace brimlet {

// The system calls are std::function members with real defaults, so they can be swapped between
// construction and start(). An empty clock becomes Date::now, because now() calls clock_ without
// testing it.
AgentMonitor::AgentMonitor(Preferences& prefs, const std::filesystem::path& dataDirectory, Clock clock, QObject* parent)
    : QObject(parent),
      bridgeStore(dataDirectory / AgentBridgeStore::folderName),
      isAlive(&ProcessLiveness::isAlive),
      hooksConnected(&AgentHookSetup::anyConnected),
      rewriteScript([] { (void)AgentHookSetup::writeScript(); }),
      replier(&AgentTerminalController::reply),
      focuser(&AgentTerminalController::focus),
      namer(&AgentTerminalController::terminalName),
      prefs_(prefs),
      clock_(clock ? std::move(clock) : Clock(&Date::now)),
      usage_(std::make_shared<AgentUsageLoader>()) {
    for (AgentKind agent : {AgentKind::claude, AgentKind::codex}) {
        settingsFolders.push_back(AgentHookSetup::configFolder(agent));
        settingsFiles.push_back(AgentHookSetup::settingsFile(agent));
    }
    // A single save can raise several folder and file signals. Both kinds go through one
    // debouncer, so the hook check waits out settingsDebounce instead of running straight from
    // each signal.
    auto changed = [this] { settingsDebouncer_.schedule(settingsDebounce, [this] { refreshConnected(); }); };
    connect(&settingsWatcher_, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(&settingsWatcher_, &QFileSystemWatcher::fileChanged, this, changed);
    // One worker: the loader keeps one reader per session and is not thread-safe.
    usageWorker_.setMaxThreadCount(1);
}

// Drops the reads still queued, then blocks until the running one returns. The result that read
// posts is delivered after destruction, where the cleared QPointer makes it a no-op.
AgentMonitor::~AgentMonitor() {
    usageWorker_.clear();
    usageWorker_.waitForDone();
}

// A second call returns at once, so the channel and the subscriptions are made once. The
// connection state has to be settled before the script step, which depends on isConnected_.
void AgentMonitor::start() {
    if (started_) return;
    started_ = true;
    writeStatus();
    setConnected(hooksConnected && hooksConnected());
    if (isConnected_ && rewriteScript) rewriteScript();
    watchSettings();

    // The callback holds a QPointer because it can outlive a direct use of this. Notifications
    // with another name or without an object are ignored, and an event that does not decode is
    // dropped.
    QPointer<AgentMonitor> self(this);
    channel_ = std::make_unique<CommandChannelReceiver>([self](const BrimletIPC::Notification& notification) {
        if (!self || notification.name != BrimletIPC::agentEventNotification || !notification.object) return;
        if (auto event = BrimletIPC::decodeAgentEvent(*notification.object)) self->handle(*event);
    });

    // Replayed after the channel is created: a request made while start() runs can then still
    // arrive by one of the two ways. In the reverse order, one parked just after the replay and
    // announced before the channel opened would be missed.
    replayPending();
    bridgeStore.removeStaleDecisions(staleDecisionAge, now());

    // Preference signals fire before the value is stored and do not replay
    // the current value (read above): write on a later turn.
    auto later = [self](const auto&) {
        QTimer::singleShot(0, self, [self] {
            if (self) self->writeStatus();
        });
    };
    cancellables_.push_back(prefs_.agentApprovalsChanged().subscribe(later));
    cancellables_.push_back(prefs_.agentWaitSecondsChanged().subscribe(later));

    // ticking_ was still false during the replay, so the followSessions() calls made by
    // setTracker() started no timer. This call catches up if the replay left sessions or
    // approvals.
    ticking_ = true;
    followSessions();
}

void AgentMonitor::followSessions() {
    // The tick only prunes and reads sessions and approvals: with none, no
    // timer wakes the idle application.
    bool needed = ticking_ && (!tracker_.sessions.empty() || !tracker_.approvals.empty());
    if (!needed) return ticker.stop();
    // This method runs on each tracker change, so a running timer is left alone instead of being
    // started over.
    if (ticker.isRunning()) return;
    QPointer<AgentMonitor> self(this);
    ticker.start(tickInterval, 0.5, false, [self] {
        if (self) self->tick();
    });
}

// With ticking_ false, a later setTracker() cannot start the ticker again through
// followSessions().
void AgentMonitor::shutDown() {
    bridgeStore.removeAppStatus();
    ticking_ = false;
    ticker.stop();
}

bool AgentMonitor::isListening() const {
    return channel_ && channel_->isConnected();
}

// Signals only on a real change, so repeated checks after edits to the settings files stay silent.
void AgentMonitor::setConnected(bool connected) {
    if (connected == isConnected_) return;
    isConnected_ = connected;
    Q_EMIT connectedChanged();
}

void AgentMonitor::refreshConnected() {
    setConnected(hooksConnected && hooksConnected());
    // A folder made since (the agent installed after us) is watched from now on.
    watchSettings();
}

// Each agent's settings folder, or the nearest folder above it that exists,
// so an agent installed later is noticed too. The settings files are
// replaced by renames, which only their folder sees. A settings file that is
// a symbolic link (a dotfiles checkout) is edited where the link leads: that
// folder is watched too, and the file itself for edits in place.
void AgentMonitor::watchSettings() {
    // Builds the full wanted lists first, then brings the watcher in line with them. It can
    // therefore be called again whenever folders may have appeared or gone.
    QStringList wantedFolders, wantedFiles;
    // Skips empty paths and duplicates: two agents that are both absent can climb to the same
    // parent folder, which must be listed once.
    auto want = [](QStringList& list, const std::filesystem::path& path) {
        QString text = QString::fromStdString(path.string());
        if (!path.empty() && !list.contains(text)) list.push_back(text);
    };
    // Taken by value because the loop below climbs, while settingsFolders has to keep the original
    // path for the next call. If /home/u/a/b is configured and only /home/u exists, /home/u is
    // watched; once a is made, the next call moves down to it. The comparison with the parent ends
    // the climb at the root, whose parent is itself.
    for (std::filesystem::path folder : settingsFolders) {
        std::error_code error;
        while (!folder.empty() && !std::filesystem::is_directory(folder, error) && folder.has_parent_path() &&
               folder.parent_path() != folder)
            folder = folder.parent_path();
        want(wantedFolders, folder);
    }
    for (const std::filesystem::path& file : settingsFiles) {
        std::error_code error;
        if (!std::filesystem::is_symlink(file, error)) continue;
        std::filesystem::path target = std::filesystem::weakly_canonical(file, error);
        if (error) continue;
        // Tested apart: the folder shows a replacement by rename, and the file is added only if it
        // is a regular file now.
        if (std::filesystem::is_directory(target.parent_path(), error)) want(wantedFolders, target.parent_path());
        if (std::filesystem::is_regular_file(target, error)) want(wantedFiles, target);
    }
    // Only the difference is applied to the folders, so a watch that stays wanted runs on without
    // a gap.
    QStringList watched = settingsWatcher_.directories();
    for (const QString& path : watched)
        if (!wantedFolders.contains(path)) settingsWatcher_.removePath(path);
    for (const QString& path : wantedFolders)
        if (!watched.contains(path)) settingsWatcher_.addPath(path);
    // A file replaced since was watched by its old inode: watch each anew.
    if (!settingsWatcher_.files().isEmpty()) settingsWatcher_.removePaths(settingsWatcher_.files());
    if (!wantedFiles.isEmpty()) settingsWatcher_.addPaths(wantedFiles);
}

void AgentMonitor::writeStatus() {
    (void)bridgeStore.saveAppStatus(AgentAppStatus::current(prefs_.agentApprovals(), prefs_.agentWaitSeconds(), now()));
}

// The one place where tracker_ is replaced. An equal tracker returns early, so a tick that changes
// nothing emits nothing. The state is stored before the signal, so slots reading tracker() see the
// new one. References into tracker_ do not survive this call; callers copy what they need first.
void AgentMonitor::setTracker(AgentTracker tracker) {
    if (tracker == tracker_) return;
    tracker_ = std::move(tracker);
    followSessions();
    Q_EMIT trackerChanged();
}

void AgentMonitor::forward(const std::vector<AgentEffect>& effects) {
    for (const AgentEffect& effect : effects)
        if (onEffect) onEffect(effect);
}

// Effects are forwarded after setTracker(), so whoever receives one can already look up the
// session or approval it concerns.
void AgentMonitor::handle(const AgentEvent& event) {
    AgentTracker next = tracker_;
    auto effects = next.apply(event);
    setTracker(std::move(next));
    forward(effects);
    using Kind = AgentEventKind;
    // Start and stop read usage at once; prompts, tool ends and session ends respect
    // usageInterval, and the other kinds read nothing. The tick rereads working sessions only, so
    // a throttled read at a stop could leave the finished turn with old figures.
    switch (event.kind) {
        case Kind::sessionStart:
        case Kind::stop:
            loadUsage(event.sessionID, true);
            break;
        case Kind::prompt:
        case Kind::toolEnd:
        case Kind::sessionEnd:
            loadUsage(event.sessionID, false);
            break;
        default:
            break;
    }
}

// A parked request counts only while the hook process that made it lives. One without a process id
// is treated like a dead one and removed from the store. Live ones take the same path as channel
// events.
void AgentMonitor::replayPending() {
    for (const AgentEvent& event : bridgeStore.loadPending()) {
        if (!event.bridgePID || !isAlive || !isAlive(*event.bridgePID)) {
            bridgeStore.removePending(event.id);
            continue;
        }
        handle(event);
    }
}

void AgentMonitor::tick() {
    AgentTracker next = tracker_;
    // Stricter evidence than in replayPending(): an approval without a process id is kept here,
    // because nothing shows that its hook has died.
    auto dropped = next.dropApprovals([this](const AgentApproval& approval) {
        return approval.bridgePID && isAlive && !isAlive(*approval.bridgePID);
    });
    // Ended sessions are measured against 900 seconds (15 minutes), silent ones against 43200 (12
    // hours).
    next.prune(now(), endedAfter, silentAfter);
    setTracker(std::move(next));
    for (const std::string& id : dropped)
        if (onEffect) onEffect(AgentEffect::approvalCleared(id));
    // Collected from the stored tracker after pruning, so removed sessions get no read. The
    // throttle in loadUsage() still applies: with ticks at 0, 2 and 4 seconds, reads start at 0
    // and 4, since 4 < 4 is false.
    std::vector<std::string> working;
    for (const auto& [id, session] : tracker_.sessions)
        if (session.status == AgentSessionStatus::working) working.push_back(id);
    for (const std::string& id : working) loadUsage(id, false);
}

// Does nothing for an unknown session or one without a transcript. force skips the interval check,
// not these two.
void AgentMonitor::loadUsage(const std::string& sessionID, bool force) {
    auto found = tracker_.sessions.find(sessionID);
    if (found == tracker_.sessions.end() || !found->second.transcriptPath) return;
    Date at = now();
    if (!force) {
        auto last = lastUsageRead_.find(sessionID);
        if (last != lastUsageRead_.end() && at.secondsSince(last->second) < usageInterval) return;
    }
    // Stamped when the read is queued, forced or not, so the interval counts from the latest
    // request and not from its completion.
    lastUsageRead_[sessionID] = at;
    // The worker gets its own copies and a share of the loader, because tracker_ may be replaced
    // on the main thread while it reads.
    std::filesystem::path path = *found->second.transcriptPath;
    AgentKind agent = found->second.agent;
    std::shared_ptr<AgentUsageLoader> loader = usage_;
    QPointer<AgentMonitor> self(this);
    usageWorker_.start([self, loader, sessionID, path, agent] {
        std::optional<AgentUsage> usage = loader->read(sessionID, path, agent);
        // Back on the main thread; a monitor gone meanwhile drops the result.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, sessionID, usage] {
                if (self) self->applyUsage(sessionID, usage);
            },
            Qt::QueuedConnection);
    });
}

// Edits the tracker as it is now, not as it was when the read was queued, so events handled
// meanwhile are kept. A read without a result leaves the earlier figures in place.
void AgentMonitor::applyUsage(const std::string& sessionID, const std::optional<AgentUsage>& usage) {
    if (usage) {
        AgentTracker next = tracker_;
        next.setUsage(*usage, sessionID);
        setTracker(std::move(next));
    }
    Q_EMIT usageRead(QString::fromStdString(sessionID));
}

// An id that is no longer pending is ignored, so a second click, or a click on a request the tick
// has dropped, writes no decision. The decision is written for the waiting hook before listeners
// hear of the change.
void AgentMonitor::decide(const std::string& approvalID, AgentDecision decision, std::optional<std::string> message) {
    bool pending = std::any_of(tracker_.approvals.begin(), tracker_.approvals.end(),
                               [&](const AgentApproval& a) { return a.id == approvalID; });
    if (!pending) return;
    Date at = now();
    (void)bridgeStore.writeDecision(AgentDecisionRecord(approvalID, decision, std::move(message), at));
    AgentTracker next = tracker_;
    next.resolveApproval(approvalID, decision, at);
    setTracker(std::move(next));
    if (onEffect) onEffect(AgentEffect::approvalCleared(approvalID));
}

// A session that is unknown or has no terminal passes an empty terminal to the replier, which then
// determines the result.
AgentMonitor::ReplyResult AgentMonitor::reply(const std::string& sessionID, const std::string& text) {
    std::optional<AgentTerminal> terminal;
    if (auto found = tracker_.sessions.find(sessionID); found != tracker_.sessions.end())
        terminal = found->second.terminal;
    ReplyResult result = replier ? replier(text, terminal) : ReplyResult::failed("Nothing to send");
    std::string message = result.message();
    replyResults_[sessionID] = message;
    Q_EMIT replyResultsChanged();
    QPointer<AgentMonitor> self(this);
    // The message text tells whether the entry is still this timer's. If one message is set at 0
    // seconds and a different one at 3, the timer firing at 6 finds the newer text and leaves it;
    // that one goes at 9.
    QTimer::singleShot(static_cast<int>(replyMessageSeconds * 1000), this, [self, sessionID, message] {
        if (!self) return;
        auto entry = self->replyResults_.find(sessionID);
        if (entry == self->replyResults_.end() || entry->second != message) return;
        self->replyResults_.erase(entry);
        Q_EMIT self->replyResultsChanged();
    });
    return result;
}

void AgentMonitor::focusTerminal(const std::string& sessionID) {
    std::optional<AgentTerminal> terminal;
    if (auto found = tracker_.sessions.find(sessionID); found != tracker_.sessions.end())
        terminal = found->second.terminal;
    if (focuser) focuser(terminal);
}

// Remembers an empty answer as well as a name, so a failed lookup is not repeated within
// terminalNameSeconds. The entry of a vanished session is erased when it is next asked for.
std::optional<std::string> AgentMonitor::terminalName(const std::string& sessionID) {
    auto found = tracker_.sessions.find(sessionID);
    if (found == tracker_.sessions.end()) {
        terminalNames_.erase(sessionID);
        return std::nullopt;
    }
    const std::optional<AgentTerminal>& terminal = found->second.terminal;
    Date at = now();
    auto cached = terminalNames_.find(sessionID);
    if (cached != terminalNames_.end() && cached->second.terminal == terminal &&
        at.secondsSince(cached->second.at) < terminalNameSeconds)
        return cached->second.name;
    std::optional<std::string> name = namer ? namer(terminal) : std::nullopt;
    terminalNames_[sessionID] = TerminalName{terminal, name, at};
    return name;
}

// Hands the session's open requests back to the terminal before removing it, so their hooks get an
// answer instead of waiting on a row that is gone.
void AgentMonitor::dismiss(const std::string& sessionID) {
    // A copy, because setTracker() replaces tracker_.approvals inside the loop.
    std::vector<AgentApproval> approvals = tracker_.approvals;
    for (const AgentApproval& approval : approvals) {
        if (approval.sessionID != sessionID) continue;
        // Looked up again on each pass: a slot or onEffect called for an earlier approval may have
        // settled this one already.
        bool stillPending = std::any_of(tracker_.approvals.begin(), tracker_.approvals.end(),
                                        [&](const AgentApproval& a) { return a.id == approval.id; });
        if (!stillPending) continue;
        Date at = now();
        (void)bridgeStore.writeDecision(AgentDecisionRecord(approval.id, AgentDecision::terminal, std::nullopt, at));
        AgentTracker next = tracker_;
        next.resolveApproval(approval.id, AgentDecision::terminal, at);
        setTracker(std::move(next));
        if (onEffect) onEffect(AgentEffect::approvalCleared(approval.id));
    }
    AgentTracker next = tracker_;
    next.removeSession(sessionID);
    setTracker(std::move(next));
}

// Iterates the stored sessions while removing from the copy, so erasing cannot disturb the loop.
void AgentMonitor::clearFinished() {
    AgentTracker next = tracker_;
    for (const auto& [id, session] : tracker_.sessions)
        if (session.status == AgentSessionStatus::idle || session.status == AgentSessionStatus::ended)
            next.removeSession(id);
    setTracker(std::move(next));
}

// Runs made-up events through the tracker's own apply(), so the sample takes the same path as real
// ones. The returned effects are discarded and onEffect is not called.
void AgentMonitor::loadSnapshotSample() {
    Date base = now();
    AgentTracker next;
    // Times are given as seconds before base: 154 places the event 2 minutes 34 seconds ago.
    // Within each session the events are listed oldest first, the order in which they are applied.
    auto event = [&](const char* session, AgentKind agent, AgentEventKind kind, double secondsAgo, const char* cwd) {
        AgentEvent e(makeUUIDString(), agent, kind, std::string(rawValue(kind)), session, base.adding(-secondsAgo));
        e.cwd = cwd;
        return e;
    };
    using K = AgentEventKind;
    constexpr const char* a = "/home/mira/code/brimletbrimlet";
    constexpr const char* b = "/home/mira/code/api";
    constexpr const char* c = "/home/mira/code/website";
    std::vector<AgentEvent> events;
    events.push_back(event("a", AgentKind::claude, K::prompt, 154, a));
    events.back().prompt = "Add a week view to the planner";
    events.push_back(event("a", AgentKind::claude, K::toolEnd, 60, a));
    events.back().change = AgentChange{128, 14, {"src/planner/PlannerView.cpp", "src/planner/WeekView.cpp"}};
    events.push_back(event("a", AgentKind::claude, K::toolStart, 4, a));
    events.back().toolSummary = "Run ctest --test-dir build";
    events.push_back(event("b", AgentKind::codex, K::prompt, 600, b));
    events.back().prompt = "Fix the flaky login test";
    events.push_back(event("b", AgentKind::codex, K::toolEnd, 400, b));
    events.back().change = AgentChange{9, 3, {"auth_test.go"}};
    events.push_back(event("b", AgentKind::codex, K::stop, 360, b));
    events.back().message = "The test waited on a real clock. It now uses a fake one, and passes 200 runs in a row.";
    events.push_back(event("c", AgentKind::claude, K::prompt, 30, c));
    events.back().prompt = "Deploy the preview";
    events.push_back(event("c", AgentKind::claude, K::toolStart, 6, c));
    events.back().toolSummary = "Run npm run deploy -- --preview";
    events.push_back(event("c", AgentKind::claude, K::permissionRequest, 5, c));
    events.back().toolName = "Bash";
    events.back().toolSummary = "Run npm run deploy -- --preview";
    events.back().toolDetail =
        "# Deploy a preview build\nnpm run build && npm run deploy -- --preview --branch claude/planner";
    events.back().waitsForDecision = true;
    events.back().canAlwaysAllow = true;
    for (const AgentEvent& e : events) next.apply(e);

    // The first usage sets no limit and the second has 34 percent, so the rows show both forms of
    // usageLine(): a context figure and "5h limit 34%".
    AgentUsage usageA;
    usageA.inputTokens = 2100;
    usageA.outputTokens = 18400;
    usageA.cacheReadTokens = 412000;
    usageA.cacheWriteTokens = 0;
    usageA.contextTokens = 84000;
    next.setUsage(usageA, "a");
    AgentUsage usageB;
    usageB.inputTokens = 51000;
    usageB.outputTokens = 6200;
    usageB.contextTokens = 31000;
    usageB.primaryLimitPercent = 34;
    next.setUsage(usageB, "b");
    setTracker(std::move(next));
    setConnected(true);
}

// Resolves the requests in the tracker alone: no decision is written and no effect is sent.
void AgentMonitor::clearApprovalsForSnapshot() {
    AgentTracker next = tracker_;
    Date at = now();
    for (const AgentApproval& approval : tracker_.approvals)
        next.resolveApproval(approval.id, AgentDecision::allow, at);
    setTracker(std::move(next));
}

}  // namespace brimlet
