#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/kit/Debouncer.h"
#include "core/items/ClipboardEntry.h"
#include "core/storage/BrimletDataStore.h"

namespace brimlet {

class Preferences;
class Pasteboard;

// The clipboard history: follows the clipboard's changes, turns each new copy into an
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
    ~ClipboardMonitor() override;

    // From now on each change of the clipboard is looked at on the next turn
    // of the event loop (a burst of changes at once is looked at once); no
    // timer runs while nothing changes.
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

    // Looks at the clipboard once: captures a change not seen yet.
    void poll();
    // How long after a change of the history it is written, at most (a burst
    // of changes within it is written once).
    static constexpr double saveDelay = 0.05;
    // The wait before the first save after a quiet spell.
    static constexpr double firstSaveDelay = 0.01;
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
    bool pollPending_ = false;
    Debouncer saveDebouncer_{this};
    QElapsedTimer lastSave_;
    int64_t lastChangeCount_ = 0;
    std::optional<int64_t> ignoredChangeCount_;
    std::map<std::string, QImage, std::less<>> thumbnails_;
};

}  // namespace brimlet
