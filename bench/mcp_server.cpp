// The MCP server as a client sees it: a whole --mcp process that answers
// initialize and exits, against a whole /bin/true, both from spawn to exit;
// and the cost of add_task and list_tasks per call with 10,000 tasks in
// tasks.json.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/storage/BrimletCommand.h"
#include "core/storage/BrimletDataStore.h"
#include "core/tasks/TaskItem.h"

#include "BenchSupport.h"

// Starts child processes with piped input and output, exchanges one JSON message per line with
// them and times the round trips. Short-lived children are measured first, then a single
// long-lived server is sent tool calls one after another against a generated data folder. A child
// is used in a fixed order: spawn, then send and readLine in pairs, then one finish. The
// environment is handed on at spawn, so a variable must be set here before the child that needs it
// is started.
extern char** environ;

using namespace brimlet;
using Clock = std::chrono::steady_clock;

using brimlet::bench::median;

namespace {

double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A child with pipes on its standard input and output.
struct Child {
    // The struct has no destructor, so copying or dropping a Child closes nothing. The descriptors
    // and the process are released in finish, which does not reset these fields and so must run
    // only once.
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    std::string buffered;

    static Child spawn(const std::string& program, const std::vector<std::string>& args) {
        int inPipe[2], outPipe[2];
        // Close-on-exec keeps the child from inheriting the parent's pipe ends. If it held its own
        // copy of the write end of its input, it would never see that input end. The duplicates
        // made on 0 and 1 below do not carry the flag and survive the exec.
        if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC)) std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        std::vector<std::string> argvStrings{program};
        argvStrings.insert(argvStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // Pointers are taken only once argvStrings is complete, since growing the vector could
        // move the strings and leave them dangling. The list starts with the program itself and
        // must end in a null pointer.
        for (auto& s : argvStrings) argv.push_back(s.data());
        argv.push_back(nullptr);
        Child child;
        if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::abort();
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up the child's ends. While it still held the output's write end, a read
        // would block instead of reporting end of file after the child exits.
        close(inPipe[0]);
        close(outPipe[1]);
        child.in = inPipe[1];
        child.out = outPipe[0];
        return child;
    }

    // The newline ends the message, so the line itself must not contain one. A partial write
    // counts as failure and aborts.
    void send(const std::string& line) {
        std::string text = line + "\n";
        if (write(in, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    }

    // Looks in the buffer before reading, because one read may bring several lines or only part of
    // one; what follows the newline stays for the next call. End of file or a read error gives an
    // empty string, even if an unfinished line is buffered.
    std::string readLine() {
        for (;;) {
            size_t newline = buffered.find('\n');
            if (newline != std::string::npos) {
                std::string line = buffered.substr(0, newline);
                buffered.erase(0, newline + 1);
                return line;
            }
            char chunk[65536];
            ssize_t n = read(out, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffered.append(chunk, static_cast<size_t>(n));
        }
    }

    int finish() {
        // Closing the input comes before the wait: a server that reads until its input ends would
        // otherwise not exit, and waitpid would block.
        if (in >= 0) close(in);
        int status = 0;
        waitpid(pid, &status, 0);
        if (out >= 0) close(out);
        return status;
    }
};

// Goes through the same pipes, spawn and wait as the server, so the ratio of the two compares like
// with like.
double spawnTrue() {
    auto start = Clock::now();
    Child child = Child::spawn("/bin/true", {});
    child.finish();
    return millis(Clock::now() - start);
}

// Spawn to exit: the answer is read, then the input closed, as a client that
// asks once and goes does.
double initializeAndExit() {
    auto start = Clock::now();
    Child child = Child::spawn(BRIMLET_EXECUTABLE, {"--mcp"});
    child.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
    std::string reply = child.readLine();
    int status = child.finish();
    double elapsed = millis(Clock::now() - start);
    // Checked after the clock has stopped, so the search through the reply is not timed. A wrong
    // answer or a nonzero exit status aborts rather than yielding a figure.
    if (reply.find("\"protocolVersion\"") == std::string::npos || status != 0) std::abort();
    return elapsed;
}

// Both strings are pasted in unescaped: arguments must already be a valid JSON object, such as
// {"view":"week"}, and name must need no escaping.
std::string toolCall(int id, const std::string& name, const std::string& arguments) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + name +
           R"(","arguments":)" + arguments + "}}";
}

}  // namespace

