// The MCP task tools as an assistant runs them: one whole process per call
// (start, one tools/call, exit) over tasks.json with 1,000, 10,000 and
// 100,000 tasks, interleaved with a plain Python script that loads, appends
// and dumps the same file (the anchor; skipped when python3 is missing) and
// with the floor of the same change (bench/anchors/FileRewrite.cpp: the file
// read, written back, fdatasync, renamed, nothing parsed), built in the same
// run. Reports medians, add_task against its floor, the peak resident memory
// at 100,000 tasks against the file's size, and a verdict for each target.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/storage/BrimletCommand.h"
#include "core/storage/BrimletDataStore.h"
#include "core/tasks/TaskItem.h"

#include "BenchSupport.h"

using namespace brimlet;
using bench::median;
using bench::report;

namespace {

const char* kPythonScript = R"(import json, os, sys, uuid, datetime
path, mode = sys.argv[1], sys.argv[2]
with open(path) as f:
    tasks = json.load(f)
if mode == "add":
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.000Z")
    tasks.append({"id": str(uuid.uuid4()).upper(), "title": "benchmark task", "isDone": False,
                  "createdAt": now, "modifiedAt": now})
    temporary = path + ".tmp"
    with open(temporary, "w") as f:
        json.dump(tasks, f, indent=2, sort_keys=True)
        f.flush()
        os.fsync(f.fileno())
    os.replace(temporary, path)
else:
    open_tasks = [t for t in tasks if not t["isDone"]]
    print(json.dumps({"tasks": len(open_tasks), "titles": [t["title"] for t in open_tasks]}))
)";

std::string findPython() {
    for (const char* candidate : {"/usr/bin/python3", "/usr/local/bin/python3"})
        if (::access(candidate, X_OK) == 0) return candidate;
    return {};
}

void writeTasks(const std::filesystem::path& dir, int count) {
    std::vector<TaskItem> tasks;
    tasks.reserve(static_cast<size_t>(count));
    Date base = Date::now().adding(-86400.0 * 365);
    for (int i = 0; i < count; ++i) {
        TaskItem task(makeUUIDString(), "task number " + std::to_string(i), i % 3 == 0, base.adding(i * 60.0));
        if (task.isDone) task.completedAt = base.adding(i * 60.0 + 30);
        if (i % 4 == 1) task.day = base.adding(86400.0 * (i % 400));
        if (i % 5 == 2) task.remindAt = base.adding(86400.0 * (i % 400) + 3600);
        tasks.push_back(std::move(task));
    }
    if (!BrimletDataStore(JSONFileStore(dir)).saveTasks(tasks)) std::exit(1);
}

// The peak resident memory of one run, the child's own. A child started by
// posix_spawn shares this process's memory until it executes, and its peak
// then counts this process's highest mark; a forked child's counts only what
// this process holds at the fork, which is kept small here.
double ownPeakMegabytes(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& input) {
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) std::exit(1);
    std::vector<std::string> strings{program};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(in[0], 0);
        dup2(devnull, 1);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    if (write(in[1], input.data(), input.size()) < 0) std::exit(1);
    close(in[1]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string toolCall(const std::string& name, const std::string& arguments) {
    return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + name + R"(","arguments":)" +
           arguments + "}}\n";
}

struct Figures {
    double addMs = 0, listMs = 0, addPeakMB = 0, listPeakMB = 0;
    double pythonAddMs = 0, pythonListMs = 0, pythonPeakMB = 0;
    double fileMB = 0;
    double floorMs = 0, addOverFloor = 0;
};

Figures measure(int count, int rounds, const std::string& python, const std::filesystem::path& script) {
    auto dir = std::filesystem::temp_directory_path() / ("brimlet-bench-tools-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ::setenv("BRIMLETBRIMLET_DATA_DIR", dir.c_str(), 1);
    writeTasks(dir, count);
    malloc_trim(0);  // this process stays small: see ownPeakMegabytes
    std::string file = (dir / "tasks.json").string();
    // The script works on a copy of its own: its layout is not this
    // program's, and a tasks.json it rewrote would be timed as a foreign file.
    std::string anchorFile = (dir / "anchor.json").string();
    std::filesystem::copy_file(file, anchorFile);
    Figures f;
    f.fileMB = static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);

    std::string add = toolCall("add_task", R"({"title":"benchmark task"})");
    std::string list = toolCall("list_tasks", "{}");
    std::vector<double> adds, lists, pyAdds, pyLists, addPeaks, listPeaks, pyPeaks, floors, overFloor;
    bench::runProcess(BRIMLET_EXECUTABLE, {"--mcp"}, list);  // warm the page cache
    for (int i = 0; i < rounds; ++i) {
        auto a = bench::runProcess(BRIMLET_EXECUTABLE, {"--mcp"}, add, true);
        if (a.out.find("\"isError\":false") == std::string::npos) {
            std::fprintf(stderr, "add_task failed: %s\n", a.out.substr(0, 300).c_str());
            std::exit(1);
        }
        adds.push_back(a.milliseconds);
        addPeaks.push_back(a.peakMegabytes);
        // The floor right after, over the same file: a pair shares the machine's load.
        auto floor = bench::runProcess(BRIMLET_FILE_REWRITE, {file});
        if (floor.status != 0) {
            std::fprintf(stderr, "the floor program failed\n");
            std::exit(1);
        }
        floors.push_back(floor.milliseconds);
        overFloor.push_back(a.milliseconds / floor.milliseconds);
        if (!python.empty()) {
            auto p = bench::runProcess(python, {script.string(), anchorFile, "add"});
            pyAdds.push_back(p.milliseconds);
            pyPeaks.push_back(p.peakMegabytes);
        }
        auto l = bench::runProcess(BRIMLET_EXECUTABLE, {"--mcp"}, list, true);
        if (l.out.find("\"isError\":false") == std::string::npos) {
            std::fprintf(stderr, "list_tasks failed: %s\n", l.out.substr(0, 300).c_str());
            std::exit(1);
        }
        lists.push_back(l.milliseconds);
        listPeaks.push_back(l.peakMegabytes);
        if (!python.empty()) pyLists.push_back(bench::runProcess(python, {script.string(), anchorFile, "list"}).milliseconds);
    }
    f.addMs = median(adds);
    f.listMs = median(lists);
    f.floorMs = median(floors);
    f.addOverFloor = median(overFloor);
    // Peaks from forked runs beside the timed ones (the same work).
    addPeaks.clear();
    listPeaks.clear();
    pyPeaks.clear();
    for (int i = 0; i < 3; ++i) {
        addPeaks.push_back(ownPeakMegabytes(BRIMLET_EXECUTABLE, {"--mcp"}, add));
        listPeaks.push_back(ownPeakMegabytes(BRIMLET_EXECUTABLE, {"--mcp"}, list));
        if (!python.empty()) pyPeaks.push_back(ownPeakMegabytes(python, {script.string(), anchorFile, "add"}, {}));
    }
    f.addPeakMB = median(addPeaks);
    f.listPeakMB = median(listPeaks);
    f.pythonAddMs = median(pyAdds);
    f.pythonListMs = median(pyLists);
    f.pythonPeakMB = median(pyPeaks);
    std::filesystem::remove_all(dir);
    return f;
}

}  // namespace

