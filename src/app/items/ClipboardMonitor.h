#pragma once

#include <QImage>
#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/shell/Debouncer.h"
#include "app/shell/RepeatingTimer.h"
#include "core/items/ClipboardEntry.h"
#include "core/storage/BrimletDataStore.h"

namespace brimlet {

class Preferences;
class Pasteboard;

// The clipboard history: polls the clipboard, turns each new copy into an
// entry, keeps pinned entries and the size limit, stores images as PNG files
// in ClipboardImages (private to the user), saves clipboard.json and writes
// an entry back when the user picks it.
class ClipboardMonitor : public QObject {
    Q_OBJECT
public:
    // Types that mark content other applications want kept out of histories.
    static const std::set<std::string, std::less<>>& privateTypes();

    // What is on the clipboard now is taken as seen, never captured.
    ClipboardMonitor(BrimletDataStore& store, Preferences& prefs, Pasteboard& pasteboard, QObject* parent = nullptr);

    // Polls every 0.5 s from now on.
    void start();
    const std::vector<ClipboardEntry>& entries() const { return entries_; }

    void copy(const ClipboardEntry& entry);
    // The stored image at full size, decoded from its file on each call.
    QImage image(const ClipboardEntry& entry);
    // The image scaled to fit `thumbnailSide` pixels, decoded at that size
    // and kept: a long history of large images costs thumbnails, not bitmaps.
    QImage thumbnail(const ClipboardEntry& entry);
    static constexpr int thumbnailSide = 96;
    void togglePin(const ClipboardEntry& entry);
    void remove(const ClipboardEntry& entry);  // delete(_:)
    void clear(bool keepPinned);
    // After clipboardPersist changed (the settings pane calls it).
    void persistenceChanged();

    // One tick of the poll timer.
    void poll();
    std::filesystem::path imagesFolder() const;

    // The clock of new entries; tests fix it.
    std::function<Date()> now = [] { return Date::now(); };

Q_SIGNALS:
    void entriesChanged();

private:
    std::optional<ClipboardEntry> capture(const std::vector<std::string>& types);
    std::optional<std::string> storeImage(const std::string& bytes);
    void insert(ClipboardEntry entry);
    void publish(std::vector<ClipboardEntry> entries);
    void deleteImagesNoLongerNamed(const std::vector<ClipboardEntry>& gone);
    void scheduleSave();
    void sweepUnnamedImages();

    BrimletDataStore& store_;
    Preferences& prefs_;
    Pasteboard& pasteboard_;
    std::vector<ClipboardEntry> entries_;
    RepeatingTimer timer_;
    Debouncer saveDebouncer_{this};
    int64_t lastChangeCount_ = 0;
    std::optional<int64_t> ignoredChangeCount_;
    std::map<std::string, QImage, std::less<>> thumbnails_;
};

}  // namespace brimlet
