/*
 * Builds the sample content of snapshot mode and stores it. seed() calls one builder per kind of
 * data and passes each result to the store; weather() is not part of that and returns its report
 * to its caller. Most times are offsets from the `now` passed in, so the samples look recent on
 * whatever day they are made. tray() differs from the other builders: it reads the clock itself
 * and writes small files into the data folder. Identifiers are made afresh on each call, so two
 * runs do not share them.
 */
#include "core/snapshot/SnapshotSamples.h"

#include <fstream>
#include <system_error>

#include "core/storage/BrimletCommand.h"

namespace brimlet::SnapshotSamples {

namespace {

// Day `offset` from today at the given time; today itself when the calendar
// cannot step, nothing when it has no such time.
std::optional<Date> dayAt(const Calendar& calendar, Date now, int offset, int hour, int minute) {
    Date today = calendar.startOfDay(now);
    // Steps by calendar days from the start of today, and the time is set on the day reached.
    // Offset 1 with 23 and 59 is the last minute of tomorrow.
    Date day = calendar.addingDays(offset, today).value_or(today);
    return calendar.settingTime(hour, minute, 0, day);
}

// The step of dayAt without a time of day, so the result is the start of a day.
Date day(const Calendar& calendar, Date now, int offset) {
    Date today = calendar.startOfDay(now);
    return calendar.addingDays(offset, today).value_or(today);
}

}  // namespace

std::vector<TaskItem> tasks(Date now, const Calendar& calendar) {
    // Gives half past the hour: at(1, 10) is 10:30 tomorrow. A time the calendar cannot make
    // becomes now, so these tasks keep a date.
    auto at = [&](int offset, int hour) { return dayAt(calendar, now, offset, hour, 30).value_or(now); };
    auto task = [&](std::string title, double secondsAgo) {
        return TaskItem(makeUUIDString(), std::move(title), false, now.adding(-secondsAgo));
    };
    std::vector<TaskItem> list;
    // Each task is pushed first and then completed through list.back(), so its extra lines must
    // stay directly below its own push.
    list.push_back(task("Review the quarterly roadmap", 7200));
    list.back().remindAt = now.adding(3600);
    list.push_back(task("Reply to Mira about the launch date", 5400));
    // Yesterday, which makes this the one sample whose planned day has already passed.
    list.back().day = day(calendar, now, -1);
    list.push_back(task("Book flights for the team offsite and check the hotel is close to the venue", 3600));
    list.back().day = day(calendar, now, 0);
    // Uses dayAt directly, without the fallback of at(): the deadline stays empty if the calendar
    // has no such time.
    list.back().deadline = dayAt(calendar, now, 1, 23, 59);
    list.push_back(task("Stand-up notes", 3000));
    list.back().day = day(calendar, now, 0);
    list.back().repeatRule = TaskRepeat::weekdays;
    list.push_back(task("Water the plants", 9000));
    list.back().isDone = true;
    // Completed 1800 seconds ago, after the 9000 seconds given above, so the two times stay in a
    // sensible order.
    list.back().completedAt = now.adding(-1800);
    list.back().repeatRule = TaskRepeat::weekly;
    list.push_back(task("Dentist", 2000));
    list.back().remindAt = at(1, 10);
    list.push_back(task("Send the invoice", 2000));
    list.back().day = day(calendar, now, 2);
    // 17:30 three days ahead, one day after the planned day set above.
    list.back().deadline = at(3, 17);
    list.push_back(task("Pay rent", 2000));
    list.back().day = day(calendar, now, 3);
    list.back().repeatRule = TaskRepeat::monthly;
    list.push_back(task("Plan the offsite agenda", 2000));
    list.back().day = day(calendar, now, 5);
    list.push_back(task("Read the design doc", 1500));
    list.push_back(task("Try the new coffee place", 1400));
    return list;
}

std::vector<Bookmark> bookmarks(Date now) {
    auto bookmark = [&](std::string url, std::string title, std::string app, double secondsAgo) {
        // Positional initialisation: the order of these values has to follow the members of
        // Bookmark, where several strings in a row could be swapped unnoticed.
        return Bookmark{makeUUIDString(), std::move(url), std::move(title), std::move(app), now.adding(-secondsAgo)};
    };
    return {
        bookmark("https://doc.qt.io/qt-6/qwidget.html", "QWidget Class | Qt Documentation", "Safari", 300),
        bookmark("https://open-meteo.com/en/docs", "Weather Forecast API | Open-Meteo.com", "Arc", 7200),
        bookmark("https://isocpp.org/blog", "Blog | Standard C++", "Chrome", 172800),
    };
}

std::string notes() {
    return "Ideas\n- Try the new brimlet layout\n- Write the release notes\n\nGroceries: oat milk, coffee, lemons";
}

std::vector<FocusSession> focusSessions(Date now, const Calendar& calendar) {
    std::vector<FocusSession> sessions;
    // Covers today and the six days before it. i % 3 + 1 gives 1, 2, 3, 1, 2, 3 and 1 sessions, 13
    // in all.
    for (int i = 0; i <= 6; ++i) {
        std::optional<Date> base = calendar.addingDays(-i, now);
        // A day the calendar cannot reach is left out and the others are still made.
        if (!base) continue;
        for (int k = 0; k < i % 3 + 1; ++k) {
            FocusSession s;
            s.id = makeUUIDString();
            // Counted back from the current time of day: at 15:00 the sessions start at 14:00,
            // 13:00 and 12:00. Shortly after midnight they fall on the day before. The list runs
            // from newest to oldest.
            s.startedAt = base->adding(-3600.0 * (k + 1));
            // 20, 25 and 30 minutes for k = 0, 1 and 2. Staying below the 3600-second spacing
            // keeps the sessions of one day from overlapping.
            s.duration = 1200 + 300 * k;
            s.endedAt = s.startedAt.adding(s.duration);
            s.mode = FocusMode::countdown;
            s.completed = true;
            // Only the latest session of each day gets a label, so both labelled and unlabelled
            // ones occur.
            if (k == 0) s.label = "Deep work";
            sessions.push_back(std::move(s));
        }
    }
    return sessions;
}

std::vector<ClipboardEntry> clipboard(Date now) {
    auto entry = [&](ClipboardKind kind, std::string text, std::string app, double secondsAgo, bool pinned,
                     std::string hash) {
        ClipboardEntry e;
        e.id = makeUUIDString();
        e.kind = kind;
        e.text = std::move(text);
        e.sourceAppName = std::move(app);
        e.copiedAt = now.adding(-secondsAgo);
        e.isPinned = pinned;
        // A fixed text given by the caller, not computed from the content. It has to differ
        // between entries wherever it is used to tell them apart.
        e.contentHash = std::move(hash);
        return e;
    };
    // Listed from newest to oldest, 60 to 3600 seconds ago; the oldest is the pinned one.
    return {
        entry(ClipboardKind::text, "Let's meet at 3pm to go over the designs.", "Messages", 60, false, "sample-1"),
        entry(ClipboardKind::url, "https://www.raspberrypi.com/products/raspberry-pi-5/", "Safari", 600, false,
              "sample-2"),
        entry(ClipboardKind::color, "#FF6B6B", "Figma", 1800, false, "sample-3"),
        entry(ClipboardKind::text, "std::optional<WeatherReport> fetchForecast(const WeatherPlace& place);", "Xcode",
              3600, true, "sample-4"),
    };
}

std::vector<TrayItem> tray(const std::filesystem::path& dataFolder) {
    std::filesystem::path folder = dataFolder / sampleFilesFolder;
    std::error_code error;
    // The error is not looked at. If the folder cannot be made, the writes below fail quietly and
    // the items are still returned with their paths.
    std::filesystem::create_directories(folder, error);
    std::vector<TrayItem> items;
    for (const char* name : {"Meeting notes.txt", "Budget 2027.csv", "Screenshots.zip"}) {
        std::filesystem::path file = folder / name;
        // Truncating means another run leaves the same six bytes instead of adding to them. The
        // content is the same for all three names, so the .zip is no real archive.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "sample";
        items.push_back(TrayItem{makeUUIDString(), TrayItemKind::file, file.string(), std::nullopt, Date::now()});
    }
    items.push_back(
        TrayItem{makeUUIDString(), TrayItemKind::url, std::nullopt, "https://www.wikipedia.org/", Date::now()});
    items.push_back(
        TrayItem{makeUUIDString(), TrayItemKind::text, std::nullopt, "Remember to send the slides", Date::now()});
    return items;
}

std::vector<LauncherItem> launcher(const std::filesystem::path& dataFolder) {
    // Names the folder that tray() creates but does not create it, so the item points at something
    // real only once tray() has run.
    std::string folder = (dataFolder / sampleFilesFolder).string();
    return {
        {makeUUIDString(), LauncherKind::folder, "Sample Files", folder},
        {makeUUIDString(), LauncherKind::url, "Wikipedia", "https://www.wikipedia.org/"},
        {makeUUIDString(), LauncherKind::url, "Docs", "https://docs.example.com/"},
        {makeUUIDString(), LauncherKind::shortcut, "Morning Routine", "Morning Routine"},
    };
}

WeatherReport weather(Date now, const Calendar& calendar) {
    WeatherReport report;
    report.place = "Lisbon";
    report.unit = TemperatureUnit::celsius;
    report.fetchedAt = now;
    report.current = {16.4, 15.0, 2, true, 12.0, 70.0};
    // Cuts the time to the full hour, so at 14:37 the hourly entries start at 14:00.
    Date hour = calendar.settingTime(calendar.hour(now), 0, 0, now).value_or(now);
    const int64_t hourCodes[] = {2, 2, 3, 61, 61, 3, 1, 0};
    const int64_t hourChances[] = {5, 10, 30, 60, 55, 20, 5, 0};
    // Falls by 0.8 per hour, from 16 at n = 0 to 10.4 at n = 7. The loop bound must not exceed the
    // length of hourCodes and hourChances.
    for (int n = 0; n < 8; ++n)
        report.hours.push_back({hour.adding(3600.0 * n), 16 - 0.8 * n, hourCodes[n], hourChances[n]});
    Date today = calendar.startOfDay(now);
    const int64_t dayCodes[] = {61, 0, 2, 3, 80};
    const double highs[] = {17, 19, 18, 15, 14};
    const double lows[] = {9, 10, 11, 9, 8};
    const int64_t dayChances[] = {60, 0, 10, 20, 70};
    // The four arrays are read in parallel with one entry per day; a longer forecast needs all of
    // them extended together with this bound.
    for (int d = 0; d < 5; ++d) {
        Date date = today.adding(86400.0 * d);
        report.days.push_back({date, dayCodes[d], highs[d], lows[d], dayChances[d],
                               calendar.settingTime(7, 40, 0, date), calendar.settingTime(17, 20, 0, date)});
    }
    return report;
}

// The calls keep tray() ahead of launcher(), so the sample folder has been created, if it could
// be, before the launcher item naming it is saved. Both take their folder from the store, which
// keeps the sample files beside the saved data.
void seed(const BrimletDataStore& store, Date now, const Calendar& calendar) {
    // Each save stands alone: one that fails leaves the others to be tried.
    (void)store.saveTasks(tasks(now, calendar));
    (void)store.saveBookmarks(bookmarks(now));
    (void)store.saveNotes(notes());
    (void)store.saveFocusSessions(focusSessions(now, calendar));
    (void)store.saveClipboard(clipboard(now));
    (void)store.saveTray(tray(store.files().directory()));
    (void)store.saveLauncher(launcher(store.files().directory()));
}

}  // namespace brimlet::SnapshotSamples
