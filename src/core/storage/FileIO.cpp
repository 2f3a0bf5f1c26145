#include "core/storage/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/storage/BrimletDateCoding.h"

namespace brimlet::FileIO {

namespace {

std::string errnoText(std::string_view what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

std::atomic<bool> hookSet{false};
std::mutex hookMutex;
FaultHook& hook() {
    static FaultHook installed;
    return installed;
}

// The errno the hook asks this step to fail with; 0 to go on.
int fault(Step step, const std::filesystem::path& path) {
    if (!hookSet.load(std::memory_order_acquire)) return 0;
    std::lock_guard lock(hookMutex);
    return hook() ? hook()(step, path) : 0;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

FileStamp stampFrom(const struct stat& info) {
    return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                     static_cast<uint64_t>(info.st_size),
                     static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

DiskFlushes flushes{::fdatasync, ::fsync};

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

void setFaultHook(FaultHook installed) {
    std::lock_guard lock(hookMutex);
    hook() = std::move(installed);
    hookSet.store(static_cast<bool>(hook()), std::memory_order_release);
}

std::string compactStamp(Date now) {
    std::string iso = BrimletDateCoding::string(now);
    std::string out;
    for (char c : iso.substr(0, 19))
        if (c != '-' && c != ':') out.push_back(c);
    return out + "Z";
}

std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return stampFrom(info);
}

std::optional<FileReader> FileReader::open(const std::filesystem::path& path, FileStamp* stamp) {
    if (int injected = fault(Step::open, path)) {
        errno = injected;
        return std::nullopt;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return std::nullopt;
    }
    if (stamp) *stamp = stampFrom(info);
    return FileReader(fd, static_cast<uint64_t>(info.st_size), path);
}

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

ssize_t FileReader::read(char* bytes, size_t n) {
    if (int injected = fault(Step::read, path_)) {
        errno = injected;
        return -1;
    }
    for (;;) {
        ssize_t got = ::read(fd_, bytes, n);
        if (got >= 0 || errno != EINTR) return got < 0 ? -1 : got;
    }
}

std::optional<std::string> readFile(const std::filesystem::path& path, size_t maxBytes, FileStamp* stamp,
                                    int* error) {
    if (error) *error = 0;
    auto file = FileReader::open(path, stamp);
    if (!file) {
        if (error) *error = errno ? errno : EIO;
        return std::nullopt;
    }
    std::string out;
    // Room after the bytes lets a JSON parser read them in place, uncopied.
    constexpr size_t kParserPadding = 64;
    if (file->size() > 0) out.reserve(std::min(static_cast<size_t>(file->size()), maxBytes) + kParserPadding);
    char buffer[65536];
    for (;;) {
        // One byte past the bound tells a file that is too large from one that fits.
        size_t room = maxBytes + 1 - out.size();
        size_t spare = out.capacity() - out.size();
        spare = spare > kParserPadding ? spare - kParserPadding : 0;
        ssize_t n = 0;
        if (spare >= sizeof buffer) {
            // Straight into the room reserved: the bytes are not copied again.
            size_t base = out.size(), want = std::min(spare, room);
            out.resize_and_overwrite(base + want, [&](char* data, size_t) {
                n = file->read(data + base, want);
                return base + (n > 0 ? static_cast<size_t>(n) : 0);
            });
        } else {
            n = file->read(buffer, std::min(sizeof buffer, room));
            if (n > 0) out.append(buffer, static_cast<size_t>(n));
        }
        if (n < 0) {
            if (error) *error = errno ? errno : EIO;
            return std::nullopt;
        }
        if (n == 0) break;
        if (out.size() > maxBytes) return std::nullopt;
    }
    return out;
}

std::expected<void, std::string> createDirectories(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error && !std::filesystem::is_directory(path)) {
        return std::unexpected("Could not create " + path.string() + ": " + error.message());
    }
    if (!std::filesystem::is_directory(path)) return std::unexpected("Not a folder: " + path.string());
    return {};
}

std::filesystem::path followingLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    // As many hops as the kernel follows; a loop ends there and fails at the write.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::error_code error;
        auto target = std::filesystem::read_symlink(current, error);
        if (error) return current;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& link, std::string_view bytes,
                                                     mode_t mode, bool exactMode, FileStamp* written) {
    return writeFileAtomically(link, std::span<const std::string_view>(&bytes, 1), mode, exactMode, written);
}

std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& link,
                                                     std::span<const std::string_view> pieces, mode_t mode,
                                                     bool exactMode, FileStamp* written) {
    // A data file kept elsewhere through a link stays a link: its target is replaced, in the target's folder.
    const std::filesystem::path path = followingLinks(link);
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    // A device or a pipe where the file should be is not ours to replace.
    if (struct stat there {}; ::lstat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode))
        return std::unexpected("Could not write " + path.string() + ": not a regular file");
    std::string pattern = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    if (int injected = fault(Step::create, path)) return std::unexpected(errnoText("Could not write", path, injected));
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(errnoText("Could not write", path, errno));

