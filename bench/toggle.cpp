// Times a one-shot `--toggle` (post and exit) against a bare /bin/true in the
// same run, and prints the ratio. Run under a session bus (scripts/bench).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"

using brimlet::bench::median;
using brimlet::bench::report;

namespace {

double runOnce(const std::string& program, const std::vector<std::string>& arguments) {
    return brimlet::bench::runProcess(program, arguments).milliseconds;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) std::fprintf(stderr, "note: no session bus; the post does nothing\n");
    std::vector<double> t, v, b;
    for (int i = 0; i < 10; ++i) runOnce(BRIMLET_EXECUTABLE, {"--toggle"}), runOnce("/bin/true", {});  // warm caches
    // Interleaved, so that machine noise hits all three alike.
    for (int i = 0; i < rounds; ++i) {
        b.push_back(runOnce("/bin/true", {}));
        t.push_back(runOnce(BRIMLET_EXECUTABLE, {"--toggle"}));
        v.push_back(runOnce(BRIMLET_EXECUTABLE, {"--version"}));
    }
    double base = median(b), post = median(t), print = median(v);
    char line[160];
    std::printf("/bin/true: median %.3f ms over %d runs\n", base, rounds);
    std::snprintf(line, sizeof line, "--version: %.3f ms, %.2fx /bin/true", print, print / base);
    report(line, "at most 2x /bin/true", print / base <= 2);
    std::snprintf(line, sizeof line, "--toggle (post and exit): %.3f ms, %.2fx /bin/true", post, post / base);
    report(line, "at most 2x /bin/true", post / base <= 2);
    return 0;
}
