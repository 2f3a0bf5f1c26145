#pragma once

#include <sys/types.h>

#include <cstdint>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/storage/Date.h"

namespace brimlet::FileIO {

// Identifies one version of a file: a rename over it or a write into it changes it.
struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNanos = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Where reads and writes fail on purpose: tests set a hook that is asked at
// each step with the file's path and returns an errno to fail that step with
// (0 to go on), as a full quota, a failing disk or a process out of file
// descriptors would. Unset (the application never sets it), it costs a load.
enum class Step { open, read, create, write, sync, rename };
using FaultHook = std::function<int(Step, const std::filesystem::path&)>;
void setFaultHook(FaultHook hook);

// The whole file, or nothing when it cannot be opened or read or is larger
// than `maxBytes` (never a silently cut part). Only regular files are read.
// `stamp`, when given, receives the version that was read.
// `error`, when given, receives why it could not be opened or read (an errno;
// 0 when it was read, or is merely too large).
std::optional<std::string> readFile(const std::filesystem::path& path, size_t maxBytes = 64 * 1024 * 1024,
                                    FileStamp* stamp = nullptr, int* error = nullptr);

// A regular file open for reading, closed when this goes.
class FileReader {
public:
    // Nothing when the path is not a regular file or cannot be opened.
    // `stamp`, when given, receives the version opened.
    static std::optional<FileReader> open(const std::filesystem::path& path, FileStamp* stamp = nullptr);
    FileReader(FileReader&& other) noexcept : fd_(other.fd_), size_(other.size_), path_(std::move(other.path_)) {
        other.fd_ = -1;
    }
    FileReader& operator=(FileReader&&) = delete;
    ~FileReader();
    // Up to n bytes; 0 at the end, -1 on a failure.
    ssize_t read(char* bytes, size_t n);
    // The size when opened.
    uint64_t size() const { return size_; }

private:
    FileReader(int fd, uint64_t size, std::filesystem::path path) : fd_(fd), size_(size), path_(std::move(path)) {}
    int fd_;
    uint64_t size_;
    std::filesystem::path path_;  // for the fault hook
};

// Nothing unless the path is a regular file.
std::optional<FileStamp> stampOf(const std::filesystem::path& path);

// Writes to a temporary file in the same folder, flushes its data to the disk
// (fdatasync: the bytes and the size that reads them back, without waiting
// for the times), renames it over the target and flushes the folder, so a reader sees the old or
// the new content, never a part. An
// existing target keeps its permissions, with the owner's read and write
// added; a new one gets `mode` (less umask unless `exactMode`). A symbolic
// link stays a link: the file it leads to is replaced, in that file's folder.
// Anything but a regular file there (a device, a pipe, a folder) is refused.
// `written`, when given, receives the version of the file this call made.
std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                                     mode_t mode = 0666, bool exactMode = false,
                                                     FileStamp* written = nullptr);
// The same for a content made of pieces, written one after the other.
std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& path,
                                                     std::span<const std::string_view> pieces, mode_t mode = 0666,
                                                     bool exactMode = false, FileStamp* written = nullptr);

// Removes the temporaries writeFileAtomically() leaves for `path` when it is
// stopped mid-write. Only safe while no one else is writing the file (its lock held).
void removeStaleTemporaries(const std::filesystem::path& path);

// Flushes the folder's entries (a rename, a new file) to the disk.
std::expected<void, std::string> syncFolder(const std::filesystem::path& folder);

// The two flushes that make a write survive a crash of the machine, each like
// the call it stands for (0, or -1 with errno). Replaceable so that a test can
// fail one, or look at the disk at the moment it runs.
struct DiskFlushes {
    int (*fileData)(int fd);  // fdatasync of the temporary file, before the rename
    int (*folder)(int fd);    // fsync of the folder, after the rename
};
// Puts `flushes` in place of the ones in use (at first fdatasync and fsync)
// and returns those. Not for use while another thread writes.
DiskFlushes replaceDiskFlushes(DiskFlushes flushes);

// Creates the folder and its missing parents; an existing folder is fine.
std::expected<void, std::string> createDirectories(const std::filesystem::path& path);

std::optional<Date> modificationDate(const std::filesystem::path& path);

// The path with every symbolic link of its last component followed (a
// dangling link gives the path it leads to).
std::filesystem::path followingLinks(const std::filesystem::path& path);

// The UTC time for a file name: 2026-12-19T00:30:00.123Z gives 20261219T003000Z.
std::string compactStamp(Date now);

// Moves a file that could not be read aside as "<name>.unreadable-<UTC time>"
// so that the next save does not destroy it; through a link, the file it leads
// to, beside it. Returns the new path.
std::expected<std::filesystem::path, std::string> keepAside(const std::filesystem::path& path, Date now = Date::now());

}  // namespace brimlet::FileIO
