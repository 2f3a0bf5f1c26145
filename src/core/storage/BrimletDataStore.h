#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/BrimletPaths.h"
#include "core/storage/JSONFileStore.h"

namespace brimlet {

struct TaskItem;
struct FocusSession;
struct FocusStatus;
struct ClipboardEntry;
struct TrayItem;
struct LauncherItem;
struct Bookmark;
struct WeatherReport;

// One typed load and save per data file over a JSONFileStore. Loads never
// fail (they give the fallback); saves report the error to the caller.
// Each record's pair is defined beside the record.
class BrimletDataStore {
public:
    using Error = JSONFileStore::Error;

    explicit BrimletDataStore(JSONFileStore files) : files_(std::move(files)) {}
    // The store every process builds: over BrimletPaths::dataDirectory().
    static BrimletDataStore standard() { return BrimletDataStore(JSONFileStore(BrimletPaths::dataDirectory())); }

    const JSONFileStore& files() const { return files_; }

    std::vector<TaskItem> loadTasks() const;
    std::expected<void, Error> saveTasks(const std::vector<TaskItem>& tasks) const;

    std::string loadNotes() const { return files_.loadText(BrimletFile::notes); }
    std::expected<void, Error> saveNotes(std::string_view text) const {
        return files_.saveText(text, BrimletFile::notes);
    }

    std::vector<FocusSession> loadFocusSessions() const;
    std::expected<void, Error> saveFocusSessions(const std::vector<FocusSession>& sessions) const;
    // Adds the session unless one with its id is already recorded.
    std::expected<void, Error> appendFocusSession(const FocusSession& session) const;

    std::optional<FocusStatus> loadFocusStatus() const;
    std::expected<void, Error> saveFocusStatus(const FocusStatus& status) const;

    std::vector<ClipboardEntry> loadClipboard() const;
    std::expected<void, Error> saveClipboard(const std::vector<ClipboardEntry>& entries) const;

    std::vector<TrayItem> loadTray() const;
    std::expected<void, Error> saveTray(const std::vector<TrayItem>& items) const;

    // Nothing for a list never saved, an empty list for one saved empty.
    std::optional<std::vector<LauncherItem>> loadLauncher() const;
    std::expected<void, Error> saveLauncher(const std::vector<LauncherItem>& items) const;

    std::vector<Bookmark> loadBookmarks() const;
    std::expected<void, Error> saveBookmarks(const std::vector<Bookmark>& bookmarks) const;

    std::optional<WeatherReport> loadWeather() const;
    std::expected<void, Error> saveWeather(const WeatherReport& report) const;

private:
    JSONFileStore files_;
};

}  // namespace brimlet
