#include "core/storage/JSONFileStore.h"
#include "core/storage/UTF8.h"

#include <cstring>

namespace brimlet {

JSONFileStore::JSONFileStore(std::filesystem::path directory) : directory_(std::move(directory)) {}

JSONFileStore::JSONFileStore(const JSONFileStore& other)
    : directory_(other.directory_), keepsDecoded_(other.keepsDecoded_) {}

JSONFileStore& JSONFileStore::operator=(const JSONFileStore& other) {
    if (this != &other) {
        directory_ = other.directory_;
        keepsDecoded_ = other.keepsDecoded_;
        std::lock_guard lock(stampsMutex_);
        readableStamps_.clear();
        kept_.clear();
    }
    return *this;
}

std::shared_ptr<const void> JSONFileStore::keptValue(std::string_view name, const std::type_info& type) const {
    auto current = FileIO::stampOf(url(name));
    std::lock_guard lock(stampsMutex_);
    auto it = kept_.find(name);
    if (it == kept_.end() || !it->second.value) return nullptr;
    if (!current || it->second.stamp != *current || *it->second.type != type) {
        it->second.value.reset();
        return nullptr;
    }
    return it->second.value;
}

bool JSONFileStore::seenBefore(std::string_view name, const FileIO::FileStamp& stamp) const {
    std::lock_guard lock(stampsMutex_);
    auto it = kept_.find(name);
    if (it != kept_.end() && it->second.stamp == stamp) return true;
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

size_t JSONFileStore::knownSize(std::string_view name) const {
    std::lock_guard lock(stampsMutex_);
    auto it = readableStamps_.find(name);
    return it == readableStamps_.end() ? 0 : static_cast<size_t>(it->second.size);
}

std::expected<void, JSONFileStore::Error> JSONFileStore::writeAndMark(std::string_view name,
                                                                      std::string_view bytes) const {
    // Under the file's lock no other write of it is under way: temporaries
    // of its name are what an interrupted save left. Once per store and file.
    if (cleanedOnce(name)) FileIO::removeStaleTemporaries(url(name));
    FileIO::FileStamp written;
    // New data files are the owner's only, as the clipboard's are; a file that
    // exists keeps the mode its owner gave it.
    auto result = FileIO::writeFileAtomically(url(name), bytes, 0600, false, &written);
    if (result) {
        markReadable(name, written);
        // The version this store wrote counts as read once: the next load keeps it.
        if (keepsDecoded_) seenBefore(name, written);
    }
    return result;
}

std::expected<void, JSONFileStore::Error> JSONFileStore::writeAndMark(
    std::string_view name, const std::vector<std::string_view>& pieces) const {
    if (cleanedOnce(name)) FileIO::removeStaleTemporaries(url(name));
    FileIO::FileStamp written;
    auto result = FileIO::writeFileAtomically(url(name), pieces, 0600, false, &written);
    if (result) {
        markReadable(name, written);
        if (keepsDecoded_) seenBefore(name, written);
    }
    return result;
}

std::optional<std::vector<std::string_view>> JSONFileStore::writtenElements(std::string_view text) {
    static constexpr std::string_view kOpening = "[\n  {", kClosing = "}\n]", kSeparator = ",\n  {";
    if (!text.starts_with(kOpening) || !text.ends_with(kClosing)) return std::nullopt;
    std::vector<std::string_view> spans;
    const size_t end = text.size() - 2;  // before "\n]"
    // Exactly two spaces before the brace: a record of the list, not one nested deeper.
    for (size_t begin = 2;;) {
        size_t comma = text.find(kSeparator, begin);
        if (comma == std::string_view::npos || comma >= end) {
            spans.push_back(text.substr(begin, end - begin));
            return spans;
        }
        spans.push_back(text.substr(begin, comma - begin));
        begin = comma + 2;
    }
}

std::expected<JSONFileStore::Pieces, JSONFileStore::Error> JSONFileStore::keptAndEncoded(
    size_t count, const std::function<void(size_t, JSONOutput&)>& encode, std::string_view text,
    const std::vector<std::string_view>& spans) const {
    Pieces result;
    std::string& fresh = *result.fresh;
    if (count == 0) {
        fresh = "[]";
        result.pieces.push_back(fresh);
        return result;
    }
    // Where each piece's bytes are: in the old text (kept) or in `fresh`.
    struct Piece {
        bool kept;
        size_t offset, size;
    };
    std::vector<Piece> places;
    auto addFresh = [&](std::string_view bytes) {
        places.push_back({false, fresh.size(), bytes.size()});
        fresh.append(bytes);
    };
    // Bytes of the old text; `separated` when ",\n" goes before them. Two
    // spans that stood together (",\n" between them, where they were cut)
    // stay one run.
    auto addKept = [&](size_t offset, size_t size, bool separated) {
        size_t gap = separated ? 2 : 0;
        if (!places.empty() && places.back().kept && places.back().offset + places.back().size + gap == offset) {
            places.back().size = offset + size - places.back().offset;
            return;
        }
        if (separated) addFresh(",\n");
        places.push_back({true, offset, size});
    };
    addKept(0, 2, false);  // "[\n"
    JSONOutput out({.pretty = true, .escapeSlashes = true});
    out.beginArray();  // records are encoded at the list's depth, indented as they stand
    size_t next = 0;   // the old record expected next
    bool lastKept = false;
    for (size_t i = 0; i < count; ++i) {
        out.clear();
        out.element(true);
        encode(i, out);
        if (!out.ok()) return std::unexpected(Error("The data could not be written as JSON"));
        std::string_view encoded = out.text().substr(1);  // past the line break
        // The record in its old place, or in the next (the one there was removed).
        std::optional<size_t> same;
        for (size_t candidate = next; candidate < spans.size() && candidate < next + 2; ++candidate)
            if (spans[candidate] == encoded) {
                same = candidate;
                break;
            }
        if (same) {
            addKept(static_cast<size_t>(spans[*same].data() - text.data()), spans[*same].size(), i > 0);
            next = *same + 1;
            lastKept = *same + 1 == spans.size();
        } else {
            if (i > 0) addFresh(",\n");
            addFresh(encoded);
            // A changed record takes its old one's place; an added one takes none.
            if (count <= spans.size()) ++next;
            lastKept = false;
        }
    }
    if (lastKept)
        addKept(text.size() - 2, 2, false);
    else
        addFresh("\n]");
    for (const Piece& p : places)
        result.pieces.push_back(p.kept ? text.substr(p.offset, p.size)
                                       : std::string_view(fresh).substr(p.offset, p.size));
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

std::optional<JSONDocument> JSONFileStore::loadDocument(std::string_view name, FileIO::FileStamp* stamp) const {
    auto bytes = FileIO::readFile(url(name), readLimit, stamp);
    if (!bytes || bytes->empty()) return std::nullopt;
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
    auto aside = keepUnreadableAside(name, [](const std::string& bytes) { return UTF8::isValid(bytes); });
    if (!aside) return aside;
    return writeAndMark(name, text);
}

std::optional<Date> JSONFileStore::modificationDate(std::string_view name) const {
    return FileIO::modificationDate(url(name));
}

}  // namespace brimlet
