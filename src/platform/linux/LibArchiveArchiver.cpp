#include "platform/linux/LibArchiveArchiver.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <vector>

#include "core/items/ItemPath.h"
#include "core/items/TrayLogic.h"

namespace brimlet {

namespace fs = std::filesystem;

namespace {

using ReadArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;
using WriteArchive = std::unique_ptr<archive, decltype(&archive_write_free)>;
using Entry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

bool addFile(archive* out, const fs::path& path, const std::string& name) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    Entry entry(archive_entry_new(), &archive_entry_free);
    archive_entry_copy_stat(entry.get(), &st);
    archive_entry_set_pathname(entry.get(), name.c_str());
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        fs::path target = fs::read_symlink(path, ec);
        if (ec) return false;
        archive_entry_set_symlink(entry.get(), target.c_str());
        archive_entry_set_size(entry.get(), 0);
    } else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        return true;  // sockets, devices and pipes have no place in a zip
    }
    if (S_ISDIR(st.st_mode)) archive_entry_set_size(entry.get(), 0);
    if (archive_write_header(out, entry.get()) != ARCHIVE_OK) return false;
    if (!S_ISREG(st.st_mode)) return true;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (archive_write_data(out, buffer.data(), size_t(n)) != n) {
            ok = false;
            break;
        }
    }
    close(fd);
    return ok;
}

// Whether a name stays inside the folder it is extracted into.
bool isContained(const fs::path& name) {
    if (name.empty() || name.is_absolute()) return false;
    int depth = 0;
    for (const auto& part : name.lexically_normal()) {
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (part != "." && !part.empty()) {
            ++depth;
        }
    }
    return true;
}

}  // namespace

bool LibArchiveArchiver::compress(const std::string& source, const std::string& archivePath) {
    fs::path root(source);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec))) return false;
    WriteArchive out(archive_write_new(), &archive_write_free);
    archive_write_set_format_zip(out.get());
    if (archive_write_open_filename(out.get(), archivePath.c_str()) != ARCHIVE_OK) return false;
    fs::path top = root.filename();
    if (top.empty()) top = root.parent_path().filename();
    bool ok = addFile(out.get(), root, top.string());
    if (ok && fs::is_directory(fs::symlink_status(root, ec))) {
        fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
        for (; ok && !ec && it != end; it.increment(ec))
            ok = addFile(out.get(), it->path(), (top / fs::relative(it->path(), root, ec)).string());
        if (ec) ok = false;
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK) ok = false;
    return ok;
}

namespace {

// Where `relative`, read from the real folder `from`, leads on the disk as
// it is now: every link on the way is followed, and a part that does not
// exist yet is taken as named. Nothing when the way leaves `base` at any
// step (through "..", an absolute link or a link that leads out).
std::optional<fs::path> resolveInside(const fs::path& base, fs::path from, const fs::path& relative, int& hops) {
    for (const auto& part : relative) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (from == base) return std::nullopt;
            from = from.parent_path();
            continue;
        }
        fs::path next = from / part;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            from = std::move(next);
            continue;
        }
        std::error_code ec;
        fs::path target = fs::read_symlink(next, ec);
        if (ec || target.is_absolute() || ++hops > 40) return std::nullopt;
        auto resolved = resolveInside(base, from, target, hops);
        if (!resolved) return std::nullopt;
        from = std::move(*resolved);
    }
    return from;
}

std::optional<fs::path> resolveInside(const fs::path& base, const fs::path& from, const fs::path& relative) {
    int hops = 0;
    return resolveInside(base, from, relative, hops);
}

// A link made by this extraction: where it sits and what it says.
struct MadeLink {
    fs::path folder;  // its folder's real path
    fs::path target;
};

