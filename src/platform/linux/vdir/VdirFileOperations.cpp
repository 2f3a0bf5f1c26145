/*
 * Does the disk work for single item files: reading with a size limit, stamping, atomic writing
 * and deleting. A stamp combines inode, size and modification time, and read() returns one with
 * the bytes so that a later stamp() can show whether the file has changed since. Reading, writing
 * and deleting refuse a name that isVdirItemName() rejects, while stamp() leaves that check to its
 * caller. Failures come back as messages, or as an empty optional from stamp().
 */
#include "platform/linux/vdir/VdirFileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/storage/FileIO.h"

namespace brimlet {

namespace {

VdirFileStamp stampFrom(const struct stat& info) {
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2,000,000,005.
    return {static_cast<uint64_t>(info.st_ino), static_cast<uint64_t>(info.st_size),
            static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::string failure(std::string_view what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

}  // namespace

bool VdirFileOperations::isWritable(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    // Root passes the access check below whatever the mode bits say, so a folder with no write bit
    // at all, such as 0555, is ruled out here.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    struct statvfs volume {};
    if (::statvfs(folder.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY)) return false;
    // AT_EACCESS asks for the effective user and group, the ones a real write would be judged by.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

VdirFileOperations& VdirFileOperations::standard() {
    static VdirFileOperations operations;
    return operations;
}

std::expected<VdirFileContents, std::string> VdirFileOperations::read(const std::filesystem::path& folder,
                                                                      std::string_view name, size_t maxBytes) {
    auto path = folder / std::string(name);
    if (!isVdirItemName(name)) return std::unexpected("Not an item file: " + path.string());
    // O_NOFOLLOW makes a symlink as the last path part fail to open, and O_NONBLOCK keeps a FIFO
    // without a writer from blocking the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::unexpected(failure("Can't open", path, errno));
    struct stat info {};
    // Checked on the open descriptor, so the answer holds for the very file that is read even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::unexpected("Not a regular file: " + path.string());
    }
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return std::unexpected("Larger than " + std::to_string(maxBytes / 1024) + " KiB: " + path.string());
    }
    VdirFileContents contents;
    // Taken before the bytes are read: a change during the read is then not hidden behind a newer
    // stamp.
    contents.stamp = stampFrom(info);
    contents.bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (true) {
        // A full buffer must grow before the next read, because a read of length 0 returns 0 and
        // would pass for the end of the file. A 100-byte file fills its buffer, grows it to 4196,
        // reads 0 and is cut back to 100 below.
        if (done == contents.bytes.size()) contents.bytes.resize(done + 4096);  // grown since the fstat
        ssize_t got = ::read(fd, contents.bytes.data() + done, contents.bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Saved first, since close() may overwrite errno.
            int error = errno;
            ::close(fd);
            return std::unexpected(failure("Can't read", path, error));
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
        // The limit is checked again because the file may have grown past the size fstat reported.
        if (done > maxBytes) {
            ::close(fd);
            return std::unexpected("Larger than " + std::to_string(maxBytes / 1024) + " KiB: " + path.string());
        }
    }
    contents.bytes.resize(done);
    ::close(fd);
    return contents;
}

std::optional<VdirFileStamp> VdirFileOperations::stamp(const std::filesystem::path& folder, std::string_view name) {
    struct stat info {};
    auto path = folder / std::string(name);
    // lstat does not follow a symlink, so a link gives no stamp, just like a missing file.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return stampFrom(info);
}

std::expected<VdirFileStamp, std::string> VdirFileOperations::writeAtomically(const std::filesystem::path& folder,
                                                                              std::string_view name,
                                                                              std::string_view bytes) {
    if (!isVdirItemName(name)) return std::unexpected("Not an item file name: " + std::string(name));
    FileIO::FileStamp written;
    // The stamp is filled in by the write itself; a separate stamp() afterwards could already see
    // another program's file.
    auto result = FileIO::writeFileAtomically(folder / std::string(name), bytes, 0600, false, &written);
    if (!result) return std::unexpected(result.error());
    return VdirFileStamp{written.inode, written.size, written.modifiedNanos};
}

std::expected<void, std::string> VdirFileOperations::remove(const std::filesystem::path& folder,
                                                            std::string_view name) {
    auto path = folder / std::string(name);
    if (!isVdirItemName(name)) return std::unexpected("Not an item file: " + path.string());
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(failure("Can't remove", path, errno));
    return {};
}

}  // namespace brimlet
