// The snapshot mode end to end: the 52 scenes from a fresh scratch data folder
// into a fresh output folder, the process pinned to one CPU core. Reports the
// median wall time of three runs (and the CPU time) against the target of all
// scenes in under 10 s. Needs no display and no bus:
//   build/bin/bench_snapshot_mode [runs]
#include <sched.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {

double childCPUSeconds() {
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Pins this process, and so the snapshot processes it starts, to the first
// core it may run on.
int pinToOneCore() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char pattern[] = "/tmp/brimlet-bench-snapshot-XXXXXX";
    std::filesystem::path home = ::mkdtemp(pattern);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    int core = pinToOneCore();
    std::printf("snapshot mode, %d runs on core %d\n", runs, core);

    std::vector<double> wall, cpu;
    bool allRendered = true;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::path data = home / ("data" + std::to_string(i)), out = home / ("out" + std::to_string(i));
        ::setenv("BRIMLETBRIMLET_DATA_DIR", data.c_str(), 1);
        double cpuBefore = childCPUSeconds();
        auto run = brimlet::bench::runProcess(BRIMLET_EXECUTABLE, {"--snapshot", out.string()}, {}, true);
        cpu.push_back(childCPUSeconds() - cpuBefore);
        wall.push_back(run.milliseconds / 1000);
        bool rendered = run.status == 0 && run.out == "Rendered 52 snapshots to " + out.string() + "\n";
        if (!rendered) std::fprintf(stderr, "run %d: status %d, output %s", i, run.status, run.out.c_str());
        allRendered = allRendered && rendered;
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);

    double medianWall = brimlet::bench::median(wall), medianCPU = brimlet::bench::median(cpu);
    char figure[160];
    std::snprintf(figure, sizeof figure, "52 scenes: %.2f s wall, %.2f s CPU (median)", medianWall, medianCPU);
    brimlet::bench::report(figure, "< 10 s on one core, all 52", allRendered && medianWall < 10);
    return allRendered ? 0 : 1;
}
