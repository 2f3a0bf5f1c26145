/*
 * Forwards reminder operations to one of two stores. isAvailable() and prepare() read the setting
 * anew and point current_ at the store it selects; the other operations use current_ as it stands,
 * so a setting changed in between does not split them across stores. Both stores are owned here
 * and kept once made, while current_ owns nothing.
 */
#include "platform/linux/SelectedReminderStore.h"

#include "platform/linux/CalendarSourceSetting.h"
#include "platform/linux/ModuleBackends.h"
#include "platform/linux/vdir/VdirReminderStore.h"

namespace brimlet {

SelectedReminderStore::SelectedReminderStore(const DefaultsStore& defaults)
    : defaults_(defaults), vdir_(std::make_unique<VdirReminderStore>(defaults)) {
    // A store is set from the start, so operations called before the first choice have a valid
    // target.
    current_ = vdir_.get();
    vdir_->onChange = [this] {
        // Both conditions are tested when the change happens, so onChange may be set later and a
        // store that is not current stays silent.
        if (current_ == vdir_.get() && onChange) onChange();
    };
}

SelectedReminderStore::~SelectedReminderStore() = default;

std::string_view SelectedReminderStore::backend() const {
    return current_ == vdir_.get() ? "vdir" : "eds";
}

// Const because isAvailable() is, which is why the members it changes are mutable.
ReminderStore& SelectedReminderStore::choose() const {
    if (!CalendarSourceSetting::choosesEds(CalendarSourceSetting::setting(defaults_))) return *(current_ = vdir_.get());
    if (!edsLoaded_) {
        // Set before the attempt and kept if it fails, so the module is tried once per object and
        // not on every run.
        edsLoaded_ = true;
        eds_ = makeEdsReminderStore();
        if (eds_)
            eds_->onChange = [this] {
                if (current_ == eds_.get() && onChange) onChange();
            };
    }
    // Without the module the folders stand in.
    if (!eds_) return *(current_ = vdir_.get());
    return *(current_ = eds_.get());
}

bool SelectedReminderStore::isAvailable() const {
    return choose().isAvailable();
}

void SelectedReminderStore::prepare() {
    choose().prepare();
}

std::expected<std::vector<ReminderList>, std::string> SelectedReminderStore::lists() const {
    return current().lists();
}

std::expected<ReminderList, std::string> SelectedReminderStore::createList(std::string_view title,
                                                                           std::string_view color) {
    return current().createList(title, color);
}

void SelectedReminderStore::fetch(const std::string& listID, const Calendar& calendar,
                                  std::function<void(FetchResult)> done) {
    current().fetch(listID, calendar, std::move(done));
}

void SelectedReminderStore::commit(const std::string& listID, std::vector<ReminderWrite> writes,
                                   std::vector<std::string> deletes, const Calendar& calendar, Date now,
                                   std::function<void(CommitResult)> done) {
    current().commit(listID, std::move(writes), std::move(deletes), calendar, now, std::move(done));
}

}  // namespace brimlet
