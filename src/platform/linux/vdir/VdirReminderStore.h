#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>

#include "platform/ReminderStore.h"
#include "platform/linux/vdir/VdirFileOperations.h"
#include "platform/linux/vdir/VdirScan.h"
#include "platform/linux/vdir/VdirStoreRoot.h"

namespace brimlet {

class DefaultsStore;

// Reminders lists kept as vdirs under the calendars root: one VTODO per
// `.ics` file, one folder per list. A list's id is its folder's path relative
// to the root; a reminder's id is its UID. Scans and commits run on the vdir
// thread; the last confirmed scan of each list is the only way from a UID to
// a file.
class VdirReminderStore final : public QObject, public ReminderStore {
    Q_OBJECT
public:
    // The root is read from the setting at every call, so a changed setting
    // takes effect at the next run.
    explicit VdirReminderStore(const DefaultsStore& defaults,
                               VdirFileOperations& files = VdirFileOperations::standard(), QObject* parent = nullptr);
    // A fixed root (tests, the benchmark).
    explicit VdirReminderStore(VdirStoreRoot root, VdirFileOperations& files = VdirFileOperations::standard(),
                               QObject* parent = nullptr);

    bool isAvailable() const override;
    void prepare() override;
    std::expected<std::vector<ReminderList>, std::string> lists() const override;
    std::expected<ReminderList, std::string> createList(std::string_view title, std::string_view color) override;
    void fetch(const std::string& listID, const Calendar& calendar, std::function<void(FetchResult)> done) override;
    void commit(const std::string& listID, std::vector<ReminderWrite> writes, std::vector<std::string> deletes,
                const Calendar& calendar, Date now, std::function<void(CommitResult)> done) override;

    VdirStoreRoot root() const;

private:
    void watch(const std::filesystem::path& folder);
    void folderChanged();

    const DefaultsStore* defaults_ = nullptr;
    std::optional<VdirStoreRoot> fixedRoot_;
    VdirFileOperations& files_;
    std::map<std::string, std::shared_ptr<const VdirScan>> lastScans_;  // by list id
    std::map<std::filesystem::path, VdirListing> knownListings_;        // after our own fetch or commit
    QFileSystemWatcher watcher_;
};

}  // namespace brimlet