int main() {
    const int runs = 40;
    std::vector<double> trues, inits;
    for (int i = 0; i < runs; ++i) {
        // Alternating the two lets a change in machine load fall on both sets of samples alike.
        trues.push_back(spawnTrue());
        inits.push_back(initializeAndExit());
    }
    double bare = median(trues);
    double init = median(inits);
    char line[200];
    std::printf("/bin/true: median %.2f ms of %d, interleaved\n", bare, runs);
    std::snprintf(line, sizeof line, "--mcp answering initialize, spawn to exit: %.2f ms, %.2fx", init, init / bare);
    brimlet::bench::report(line, "at most 2x /bin/true", init / bare <= 2);

    auto dir = std::filesystem::temp_directory_path() / ("brimlet-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Must precede the server's spawn below, which passes this environment on; the store here is
    // given the same folder directly.
    setenv("BRIMLETBRIMLET_DATA_DIR", dir.c_str(), 1);
    BrimletDataStore store{JSONFileStore(dir)};
    std::vector<TaskItem> tasks;
    Date base = Date::now().adding(-86400 * 30);
    for (int i = 0; i < 10000; ++i) {
        TaskItem task(makeUUIDString(), "task number " + std::to_string(i), i % 3 == 0, base.adding(i * 60.0));
        if (task.isDone) task.completedAt = base.adding(i * 60.0 + 30);
        // Among these tasks i % 40 takes the values 1, 5, up to 37, so with a base 30 days back
        // the days run from 29 days ago to 7 days ahead.
        if (i % 4 == 1) task.day = base.adding(86400.0 * (i % 40));
        if (i % 5 == 2) task.remindAt = base.adding(86400.0 * (i % 40) + 3600);
        tasks.push_back(std::move(task));
    }
    if (!store.saveTasks(tasks)) return 1;
    std::printf("tasks.json with %zu tasks: %.1f MB\n", tasks.size(),
                static_cast<double>(std::filesystem::file_size(dir / "tasks.json")) / 1e6);

    Child server = Child::spawn(BRIMLET_EXECUTABLE, {"--mcp"});
    // An untimed call whose answer is awaited, so that process start-up does not count in the
    // first measured call.
    server.send(toolCall(0, "read_notes", "{}"));
    server.readLine();
    // Each target about 2.5x the figure measured when it was set (a
    // 15-thread machine at load 30): a regression crosses it.
    struct Measure {
        const char* name;
        std::string arguments;
        double targetMilliseconds;
    };
    // The order matters: the listings run before any add_task call has enlarged the generated
    // list.
    Measure measures[] = {
        {"list_tasks", R"({})", 12},
        {"list_tasks", R"({"view":"week"})", 12},
        {"add_task", R"({"title":"benchmark task"})", 50},
        {"add_task", R"({"title":"call Mira tomorrow at 5pm","parse_dates":true})", 60},
    };
    const int calls = 20;
    for (const auto& m : measures) {
        std::vector<double> times;
        for (int i = 0; i < calls; ++i) {
            auto start = Clock::now();
            // Ids start again at 1 for each measure. That works because only one request is
            // outstanding at a time and the reply is taken by order, not by id.
            server.send(toolCall(i + 1, m.name, m.arguments));
            std::string reply = server.readLine();
            times.push_back(millis(Clock::now() - start));
            if (reply.find("\"isError\":false") == std::string::npos) {
                std::fprintf(stderr, "failed: %s\n", reply.substr(0, 200).c_str());
                return 1;
            }
        }
        double perCall = median(times);
        std::snprintf(line, sizeof line, "  %-10s %-42s %6.2f ms a call", m.name, m.arguments.c_str(), perCall);
        char target[64];
        std::snprintf(target, sizeof target, "at most %.0f ms a call", m.targetMilliseconds);
        brimlet::bench::report(line, target, perCall <= m.targetMilliseconds);
    }
    // The server is gone before its data folder is deleted.
    server.finish();
    std::filesystem::remove_all(dir);
    return 0;
}
