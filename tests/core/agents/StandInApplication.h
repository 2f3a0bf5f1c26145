/*
 * Forks a child process that plays the application while the test goes on in the parent. The two
 * share no memory after the fork and meet only in files and on the session bus: the child
 * announces itself through the saved status, appends events to a log and writes decisions to the
 * store, and the parent polls the status and the log. A test creates the object, checks ready,
 * runs its hooks and then reads the events. Destroying it ends the child and collects it.
 */
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/agents/AgentBridgeStore.h"
#include "core/storage/BrimletIPC.h"
#include "support/TestSupport.h"

namespace brimlet::test {

// A small stand-in for the running application, in a process of its own: it
// writes "app.json" with its own pid, receives the agent-event signal on the
// session bus, logs every event it decodes and answers parked permission
// requests as told.
class StandInApplication {
public:
    struct Behaviour {
        bool approvalsEnabled = true;
        double waitSeconds = 30;
        std::optional<AgentDecision> answer;  // nothing: never answer
        std::optional<std::string> message;
        // In seconds, counted from the arrival of each request.
        double answerDelay = 0;
        // Quit (remove app.json and exit) this long after the first parked request.
        std::optional<double> quitAfterRequest;
    };

    // Every test's hooks share the session bus, so the stand-in follows only
    // the sessions whose id is the data folder's name.
    static std::string sessionFor(const std::filesystem::path& dataFolder) { return dataFolder.filename().string(); }

    // Returns after five seconds even if the child never came up, so a test has to call ready
    // before it relies on it. Behaviour is fixed at the fork: a later change in the parent does
    // not reach the child.
    StandInApplication(std::filesystem::path dataFolder, Behaviour behaviour)
        : store_(dataFolder / "Agents"), log_(dataFolder / "stand-in-events.jsonl"), session_(sessionFor(dataFolder)) {
        pid_ = ::fork();
        // The child never leaves this branch. Returning would run the rest of the test a second
        // time in another process.
        if (pid_ == 0) {
            serve(behaviour);
            ::_exit(0);
        }
        // Ready once app.json names the stand-in (it listens before it writes).
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            auto status = store_.loadAppStatus();
            if (status && status->pid == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    ~StandInApplication() { stop(); }

    pid_t pid() const { return pid_; }
    // Also turns false once the child has quit by itself, because it removes its status first.
    bool ready() const {
        auto status = store_.loadAppStatus();
        return status && status->pid == pid_;
    }

    // Waits until the stand-in has logged at least `count` events.
    std::vector<AgentEvent> events(size_t count,
                                   std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) const {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<AgentEvent> out;
        for (;;) {
            // The whole log is read again on each round. At the deadline the result may be shorter
            // than asked for, so callers must check its size.
            out = readLog();
            if (out.size() >= count || std::chrono::steady_clock::now() >= deadline) return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Can be called more than once, as pid_ becomes -1 after the first time. A child that has
    // already quit stays a zombie until waitpid, so its pid cannot have passed to another process
    // when the signal is sent.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    std::vector<AgentEvent> readLog() const {
        std::vector<AgentEvent> out;
        std::ifstream in(log_);
        std::string line;
        // Lines that do not decode are left out. A line caught half written is therefore picked up
        // on a later read.
        while (std::getline(in, line))
            if (auto event = BrimletIPC::decodeAgentEvent(line)) out.push_back(std::move(*event));
        return out;
    }

    void serve(const Behaviour& behaviour) {
        std::optional<std::chrono::steady_clock::time_point> quitAt;
        struct Answer {
            std::string id;
            std::chrono::steady_clock::time_point at;
        };
        std::vector<Answer> answers;
        // The callback only notes what is due and when. The loop below does the work, so a delayed
        // answer does not hold up the events after it.
        auto listener = BrimletIPC::Listener::connect([&](const BrimletIPC::Notification& n) {
            if (n.name != BrimletIPC::agentEventNotification || !n.object) return;
            auto event = BrimletIPC::decodeAgentEvent(*n.object);
            // Checked before the log is written, so events of other tests on the same bus do not
            // change the count.
            if (!event || event->sessionID != session_) return;
            std::ofstream(log_, std::ios::app) << *n.object << "\n";
            // The event is already logged here. Only a request that somebody is waiting on gets an
            // answer or starts the quit timer.
            if (event->kind != AgentEventKind::permissionRequest || !event->waitsForDecision) return;
            auto now = std::chrono::steady_clock::now();
            if (behaviour.answer)
                answers.push_back({event->id, now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                        std::chrono::duration<double>(behaviour.answerDelay))});
            // Only the first request sets the time. With 0.5 seconds, a second request 0.3 seconds
            // later does not move it.
            if (behaviour.quitAfterRequest && !quitAt)
                quitAt = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(*behaviour.quitAfterRequest));
        });
        // Leaving without a saved status is how a failure shows: the parent waits out its deadline
        // and ready stays false.
        if (!listener) return;
        if (!store_.saveAppStatus(
                AgentAppStatus::current(behaviour.approvalsEnabled, behaviour.waitSeconds, Date::now())))
            return;
        for (;;) {
            // The wait is at most 10 ms, so answers and the quit time come due even when the bus
            // is quiet.
            pollfd fd{listener->fd(), static_cast<short>(listener->events()), 0};
            ::poll(&fd, 1, 10);
            listener->dispatch();
            auto now = std::chrono::steady_clock::now();
            // An entry exists only if an answer was configured, which is why the answer can be
            // dereferenced below without a check.
            for (auto it = answers.begin(); it != answers.end();) {
                if (it->at > now) {
                    ++it;
                    continue;
                }
                (void)store_.writeDecision(
                    AgentDecisionRecord(it->id, *behaviour.answer, behaviour.message, Date::now()));
                // erase returns the next entry, so the iterator is moved on only in the branch
                // that keeps one.
                it = answers.erase(it);
            }
            // Comes after the answers, so a decision due in the same round is still written before
            // the child quits.
            if (quitAt && now >= *quitAt) {
                store_.removeAppStatus();
                return;
            }
        }
    }

    AgentBridgeStore store_;
    std::filesystem::path log_;
    std::string session_;
    // The child's pid in the parent, 0 in the child itself, and -1 once stopped.
    pid_t pid_ = -1;
};

}  // namespace brimlet::test
