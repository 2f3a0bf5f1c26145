#include "core/storage/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace brimlet {

std::filesystem::path FileLock::lockPathFor(const std::filesystem::path& dataFile) {
    return dataFile.parent_path() / ("." + dataFile.filename().string() + ".lock");
}

namespace {

// A blocking flock() on a thread of its own, so the caller can stop waiting
// while the kernel still hands the lock to waiters in turn (a polling waiter
// would lose every time to a writer that takes the lock again at once). A
// wait given up leaves the thread to release the lock as soon as it gets it.
struct PendingLock {
    std::mutex mutex;
    std::condition_variable settled;
    bool held = false, failed = false, abandoned = false;
    int error = 0;
};

}  // namespace

std::expected<FileLock, FileLock::Error> FileLock::acquire(const std::filesystem::path& dataFile,
                                                           std::chrono::milliseconds wait) {
    auto path = lockPathFor(dataFile);
    auto failure = [&](int error) {
        return std::unexpected("Could not lock " + dataFile.filename().string() + ": " + std::strerror(error));
    };
    // Read-only is enough for flock, and works on a lock file left read-only.
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) return failure(errno);
    int tried;
    while ((tried = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (tried == 0) return FileLock(fd);
    if (errno != EWOULDBLOCK) {
        int error = errno;
        ::close(fd);
        return failure(error);
    }

    auto pending = std::make_shared<PendingLock>();
    try {
        std::thread([pending, fd] {
            int result;
            while ((result = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            int error = errno;
            std::lock_guard guard(pending->mutex);
            if (pending->abandoned) {
                ::close(fd);
                return;
            }
            (result == 0 ? pending->held : pending->failed) = true;
            pending->error = error;
            pending->settled.notify_one();
        }).detach();
    } catch (const std::system_error& error) {
        ::close(fd);
        return failure(error.code().value());
    }

    std::unique_lock guard(pending->mutex);
    pending->settled.wait_for(guard, wait, [&] { return pending->held || pending->failed; });
    if (pending->held) return FileLock(fd);
    if (pending->failed) {
        ::close(fd);
        return failure(pending->error);
    }
    pending->abandoned = true;
    auto seconds = std::to_string(std::max<long long>(1, (wait.count() + 999) / 1000));
    return std::unexpected("Another BrimletBrimlet process kept " + dataFile.filename().string() +
                           " locked for more than " + seconds + (seconds == "1" ? " second" : " seconds") +
                           "; nothing was changed. Try again.");
}

std::expected<std::optional<FileLock>, FileLock::Error> FileLock::tryAcquire(const std::filesystem::path& dataFile) {
    int fd = ::open(lockPathFor(dataFile).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) return std::unexpected("Could not lock " + dataFile.filename().string() + ": " + std::strerror(errno));
    int tried;
    while ((tried = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (tried == 0) return std::optional<FileLock>(FileLock(fd));
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::optional<FileLock>();
    return std::unexpected("Could not lock " + dataFile.filename().string() + ": " + std::strerror(error));
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock() {
    release();
}

void FileLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the only descriptor of the lock file drops the lock
    fd_ = -1;
}

}  // namespace brimlet
