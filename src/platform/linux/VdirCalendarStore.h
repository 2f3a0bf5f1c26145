#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/CalendarStore.h"
#include "platform/linux/ICalendarItems.h"
#include "platform/linux/vdir/ICalDocument.h"
#include "platform/linux/vdir/VdirCollection.h"
#include "platform/linux/vdir/VdirFileOperations.h"
#include "platform/linux/vdir/VdirStoreRoot.h"

namespace brimlet {

// The calendars and reminder lists under the store's root. Each file is
// parsed once and kept while its inode, size and time stay the same; a file
// that cannot be read or parsed is skipped, the rest still listed. On the
// vdir thread only.
class VdirCalendarStore final : public CalendarStore {
public:
    // `rescanSeconds`: how long a listing of the folders is trusted when no
    // change was marked (0: every query lists them again).
    explicit VdirCalendarStore(VdirStoreRoot root, VdirFileOperations& files = VdirFileOperations::standard(),
                               double rescanSeconds = 0);
    ~VdirCalendarStore() override;

    std::vector<CalendarEvent> events(Date from, Date to, const Calendar& calendar) override;
    std::vector<ReminderItem> reminders(Date dueBefore, const std::optional<std::string>& hiddenList,
                                        const Calendar& calendar) override;
    Completion complete(const std::string& reminderID, Date now) override;
    std::vector<std::filesystem::path> watchedFolders() override;
    void markChanged() override { changed_ = true; }

    // The bounds of one query; the defaults keep a day's query quick
    // whatever a file's rules say.
    void setBudget(const ICalendarItems::Budget& budget) { budget_ = budget; }
    size_t parsedFiles() const { return parses_; }

private:
    struct File {
        size_t collection = 0;
        std::string name;
        VdirFileStamp stamp;
        std::optional<ICalDocument> document;  // none: it could not be read or parsed
        // When the file's events lie, for the zone named: none while unknown
        // or when a rule repeats them.
        std::string spanZone;
        std::optional<std::pair<Date, Date>> span;
        bool spanKnown = false;
    };
    // Whether the file may hold an occurrence in [from, to).
    bool mayOverlap(File& file, Date from, Date to, const Calendar& calendar);
    void scan();

    VdirStoreRoot root_;
    VdirFileOperations& files_;
    std::vector<VdirCollection> collections_;
    std::map<std::string, File> items_;  // by id: "<collection id>/<file name>"
    ICalendarItems::Budget budget_;
    size_t parses_ = 0;
    double rescanSeconds_ = 0;
    bool changed_ = true;
    std::chrono::steady_clock::time_point lastScan_;
};

}  // namespace brimlet
