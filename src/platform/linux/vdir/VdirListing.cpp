/*
 * Lists the item files of one folder with inode, size and modification time, so that two moments
 * of a folder can be compared by value. The listing is sorted when it is taken, and both the
 * comparison of two listings and the binary search rest on that order.
 */
#include "platform/linux/vdir/VdirListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace brimlet {

bool isVdirItemName(std::string_view name) {
    constexpr std::string_view suffix = ".ics";
    // A bare ".ics" is refused too: with four characters of suffix, the shortest name that passes
    // has five, such as "a.ics".
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) return false;
    if (name.front() == '.') return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::expected<VdirListing, std::string> VdirListing::of(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected("Can't open " + folder.string() + ": " + std::strerror(errno));
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        // close may overwrite errno, so the cause is saved first.
        int error = errno;
        ::close(fd);
        return std::unexpected("Can't list " + folder.string() + ": " + std::strerror(error));
    }
    VdirListing listing;
    // readdir gives null both at the end of the folder and on failure; only errno tells the two
    // apart.
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (!isVdirItemName(name)) continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // removed meanwhile: the second listing differs anyway
            int error = errno;
            ::closedir(dir);
            return std::unexpected("Can't read " + (folder / entry->d_name).string() + ": " + std::strerror(error));
        }
        if (!S_ISREG(info.st_mode)) continue;
        // Seconds and nanoseconds become one number: 2 s and 5 ns give 2'000'000'005.
        listing.entries.push_back({std::string(name),
                                   {static_cast<uint64_t>(info.st_ino), static_cast<uint64_t>(info.st_size),
                                    static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec}});
        errno = 0;
    }
    int error = errno;
    ::closedir(dir);
    if (error != 0) return std::unexpected("Can't list " + folder.string() + ": " + std::strerror(error));
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const VdirListingEntry& a, const VdirListingEntry& b) { return a.name < b.name; });
    return listing;
}

const VdirListingEntry* VdirListing::find(std::string_view name) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), name,
                               [](const VdirListingEntry& entry, std::string_view key) { return entry.name < key; });
    // lower_bound may stop at a later name: "b.ics" looked up among "a.ics" and "c.ics" lands on
    // "c.ics", hence the equality test.
    return it != entries.end() && it->name == name ? &*it : nullptr;
}

}  // namespace brimlet
