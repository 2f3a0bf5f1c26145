/*
 * Keeps the selected day, its events, the coming events and the open reminders for the calendar
 * views, reading them from a store that is used on a separate thread only. A read goes through
 * query, which runs the work there and applies the result on the service's own thread unless a
 * newer read of the same kind was started. Reported changes are debounced and then lead to a
 * status check, reloads and a new list of watched folders. The status check comes before the
 * reloads, because without access they empty their lists instead of reading. Until start is called
 * there is no watcher and no ticker.
 */
#include "app/calendar/CalendarService.h"

#include <unistd.h>

#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>

#include "core/settings/Preferences.h"
#include "core/storage/JSONValue.h"
#include "platform/Platform.h"
#include "platform/linux/CalendarSourceSetting.h"
#include "platform/linux/ModuleBackends.h"
#include "platform/linux/InotifyFolderWatcher.h"
#include "platform/linux/VdirCalendarStore.h"
#include "platform/linux/vdir/VdirStoreRoot.h"
#include "platform/linux/vdir/VdirThread.h"

namespace brimlet {

namespace fs = std::filesystem;

// The store lives on the vdir thread (libical runs there only); jobs run in
// the order they were posted.
struct CalendarService::Worker {
    // A shared slot holding the store: jobs copy the shared pointer, so the slot outlives the
    // Worker while they need it, and the store inside can be exchanged. The slot's content is
    // touched only by jobs on the vdir thread, which is why it needs no lock.
    std::shared_ptr<std::unique_ptr<CalendarStore>> store = std::make_shared<std::unique_ptr<CalendarStore>>();