// Takes back what a failed extraction wrote, newest first, so folders are
// empty by the time they go; anything not ours is left.
void removeWritten(const std::vector<fs::path>& written) {
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
        struct stat st {};
        if (::lstat(it->c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            ::rmdir(it->c_str());
        else
            ::unlink(it->c_str());
    }
}

uint64_t freeBytes(const fs::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) return UINT64_MAX;  // unknown: the cap alone bounds it
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace

bool LibArchiveArchiver::extract(const std::string& archivePath, const std::string& folder) {
    std::error_code ec;
    // Entries are written below the folder's real path, so the link checks
    // never trip over links in the folder's own ancestry.
    fs::path base = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(base, ec)) return false;
    ReadArchive in(archive_read_new(), &archive_read_free);
    archive_read_support_format_zip(in.get());
    archive_read_support_filter_none(in.get());
    if (archive_read_open_filename(in.get(), archivePath.c_str(), 1 << 16) != ARCHIVE_OK) return false;
    WriteArchive out(archive_write_disk_new(), &archive_write_free);
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE |
                                                  ARCHIVE_EXTRACT_NO_OVERWRITE_NEWER);
    // The whole archive, all entries together, within the cap and the room
    // the disk has now: a filling disk stops the extraction, never leaves
    // files with holes of zeros.
    const uint64_t limit = std::min(byteCap_, freeBytes(base));
    bool ok = true;
    uint64_t written = 0;
    std::vector<fs::path> made;
    std::vector<MadeLink> links;
    // Per name an entry asked for, the next number to try: an archive of
    // thousands of entries of one name would otherwise test every taken
    // number again for each, a quadratic walk of the disk.
    std::map<fs::path, int> nextNumber;
    archive_entry* entry = nullptr;
    for (;;) {
        int status = archive_read_next_header(in.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) {
            ok = false;
            break;
        }
        const char* rawName = archive_entry_pathname(entry);
        fs::path name = rawName ? fs::path(rawName) : fs::path();
        if (!isContained(name)) {
            ok = false;  // refused, and the refusal is reported
            continue;
        }
        // The entry's folder as it really is on the disk: a link made by an
        // earlier entry may lead elsewhere than the name says.
        auto realFolder = resolveInside(base, base, name.parent_path());
        if (!realFolder) {
            ok = false;
            continue;
        }
        const char* link = archive_entry_symlink(entry);
        if (link) {
            fs::path linkTarget(link);
            if (linkTarget.is_absolute() || !resolveInside(base, *realFolder, linkTarget)) {
                ok = false;
                continue;
            }
        }
        if (const char* hard = archive_entry_hardlink(entry)) {
            // A hard link to a link would be a second link, read from another folder.
            auto source = isContained(hard) ? resolveInside(base, base, fs::path(hard)) : std::nullopt;
            struct stat st {};
            if (!source || ::lstat(source->c_str(), &st) != 0 || S_ISLNK(st.st_mode)) {
                ok = false;
                continue;
            }
            archive_entry_copy_hardlink(entry, source->c_str());
        }
        fs::path target = base / name;
        // A second entry of a name already written keeps both: it takes the
        // next free name instead of replacing or vanishing.
        bool existed = fs::exists(fs::symlink_status(target, ec));
        if (archive_entry_filetype(entry) != AE_IFDIR && existed) {
            std::string file = target.filename().string();
            auto free = TrayLogic::uniquePathFrom(nextNumber.try_emplace(target, 2).first->second,
                                                  target.parent_path().string(), ItemPath::baseName(file),
                                                  ItemPath::extension(file), [](const std::string& path) {
                                                      std::error_code e;
                                                      return fs::exists(fs::symlink_status(path, e));
                                                  });
            if (!free) {
                ok = false;
                continue;
            }
            target = *free;
            existed = false;
        }
        // Folders the write makes on the way are taken back with it.
        std::vector<fs::path> parents;
        for (fs::path up = target.parent_path(); up != base && up.string().size() > base.string().size();
             up = up.parent_path())
            if (!fs::exists(fs::symlink_status(up, ec))) parents.push_back(up);
        archive_entry_copy_pathname(entry, target.c_str());
        // Plain permissions only: set-id and sticky bits never survive.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        // Recorded before the write: a refused header may have made the folders already.
        made.insert(made.end(), parents.rbegin(), parents.rend());
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            ok = false;
            if (!existed && fs::exists(fs::symlink_status(target, ec))) made.push_back(target);
            continue;
        }
        if (!existed) made.push_back(target);
        if (link) {
            // The new link may turn an earlier dangling one into a way out.
            links.push_back({*realFolder, fs::path(link)});
            bool allInside = std::all_of(links.begin(), links.end(), [&](const MadeLink& made) {
                return resolveInside(base, made.folder, made.target).has_value();
            });
            if (!allInside) {
                ok = false;
                break;
            }
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        uint64_t end = 0;
        bool entryOK = true;
        for (;;) {
            int r = archive_read_data_block(in.get(), &block, &size, &offset);
            if (r == ARCHIVE_EOF) break;
            if (r < ARCHIVE_WARN) {
                entryOK = false;
                break;
            }
            written += size;
            if (written > limit) {
                entryOK = false;
                break;
            }
            // Any result but a whole write (a full disk, an I/O error) fails the entry.
            if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK) {
                entryOK = false;
                break;
            }
            end = std::max<uint64_t>(end, static_cast<uint64_t>(offset) + size);
        }
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN) entryOK = false;
        if (entryOK && archive_entry_filetype(entry) == AE_IFREG) {
            // What reached the disk is all of it, not a file cut short.
            struct stat st {};
            if (::lstat(target.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_size) < end) entryOK = false;
        }
        if (!entryOK) {
            ok = false;
            break;  // a bomb, a full disk or a broken entry: nothing more is read
        }
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK) ok = false;
    if (!ok) removeWritten(made);
    return ok;
}

}  // namespace brimlet
