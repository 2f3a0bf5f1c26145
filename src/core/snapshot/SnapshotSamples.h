#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/focus/FocusSession.h"
#include "core/items/Bookmark.h"
#include "core/items/ClipboardEntry.h"
#include "core/items/LauncherItem.h"
#include "core/items/TrayItem.h"
#include "core/storage/BrimletDataStore.h"
#include "core/tasks/TaskItem.h"
#include "core/text/Calendar.h"
#include "core/weather/WeatherReport.h"

namespace brimlet {

// The sample data the snapshot mode draws its screens from: every record
// with a new random id, every time relative to `now` in `calendar`.
namespace SnapshotSamples {

inline constexpr std::string_view sampleFilesFolder = "SampleFiles";

std::vector<TaskItem> tasks(Date now, const Calendar& calendar);
std::vector<Bookmark> bookmarks(Date now);
std::string notes();
// 13 sessions over the last seven days, the first of each day "Deep work".
std::vector<FocusSession> focusSessions(Date now, const Calendar& calendar);
std::vector<ClipboardEntry> clipboard(Date now);
// Writes the three sample files into SampleFiles of the data folder (failures
// ignored) and gives the five tray items: the files, a link and a text.
std::vector<TrayItem> tray(const std::filesystem::path& dataFolder);
// The Shortcuts tab's pinned items: the sample files' folder, two links and
// a shortcut (no application: those depend on what the machine has installed).
std::vector<LauncherItem> launcher(const std::filesystem::path& dataFolder);
// Lisbon, with eight hours and five days.
WeatherReport weather(Date now, const Calendar& calendar);

// Writes tasks, bookmarks, notes, focus sessions, clipboard history, tray and
// the pinned items in that order; a failed save is ignored and the next one tried.
void seed(const BrimletDataStore& store, Date now, const Calendar& calendar);

}  // namespace SnapshotSamples

}  // namespace brimlet
