// A hook call that reports an event, against a bare /bin/true and against
// hooks written in Node and Python, all run here, interleaved, to their exit.
// The hook finds a live application (this process) in app.json, parses the
// event and posts it on the session bus, where a listener of this process
// receives it, as the application would; run under dbus-run-session.
#include <poll.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/agents/AgentAppStatus.h"
#include "core/agents/AgentBridgeStore.h"
#include "core/storage/BrimletIPC.h"

#include "BenchSupport.h"

namespace {

using brimlet::bench::median;
using brimlet::bench::report;

double runOnce(const char* program, std::vector<std::string> arguments, const std::string& input) {
    auto run = brimlet::bench::runProcess(program, arguments, input);
    if (run.status != 0) {
        std::fprintf(stderr, "%s exited with status %d\n", program, run.status);
        std::exit(1);
    }
    return run.milliseconds;
}

// What the smallest hook in another language does for a report: read the
// event, parse it and the application's status file, and write one line.
const char* nodeHook =
    "const fs=require('fs');const e=JSON.parse(fs.readFileSync(0,'utf8'));"
    "const s=JSON.parse(fs.readFileSync(process.argv[1],'utf8'));"
    "fs.writeFileSync('/dev/null',JSON.stringify({e:e.hook_event_name,s:!!s}));";
const char* pythonHook =
    "import json,sys\n"
    "e=json.load(sys.stdin)\n"
    "s=json.load(open(sys.argv[1]))\n"
    "open('/dev/null','w').write(json.dumps({'e':e['hook_event_name'],'s':bool(s)}))\n";

// Counts the channel's signals on a thread of its own while the runs go on.
struct Receiver {
    std::atomic<int> received{0};
    std::atomic<bool> stop{false};
    std::unique_ptr<brimlet::BrimletIPC::Listener> listener =
        brimlet::BrimletIPC::Listener::connect([this](const brimlet::BrimletIPC::Notification&) { ++received; });
    std::thread thread;
    Receiver() {
        if (!listener) return;
        thread = std::thread([this] {
            while (!stop) {
                pollfd fd{listener->fd(), static_cast<short>(listener->events()), 0};
                ::poll(&fd, 1, 20);
                listener->dispatch();
            }
        });
    }
    ~Receiver() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    bool waitFor(int count) {
        for (int i = 0; i < 500 && received < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return received >= count;
    }
};

}  // namespace

int main() {
    Receiver receiver;
    if (!receiver.listener) {
        std::fprintf(stderr, "no session bus: run under dbus-run-session, so the reports have a receiver\n");
        return 1;
    }
    char pattern[] = "/tmp/bench-agent-hook-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    std::filesystem::path data = pattern;
    setenv("BRIMLETBRIMLET_DATA_DIR", pattern, 1);
    brimlet::AgentBridgeStore store(data / "Agents");
    if (!store.saveAppStatus(brimlet::AgentAppStatus::current(true, 120, brimlet::Date::now()))) return 1;
    std::string statusFile;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        if (entry.path().filename() == "app.json") statusFile = entry.path().string();
    if (statusFile.empty()) return 1;

    const std::string event =
        R"({"session_id":"bench","hook_event_name":"PostToolUse","cwd":"/home/u/project","tool_name":"Edit",)"
        R"("tool_input":{"file_path":"/home/u/project/src/main.cpp","old_string":"a\nb\nc","new_string":"a\nx\nc"},)"
        R"("tool_response":{"filePath":"/home/u/project/src/main.cpp"}})";
    const std::vector<std::string> hookArguments{"--agent-hook", "claude"};
    const bool haveNode = std::filesystem::exists("/usr/bin/node");
    const bool havePython = std::filesystem::exists("/usr/bin/python3");
    const int rounds = 60, anchorRounds = 15;
    for (int i = 0; i < 5; ++i) runOnce(BRIMLET_EXECUTABLE, hookArguments, event);  // warm caches
    if (!receiver.waitFor(5)) {
        std::fprintf(stderr, "the hook's reports never reached the listener\n");
        return 1;
    }
    int before = receiver.received;
    // Each run of the hook beside a run of /bin/true, so machine noise hits both alike.
    std::vector<double> hook, bare, node, python, anchorBare;
    for (int i = 0; i < rounds; ++i) {
        hook.push_back(runOnce(BRIMLET_EXECUTABLE, hookArguments, event));
        bare.push_back(runOnce("/bin/true", {}, ""));
        if (i < anchorRounds) {
            anchorBare.push_back(runOnce("/bin/true", {}, ""));
            if (haveNode) node.push_back(runOnce("/usr/bin/node", {"-e", nodeHook, statusFile}, event));
            if (havePython) python.push_back(runOnce("/usr/bin/python3", {"-c", pythonHook, statusFile}, event));
        }
    }
    bool delivered = receiver.waitFor(before + rounds);
    // The same call with no application running: everything but the bus post.
    store.removeAppStatus();
    std::vector<double> quiet, quietBare;
    for (int i = 0; i < rounds; ++i) {
        quiet.push_back(runOnce(BRIMLET_EXECUTABLE, hookArguments, event));
        quietBare.push_back(runOnce("/bin/true", {}, ""));
    }
    double h = median(hook), t = median(bare), q = median(quiet), qt = median(quietBare), at = median(anchorBare);
    char line[160];
    std::printf("/bin/true: median %.2f ms (beside the reporting runs), %.2f ms (beside the quiet runs)\n", t, qt);
    std::printf("reports received by the listener: %d of %d\n", receiver.received - before, rounds);
    std::snprintf(line, sizeof line, "hook call reporting an event: %.2f ms, %.2fx /bin/true", h, h / t);
    report(line, "at most 2x /bin/true", delivered && h / t <= 2);
    std::snprintf(line, sizeof line, "hook call, no application: %.2f ms, %.2fx /bin/true", q, q / qt);
    report(line, "at most 2x /bin/true", q / qt <= 2);
    // The anchors: the cost the fast path exists to avoid, measured in this run.
    if (haveNode) {
        double n = median(node);
        std::printf("anchor, a Node hook: %.2f ms, %.1fx /bin/true; ours costs %.1f%% of it\n", n, n / at, 100 * h / n);
    }
    if (havePython) {
        double p = median(python);
        std::printf("anchor, a Python hook: %.2f ms, %.1fx /bin/true; ours costs %.1f%% of it\n", p, p / at,
                    100 * h / p);
    }
    std::filesystem::remove_all(data);
    return 0;
}
