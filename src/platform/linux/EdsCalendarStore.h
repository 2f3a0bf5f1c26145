#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/CalendarStore.h"
#include "platform/linux/EdsRegistry.h"

namespace brimlet {

// The calendars and task lists of Evolution Data Server: the source
// registry's enabled and selected calendars (events, expanded by EDS) and
// task lists (reminders). Every call is a synchronous EDS call on the vdir
// thread; the views' and the registry's signals arrive on the main loop and
// only report a change. When the registry or a calendar's factory is gone
// the store is unreadable until a later query reaches it again.
class EdsCalendarStore final : public CalendarStore {
public:
    static constexpr const char* registryName = EdsRegistry::name;

    // Whether the registry's name has an owner on the session bus now (it
    // is not started by asking).
    static bool registryIsRunning();

    EdsCalendarStore();
    ~EdsCalendarStore() override;

    std::vector<CalendarEvent> events(Date from, Date to, const Calendar& calendar) override;
    std::vector<ReminderItem> reminders(Date dueBefore, const std::optional<std::string>& hiddenList,
                                        const Calendar& calendar) override;
    Completion complete(const std::string& reminderID, Date now) override;
    std::vector<std::filesystem::path> watchedFolders() override { return {}; }
    void markChanged() override { state_->changed = true; }
    std::string_view backend() const override { return "eds"; }
    bool isReadable() override;
    void setChangeHandler(std::function<void()> handler) override;
    std::vector<Collection> collections() override;

    struct Source;
    // Shared with the signal handlers, which run on the main loop.
    struct State {
        std::atomic<bool> changed{true};
        std::atomic<bool> died{false};
        std::mutex mutex;
        std::function<void()> handler;
        void notify();
    };

private:
    bool connect();
    void refreshSources();
    void drop();

    std::shared_ptr<State> state_ = std::make_shared<State>();
    void* registry_ = nullptr;  // ESourceRegistry
    std::vector<unsigned long> registrySignals_;
    std::map<std::string, std::unique_ptr<Source>> sources_;  // by the source's uid
    std::chrono::steady_clock::time_point lastAttempt_{};
    bool attempted_ = false;
};

}  // namespace brimlet