int main() {
    std::string python = findPython();
    auto script =
        std::filesystem::temp_directory_path() / ("brimlet-bench-anchor-" + std::to_string(::getpid()) + ".py");
    if (python.empty())
        std::printf("python3 not found: the anchor is skipped\n");
    else
        std::ofstream(script) << kPythonScript;

    struct Size {
        int count, rounds;
    } sizes[] = {{1000, 21}, {10000, 21}, {100000, 5}};
    std::vector<Figures> figures;
    for (auto [count, rounds] : sizes) figures.push_back(measure(count, rounds, python, script));
    std::filesystem::remove(script);

    char line[200], target[80];
    for (size_t i = 0; i < figures.size(); ++i) {
        const Figures& f = figures[i];
        int count = sizes[i].count;
        std::printf("%d tasks (tasks.json %.1f MB), medians of %d whole processes\n", count, f.fileMB, sizes[i].rounds);
        if (!python.empty())
            std::printf("  anchor, plain Python script: add %.1f ms, list %.1f ms, peak %.1f MB\n", f.pythonAddMs,
                        f.pythonListMs, f.pythonPeakMB);
        bool large = count == 100000;
        // Targets follow the anchor measured in this same run, so a loaded
        // machine moves both alike: about 2.5x today's share of the Python
        // script's time. Without the anchor, the figures of an idle machine.
        // Fewer tasks never get more time than more tasks.
        double addTarget = 0, listTarget = 0;
        if (large) {
            addTarget = 10 * figures[1].addMs;
            listTarget = 10 * figures[1].listMs;
        } else if (!python.empty()) {
            addTarget = (count == 1000 ? 0.45 : 0.5) * f.pythonAddMs;
            listTarget = (count == 1000 ? 0.35 : 0.75) * f.pythonListMs;
        } else {
            addTarget = count == 1000 ? 15 : 50;
            listTarget = count == 1000 ? 10 : 35;
        }
        if (count == 1000 && !python.empty()) {
            addTarget = std::min(addTarget, 0.5 * figures[1].pythonAddMs);
            listTarget = std::min(listTarget, 0.75 * figures[1].pythonListMs);
        }
        auto describe = [&](double ms, double share) {
            if (large)
                std::snprintf(target, sizeof target, "at most 10x 10,000 (%.0f ms)", ms);
            else if (python.empty())
                std::snprintf(target, sizeof target, "at most %.0f ms", ms);
            else
                std::snprintf(target, sizeof target, "at most %.2fx Python (%.0f ms)", share, ms);
        };
        std::snprintf(line, sizeof line, "  MCP add_task: %.1f ms", f.addMs);
        describe(addTarget, python.empty() ? 0 : addTarget / f.pythonAddMs);
        report(line, target, f.addMs <= addTarget);
        // A change costs little more than its disk write: medians of the
        // ratios of interleaved pairs.
        std::printf("  floor (read, write back, fdatasync, rename): %.1f ms\n", f.floorMs);
        std::snprintf(line, sizeof line, "  add_task against the floor: %.2fx", f.addOverFloor);
        if (count >= 10000)
            report(line, "at most 1.5x the floor", f.addOverFloor <= 1.5);
        else
            std::printf("%s\n", line);
        std::snprintf(line, sizeof line, "  MCP list_tasks: %.1f ms", f.listMs);
        describe(listTarget, python.empty() ? 0 : listTarget / f.pythonListMs);
        report(line, target, f.listMs <= listTarget);
        if (!python.empty())
            // The anchor beside them, for scale (a loaded machine slows both alike).
            std::printf("  against the Python script: add_task %.3fx, list_tasks %.3fx of its time\n",
                        f.addMs / f.pythonAddMs, f.listMs / f.pythonListMs);
        if (large) {
            double peak = std::max(f.addPeakMB, f.listPeakMB);
            std::snprintf(line, sizeof line, "  peak memory: %.1f MB, %.2fx the file (add %.1f, list %.1f MB)", peak,
                          peak / f.fileMB, f.addPeakMB, f.listPeakMB);
            report(line, "at most 3x the file", peak <= 3 * f.fileMB);
        }
    }
    return 0;
}
