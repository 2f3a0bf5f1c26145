/*
 * Serves reminder lists from folders of item files. Fetch and commit do their file work on the
 * vdir thread and queue the outcome back to the store's own thread, where the maps of scans and
 * listings are updated. A commit depends on an earlier successful fetch of the same list: it looks
 * up files by UID in the kept scan, edits freshly parsed copies and hands all changes to one batch
 * along with the stamps and bytes that were read. The folder watcher compares fresh listings with
 * the known ones to decide whether to call onChange.
 */
#include "platform/linux/vdir/VdirReminderStore.h"

#include <QMetaObject>

#include "core/storage/BrimletCommand.h"
#include "platform/linux/vdir/VdirBatch.h"
#include "platform/linux/vdir/VdirReminderMapping.h"
#include "platform/linux/vdir/VdirThread.h"

namespace brimlet {

namespace {

ReminderList listOf(const VdirCollection& collection, VdirFileOperations& files) {
    // The account is the folder a list sits in, one level below the root.
    std::string account;
    // The id "work/shopping" gives the account "work"; an id without a slash leaves it empty.
    if (auto slash = collection.id.find('/'); slash != std::string::npos) account = collection.id.substr(0, slash);
    return {collection.id, collection.displayName, account, true, files.isWritable(collection.folder)};
}

// Keeps the series' master VTODO and the time zones; drops its changed
// occurrences and anything else, which belong to the series only.
void dropOtherComponents(const ICalDocument& document) {
    icalcomponent* calendar = document.calendar();
    icalcomponent* master = document.master(ICAL_VTODO_COMPONENT);
    // Collected first and removed afterwards, because removing a child would disturb the iteration
    // that libical keeps inside the calendar. Removal only detaches a component, so each one is
    // freed too.
    std::vector<icalcomponent*> others;
    for (icalcomponent* child = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT))
        if (child != master && icalcomponent_isa(child) != ICAL_VTIMEZONE_COMPONENT) others.push_back(child);
    for (icalcomponent* child : others) {
        icalcomponent_remove_component(calendar, child);
        icalcomponent_free(child);
    }
}

}  // namespace

// Only a pointer to the defaults is kept, so they must outlive the store.
VdirReminderStore::VdirReminderStore(const DefaultsStore& defaults, VdirFileOperations& files, QObject* parent)
    : QObject(parent), defaults_(&defaults), files_(files) {
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });
}

VdirReminderStore::VdirReminderStore(VdirStoreRoot root, VdirFileOperations& files, QObject* parent)
    : QObject(parent), fixedRoot_(std::move(root)), files_(files) {
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });
}

// Without a fixed root the defaults are asked on each call, so the callers here don't hold on to
// an earlier root.
VdirStoreRoot VdirReminderStore::root() const {
    return fixedRoot_ ? *fixedRoot_ : VdirStoreRoot::fromDefaults(*defaults_);
}

bool VdirReminderStore::isAvailable() const {
    return root().isAvailable();
}

void VdirReminderStore::prepare() {
    (void)root().createIfDefault();
}

std::expected<std::vector<ReminderList>, std::string> VdirReminderStore::lists() const {
    auto collections = root().collections();
    if (!collections) return std::unexpected(collections.error());
    std::vector<ReminderList> lists;
    for (const auto& collection : *collections) lists.push_back(listOf(collection, files_));
    return lists;
}

std::expected<ReminderList, std::string> VdirReminderStore::createList(std::string_view title, std::string_view color) {
    auto made = root().createCollection(title, color);
    if (!made) return std::unexpected(made.error());
    return listOf(*made, files_);
}

void VdirReminderStore::fetch(const std::string& listID, const Calendar& calendar,
                              std::function<void(FetchResult)> done) {
    auto collection = root().collection(listID);
    if (!collection) {
        // Queued rather than called directly, so the callback doesn't run inside fetch, just as
        // with a successful read.
        QMetaObject::invokeMethod(
            this, [done] { done(std::unexpected(std::string("The list's folder is gone"))); }, Qt::QueuedConnection);
        return;
    }
    watch(collection->folder);
    QPointer<VdirReminderStore> self(this);
    // The job may run after the store is gone, so the file operations have to outlive every job
    // still waiting.
    VdirFileOperations* files = &files_;
    VdirThread::run([self, files, folder = collection->folder, listID, calendar, done] {
        std::vector<ReminderSnapshot> reminders;
        auto scan = VdirScan::read(
            folder, ICAL_VTODO_COMPONENT,
            [&](const VdirScannedFile&, const ICalDocument& document) {
                reminders.push_back(VdirReminderMapping::snapshot(document.master(ICAL_VTODO_COMPONENT), calendar));
            },
            *files);
        // Shared and const, so a running commit can go on reading this scan after a later fetch
        // has put another in the map.
        std::shared_ptr<const VdirScan> kept;
        if (scan) kept = std::make_shared<const VdirScan>(std::move(*scan));
        // Moving the scan's content out leaves the expected in its success state, so this test
        // still holds.
        std::string error = scan ? std::string() : scan.error();
        QMetaObject::invokeMethod(
            self.data(),
            [self, listID, kept, error, reminders = std::move(reminders), done]() mutable {
                if (!self) return;
                // A failed scan leaves the previous scan and listing in place, and a commit can
                // still start from them.
                if (!kept) return done(std::unexpected(error));
                self->lastScans_[listID] = kept;
                self->knownListings_[kept->folder] = kept->listing;
                done(std::move(reminders));
            },
            Qt::QueuedConnection);
    });
}

