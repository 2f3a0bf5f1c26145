// The coding-agent road in the application: from a hook process starting to
// the approval card shown (target: under 100 ms), and the main-thread time of
// one event applied by the monitor, with the Agents tab showing the sessions
// (target: under 1 ms). Needs a session bus:
//   dbus-run-session -- build/bin/bench_agent_approval [runs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/agents/AgentApprovalCard.h"
#include "app/agents/AgentMonitor.h"
#include "app/agents/AgentsPane.h"
#include "core/panel/BrimletViewModel.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletCommand.h"

// Both measurements share one monitor, view model and pane on the main thread. The first starts a
// hook process per run, spins the event loop until the pane holds a card, then denies the request,
// reaps the process and dismisses the session before the next run. The second hands ready-made
// events straight to the monitor and times only those calls. A missed target is just printed and
// the exit status stays 0; a hook that cannot start or a card that never shows ends the program
// with 1.
extern char** environ;

using namespace brimlet;

namespace {

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
    return values[index];
}

// Starts the real hook with the request on its standard input; its pid.
pid_t startHook(const std::filesystem::path& data, const std::string& input) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // The child must not keep a copy of the write end, or its standard input would never reach end
    // of file.
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::setenv("BRIMLETBRIMLET_DATA_DIR", data.c_str(), 1);
    std::string program = BRIMLET_EXECUTABLE;
    char* argv[] = {program.data(), const_cast<char*>("--agent-hook"), const_cast<char*>("claude"), nullptr};
    pid_t pid = -1;
    // posix_spawn returns an error number and may leave the pid unspecified on failure, so it is
    // set back to -1, the value main tests for.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    (void)::write(fds[1], input.data(), input.size());
    ::close(fds[1]);
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, so the floor of 1 keeps the lists of times from
    // being empty.
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        std::printf("skipped: no session bus (run under dbus-run-session)\n");
        return 0;
    }
    // Must come before QApplication is constructed, which picks its platform plugin then. A
    // platform chosen by the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    auto folder = std::filesystem::temp_directory_path() / ("brimlet-bench-agents-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Preferences prefs(std::make_shared<JSONDefaultsStore>(folder / "prefs.json"));
    AgentMonitor monitor(prefs, folder);
    // Both callbacks are replaced before start(): the hooks count as connected, and a request to
    // rewrite the script does nothing.
    monitor.hooksConnected = [] { return true; };
    monitor.rewriteScript = [] {};
    monitor.start();
    BrimletViewModel vm(1, {190, 24}, false, prefs);
    AgentsPane pane(vm, monitor, prefs);
    pane.resize(640, 220);
    pane.show();
    QApplication::processEvents();

    // 1. Hook start to card shown.
    std::vector<double> road;
    for (int run = 0; run < runs; ++run) {
        std::string input = R"({"session_id":"bench-)" + std::to_string(run) +
                            R"(","hook_event_name":"PermissionRequest","cwd":"/home/mira/site","tool_name":"Bash",)"
                            R"("tool_input":{"command":"make deploy"}})";
        QElapsedTimer clock;
        // Started before startHook, so creating the pipe, spawning and writing the request all
        // count.
        clock.start();
        pid_t hook = startHook(folder, input);
        if (hook < 0) {
            std::printf("could not start %s\n", BRIMLET_EXECUTABLE);
            return 1;
        }
        // qWaitFor processes events while it waits, which lets the monitor and pane work on this
        // same thread. It gives up after 10 s.
        bool shown = QTest::qWaitFor([&] { return pane.card() != nullptr; }, 10000);
        double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!shown) {
            std::printf("the card never showed\n");
            return 1;
        }
        road.push_back(ms);
        // The decision has to precede waitpid, which blocks this thread, and with it the event
        // loop, until the hook exits.
        monitor.decide(pane.card()->approval().id, AgentDecision::deny);
        int status = 0;
        ::waitpid(hook, &status, 0);
        // Uses the session id built into this run's request. If the old card were still there, the
        // next wait would succeed at once and record a false time.
        monitor.dismiss("bench-" + std::to_string(run));
        QApplication::processEvents();
    }
    double roadMedian = percentile(road, 0.5), roadP95 = percentile(road, 0.95);
    std::printf("hook start to approval card: %d runs, median %.1f ms, p95 %.1f ms, max %.1f ms\n", runs, roadMedian,
                roadP95, percentile(road, 1.0));
    std::printf("target under 100 ms (p95): %s\n", roadP95 < 100 ? "met" : "NOT met");

    // 2. One event applied, with 20 sessions listed in the shown tab.
    Date now = Date::now();
    for (int s = 0; s < 20; ++s) {
        AgentEvent prompt(makeUUIDString(), AgentKind::claude, AgentEventKind::prompt, "UserPromptSubmit",
                          "s" + std::to_string(s), now);
        prompt.cwd = "/home/mira/code/project" + std::to_string(s);
        prompt.prompt = "Make the tests pass";
        monitor.handle(prompt);
    }
    // Lets the pane handle the 20 new sessions now, so that this work stays out of the timed
    // calls.
    QApplication::processEvents();
    std::vector<double> applied;
    for (int i = 0; i < 2000; ++i) {
        AgentEventKind kind = i % 2 ? AgentEventKind::toolEnd : AgentEventKind::toolStart;
        AgentEvent event(makeUUIDString(), AgentKind::claude, kind, i % 2 ? "PostToolUse" : "PreToolUse",
                         "s" + std::to_string(i % 20), now);
        event.toolName = "Edit";
        event.toolSummary = "Edit src/file" + std::to_string(i % 7) + ".cpp";
        if (kind == AgentEventKind::toolEnd) event.change = AgentChange{3, 1, {"src/file.cpp"}};
        // The event is complete before the clock starts, so building its strings is not counted.
        // The loop does not call processEvents, so work that handle leaves queued falls outside
        // the figure too.
        QElapsedTimer clock;
        clock.start();
        monitor.handle(event);
        applied.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    double appliedP95 = percentile(applied, 0.95);
    std::printf(
        "event applied (monitor and the shown Agents tab, 20 sessions): median %.3f ms, p95 %.3f ms, max %.3f ms\n",
        percentile(applied, 0.5), appliedP95, percentile(applied, 1.0));
    std::printf("target under 1 ms (p95): %s\n", appliedP95 < 1 ? "met" : "NOT met");
    std::filesystem::remove_all(folder);
    return 0;
}
