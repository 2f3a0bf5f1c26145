// The screenshot strip: how soon a new screenshot is listed after the file
// is closed, and how long listing a folder of 5,000 screenshots takes on the
// thread pool, with how long the main thread is busy applying it. Targets
// sit about 2-3x above the figures of a 15-thread machine at load 30, so a
// regression crosses them.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/items/ScreenshotWatcher.h"
#include "core/items/ScreenshotLogic.h"
#include "core/settings/DefaultsStore.h"
#include "fakes/MemoryDefaultsStore.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"
#include "platform/linux/ScreenshotFolderScan.h"

using namespace brimlet;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

class NoWorkspace final : public Workspace {
public:
    bool openPath(const std::string&) override { return false; }
    bool openURL(const std::string&) override { return false; }
    void reveal(const std::vector<std::string>&) override {}
};

class NoPasteboard final : public Pasteboard {
public:
    int64_t changeCount() const override { return 0; }
    std::optional<PasteboardSource> changeSource() const override { return std::nullopt; }
    std::vector<std::string> types() const override { return {}; }
    std::vector<std::string> filePaths() const override { return {}; }
    std::optional<std::string> string() const override { return std::nullopt; }
    std::optional<std::string> imageData() const override { return std::nullopt; }
    void clear() override {}
    void writeFiles(const std::vector<std::string>&) override {}
    void writePNG(const std::string&) override {}
    void writeString(const std::string&) override {}
};

// A small picture's bytes, written and closed in one go as a tool would.
void writeShot(const fs::path& path) {
    static const std::string bytes(24 * 1024, 'x');
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::exit(1);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::exit(1);
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fs::path home = fs::temp_directory_path() / ("brimlet-bench-shots-" + std::to_string(::getpid()));
    fs::path folder = home / "Pictures" / "Screenshots";
    fs::create_directories(folder);
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / "config").string()));

    test::MemoryDefaultsStore defaults;  // touches no settings file
    NoWorkspace workspace;
    NoPasteboard pasteboard;

    // A folder of 5,000 screenshots and a few other files.
    for (int i = 0; i < 5000; ++i) writeShot(folder / ("Screenshot_" + std::to_string(100000 + i) + ".png"));
    for (int i = 0; i < 50; ++i) writeShot(folder / ("notes-" + std::to_string(i) + ".txt"));

    std::vector<double> scans;
    for (int run = 0; run < 9; ++run) {
        auto start = Clock::now();
        auto listed = ScreenshotLogic::newest(ScreenshotFolderScan::scan(folder.string()));
        scans.push_back(milliseconds(Clock::now() - start));
        if (listed.size() != ScreenshotLogic::limit) return 1;
    }

    ScreenshotWatcher watcher(defaults, {workspace, pasteboard});
    QSignalSpy listed(&watcher, &ScreenshotWatcher::listed);
    auto startedAt = Clock::now();
    watcher.start();
    if (!listed.wait(10000)) return 1;
    double firstListing = milliseconds(Clock::now() - startedAt);

    // The main thread's share: applying a listing of 40 paths.
    double applyMain = 0;
    {
        std::vector<std::string> shots = watcher.shots();
        auto start = Clock::now();
        for (int i = 0; i < 100; ++i) watcher.setShots(shots);
        applyMain = milliseconds(Clock::now() - start) / 100;
    }

    // New screenshots, one at a time: from the file's close to the list.
    std::vector<double> latencies;
    for (int i = 0; i < 15; ++i) {
        fs::path path = folder / ("Screenshot from 2030-01-01 10-00-" + std::to_string(10 + i) + ".png");
        auto closedAt = Clock::now();
        writeShot(path);
        closedAt = Clock::now();
        bool seen =
            QTest::qWaitFor([&] { return !watcher.shots().empty() && watcher.shots().front() == path.string(); }, 5000);
        if (!seen) return 1;
        latencies.push_back(milliseconds(Clock::now() - closedAt));
        QTest::qWait(20);
    }
    fs::remove_all(home);

    double scan = bench::median(scans);
    double latency = bench::median(latencies);
    double worst = *std::max_element(latencies.begin(), latencies.end());
    char line[160];
    std::snprintf(line, sizeof line, "listing 5,000 screenshots (thread pool), median of 9: %.1f ms", scan);
    bench::report(line, "< 50 ms", scan < 50);
    std::snprintf(line, sizeof line, "first listing at start, start to applied: %.1f ms", firstListing);
    bench::report(line, "< 50 ms", firstListing < 50);
    std::snprintf(line, sizeof line, "applying a listing on the main thread: %.3f ms", applyMain);
    bench::report(line, "< 0.4 ms", applyMain < 0.4);
    std::snprintf(line, sizeof line, "new screenshot listed after close, median of 15: %.1f ms", latency);
    bench::report(line, "< 0.3 ms", latency < 0.3);
    std::snprintf(line, sizeof line, "new screenshot listed after close, worst of 15: %.1f ms", worst);
    bench::report(line, "< 2 ms", worst < 2);
    return 0;
}
