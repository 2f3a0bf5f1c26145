/*
 * Holds one inotify descriptor with a watch per folder and turns its events into a bare changed()
 * signal. setFolders() brings watches_ in line with the wanted set, and readEvents(), run when the
 * descriptor turns readable, drops entries whose folder is gone. Without a descriptor there is no
 * notifier and setFolders() does nothing.
 */
#include "platform/linux/InotifyFolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <set>

namespace brimlet {

namespace {
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY |
                           IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
}

InotifyFolderWatcher::InotifyFolderWatcher(QObject* parent) : QObject(parent) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &InotifyFolderWatcher::readEvents);
}

InotifyFolderWatcher::~InotifyFolderWatcher() {
    // The notifier goes first, so it never polls a closed descriptor.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void InotifyFolderWatcher::setFolders(const std::vector<std::filesystem::path>& folders) {
    if (fd_ < 0) return;
    std::set<std::filesystem::path> wanted(folders.begin(), folders.end());
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(fd_, it->second);
        it = watches_.erase(it);
    }
    for (const auto& folder : wanted) {
        if (watches_.count(folder)) continue;
        int wd = ::inotify_add_watch(fd_, folder.c_str(), kMask);
        // A folder that cannot be watched stays out of the map, so the next setFolders() tries it
        // again.
        if (wd >= 0) watches_[folder] = wd;
    }
}

void InotifyFolderWatcher::readEvents() {
    alignas(inotify_event) char buffer[8192];
    bool any = false;
    bool lost = false;
    for (;;) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        // The descriptor is non-blocking: with the queue drained, read() returns -1 and the loop
        // ends.
        if (n <= 0) break;
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            any = true;
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) lost = true;
            // Records vary in length: len counts the name after the header, padding included.
            p += sizeof(inotify_event) + event->len;
        }
    }
    if (lost) {
        // A watched folder went away: forget its watch so it is added afresh.
        for (auto it = watches_.begin(); it != watches_.end();) {
            if (!std::filesystem::is_directory(it->first)) {
                ::inotify_rm_watch(fd_, it->second);
                it = watches_.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (any) Q_EMIT changed();
}

}  // namespace brimlet
