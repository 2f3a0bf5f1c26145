// The clipboard and the tray on the main thread: a copy by another X client
// until it is in the history and in clipboard.json (target under 100 ms
// each), a search keystroke in the Clipboard tab over 1,000 long entries
// (20,000-30,000 characters) and a new copy while the tab shows them (half
// a frame, target under 8 ms), and the main-thread share of a tray tile
// with a large photo (the picture is decoded elsewhere: target under 2 ms).
#include <QApplication>
#include <QImage>
#include <QProcess>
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
#include "core/items/ClipboardSearchIndex.h"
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
    prefs.setClipboardLimit(1000);
    X11Pasteboard pasteboard;

#ifdef BRIMLET_CLIPBOARD_OWNER
    if (qEnvironmentVariableIsSet("DISPLAY")) {
        // Another application copies (its start included); the monitor learns
        // it from the clipboard's own event and saves soon after.
        auto copyDir = dir / "copies";
        std::filesystem::create_directories(copyDir);
        BrimletDataStore copyStore{JSONFileStore(copyDir)};
        ClipboardMonitor watching(copyStore, prefs, pasteboard);
        watching.start();
        double worstEntry = 0, worstFile = 0;
        for (int i = 0; i < 5; ++i) {
            std::string text = "copied " + std::to_string(i) + " " + ItemID::make();
            QProcess owner;
            auto t = Clock::now();
            owner.start(QStringLiteral(BRIMLET_CLIPBOARD_OWNER),
                        {QStringLiteral("UTF8_STRING=") + QString::fromStdString(text)});
            bool kept = QTest::qWaitFor(
                [&] { return !watching.entries().empty() && watching.entries()[0].text == text; }, 10000);
            double entryMs = microseconds(Clock::now() - t) / 1000;
            bool saved = kept && QTest::qWaitFor(
                                     [&] {
                                         auto stored = copyStore.loadClipboard();
                                         return !stored.empty() && stored[0].text == text;
                                     },
                                     10000);
            double fileMs = microseconds(Clock::now() - t) / 1000;
            if (!kept || !saved) {
                std::printf("copy %d was not kept\n", i);
                worstEntry = worstFile = 1e9;
            }
            worstEntry = std::max(worstEntry, entryMs);
            worstFile = std::max(worstFile, fileMs);
            owner.kill();
            owner.waitForFinished(5000);
        }
        verdict("copy by another client to entry (worst of 5)", worstEntry, 100, "ms");
        verdict("copy by another client to clipboard.json (worst)", worstFile, 100, "ms");
    }
#endif

    // 1,000 long copies (logs, documents): 20,000-30,000 characters each.
    std::vector<ClipboardEntry> history;
    std::string words = "the quarterly numbers, café, naïve and résumé; ";
    for (int i = 0; i < 1000; ++i) {
        ClipboardEntry e;
        e.id = ItemID::make();
        std::string text = "Copied line " + std::to_string(i) + ": ";
        size_t length = 20000 + size_t(i % 11) * 1000;
        while (text.size() < length) text += words + std::to_string(i * 7 + int(text.size())) + " ";
        e.text = std::move(text);
        e.sourceAppName = "Text Editor";
        e.copiedAt = Date::now();
        e.contentHash = ClipboardEntry::hashOfText(*e.text);
        history.push_back(e);
    }
    BrimletDataStore store{JSONFileStore(dir)};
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
    double worst = 0, total = 0, worstCPU = 0, worstClear = 0;
    int strokes = 0;
    QString worstQuery;
    for (const char* keys : {"quarterly", "line 42", "zzz"}) {
        for (int round = 0; round < 3; ++round) {
            // Emptying the search (the clear button, the last backspace)
            // lists the whole history again.
            auto cleared = Clock::now();
            pane.setQuery(QString());
            QApplication::processEvents();
            worstClear = std::max(worstClear, microseconds(Clock::now() - cleared));
            QString query;
            for (const char* k = keys; *k; ++k) {
                query += QLatin1Char(*k);
                auto t = Clock::now();
                double cpu = threadCPUMicroseconds();
                pane.setQuery(query);
                QApplication::processEvents();
                double us = microseconds(Clock::now() - t);
                worstCPU = std::max(worstCPU, threadCPUMicroseconds() - cpu);
                if (us > worst) worstQuery = query;
                worst = std::max(worst, us);
                total += us;
                ++strokes;
            }
        }
    }
    {
        // The pane's own search, alone.
        ClipboardSearchIndex index;
        index.prepare(full.entries());
        auto t = Clock::now();
        const int runs = 50;
        size_t found = 0;
        for (int i = 0; i < runs; ++i) found += index.search("quarterly", full.entries()).size();
        std::printf("%-44s %10.2f ms  (part of the keystroke; %zu found)\n", "  of which the search index",
                    microseconds(Clock::now() - t) / runs / 1000, found / runs);
    }
    verdict("search keystroke, 1,000 long entries (mean)", total / strokes / 1000, 8, "ms");
    verdict("search keystroke, 1,000 long entries (worst)", worst / 1000, 8, "ms");
    std::printf("%-44s %10s\n", "  the worst typed", ("\"" + worstQuery.toStdString() + "\"").c_str());
    verdict("search keystroke, 1,000 long entries (worst, CPU)", worstCPU / 1000, 8, "ms");
    verdict("emptying the search, 1,000 long entries (worst)", worstClear / 1000, 8, "ms");

    // New copies while the tab shows the whole long history.
    pane.setQuery(QString());
    QApplication::processEvents();
    double insertWorst = 0, insertTotal = 0, insertWorstCPU = 0;
    const int inserts = 10;
    for (int i = 0; i < inserts; ++i) {
        ClipboardEntry e;
        e.id = ItemID::make();
        e.text = "a new short copy " + std::to_string(i);
        e.copiedAt = Date::now();
        e.contentHash = ClipboardEntry::hashOfText(*e.text);
        auto t = Clock::now();
        double cpu = threadCPUMicroseconds();
        full.copy(e);
        QApplication::processEvents();
        double us = microseconds(Clock::now() - t);
        insertWorstCPU = std::max(insertWorstCPU, threadCPUMicroseconds() - cpu);
        insertWorst = std::max(insertWorst, us);
        insertTotal += us;
        // The save that follows is timed on its own below.
        QTest::qWait(int(ClipboardMonitor::saveDelay * 1000) + 100);
    }
    verdict("new copy with the tab open, 1,000 long (mean)", insertTotal / inserts / 1000, 8, "ms");
    verdict("new copy with the tab open, 1,000 long (worst)", insertWorst / 1000, 8, "ms");
    verdict("new copy with the tab open, 1,000 long (worst, CPU)", insertWorstCPU / 1000, 8, "ms");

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
