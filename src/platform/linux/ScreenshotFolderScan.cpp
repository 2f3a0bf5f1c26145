/*
 * Collects a folder's screenshots by filtering directory entries on type and name first, then
 * asking the kernel for the dates of those left. What cannot be read is left out without an error,
 * so an unreadable folder gives an empty list. The entries keep directory order, which is not
 * sorted.
 */
#include "platform/linux/ScreenshotFolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/items/ItemPath.h"

namespace brimlet::ScreenshotFolderScan {

namespace {

Date dateOf(const struct statx_timestamp& t) {
    return Date::fromSecondsSince1970(static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9);
}

// Regular files only, never through a link: a pipe named like a picture
// must not block the thumbnailer.
std::optional<Date> statCreation(int dirFd, const char* name) {
    struct statx info {};
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_BTIME | STATX_MTIME,
                &info) != 0)
        return std::nullopt;
    // The mask tells which fields were really filled in, so each is tested before its value is
    // used.
    if (!(info.stx_mask & STATX_TYPE) || !S_ISREG(info.stx_mode)) return std::nullopt;
    if (info.stx_mask & STATX_BTIME) return dateOf(info.stx_btime);
    return dateOf(info.stx_mtime);
}

}  // namespace

std::vector<ScreenshotLogic::Entry> scan(const std::string& folder) {
    std::vector<ScreenshotLogic::Entry> entries;
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return entries;
    // On success the stream owns dirFd and closedir() closes it; only the failure path closes it
    // by hand.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return entries;
    }
    while (const struct dirent* item = ::readdir(dir)) {
        // Some file systems do not tell the type here; statCreation() then decides.
        if (item->d_type != DT_REG && item->d_type != DT_UNKNOWN) continue;
        if (!ScreenshotLogic::isScreenshotName(item->d_name)) continue;
        if (auto created = statCreation(dirFd, item->d_name))
            entries.push_back({ItemPath::appending(folder, item->d_name), *created});
    }
    ::closedir(dir);
    return entries;
}

std::optional<Date> creationDate(const std::string& path) {
    return statCreation(AT_FDCWD, path.c_str());
}

}  // namespace brimlet::ScreenshotFolderScan
