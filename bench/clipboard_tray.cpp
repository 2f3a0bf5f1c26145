// The clipboard and the tray on the main thread: an idle poll (target under
// 50 µs), a search keystroke over 500 entries in the Clipboard tab (one
// frame, target under 5 ms) and the main-thread share of a tray tile with a
// large photo (the picture is decoded elsewhere: target under 2 ms).
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <map>

#include "app/items/ClipboardMonitor.h"
#include "app/items/ClipboardPane.h"
#include "app/items/TrayStore.h"
#include "app/items/TrayTile.h"
#include "core/items/ClipboardHistoryLogic.h"
#include "core/items/ItemID.h"
#include "core/panel/BrimletViewModel.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "platform/Workspace.h"
#include "platform/linux/LibArchiveArchiver.h"
#include "platform/linux/X11Pasteboard.h"

using namespace brimlet;
using Clock = std::chrono::steady_clock;

namespace {

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double threadCPUMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

void verdict(const char* what, double value, double target, const char* unit) {
    std::printf("%-44s %10.2f %s  (target < %.0f %s)  %s\n", what, value, unit, target, unit,
                value < target ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto dir = std::filesystem::temp_directory_path() / ("brimlet-bench-" + ItemID::make());
    std::filesystem::create_directories(dir);
    Preferences prefs{std::make_shared<test::MemoryDefaultsStore>()};  // touches no settings file
    prefs.setClipboardLimit(500);
    BrimletDataStore store{JSONFileStore(dir)};
    X11Pasteboard pasteboard;
    ClipboardMonitor monitor(store, prefs, pasteboard);

    const int polls = 200000;
    auto start = Clock::now();
    for (int i = 0; i < polls; ++i) monitor.poll();
    verdict("idle poll (main thread)", microseconds(Clock::now() - start) / polls, 50, "us");

    // 500 entries of ordinary copies.
    std::vector<ClipboardEntry> history;
    for (int i = 0; i < 500; ++i) {
        ClipboardEntry e;
        e.id = ItemID::make();
        e.text = "Copied line " + std::to_string(i) + ": the quarterly numbers, café, naïve and résumé";
        e.sourceAppName = "Text Editor";
        e.copiedAt = Date::now();
        e.contentHash = ClipboardEntry::hashOfText(*e.text);
        history.push_back(e);
    }
    (void)store.saveClipboard(history);
    ClipboardMonitor full(store, prefs, pasteboard);
    BrimletViewModel vm(1, {190, 24}, false, prefs);
    ClipboardPane pane(vm, full, prefs);
    pane.resize(600, 170);
    pane.show();
    QApplication::processEvents();
    // Typed a key at a time: a word every entry holds (the list stays the
    // same) and a number that narrows it to a few rows.
    // Wall time, and the main thread's own CPU time, which the other
    // programs of a loaded machine do not stretch.
    double worst = 0, total = 0, worstCPU = 0;
    int strokes = 0;
    for (const char* keys : {"quarterly", "line 42"}) {
        for (int round = 0; round < 3; ++round) {
            pane.setQuery(QString());
            QApplication::processEvents();
            QString query;
            for (const char* k = keys; *k; ++k) {
                query += QLatin1Char(*k);
                auto t = Clock::now();
                double cpu = threadCPUMicroseconds();
                pane.setQuery(query);
                QApplication::processEvents();
                double us = microseconds(Clock::now() - t);
                worstCPU = std::max(worstCPU, threadCPUMicroseconds() - cpu);
                worst = std::max(worst, us);
                total += us;
                ++strokes;
            }
        }
    }
    std::printf("%-44s %10zu rows for \"line 42\"\n", "  shown", pane.filtered().size());
    {
        auto t = Clock::now();
        const int runs = 50;
        size_t found = 0;
        for (int i = 0; i < runs; ++i) found += ClipboardHistoryLogic::search("quarterly", history).size();
        std::printf("%-44s %10.2f ms  (part of the keystroke; %zu found)\n", "  of which the search rule",
                    microseconds(Clock::now() - t) / runs / 1000, found / runs);
    }
    verdict("search keystroke, 500 entries (mean)", total / strokes / 1000, 5, "ms");
    verdict("search keystroke, 500 entries (worst)", worst / 1000, 5, "ms");
    verdict("search keystroke, 500 entries (worst, CPU)", worstCPU / 1000, 5, "ms");

    // A large photo in the tray: the tile's main-thread share.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(QColor(200, 120, 40));
    std::string photoPath = (dir / "photo.jpg").string();
    photo.save(QString::fromStdString(photoPath), "JPEG", 90);
    LibArchiveArchiver archiver;
    class NoWorkspace final : public Workspace {
        bool openPath(const std::string&) override { return false; }
        bool openURL(const std::string&) override { return false; }
        void reveal(const std::vector<std::string>&) override {}
    } workspace;
    TrayStore tray(store, prefs, {pasteboard, workspace, archiver});
    TrayItem item{ItemID::make(), TrayItemKind::file, photoPath, std::nullopt, Date::now()};
    // The first tile loads the icon theme, once for the application's life.
    delete new TrayTile(item, tray);
    double tileWorst = 0;
    for (int i = 0; i < 5; ++i) {
        auto t = Clock::now();
        auto* tile = new TrayTile(item, tray);
        double us = microseconds(Clock::now() - t);
        tileWorst = std::max(tileWorst, us);
        QSignalSpy loaded(tile, &TrayTile::thumbnailLoaded);
        loaded.wait(20000);
        delete tile;
    }
    verdict("tray tile with a 12-megapixel photo (worst)", tileWorst / 1000, 2, "ms");
    std::filesystem::remove_all(dir);
    return 0;
}
