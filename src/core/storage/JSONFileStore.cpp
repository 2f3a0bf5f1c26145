/*
 * Loads and saves named files in one directory, with whole-file replacement under a per-file lock.
 * A save takes the lock, checks the size, has unreadable old content set aside, then writes and
 * records the new file's stamp. Loads go through FileIO, and JSON is parsed by JSONDocument. The
 * maps of readable stamps and decoded values are guarded by stampsMutex_; an entry counts only
 * while its stamp equals the file's current one.
 */
#include "core/storage/JSONFileStore.h"
#include "core/storage/UTF8.h"

#include <cerrno>
#include <cstring>

namespace brimlet {

JSONFileStore::JSONFileStore(std::filesystem::path directory) : directory_(std::move(directory)) {}

// Only the settings are copied. The copy gets its own mutex and starts with empty maps, so it
// learns stamps and values afresh.
JSONFileStore::JSONFileStore(const JSONFileStore& other)
    : directory_(other.directory_), keepsDecoded_(other.keepsDecoded_) {}

JSONFileStore& JSONFileStore::operator=(const JSONFileStore& other) {
    if (this != &other) {
        directory_ = other.directory_;
        keepsDecoded_ = other.keepsDecoded_;
        std::lock_guard lock(stampsMutex_);
        // Both maps are keyed by bare name, and the names now resolve under another directory, so
        // old entries would describe other files.
        readableStamps_.clear();
        kept_.clear();
    }
    return *this;
}

// The stamp is taken before the lock, so no file access happens under the mutex. The stored
// pointer has lost its type, hence the comparison with the type it was kept under.
std::shared_ptr<const void> JSONFileStore::keptValue(std::string_view name, const std::type_info& type) const {
    auto current = FileIO::stampOf(url(name));
    std::lock_guard lock(stampsMutex_);
    auto it = kept_.find(name);
    if (it == kept_.end() || !it->second.value) return nullptr;
    if (!current || it->second.stamp != *current || *it->second.type != type) {
        // Only the value is dropped. The entry's stamp stays, so after a mere type mismatch
        // seenBefore still answers true for this version.
        it->second.value.reset();
        return nullptr;
    }
    return it->second.value;
}

// True from the second sighting of one version on. Stamp A gives false, A again true, then a
// rewrite to stamp B false; recording B also drops a value kept for A.
bool JSONFileStore::seenBefore(std::string_view name, const FileIO::FileStamp& stamp) const {
    std::lock_guard lock(stampsMutex_);
    auto it = kept_.find(name);
    if (it != kept_.end() && it->second.stamp == stamp) return true;
    // The null type is never dereferenced, because keptValue returns on the null value first.
    kept_.insert_or_assign(std::string(name), KeptValue{stamp, nullptr, nullptr});
    return false;
}

void JSONFileStore::keepValue(std::string_view name, const FileIO::FileStamp& stamp, const std::type_info& type,
                              std::shared_ptr<const void> value) const {
    std::lock_guard lock(stampsMutex_);
    kept_.insert_or_assign(std::string(name), KeptValue{stamp, &type, std::move(value)});
}

bool JSONFileStore::cleanedOnce(std::string_view name) const {
    std::lock_guard lock(stampsMutex_);
    // The insertion succeeds just for the first call with a name; later calls give false.
    return cleaned_.emplace(name).second;
}

void JSONFileStore::markReadable(std::string_view name, const FileIO::FileStamp& stamp) const {
    std::lock_guard lock(stampsMutex_);
    readableStamps_.insert_or_assign(std::string(name), stamp);
}

bool JSONFileStore::isKnownReadable(std::string_view name, const FileIO::FileStamp& stamp) const {
    std::lock_guard lock(stampsMutex_);
    auto it = readableStamps_.find(name);
    return it != readableStamps_.end() && it->second == stamp;
}

// The size as of the last marked stamp, not compared with the file on disk, so it is a hint; 0
// means nothing is recorded.
size_t JSONFileStore::knownSize(std::string_view name) const {
    std::lock_guard lock(stampsMutex_);
    auto it = readableStamps_.find(name);
    return it == readableStamps_.end() ? 0 : static_cast<size_t>(it->second.size);
}

std::expected<void, JSONFileStore::Error> JSONFileStore::writeAndMark(
    std::string_view name, std::span<const std::string_view> pieces) const {
    // Under the file's lock no other write of it is under way: temporaries
    // of its name are what an interrupted save left. Once per store and file.
    if (cleanedOnce(name)) FileIO::removeStaleTemporaries(url(name));
    FileIO::FileStamp written;
    // New data files are the owner's only, as the clipboard's are; a file that
    // exists keeps the mode its owner gave it.
    auto result = FileIO::writeFileAtomically(url(name), pieces, 0600, false, &written);
    // A failed write leaves the recorded stamps as they were.
    if (result) {
        markReadable(name, written);
        // The version this store wrote counts as read once: the next load keeps it.
        if (keepsDecoded_) seenBefore(name, written);
    }
    return result;
}

JSONFileStore::Error JSONFileStore::readFailure(std::string_view name, int error) {
    return "Could not read " + std::string(name) + " (" + std::strerror(error) + "); nothing was written over it.";
}

std::expected<void, JSONFileStore::Error> JSONFileStore::fitsReadLimit(std::string_view name, size_t size) {
    // Written, the file would read back as missing and be moved aside by the next save.
    if (size <= readLimit) return {};
    return std::unexpected("The new " + std::string(name) + " would be larger than " +
                           std::to_string(readLimit / (1024 * 1024)) +
                           " MiB, more than can be read back; nothing was changed.");
}

std::filesystem::path JSONFileStore::url(std::string_view name) const {
    return directory_ / std::string(name);
}

std::expected<void, JSONFileStore::Error> JSONFileStore::ensureDirectory() const {
    return FileIO::createDirectories(directory_);
}

std::expected<FileLock, JSONFileStore::Error> JSONFileStore::lock(std::string_view name) const {
    auto ensured = ensureDirectory();
    if (!ensured) return std::unexpected(ensured.error());
    return FileLock::acquire(url(name));
}

// Two levels to test: an error, or a success whose optional may hold no lock.
std::expected<std::optional<FileLock>, JSONFileStore::Error> JSONFileStore::tryLock(std::string_view name) const {
    auto ensured = ensureDirectory();
    if (!ensured) return std::unexpected(ensured.error());
    return FileLock::tryAcquire(url(name));
}

std::optional<JSONValue> JSONFileStore::loadJSON(std::string_view name, FileIO::FileStamp* stamp) const {
    auto document = loadDocument(name, stamp);
    if (!document) return std::nullopt;
    return document->root().value();
}

std::optional<JSONDocument> JSONFileStore::loadDocument(std::string_view name, FileIO::FileStamp* stamp,
                                                        int* error) const {
    int failed = 0;
    auto bytes = FileIO::readFile(url(name), readLimit, stamp, &failed);
    // A missing file is reported as 0, so an empty result with error 0 covers missing, empty and
    // unparsable files alike.
    if (error) *error = failed == ENOENT ? 0 : failed;
    if (!bytes || bytes->empty()) return std::nullopt;
    // The move selects the overload that can parse in the buffer just read.
    return JSONDocument::parse(std::move(*bytes));
}

std::string JSONFileStore::loadText(std::string_view name) const {
    FileIO::FileStamp stamp;
    auto bytes = FileIO::readFile(url(name), readLimit, &stamp);
    if (!bytes || !UTF8::isValid(*bytes)) return {};
    markReadable(name, stamp);
    return std::move(*bytes);
}

std::expected<void, JSONFileStore::Error> JSONFileStore::saveText(std::string_view text, std::string_view name) const {
    auto held = lock(name);
    if (!held) return std::unexpected(held.error());
    return saveText(text, name, *held);
}

std::expected<void, JSONFileStore::Error> JSONFileStore::saveText(std::string_view text, std::string_view name,
                                                                  const FileLock& held) const {
    (void)held;  // proof that the caller holds the lock of `name`
    if (auto fits = fitsReadLimit(name, text.size()); !fits) return fits;
    auto ensured = ensureDirectory();
    if (!ensured) return ensured;
    // This must come before the write, which replaces the old content.
    auto aside = keepUnreadableAside(name, [](const std::string& bytes) { return UTF8::isValid(bytes); });
    if (!aside) return aside;
    return writeAndMark(name, text);
}

std::optional<Date> JSONFileStore::modificationDate(std::string_view name) const {
    return FileIO::modificationDate(url(name));
}

}  // namespace brimlet
