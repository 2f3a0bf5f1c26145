#pragma once

#include <memory>

#include "platform/ReminderStore.h"

namespace brimlet {

class DefaultsStore;
class VdirReminderStore;

// The reminders lists of the store "calendars.source" chooses: Evolution
// Data Server's task lists or the vdir folders. The choice is made again at
// the start of every run (isAvailable), so a changed setting takes effect at
// the next run; the fetch and the commit of a run go to the store that run
// chose. Only the chosen store's changes are reported.
class SelectedReminderStore final : public ReminderStore {
public:
    explicit SelectedReminderStore(const DefaultsStore& defaults);
    ~SelectedReminderStore() override;

    // "eds" or "vdir": the store the last run chose.
    std::string_view backend() const;

    bool isAvailable() const override;
    void prepare() override;
    std::expected<std::vector<ReminderList>, std::string> lists() const override;
    std::expected<ReminderList, std::string> createList(std::string_view title, std::string_view color) override;
    void fetch(const std::string& listID, const Calendar& calendar, std::function<void(FetchResult)> done) override;
    void commit(const std::string& listID, std::vector<ReminderWrite> writes, std::vector<std::string> deletes,
                const Calendar& calendar, Date now, std::function<void(CommitResult)> done) override;

private:
    ReminderStore& choose() const;
    ReminderStore& current() const { return *current_; }

    const DefaultsStore& defaults_;
    std::unique_ptr<VdirReminderStore> vdir_;
    mutable std::unique_ptr<ReminderStore> eds_;  // made the first time it is chosen
    mutable bool edsLoaded_ = false;
    mutable ReminderStore* current_ = nullptr;
};

}  // namespace brimlet
