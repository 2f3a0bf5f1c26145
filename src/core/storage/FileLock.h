#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace brimlet {

// The lock that serialises every read-change-write of one data file.
//
// The application, any number of MCP servers and the hook all change the
// same files. Each change holds an exclusive advisory lock (flock) from
// before it reads the file until after it has renamed the new version into
// place, and reads the file again under the lock, so no confirmed change is
// ever overwritten by a writer that read an older version. The lock is taken
// on a file of our own beside the data file (".<name>.lock"), never on the
// data file itself: the atomic rename replaces the data file's inode, which
// would silently drop a lock held on it. Readers take no lock; the rename
// already shows them either the old or the new file whole.
//
// Waiting is bounded: a writer that cannot get the lock within `wait` fails
// with a readable error and changes nothing. flock locks belong to an open
// file description, so two locks in one process (two threads, or a nested
// call) exclude each other like two processes do: never take a file's lock
// while already holding it.
class FileLock {
public:
    using Error = std::string;

    // Long enough for a loaded machine's fsync, short enough that a caller
    // waiting on a stuck writer hears about it.
    static constexpr std::chrono::milliseconds defaultWait{5000};

    // Blocks until the lock of `dataFile` is held or `wait` has passed.
    // The data file's folder must exist.
    static std::expected<FileLock, Error> acquire(const std::filesystem::path& dataFile,
                                                  std::chrono::milliseconds wait = defaultWait);
    // Never waits: nothing (and no error) when another holder has the lock.
    static std::expected<std::optional<FileLock>, Error> tryAcquire(const std::filesystem::path& dataFile);
    // ".<name>.lock" in the data file's folder.
    static std::filesystem::path lockPathFor(const std::filesystem::path& dataFile);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    bool isHeld() const { return fd_ >= 0; }
    // Gives the lock up early; the destructor does it otherwise.
    void release();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace brimlet
