// From the start of the application to its panel on the screen, against a
// bare Qt 6 window built in the same run (bench/anchors/QtWindow.cpp), both
// measured the same way: from the spawn to the first map of a top-level
// window of the new process, seen by an X client of the bench's own.
// Interleaved pairs; medians. Target: at most 1.3x the Qt window.
// BENCH_BEFORE names another build's brimletbrimlet, started in the same
// rounds, for before and after in one sitting.
//   build/bin/bench_app_start [pairs]
#include <xcb/xcb.h>

#include <cstring>

#include "BenchSupport.h"

using namespace brimlet::bench;

namespace {

uint32_t atom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    uint32_t value = r ? r->atom : 0;
    free(r);
    return value;
}

pid_t windowProcess(xcb_connection_t* c, uint32_t window, uint32_t pidAtom) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = 0;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        pid = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(r)));
    free(r);
    return pid;
}

// Milliseconds from the spawn to the first mapped top-level window of the
// process; nothing when none maps within 30 s.
std::optional<double> timeToFirstWindow(xcb_connection_t* c, uint32_t pidAtom, const std::string& program) {
    std::string path = program;
    char* arguments[] = {path.data(), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, arguments, environ) != 0) return std::nullopt;
    std::optional<double> elapsed;
    while (!elapsed && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (windowProcess(c, map->window, pidAtom) == pid)
                elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        free(event);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The server frees what the killed program held once it sees the
    // connection close: the next start begins on a settled server.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = argc > 1 ? std::atoi(argv[1]) : 11;
    if (pairs <= 0) pairs = 11;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "bench_app_start needs an X server\n");
        return 1;
    }
    uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    uint32_t pidAtom = atom(c, "_NET_WM_PID");
    xcb_flush(c);

    // A home of the bench's own, launched before: no welcome window, and
    // nothing of the user's is read or written.
    namespace fs = std::filesystem;
    fs::path home = fs::temp_directory_path() / ("brimlet-bench-start-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "config/BrimletBrimlet");
    std::ofstream(home / "config/BrimletBrimlet/app.brimletbrimlet.json") << R"({"hasLaunchedBefore": true})";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    setenv("BRIMLETBRIMLET_DATA_DIR", (home / "data").c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");

    const char* before = std::getenv("BENCH_BEFORE");
    std::vector<double> application, anchor, other;
    for (int i = 0; i < pairs; ++i) {
        // Each goes first in every other round.
        std::optional<double> app, qt;
        if (i % 2 == 0) {
            app = timeToFirstWindow(c, pidAtom, BRIMLET_EXECUTABLE);
            qt = timeToFirstWindow(c, pidAtom, BRIMLET_QT_WINDOW);
        } else {
            qt = timeToFirstWindow(c, pidAtom, BRIMLET_QT_WINDOW);
            app = timeToFirstWindow(c, pidAtom, BRIMLET_EXECUTABLE);
        }
        if (!app || !qt) {
            std::fprintf(stderr, "a program mapped no window within 30 s (%s)\n", app ? "the Qt window" : "the application");
            return 1;
        }
        application.push_back(*app);
        anchor.push_back(*qt);
        if (before && *before) {
            auto earlier = timeToFirstWindow(c, pidAtom, before);
            if (!earlier) {
                std::fprintf(stderr, "%s mapped no window within 30 s\n", before);
                return 1;
            }
            other.push_back(*earlier);
        }
    }
    if (!other.empty())
        std::printf("before (%s): %.1f ms (%.2fx the Qt window)\n", before, median(other), median(other) / median(anchor));
    double ours = median(application), bare = median(anchor), ratio = ours / bare;
    char figure[160];
    std::snprintf(figure, sizeof figure, "start to the panel mapped: %.1f ms, a Qt window %.1f ms (%.2fx)", ours, bare,
                  ratio);
    report(figure, "<= 1.3x the Qt window", ratio <= 1.3);
    fs::remove_all(home);
    xcb_disconnect(c);
    return 0;
}