void VdirReminderStore::commit(const std::string& listID, std::vector<ReminderWrite> writes,
                               std::vector<std::string> deletes, const Calendar& calendar, Date now,
                               std::function<void(CommitResult)> done) {
    auto found = lastScans_.find(listID);
    if (found == lastScans_.end()) {
        QMetaObject::invokeMethod(
            this,
            [done] {
                // The flag is the same one that a conflict sets when the batch fails.
                done(std::unexpected(ReminderCommitError{true, "The list was not read yet"}));
            },
            Qt::QueuedConnection);
        return;
    }
    // This copy keeps the scan alive for the whole job; the file pointers looked up below point
    // into it.
    std::shared_ptr<const VdirScan> scan = found->second;
    QPointer<VdirReminderStore> self(this);
    VdirFileOperations* files = &files_;
    VdirThread::run([self, files, scan, writes = std::move(writes), deletes = std::move(deletes), calendar, now, done] {
        // Gathers the changes of all writes and deletes; the file operations are handed over only
        // at its commit.
        VdirBatch batch(scan->folder);
        std::map<std::string, std::string> created;
        for (const auto& write : writes) {
            if (!write.reminderID) {
                std::string uid = makeUUIDString();
                ICalDocument document = ICalDocument::makeCalendar();
                icalcomponent_add_component(document.calendar(),
                                            VdirReminderMapping::makeTodo(uid, write, calendar, now));
                // The UID is also the stem of the file name, and the created map passes it back
                // under the task's ID.
                batch.create(uid + ".ics", document.serialize());
                created[write.taskID] = uid;
                continue;
            }
            const VdirScannedFile* file = scan->fileForUID(*write.reminderID);
            // A reminder that the scan doesn't hold is passed over without an error; the other
            // writes still go through.
            if (!file) continue;
            auto document = ICalDocument::parse(file->bytes);
            icalcomponent* todo = document ? document->master(ICAL_VTODO_COMPONENT) : nullptr;
            if (!todo) continue;
            // Only the step from open to done moves a series on. Any other write to it, such as a
            // new title, goes to the plain fill below.
            if (write.isDone && VdirReminderMapping::repeats(todo) &&
                !VdirReminderMapping::snapshot(todo, calendar).isCompleted) {
                // Ticking off a repeating reminder completes this occurrence only:
                // it is kept done as an item of its own (the task links to it) and
                // the series moves on, to come back as the next task.
                auto done = ICalDocument::parse(file->bytes);
                if (done && VdirReminderMapping::moveToNextOccurrence(todo, now)) {
                    std::string uid = makeUUIDString();
                    dropOtherComponents(*done);
                    VdirReminderMapping::makeDoneOccurrence(done->master(ICAL_VTODO_COMPONENT), uid, write, calendar,
                                                            now);
                    batch.create(uid + ".ics", done->serialize());
                    // The series keeps its file name and UID and changes only by moving on; the
                    // title and due date of the write go into the done item. Both files belong to
                    // the same batch.
                    batch.replace(file->name, file->stamp, file->bytes, document->serialize());
                    created[write.taskID] = uid;
                    continue;
                }
            }
            VdirReminderMapping::fill(todo, write, calendar, now);
            batch.replace(file->name, file->stamp, file->bytes, document->serialize());
        }
        for (const auto& id : deletes)
            if (const VdirScannedFile* file = scan->fileForUID(id)) batch.remove(file->name, file->stamp, file->bytes);

        // Starts out as success, so a commit with nothing to change reports an empty map and
        // touches no file.
        CommitResult result = created;
        std::optional<VdirListing> after;
        if (!batch.isEmpty()) {
            auto committed = batch.commit(*files);
            if (committed)
                after = std::move(*committed);
            else
                result = std::unexpected(ReminderCommitError{committed.error().kind == VdirCommitError::Kind::conflict,
                                                             committed.error().message});
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, folder = scan->folder, after, result, done]() mutable {
                // If the store is gone by now, the files may have been written but `done` is not
                // called.
                if (!self) return;
                // Our own change: the watcher's next report of it is not a peer's.
                if (after) self->knownListings_[folder] = *after;
                // lastScans_ still holds the scan from before this commit; the stamps just written
                // come in with the next fetch.
                done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

// Runs on each fetch because Qt stops watching a folder once it has been deleted; if it exists
// again, the next fetch adds it back.
void VdirReminderStore::watch(const std::filesystem::path& folder) {
    QString path = QString::fromStdString(folder.string());
    if (!watcher_.directories().contains(path)) watcher_.addPath(path);
}

// The signal's path is not used, so every known folder is listed again and onChange is called at
// most once per report. A folder that can't be listed counts as changed. The known listings are
// not updated here: until a fetch brings them up to date, each further report calls onChange
// again.
void VdirReminderStore::folderChanged() {
    bool changed = false;
    for (const auto& [folder, known] : knownListings_) {
        auto now = VdirListing::of(folder);
        if (!now || *now != known) changed = true;
    }
    if (changed && onChange) onChange();
}

}  // namespace brimlet
