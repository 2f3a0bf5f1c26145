/*
 * Keeps the list of the newest screenshots in step with one or two watched folders. The watches
 * lead either to a full listing on a pool thread or to a small edit of entries_, and both end in
 * apply(), which updates the shared state before it emits anything. Only one listing runs at a
 * time; what happens meanwhile is folded into one more. Trashing takes a path out of the list at
 * once, moves the file on a pool thread and lists again afterwards.
 */
#include "app/items/ScreenshotWatcher.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/items/ScreenshotLogic.h"
#include "core/settings/DefaultsStore.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"
#include "platform/linux/ScreenshotFolderScan.h"
#include "platform/linux/ScreenshotFolderWatch.h"

namespace brimlet {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::optional<std::string> userDirsText(const std::string& home) {
    std::string config = environment("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME counts as not given, as the XDG base directory rules
    // ask, and ~/.config is used.
    if (config.empty() || config.front() != '/') config = home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The size and modification time of a file (nanoseconds), or nothing.
std::pair<int64_t, int64_t> stampOf(const std::string& path) {
    struct stat st {};
    // No real file has a size of -1, so a failed stat never equals the stamp of an existing file.
    if (::stat(path.c_str(), &st) != 0) return {-1, -1};
    return {int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The overload with an error code returns false for a missing or unreadable path instead of
// throwing.
bool isDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

// moveToTrash can be replaced from outside. trash() runs a copy of it on a pool thread, so a
// replacement must not rely on the main thread.
ScreenshotWatcher::ScreenshotWatcher(const DefaultsStore& defaults, Collaborators platform, QObject* parent)
    : QObject(parent), defaults_(defaults), platform_(platform) {
    moveToTrash = [](const std::string& path) {
        // Qt finds no home trash when the data folder is missing, and then
        // moves the file into a "files" folder under the working directory.
        const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) return false;
        return QFile::moveToTrash(QFile::decodeName(QByteArray::fromStdString(path)));
    };
}

ScreenshotWatcher::~ScreenshotWatcher() = default;

namespace {

// What the folder rules read: the setting, the home folder and user-dirs.dirs.
template <typename Rule>
auto byTheRules(const DefaultsStore& defaults, Rule rule) {
    std::optional<std::string> setting;
    if (auto value = defaults.object(ScreenshotLogic::locationKey); value && value->isString())
        setting = *value->asString();
    std::string home = environment("HOME");
    std::optional<std::string> dirs = userDirsText(home);
    // The view points into dirs, which ends with this function, so a rule has to return strings of
    // its own. A setting that is absent or not a string is passed as nothing.
    return rule(setting, dirs ? std::optional<std::string_view>(*dirs) : std::nullopt, home, isDirectory);
}

}  // namespace

// Worked out anew at each call, so openFolder() follows a changed setting at once while the
// watches stay on the folder they were started with.
std::string ScreenshotWatcher::folder() const {
    return byTheRules(defaults_, ScreenshotLogic::folder);
}

std::optional<std::string> ScreenshotWatcher::alsoListedFolder() const {
    return byTheRules(defaults_, ScreenshotLogic::alsoListed);
}

void ScreenshotWatcher::start() {
    if (started_) return;
    started_ = true;
    // The signals are connected before watch() is called, so none sent while it sets up is missed.
    // encodeName() turns the path back into file system bytes, the form in which entries_ is
    // compared.
    auto follow = [this](const std::string& folder) {
        auto watch = std::make_unique<ScreenshotFolderWatch>();
        connect(watch.get(), &ScreenshotFolderWatch::changed, this, &ScreenshotWatcher::requestListing);
        connect(watch.get(), &ScreenshotFolderWatch::arrived, this,
                [this](const QString& path) { arrived(QFile::encodeName(path).toStdString()); });
        connect(watch.get(), &ScreenshotFolderWatch::left, this,
                [this](const QString& path) { left(QFile::encodeName(path).toStdString()); });
        watch->watch(folder);
        return watch;
    };
    // A later change of the setting takes effect at the next start.
    watch_ = follow(folder());
    if (auto pictures = alsoListedFolder()) picturesWatch_ = follow(*pictures);
    requestListing();
}

// Requests during a listing only set a flag: three of them lead to one further listing, not three.
void ScreenshotWatcher::requestListing() {
    if (listing_) {
        listingAgain_ = true;
        return;
    }
    listing_ = true;
    // A set, because both watches may list the same folder, and its files would then appear twice.
    // The folders are read here and copied, so the pool thread never touches the watches.
    std::set<std::string> listed;
    for (const auto* watch : {watch_.get(), picturesWatch_.get()})
        if (watch && watch->listedFolder()) listed.insert(*watch->listedFolder());
    QPointer<ScreenshotWatcher> self(this);
    QThreadPool::globalInstance()->start([self, listed] {
        std::vector<ScreenshotLogic::Entry> list;
        for (const std::string& folder : listed) {
            auto found = ScreenshotFolderScan::scan(folder);
            list.insert(list.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
        }
        list = ScreenshotLogic::newestEntries(std::move(list));
        QMetaObject::invokeMethod(
            self.data(),
            [self, list = std::move(list)]() mutable {
                if (!self) return;
                // Cleared before apply(), so that a handler of its signals can start a new
                // listing. Such a handler may also delete the watcher, hence the second test of
                // the pointer.
                self->listing_ = false;
                self->apply(std::move(list));
                if (self && self->listingAgain_) {
                    self->listingAgain_ = false;
                    self->requestListing();
                }
            },
            Qt::QueuedConnection);
    });
}

void ScreenshotWatcher::arrived(const std::string& path) {
    // A listing under way may or may not have seen it: list once more after it.
    if (listing_) {
        listingAgain_ = true;
        return;
    }
    std::optional<Date> created = ScreenshotFolderScan::creationDate(path);
    // Without a date the file cannot be put in order; it may already be gone again.
    if (!created) return;
    std::vector<ScreenshotLogic::Entry> list = entries_;
    // A file written again arrives under a path that is already listed. The old entry goes first,
    // so a path occurs once.
    std::erase_if(list, [&](const ScreenshotLogic::Entry& e) { return e.path == path; });
    list.push_back({path, *created});
    apply(ScreenshotLogic::newestEntries(std::move(list)));
}

void ScreenshotWatcher::left(const std::string& path) {
    if (listing_) {
        listingAgain_ = true;
        return;
    }
    auto listed = [&](const ScreenshotLogic::Entry& e) { return e.path == path; };
    if (std::none_of(entries_.begin(), entries_.end(), listed)) return;
    // A full strip takes the next newest from the folder in its place.
    if (entries_.size() >= ScreenshotLogic::limit) return requestListing();
    // Below the limit the folder has no further file to move up, so an edit in memory is enough.
    std::vector<ScreenshotLogic::Entry> list = entries_;
    std::erase_if(list, listed);
    apply(std::move(list));
}

// Every change found in the folders goes through here. The new list is compared with known_,
// shots_ and stamps_ before each of them is replaced, and signals are sent last, when handlers can
// read a consistent state.
void ScreenshotWatcher::apply(std::vector<ScreenshotLogic::Entry> entries) {
    // A file on its way to the trash stays away until the move has ended,
    // and stays known: if the move fails it comes back without a report.
    std::set<std::string> leaving;
    for (const std::string& path : trashing_)
        if (known_.contains(path)) leaving.insert(path);
    std::erase_if(entries, [this](const ScreenshotLogic::Entry& e) { return trashing_.contains(e.path); });
    std::vector<std::string> list;
    for (const ScreenshotLogic::Entry& e : entries) list.push_back(e.path);
    // Needs the known paths and the gathered flag as they were before this list, so both are
    // updated only afterwards.
    std::optional<std::string> fresh = ScreenshotLogic::reported(list, known_, gathered_);
    gathered_ = true;
    known_ = std::set<std::string>(list.begin(), list.end());
    known_.merge(leaving);
    entries_ = std::move(entries);
    bool changed = list != shots_;
    std::map<std::string, std::pair<int64_t, int64_t>> stamps;
    std::vector<std::string> rewritten;
    for (const std::string& path : list) {
        auto stamp = stampOf(path);
        auto before = stamps_.find(path);
        // A path without an earlier stamp is new, not rewritten. The stamp map is built afresh,
        // which also drops the paths that have left the list.
        if (before != stamps_.end() && before->second != stamp) rewritten.push_back(path);
        stamps.emplace(path, stamp);
    }
    stamps_ = std::move(stamps);
    shots_ = std::move(list);
    // Any handler below may delete the watcher, so the pointer is tested before each further use.
    QPointer<ScreenshotWatcher> self(this);
    if (changed) Q_EMIT shotsChanged();
    // Tiles built just now already show the new contents.
    if (!changed)
        for (const std::string& path : rewritten)
            if (self) Q_EMIT shotRewritten(QString::fromStdString(path));
    // Comes after shotsChanged, so the strip already has the new tile when the callback runs.
    if (self && fresh && onNewScreenshot) onNewScreenshot(*fresh);
    if (self) Q_EMIT listed();
}

// Leaves the stamps alone, so paths set here for the first time are not taken as rewritten by the
// next apply(). A file without a readable date is dated now.
void ScreenshotWatcher::setShots(std::vector<std::string> shots) {
    entries_.clear();
    for (const std::string& path : shots)
        entries_.push_back({path, ScreenshotFolderScan::creationDate(path).value_or(Date::now())});
    shots_ = std::move(shots);
    known_ = std::set<std::string>(shots_.begin(), shots_.end());
    Q_EMIT shotsChanged();
}

// The path leaves the list before the move starts, so the tile goes at once. It stays in known_,
// and trashing_ keeps it out of any list applied until the move has ended.
void ScreenshotWatcher::trash(const std::string& path) {
    std::erase_if(entries_, [&](const ScreenshotLogic::Entry& e) { return e.path == path; });
    if (std::erase(shots_, path) > 0) Q_EMIT shotsChanged();
    trashing_.insert(path);
    QPointer<ScreenshotWatcher> self(this);
    std::function<bool(const std::string&)> move = moveToTrash;
    QThreadPool::globalInstance()->start([self, move, path] {
        bool moved = move && move(path);
        QMetaObject::invokeMethod(
            self.data(),
            [self, path, moved] {
                if (!self) return;
                // Has to come before the new listing, or apply() would go on filtering out a file
                // whose move failed.
                self->trashing_.erase(path);
                // A failed move sends no inotify event: list again so the tile comes back.
                if (self->started_) self->requestListing();
                Q_EMIT self->trashFinished(QString::fromStdString(path), moved);
            },
            Qt::QueuedConnection);
    });
}

void ScreenshotWatcher::openFolder() {
    std::string target = folder();
    // If the configured folder does not exist, the folder the watch is really listing is opened
    // instead; without a watch the configured path is passed on as it is.
    if (!isDirectory(target) && watch_ && watch_->listedFolder()) target = *watch_->listedFolder();
    platform_.workspace.openPath(target);
}

void ScreenshotWatcher::open(const std::string& path) {
    platform_.workspace.openPath(path);
}

void ScreenshotWatcher::reveal(const std::string& path) {
    platform_.workspace.reveal({path});
}

void ScreenshotWatcher::copy(const std::string& path) {
    platform_.pasteboard.clear();
    platform_.pasteboard.writeFiles({path});
}

}  // namespace brimlet
