// Times a one-shot `--toggle` (post and exit) against a bare /bin/true in the
// same run, and prints the ratio. Run under a session bus (scripts/bench).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

double runOnce(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& s : command) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    std::vector<std::string> toggle{BRIMLET_EXECUTABLE, "--toggle"};
    std::vector<std::string> version{BRIMLET_EXECUTABLE, "--version"};
    std::vector<std::string> truth{"/bin/true"};
    std::vector<double> t, v, b;
    for (int i = 0; i < 10; ++i) runOnce(toggle), runOnce(truth);  // warm the caches
    // Interleaved, so that machine noise hits all three alike.
    for (int i = 0; i < rounds; ++i) {
        b.push_back(runOnce(truth));
        t.push_back(runOnce(toggle));
        v.push_back(runOnce(version));
    }
    double base = median(b), post = median(t), print = median(v);
    std::printf("/bin/true            median %.3f ms\n", base);
    std::printf("--version            median %.3f ms  (%.2fx /bin/true)\n", print, print / base);
    std::printf("--toggle (post+exit) median %.3f ms  (%.2fx /bin/true)\n", post, post / base);
    std::printf("target: --toggle at most 5x /bin/true: %s\n", post / base <= 5 ? "met" : "NOT met");
    return 0;
}