    // Jobs run in order, so those posted earlier still find their store before this one destroys
    // it.
    ~Worker() {
        auto held = store;
        post([held] { held->reset(); });
        VdirThread::waitForIdle();  // no job touches the service past this point
    }
    void post(std::function<void()> job) { VdirThread::run(std::move(job)); }
};

// customFactory_ is read from the member before the default is filled in below, so it records
// whether the caller handed in a factory. A handed-in factory switches off the choice between the
// desktop store and the folders.
CalendarService::CalendarService(Preferences& prefs, Clock clock, StoreFactory factory, Calendar calendar)
    : prefs_(prefs),
      clock_(std::move(clock)),
      factory_(std::move(factory)),
      calendar_(std::move(calendar)),
      worker_(std::make_unique<Worker>()),
      customFactory_(static_cast<bool>(factory_)) {
    // The folders are listed again on every change the watcher reports, and
    // at the latest after a tick, should a change have gone unreported.
    if (!factory_)
        factory_ = [](const VdirStoreRoot& root) {
            return std::make_unique<VdirCalendarStore>(root, VdirFileOperations::standard(), tickInterval);
        };
    selectedDate_ = calendar_.startOfDay(now());
    refreshStatus();
}

// The worker goes first, while the other members are still alive, because its jobs hold pointers
// into the service. Results already queued for the service are discarded by Qt when the QObject is
// destroyed.
CalendarService::~CalendarService() {
    worker_.reset();  // no job runs past this point
}

fs::path CalendarService::root() const {
    return VdirStoreRoot::fromDefaults(prefs_.defaults()).path();
}

// Settles access from the folder on disk, unless the desktop store is in use, whose access
// readStoreStatus settles. A changed source setting only starts a new store here; its status
// arrives later through a query.
void CalendarService::refreshStatus() {
    VdirStoreRoot store = VdirStoreRoot::fromDefaults(prefs_.defaults());
    fs::path folder = store.path();
    std::error_code error;
    bool isSet = prefs_.defaults().object(rootKey).has_value();
    if (started_ && !customFactory_ && sourceSetting() != storeSource_) {
        rebuildStore();
        return;
    }
    if (desktopStore_) {
        if (folder != storeRoot_) storeRoot_ = folder;  // the folder is not read meanwhile
        return;
    }
    // Denied is what remains when neither test applies. A default folder that was never set and
    // doesn't exist counts as not determined, while a chosen folder that has vanished is denied,
    // so the prompt can name it. Listing a directory needs read permission and opening what is in
    // it needs execute permission, so both are asked for.
    Access access = Access::denied;
    if (!isSet && !fs::exists(folder, error))
        access = Access::notDetermined;
    else if (store.isAvailable() && ::access(folder.c_str(), R_OK | X_OK) == 0)
        access = Access::granted;
    // The new store is posted before the access change is announced, so a read set off by that
    // signal already runs on the new folder.
    bool rootChanged = folder != storeRoot_;
    if (rootChanged) rebuildStore();
    if (access != access_) {
        access_ = access;
        Q_EMIT changed();
    }
}

// The key is declared in two classes; the build stops if the two ever differ.
static_assert(CalendarService::sourceKey == CalendarSourceSetting::settingKey);

std::string CalendarService::sourceSetting() const {
    return CalendarSourceSetting::setting(prefs_.defaults());
}

void CalendarService::rebuildStore() {
    storeRoot_ = root();
    // EDS is not asked before the service starts, nor when a store was handed in.
    storeSource_ = started_ && !customFactory_ ? sourceSetting() : "vdir";
    // What the job needs is copied here, so that it reads no member of the service from the other
    // thread.
    auto store = worker_->store;
    auto factory = factory_;
    VdirStoreRoot folder = VdirStoreRoot::fromDefaults(prefs_.defaults());
    std::string source = storeSource_;
    worker_->post([this, store, factory, folder, source] {
        std::unique_ptr<CalendarStore> next;
        if (CalendarSourceSetting::choosesEds(source)) next = makeEdsCalendarStore();
        // Without the module the folders stand in.
        if (!next) next = factory(folder);
        // The store is destroyed on this thread before the service is.
        next->setChangeHandler([this] {
            // Sends the report over to the service's thread, whichever thread the store calls
            // from.
            QMetaObject::invokeMethod(
                this, [this] { storeChanged(); }, Qt::QueuedConnection);
        });
        *store = std::move(next);
    });
    // Before start nothing is read; start does the reading itself. Afterwards a new store may have
    // other folders, so they are asked for again.
    if (started_) {
        readStoreStatus();
        watch({});
    }
}

// Asks on the vdir thread which backend is in use and whether it can be read, then handles the
// move between desktop store and folders on the service's thread.
void CalendarService::readStoreStatus() {
    struct Status {
        bool desktop = false;
        bool readable = false;
        std::vector<CalendarStore::Collection> collections;
    };
    query<Status>(
        statusGeneration_,
        [](CalendarStore& store) {
            Status status{store.backend() == "eds", store.isReadable(), {}};
            if (status.readable) status.collections = store.collections();
            return status;
        },
        [this](Status status) {
            bool desktop = status.desktop;
            bool readable = status.readable;
            // The earlier value is needed below to tell a switch of backend from a repeated
            // answer.
            bool wasDesktop = std::exchange(desktopStore_, desktop);
            if (collections_ != status.collections) {
                collections_ = std::move(status.collections);
                Q_EMIT changed();
            }
            if (!desktop) {
                if (wasDesktop) {
                    // Back from the desktop store to the folders: its access no longer counts, and
                    // refreshStatus, no longer stopped by desktopStore_, works it out from the
                    // folder.
                    access_ = Access::notDetermined;
                    Q_EMIT changed();
                    refreshStatus();
                    reloadAll();
                }
                return;
            }
            Access access = readable ? Access::granted : Access::denied;
            // Same backend and same access as before, so a repeated check from tick causes no
            // redraw or reload.
            if (access == access_ && wasDesktop) return;
            access_ = access;
            Q_EMIT changed();
            reloadAll();
        });
}

void CalendarService::storeChanged() {
    // A burst of file events ends in one round of work. The store is told of the change by a job
    // posted ahead of the queries, so they run on a store that already knows. The folders are
    // asked for again, as the change may have added or removed some.
    changeDebouncer_.schedule(changeDebounce, [this] {
        auto store = worker_->store;
        worker_->post([store] {
            if (*store) (*store)->markChanged();
        });
        refreshStatus();
        if (desktopStore_) readStoreStatus();
        reloadAll();
        watch({});
    });
}

// Each kind of read has its own counter. If two reads raise it to 5 and then 6, the first result
// carries 5, finds 6 and is dropped, so a slow old answer can't replace a newer one. The counter
// has to be a member, since its address is used after this call returns. The counters are touched
// on the service's thread only.
template <class Result>
void CalendarService::query(uint64_t& generation, std::function<Result(CalendarStore&)> work,
                            std::function<void(Result)> apply) {
    uint64_t mine = ++generation;
    uint64_t* latest = &generation;
    ++pending_;
    auto store = worker_->store;
    worker_->post([this, store, mine, latest, work = std::move(work), apply = std::move(apply)] {
        std::optional<Result> result;
        // With no store in the slot the result stays empty and apply isn't called, but pending_ is
        // still lowered.
        if (*store) result = work(**store);
        QMetaObject::invokeMethod(
            this,
            [this, mine, latest, apply, result = std::move(result)]() mutable {
                --pending_;
                if (mine != *latest || !result) return;  // a newer query of this kind is on its way
                apply(std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

// Has an effect once only. started_ is set first because rebuildStore and refreshStatus consider
// the desktop store only after the start. The constructor built the store for plain folders, so
// any other setting calls for a new one here.
void CalendarService::start() {
    if (started_) return;
    started_ = true;
    watcher_ = std::make_unique<InotifyFolderWatcher>();
    connect(watcher_.get(), &InotifyFolderWatcher::changed, this, [this] { storeChanged(); });
    if (!customFactory_ && sourceSetting() != "vdir") rebuildStore();
    refreshStatus();
    reloadAll();
    watch({});
    ticker_.start(tickInterval, tickTolerance, false, [this] { tick(); });
}

void CalendarService::watch(std::vector<fs::path>) {
    if (!watcher_) return;
    query<std::vector<fs::path>>(
        watchGeneration_, [](CalendarStore& store) { return store.watchedFolders(); },
        [this](std::vector<fs::path> folders) { watcher_->setFolders(folders); });
}

void CalendarService::reloadAll() {
    reloadEvents();
    reloadUpcoming();
    reloadReminders();
}

// The first signal lets title and strip follow at once; a second comes when the day's events have
// been read.
void CalendarService::setSelectedDate(Date date) {
    selectedDate_ = calendar_.startOfDay(date);
    Q_EMIT changed();
    reloadEvents();
}

void CalendarService::reloadEvents() {
    if (access_ != Access::granted) {
        // Makes a read still under way out of date, so its result can't refill the list after
        // access was lost.
        ++eventsGeneration_;
        if (!events_.empty()) {
            events_.clear();
            Q_EMIT changed();
        }
        return;
    }
    Date from = calendar_.startOfDay(selectedDate_);
    // One calendar day instead of 24 hours, since a day on which the clocks change lasts 23 or 25.
    auto to = calendar_.addingDays(1, from);
    if (!to) return;
    // Preference and calendar are copied on this thread, because the work runs on the other one.
    bool allDay = prefs_.calendarShowAllDay();
    Calendar calendar = calendar_;
    query<std::vector<CalendarEvent>>(
        eventsGeneration_,
        [from, to = *to, allDay, calendar](CalendarStore& store) {
            auto events = store.events(from, to, calendar);
            if (!allDay) std::erase_if(events, [](const CalendarEvent& e) { return e.isAllDay; });
            return events;
        },
        [this](std::vector<CalendarEvent> events) {
            events_ = std::move(events);
            Q_EMIT changed();
        });
}

void CalendarService::reloadUpcoming() {
    if (access_ != Access::granted) {
        ++upcomingGeneration_;
        // No result will come to announce from, so the request is dropped with the list.
        announceAfterUpcoming_ = false;
        if (!upcoming_.empty()) {
            upcoming_.clear();
            Q_EMIT changed();
        }
        return;
    }
    Date from = now();
    Date to = from.adding(24 * 3600);
    Calendar calendar = calendar_;
    query<std::vector<CalendarEvent>>(
        upcomingGeneration_,
        [from, to, calendar](CalendarStore& store) {
            return CalendarRules::upcoming(store.events(from, to, calendar), from);
        },
        [this](std::vector<CalendarEvent> events) {
            // Ended while the query ran: dropped against the time now.
            upcoming_ = CalendarRules::upcoming(events, now());
            Q_EMIT changed();
            // Only a tick asks for announcements, and the exchange makes one request count once.
            // If a newer read overtakes the tick's, the flag is still set and the newer result
            // announces instead.
            if (std::exchange(announceAfterUpcoming_, false)) announce();
        });
}

void CalendarService::reloadReminders() {
    if (access_ != Access::granted || !prefs_.calendarShowReminders()) {
        ++remindersGeneration_;
        if (!reminders_.empty()) {
            reminders_.clear();
            Q_EMIT changed();
        }
        return;
    }
    auto endOfToday = calendar_.addingDays(1, calendar_.startOfDay(now()));
    if (!endOfToday) return;
    // Stays empty unless syncing is on and the stored value is a string, and then no list is
    // hidden.
    std::optional<std::string> hidden;
    if (prefs_.remindersSync())
        if (auto value = prefs_.defaults().object(hiddenListKey))
            if (const std::string* s = value->asString()) hidden = *s;
    Calendar calendar = calendar_;
    query<std::vector<ReminderItem>>(
        remindersGeneration_,
        [end = *endOfToday, hidden, calendar](CalendarStore& store) { return store.reminders(end, hidden, calendar); },
        [this](std::vector<ReminderItem> reminders) {
            reminders_ = std::move(reminders);
            Q_EMIT changed();
        });
}

void CalendarService::tick() {
    if (desktopStore_ && access_ != Access::granted) readStoreStatus();  // EDS may answer again
    // Announcing waits for the fresh list, as upcoming_ may be out of date at this moment.
    announceAfterUpcoming_ = true;
    reloadUpcoming();
}

void CalendarService::announce() {
    for (const auto& a : CalendarRules::announcements(upcoming_, now(), announced_))
        if (onEventSoon) onEventSoon(a.title, a.minutes, a.joinURL);
}

// Doesn't go through query, because the outcome of a write has to be handled even when other reads
// start meanwhile. Only the id and the time of completion cross to the vdir thread.
void CalendarService::complete(const ReminderItem& reminder) {
    if (access_ != Access::granted) return;
    std::string id = reminder.id;
    Date stamp = now();
    ++pending_;
    auto store = worker_->store;
    worker_->post([this, store, id, stamp] {
        auto result = *store ? (*store)->complete(id, stamp) : CalendarStore::Completion::failed;
        QMetaObject::invokeMethod(
            this,
            [this, id, result] {
                --pending_;
                switch (result) {
                    case CalendarStore::Completion::completed:
                        // Whatever reload was on its way read the file before the write.
                        ++remindersGeneration_;
                        // The row disappears right away; the reload that follows then reads the
                        // list as it stands after the write.
                        std::erase_if(reminders_, [&](const ReminderItem& r) { return r.id == id; });
                        Q_EMIT changed();
                        reloadReminders();
                        return;
                    case CalendarStore::Completion::notFound:
                        return;  // deleted elsewhere meanwhile
                    // Nothing was completed in these cases, so a beep tells the user and the
                    // reload brings the list in line with the store.
                    case CalendarStore::Completion::recurring:
                    case CalendarStore::Completion::conflict:
                    case CalendarStore::Completion::failed:
                        Platform::sounds().beep();
                        reloadReminders();
                        return;
                }
            },
            Qt::QueuedConnection);
    });
}

// A chooseFolder callback replaces the dialog when one is set. Cancelling leaves the folder empty
// and the setting as it was.
void CalendarService::requestAccess() {
    std::optional<fs::path> folder;
    if (chooseFolder) {
        folder = chooseFolder();
    } else {
        QString chosen = QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Choose Your Calendar Folder"),
                                                           QString::fromStdString(root().parent_path().string()));
        if (!chosen.isEmpty()) folder = fs::path(chosen.toStdString());
    }
    if (folder) chooseRoot(*folder);
}

void CalendarService::chooseRoot(const fs::path& folder) {
    // The setting has to be written first, since refreshStatus reads the folder back from it.
    prefs_.defaults().set(rootKey, JSONValue(folder.string()));
    refreshStatus();
    reloadAll();
    watch({});
}

namespace {

// The desktop's default application for calendar files, started by its
// desktop-file id (never with a file: it would import the event again).
void launchCalendarApplication() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/calendar")});
    // Blocks the caller for at most three seconds; without an answer by then nothing is opened.
    if (!query.waitForFinished(3000)) return;
    QString id = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    // Only a bare desktop-file id is accepted: calendar.desktop passes, while an empty answer or
    // one with a slash, which would be a path, ends here.
    if (id.isEmpty() || !id.endsWith(QStringLiteral(".desktop")) || id.contains(QLatin1Char('/'))) return;
    // gtk-launch takes the id itself. gio launch wants the path of the desktop file, so the second
    // way has to locate it first. With neither program found, nothing happens.
    QString launcher = QStandardPaths::findExecutable(QStringLiteral("gtk-launch"));
    if (!launcher.isEmpty()) {
        QProcess::startDetached(launcher, {id});
        return;
    }
    QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!path.isEmpty() && !gio.isEmpty()) QProcess::startDetached(gio, {QStringLiteral("launch"), path});
}

}  // namespace

// There is no way to show one event in another program's calendar: opening its
// .ics would import a duplicate, so the calendar application opens instead.
void CalendarService::open(const CalendarEvent&) {
    openCalendarApp();
}

void CalendarService::openCalendarApp() {
    launchCalendarApplication();
}

void CalendarService::openRemindersApp() {
    launchCalendarApplication();
}

}  // namespace brimlet
