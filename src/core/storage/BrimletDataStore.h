#pragma once

#include <expected>
#include <functional>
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
//
// Every writer that changes what is there (rather than replacing it whole)
// uses the file's change…() entry point: `edit` gets the file as it is now,
// read again under the file's lock, and returns whether to save its edit;
// the lock is held until the new file is in place, so changes made at the
// same time by other processes (several MCP servers, the application) are
// never lost. The result says whether it saved, or why nothing was changed.
class BrimletDataStore {
public:
    using Error = JSONFileStore::Error;
    template <class T>
    using Edit = std::function<bool(T&)>;

    explicit BrimletDataStore(JSONFileStore files) : files_(std::move(files)) {}
    // The store every process builds: over BrimletPaths::dataDirectory().
    static BrimletDataStore standard() { return BrimletDataStore(JSONFileStore(BrimletPaths::dataDirectory())); }

    const JSONFileStore& files() const { return files_; }

    std::vector<TaskItem> loadTasks() const;
    // The same, or why a file that is there could not be opened or read (no
    // descriptors left, an I/O error): that says nothing of its tasks.
    std::expected<std::vector<TaskItem>, Error> readTasks() const;
    std::expected<void, Error> saveTasks(const std::vector<TaskItem>& tasks) const;
    std::expected<bool, Error> changeTasks(const Edit<std::vector<TaskItem>>& edit) const;
    // A change that only adds tasks at the end: `edit` gets an empty list and
    // appends them; the tasks already there are checked, not decoded, when
    // the file is in this program's own layout.
    std::expected<bool, Error> appendTasks(const Edit<std::vector<TaskItem>>& edit) const;

    std::string loadNotes() const { return files_.loadText(BrimletFile::notes); }
    std::expected<void, Error> saveNotes(std::string_view text) const {
        return files_.saveText(text, BrimletFile::notes);
    }
    std::expected<bool, Error> changeNotes(const Edit<std::string>& edit) const {
        return files_.changeText(BrimletFile::notes, edit);
    }

    std::vector<FocusSession> loadFocusSessions() const;
    std::expected<void, Error> saveFocusSessions(const std::vector<FocusSession>& sessions) const;
    std::expected<bool, Error> changeFocusSessions(const Edit<std::vector<FocusSession>>& edit) const;
    // Adds the session unless one with its id is already recorded.
    std::expected<void, Error> appendFocusSession(const FocusSession& session) const;

    std::optional<FocusStatus> loadFocusStatus() const;
    std::expected<void, Error> saveFocusStatus(const FocusStatus& status) const;

    std::vector<ClipboardEntry> loadClipboard() const;
    std::expected<void, Error> saveClipboard(const std::vector<ClipboardEntry>& entries) const;
    std::expected<bool, Error> changeClipboard(const Edit<std::vector<ClipboardEntry>>& edit) const;

    std::vector<TrayItem> loadTray() const;
    std::expected<void, Error> saveTray(const std::vector<TrayItem>& items) const;
    std::expected<bool, Error> changeTray(const Edit<std::vector<TrayItem>>& edit) const;

    // Nothing for a list never saved, an empty list for one saved empty.
    std::optional<std::vector<LauncherItem>> loadLauncher() const;
    std::expected<void, Error> saveLauncher(const std::vector<LauncherItem>& items) const;
    // `edit` gets nothing for a list never saved.
    std::expected<bool, Error> changeLauncher(const Edit<std::optional<std::vector<LauncherItem>>>& edit) const;

    std::vector<Bookmark> loadBookmarks() const;
    std::expected<void, Error> saveBookmarks(const std::vector<Bookmark>& bookmarks) const;
    std::expected<bool, Error> changeBookmarks(const Edit<std::vector<Bookmark>>& edit) const;

    std::optional<WeatherReport> loadWeather() const;
    std::expected<void, Error> saveWeather(const WeatherReport& report) const;

private:
    JSONFileStore files_;
};

}  // namespace brimlet
