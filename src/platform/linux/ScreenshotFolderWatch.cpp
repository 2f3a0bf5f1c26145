/*
 * Turns inotify events on one directory into signals about screenshots. watch() stores the folder
 * and setUp() places the single watch on it or on its nearest existing ancestor. When the notifier
 * fires, readEvents() drains the descriptor and reports either single files or, if the watch had
 * to be renewed or events were lost, one general change.
 */
#include "platform/linux/ScreenshotFolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>
#include <QPointer>
#include <filesystem>
#include <vector>

#include "core/items/ItemPath.h"
#include "core/items/ScreenshotLogic.h"

namespace brimlet {

namespace {

// Closing after a write is awaited rather than creation, so a picture is not reported while it is
// still being written.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF;

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

ScreenshotFolderWatch::ScreenshotFolderWatch(QObject* parent) : QObject(parent) {
    // Non-blocking, because readEvents() reads until nothing is left and would otherwise hang on
    // the last read.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ScreenshotFolderWatch::readEvents);
}

ScreenshotFolderWatch::~ScreenshotFolderWatch() {
    // The notifier must go before the descriptor it listens on is closed.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void ScreenshotFolderWatch::watch(const std::string& folder) {
    folder_ = folder;
    setUp();
}

void ScreenshotFolderWatch::setUp() {
    // Removing a watch queues an IN_IGNORED event for the old number, which readEvents() discards
    // because wd_ has changed by then.
    if (wd_ >= 0 && fd_ >= 0) ::inotify_rm_watch(fd_, wd_);
    wd_ = -1;
    watched_.clear();
    listed_.reset();
    watchingParent_ = false;
    if (folder_.empty()) return;
    if (isDirectory(folder_)) {
        listed_ = folder_;
        watched_ = folder_;
    } else {
        // The nearest parent that exists, watched for the folder's creation.
        std::string parent = ItemPath::deletingLastComponent(folder_);
        // Only the direct parent is listed. For /a/b/c with just /a present, /a is watched but
        // nothing is listed.
        if (isDirectory(parent)) listed_ = parent;
        while (parent != "/" && !isDirectory(parent)) parent = ItemPath::deletingLastComponent(parent);
        watched_ = parent;
        watchingParent_ = true;
    }
    if (fd_ < 0) return;
    uint32_t mask = kFileEvents | kSelfEvents | IN_ONLYDIR;
    if (watchingParent_) mask |= IN_CREATE;
    wd_ = ::inotify_add_watch(fd_, watched_.c_str(), mask);
}

void ScreenshotFolderWatch::readEvents() {
    alignas(inotify_event) char buffer[16384];
    bool relevant = false;
    bool again = false;
    std::vector<QString> arrivals, departures;
    // The name the watched parent's child on the way to the folder has.
    std::string nextStep;
    if (watchingParent_) {
        // With folder_ /home/u/Pictures/Shots and watched_ /home/u, rest is Pictures/Shots and
        // nextStep is Pictures. The extra 1 skips the slash, which the root path already contains.
        std::string rest = folder_.substr(std::min(folder_.size(), watched_.size() + (watched_ == "/" ? 0 : 1)));
        nextStep = rest.substr(0, rest.find('/'));
    }
    for (;;) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            // Records vary in length, and stepping on here keeps the continue statements below
            // from looping on the same one.
            p += sizeof(inotify_event) + event->len;
            // An overflow event carries the watch number -1, so it must be tested before the
            // comparison with wd_.
            if (event->mask & IN_Q_OVERFLOW) {
                relevant = true;
                continue;
            }
            if (event->wd != wd_) continue;
            if (event->mask & (kSelfEvents | IN_IGNORED)) {
                again = true;
                continue;
            }
            std::string_view name = event->len ? std::string_view(event->name) : std::string_view();
            if (watchingParent_ && (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) &&
                name == nextStep) {
                again = true;
                continue;
            }
            if ((event->mask & IN_ISDIR) || !ScreenshotLogic::isScreenshotName(name) || !listed_ ||
                watched_ != *listed_)
                continue;
            QString path = QFile::decodeName(QByteArray::fromStdString(ItemPath::appending(watched_, name)));
            if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
                arrivals.push_back(path);
            else if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                departures.push_back(path);
        }
    }
    if (again) {
        // Done after the loop, since it changes the watch number and path that the loop compares
        // against.
        setUp();
        relevant = true;
    }
    // A full listing covers whatever single files came or went meanwhile.
    if (relevant) return Q_EMIT changed();
    // A slot may delete this object, so it is checked again before each signal.
    QPointer<ScreenshotFolderWatch> self(this);
    // Departures go first, so a file deleted and then written again in one batch ends as arrived.
    for (const QString& path : departures)
        if (self) Q_EMIT left(path);
    for (const QString& path : arrivals)
        if (self) Q_EMIT arrived(path);
}

}  // namespace brimlet