    struct stat existing {};
    mode_t finalMode = exactMode ? mode : (mode & ~currentUmask());
    // The owner keeps access to a file whose mode shut everyone out: each save
    // would otherwise make a file the next load cannot read.
    if (!exactMode && ::stat(path.c_str(), &existing) == 0) finalMode = (existing.st_mode & 07777) | S_IRUSR | S_IWUSR;
    int error = 0;
    auto failed = [&](Step step) {
        error = fault(step, path);
        errno = error;
        return error != 0;
    };
    auto writePieces = [&] {
        for (std::string_view piece : pieces)
            if (!writeAll(fd, piece)) return false;
        return true;
    };
    bool ok = ::fchmod(fd, finalMode) == 0 && !failed(Step::write) && writePieces() && !failed(Step::sync) &&
              flushes.fileData(fd) == 0;
    if (!ok) error = errno;
    // The rename keeps the inode and the modification time, so this is the
    // stamp the target will have.
    struct stat info {};
    if (ok && written && ::fstat(fd, &info) == 0) *written = stampFrom(info);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && (failed(Step::rename) || ::rename(pattern.c_str(), path.c_str()) != 0)) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(pattern.c_str());
        return std::unexpected(errnoText("Could not write", path, error));
    }
    // The rename lives in the folder: until the folder is on the disk, a
    // crash of the machine may bring back the old file or no file at all.
    if (auto synced = syncFolder(folder); !synced) return synced;
    return {};
}

void removeStaleTemporaries(const std::filesystem::path& link) {
    const std::filesystem::path path = followingLinks(link);
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    // mkostemp's pattern: the prefix and six more characters.
    const std::string prefix = "." + path.filename().string() + ".tmp-";
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(it->path().c_str());
    }
}

std::expected<void, std::string> syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errnoText("Could not open folder", folder, errno));
    int result;
    while ((result = flushes.folder(fd)) != 0 && errno == EINTR) {
    }
    int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder at all; their renames are as durable as they get.
    if (result != 0 && error != EINVAL && error != ENOTSUP)
        return std::unexpected(errnoText("Could not flush folder", folder, error));
    return {};
}

DiskFlushes replaceDiskFlushes(DiskFlushes replacement) {
    return std::exchange(flushes, replacement);
}

std::optional<Date> modificationDate(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    auto micros = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000 + info.st_mtim.tv_nsec / 1000;
    return Date(Date::TimePoint(Date::Duration(micros)));
}

std::expected<std::filesystem::path, std::string> keepAside(const std::filesystem::path& link, Date now) {
    const std::filesystem::path path = followingLinks(link);
    std::string stamp = compactStamp(now);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = path.filename().string() + ".unreadable-" + stamp;
        if (attempt > 0) name += "-" + std::to_string(attempt);
        std::filesystem::path target = path.parent_path() / name;
        // link() refuses to replace an existing file, so an earlier copy is never lost.
        if (::link(path.c_str(), target.c_str()) == 0) return target;
        if (errno != EEXIST) {
            // Hard links may be unsupported; fall back to a rename that checks first.
            if (std::filesystem::exists(target)) continue;
            if (::rename(path.c_str(), target.c_str()) == 0) return target;
            return std::unexpected(errnoText("Could not keep aside", path, errno));
        }
    }
    return std::unexpected("Could not keep aside " + path.string());
}

}  // namespace brimlet::FileIO
