#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/kit/Debouncer.h"
#include "app/kit/RepeatingTimer.h"
#include "core/calendar/CalendarEvent.h"
#include "core/calendar/CalendarRules.h"
#include "core/storage/Date.h"
#include "core/text/Calendar.h"
#include "platform/CalendarStore.h"

namespace brimlet {

class InotifyFolderWatcher;
class VdirStoreRoot;
class Preferences;

// The application's calendar and reminder service over the store the setting
// "calendars.source" chooses (Evolution Data Server, or the folders under the
// setting "calendars.root"): the selected day's events, the next 24
// hours, today's open reminders, and the once-per-occurrence announcement
// of a meeting about to start. Queries run one at a time on a worker thread
// (so one pathological file never freezes the application); only the newest
// answer of each kind is applied. Main thread only.
class CalendarService : public QObject {
    Q_OBJECT
public:
    enum class Access { notDetermined, granted, denied };
    using Clock = std::function<Date()>;
    using StoreFactory = std::function<std::unique_ptr<CalendarStore>(const VdirStoreRoot& root)>;

    static constexpr std::string_view rootKey = "calendars.root";  // VdirStoreRoot's setting
    // "automatic" (EDS when its registry runs on the session bus, else the
    // folders), "eds" or "vdir".
    static constexpr std::string_view sourceKey = "calendars.source";
    static constexpr std::string_view hiddenListKey = "reminders.calendarID";
    static constexpr double tickInterval = 30;
    static constexpr double tickTolerance = 5;
    static constexpr double changeDebounce = 0.25;

    // Starts nothing. Without a factory, the store "calendars.source" names
    // (EDS is asked only once started); with one, always the factory's.
    explicit CalendarService(Preferences& prefs, Clock clock = {}, StoreFactory factory = {},
                             Calendar calendar = Calendar::current());
    ~CalendarService() override;

    // The store's folder: the setting, else ~/.calendars.
    std::filesystem::path root() const;
    // Granted when the folder is readable, denied when not, not determined
    // while the setting is unset and the default folder does not exist.
    // With EDS: granted while it answers, denied while it doesn't.
    Access access() const { return access_; }
    // Whether EDS answers the queries (rather than the folder).
    bool usesDesktopStore() const { return desktopStore_; }
    // The calendars and reminders lists EDS has and the queries read; none
    // for the folders.
    const std::vector<CalendarStore::Collection>& collections() const { return collections_; }
    Date selectedDate() const { return selectedDate_; }
    const std::vector<CalendarEvent>& events() const { return events_; }
    const std::vector<CalendarEvent>& upcoming() const { return upcoming_; }
    const std::vector<ReminderItem>& reminders() const { return reminders_; }
    const Calendar& calendar() const { return calendar_; }
    Date now() const { return clock_ ? clock_() : Date::now(); }
    // Whether a query or a completion is still on its way.
    bool isBusy() const { return pending_ > 0; }

    void start();
    void refreshStatus();
    // Every assignment, also of the same day, reloads the day's events.
    void setSelectedDate(Date date);
    // Asks for the folder (the access prompt's button), then reloads.
    void requestAccess();
    // Makes `folder` the store's root.
    void chooseRoot(const std::filesystem::path& folder);
    void reloadAll();
    void reloadEvents();
    void reloadUpcoming();
    void reloadReminders();
    // Marks the reminder completed in its file; a failure (or a repeating
    // reminder, which is never completed whole) beeps.
    void complete(const ReminderItem& reminder);
    // The default calendar application (never the .ics file, which it would import again).
    void open(const CalendarEvent& event);
    void openCalendarApp();
    void openRemindersApp();
    // Reloads the coming day, then announces the meetings about to start.
    void tick();

    // The title, whole minutes to the start, and the join link of a meeting about to start.
    std::function<void(const std::string& title, int64_t minutes, const std::optional<std::string>& joinURL)>
        onEventSoon;
    // Asks the user for a folder; none when cancelled.
    std::function<std::optional<std::filesystem::path>()> chooseFolder;

Q_SIGNALS:
    void changed();

private:
    struct Worker;
    template <class Result>
    void query(uint64_t& generation, std::function<Result(CalendarStore&)> work, std::function<void(Result)> apply);
    void rebuildStore();
    std::string sourceSetting() const;
    // Asks the store which it is and whether it can be read.
    void readStoreStatus();
    void storeChanged();
    void watch(std::vector<std::filesystem::path> folders);
    void announce();

    Preferences& prefs_;
    Clock clock_;
    StoreFactory factory_;
    Calendar calendar_;
    std::unique_ptr<Worker> worker_;
    std::unique_ptr<InotifyFolderWatcher> watcher_;
    Debouncer changeDebouncer_{this};
    RepeatingTimer ticker_;
    bool started_ = false;
    std::filesystem::path storeRoot_;
    bool customFactory_ = false;
    std::string storeSource_ = "vdir";
    bool desktopStore_ = false;
    std::vector<CalendarStore::Collection> collections_;
    uint64_t statusGeneration_ = 0;

    Access access_ = Access::notDetermined;
    Date selectedDate_;
    std::vector<CalendarEvent> events_;
    std::vector<CalendarEvent> upcoming_;
    std::vector<ReminderItem> reminders_;
    std::set<std::string> announced_;
    uint64_t eventsGeneration_ = 0;
    uint64_t upcomingGeneration_ = 0;
    uint64_t remindersGeneration_ = 0;
    uint64_t watchGeneration_ = 0;
    int pending_ = 0;
    bool announceAfterUpcoming_ = false;
};

}  // namespace brimlet
