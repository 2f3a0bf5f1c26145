#pragma once

#include <cerrno>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "core/storage/Date.h"
#include "core/storage/FileIO.h"
#include "core/storage/FileLock.h"
#include "core/storage/JSONCoding.h"
#include "core/storage/JSONDocument.h"
#include "core/storage/JSONOutput.h"
#include "core/storage/JSONValue.h"
#include "core/storage/JSONWriter.h"
#include "core/storage/LargePages.h"

namespace brimlet {

template <class T>
inline constexpr bool isJSONList = false;
template <class E>
inline constexpr bool isJSONList<std::vector<E>> = !std::is_same_v<E, bool>;

// Reads and writes the JSON and text files of one folder. Writes are atomic
// and create the folder. Loads never fail: they give nothing. A file that is
// present but cannot be read back is kept aside before the first save over it,
// so a fallback load never turns into lost data.
//
// Several processes write the same folder, so every write holds the file's
// FileLock. A read-change-write goes through change()/changeText(), which
// hold the lock from the read to the rename and read the file again under
// it; a caller that needs more steps takes lock() itself and saves with the
// overloads that take the held lock. A write whose result would be larger
// than `readLimit` is refused: the store could not read it back.
class JSONFileStore {
public:
    using Error = std::string;

    // The largest file a load reads; a save never writes more.
    static constexpr size_t readLimit = 64 * 1024 * 1024;

    explicit JSONFileStore(std::filesystem::path directory);
    // A copy serves the same folder and starts with no known file versions.
    JSONFileStore(const JSONFileStore& other);
    JSONFileStore& operator=(const JSONFileStore& other);

    const std::filesystem::path& directory() const { return directory_; }

    // A long-lived reader (the MCP server) keeps a file's decoded value once it
    // has decoded the same version twice (so a one-call process pays nothing)
    // and hands out copies while the file's inode, size and modification time
    // stay unchanged: a call on a large unchanged file decodes nothing.
    void setKeepsDecodedFiles(bool keeps) { keepsDecoded_ = keeps; }
    std::filesystem::path url(std::string_view name) const;

    std::expected<void, Error> ensureDirectory() const;

    // Nothing when the file is missing, empty, not JSON or not a T.
    // `error`, when given, receives the errno of an open or a read that
    // failed (no descriptors left, no access, an I/O error), 0 otherwise:
    // such a file is not known to be missing or unreadable.
    template <class T>
    std::optional<T> load(std::string_view name, int* error = nullptr) const {
        if (error) *error = 0;
        if (keepsDecoded_) {
            if (auto kept = keptValue(name, typeid(T))) return *static_cast<const T*>(kept.get());
        }
        FileIO::FileStamp stamp;
        auto value = [&]() -> std::optional<T> {
            if constexpr (isJSONList<T>) {
                // A list decodes element by element from pieces of the text,
                // never holding the whole file parsed beside its records.
                auto file = FileIO::FileReader::open(url(name), &stamp);
                if (!file) {
                    if (error && errno != ENOENT) *error = errno ? errno : EIO;
                    return std::nullopt;
                }
                T list;
                bool decoded = JSONDocument::forEachElement(
                    [&](char* bytes, size_t n) {
                        ssize_t got = file->read(bytes, n);
                        if (got < 0 && error) *error = errno ? errno : EIO;
                        return got;
                    },
                    file->size(), readLimit,
                    [&](size_t count) {
                        list.reserve(count);
                        LargePages::advise(list.data(), list.capacity() * sizeof(typename T::value_type));
                    },
                    [&](JSONView element) {
                        auto record = fromJSON<typename T::value_type>(element);
                        if (!record) return false;
                        list.push_back(std::move(*record));
                        return true;
                    });
                if (!decoded) return std::nullopt;
                return list;
            } else {
                auto document = loadDocument(name, &stamp, error);
                if (!document) return std::nullopt;
                auto decoded = fromJSON<T>(document->root());
                if (!decoded) return std::nullopt;
                return std::move(*decoded);
            }
        }();  // the text and its parse are gone before the value is copied
        if (!value) return std::nullopt;
        markReadable(name, stamp);
        if (keepsDecoded_ && seenBefore(name, stamp))
            keepValue(name, stamp, typeid(T), std::make_shared<const T>(*value));
        return value;
    }

    // Pretty-printed, sorted keys, escaped slashes, shared date coding;
    // written straight from the records into one buffer. Takes the file's
    // lock for the write.
    template <class T>
    std::expected<void, Error> save(const T& value, std::string_view name) const {
        auto held = lock(name);
        if (!held) return std::unexpected(held.error());
        return save(value, name, *held);
    }
    // The same, under the lock of `name` the caller already holds.
    template <class T>
    std::expected<void, Error> save(const T& value, std::string_view name, const FileLock& held) const {
        JSONOutput out({.pretty = true, .escapeSlashes = true});
        // About the size of the version it replaces, so the text grows without copies.
        if (size_t known = knownSize(name)) out.reserve(known + known / 16 + 4096);
        writeJSON(out, value);
        if (!out.ok()) return std::unexpected(Error("The data could not be written as JSON"));
        return saveJSONText(out.take(), name, held, [](JSONView json) { return fromJSON<T>(json).has_value(); });
    }

    // The read-change-write of one file: under its lock, reads it again
    // (`fallback` when missing or unreadable), lets `edit` change the value
    // and saves it when `edit` returns true. True when it was saved.
    template <class T, class Edit>
    std::expected<bool, Error> change(std::string_view name, Edit&& edit, T fallback = T{}) const {
        auto held = lock(name);
        if (!held) return std::unexpected(held.error());
        int error = 0;
        auto loaded = load<T>(name, &error);
        // A file that could not be read (no descriptors left, an I/O error)
        // says nothing of what it holds: nothing is written over it.
        if (!loaded && error) return std::unexpected(readFailure(name, error));
        T value = std::move(loaded).value_or(std::move(fallback));
        if (!edit(value)) return false;
        auto saved = save(value, name, *held);
        if (!saved) return std::unexpected(saved.error());
        return true;
    }

    // The read-change-write of a list that a change only lengthens: under its
    // lock, `edit` gets an empty list to append the new elements to. When the
    // file read again under the lock is in this store's own layout, which
    // `writtenEnd` checks over the whole text (the offset where its last
    // element ends, or nothing), the new elements' text follows the old
    // text as it stands, so the file is as save() would write it and no
    // element but the new ones is decoded or encoded. Any other file (missing,
    // empty, unreadable, in another writer's layout) goes through change().
    template <class E, class Edit, class WrittenEnd>
    std::expected<bool, Error> appendToList(std::string_view name, Edit&& edit, WrittenEnd writtenEnd) const {
        auto held = lock(name);
        if (!held) return std::unexpected(held.error());
        std::vector<E> added;
        if (!edit(added)) return false;
        {
            int error = 0;
            auto bytes = FileIO::readFile(url(name), readLimit, nullptr, &error);
            if (!bytes && error && error != ENOENT) return std::unexpected(readFailure(name, error));
            if (bytes && !added.empty()) {
                if (auto appended = appendWritten(*bytes, added, name, *held, writtenEnd)) return *appended;
            }
        }  // the text is gone before the whole list is read
        int error = 0;
        auto loaded = load<std::vector<E>>(name, &error);
        if (!loaded && error) return std::unexpected(readFailure(name, error));
        std::vector<E> list = std::move(loaded).value_or(std::vector<E>{});
        list.insert(list.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        auto saved = save(list, name, *held);
        if (!saved) return std::unexpected(saved.error());
        return true;
    }

    // Holds the lock of `name` (creating the folder) until the result is dropped.
    std::expected<FileLock, Error> lock(std::string_view name) const;
    // The same without waiting: nothing while another holder has it.
    std::expected<std::optional<FileLock>, Error> tryLock(std::string_view name) const;

    // "" when the file is missing or not valid UTF-8.
    std::string loadText(std::string_view name) const;
    std::expected<void, Error> saveText(std::string_view text, std::string_view name) const;
    std::expected<void, Error> saveText(std::string_view text, std::string_view name, const FileLock& held) const;
    // change() for a text file: `edit` gets the current text ("" when missing).
    template <class Edit>
    std::expected<bool, Error> changeText(std::string_view name, Edit&& edit) const {
        auto held = lock(name);
        if (!held) return std::unexpected(held.error());
        std::string text = loadText(name);
        if (!edit(text)) return false;
        auto saved = saveText(text, name, *held);
        if (!saved) return std::unexpected(saved.error());
        return true;
    }

    std::optional<Date> modificationDate(std::string_view name) const;

    // The parsed file, or nothing when missing, empty or not JSON.
    std::optional<JSONValue> loadJSON(std::string_view name, FileIO::FileStamp* stamp = nullptr) const;
    std::optional<JSONDocument> loadDocument(std::string_view name, FileIO::FileStamp* stamp = nullptr,
                                             int* error = nullptr) const;
    // Says why `name` could not be read, for an errno from load().
    static Error readFailure(std::string_view name, int error);

    // Shared by save(): `readable` says whether existing content decodes.
    template <class Check>
    std::expected<void, Error> saveEncoded(const JSONValue& json, std::string_view name, const FileLock& held,
                                           Check readable) const {
        auto text = JSONWriter::write(json, {.pretty = true, .escapeSlashes = true});
        if (!text) return std::unexpected(Error("The data could not be written as JSON"));
        return saveJSONText(std::move(*text), name, held, readable);
    }

    // Shared by both: `text` is the file's new content.
    template <class Check>
    std::expected<void, Error> saveJSONText(std::string text, std::string_view name, const FileLock& held,
                                            Check readable) const {
        auto ensured = ensureDirectory();
        if (!ensured) return ensured;
        (void)held;  // proof that the caller holds the lock of `name`
        if (auto fits = fitsReadLimit(name, text.size()); !fits) return fits;
        auto aside = keepUnreadableAside(name, [&](const std::string& bytes) {
            auto existing = JSONDocument::parse(std::string_view(bytes));
            return existing && readable(existing->root());
        });
        if (!aside) return aside;
        return writeAndMark(name, text);
    }

private:
    // A present file that cannot be read back (unreadable bytes, no access,
    // too large) is kept aside before it is replaced. A file this store last
    // read or wrote successfully, unchanged since, needs no second look.
    template <class Check>
    std::expected<void, Error> keepUnreadableAside(std::string_view name, Check readable) const {
        auto path = url(name);
        auto current = FileIO::stampOf(path);
        if (!current) return {};  // no file there to lose (a folder in the way fails the write)
        if (isKnownReadable(name, *current)) return {};
        int error = 0;
        auto bytes = FileIO::readFile(path, readLimit, nullptr, &error);
        if (bytes && (bytes->empty() || readable(*bytes))) return {};
        // A file that could not be read (no descriptors left, no access, an
        // I/O error) is no unreadable file: nothing is written over it.
        if (!bytes && error) return std::unexpected(readFailure(name, error));
        auto kept = FileIO::keepAside(path);
        if (!kept) return std::unexpected(kept.error());
        return {};
    }

    // appendToList() over `bytes`, the file read under the lock: nothing
    // when they are not (or the new text would not be) in this store's
    // layout, else the result.
    template <class E, class WrittenEnd>
    std::optional<std::expected<bool, Error>> appendWritten(std::string_view bytes, const std::vector<E>& added,
                                                            std::string_view name, const FileLock& held,
                                                            WrittenEnd& writtenEnd) const {
        std::optional<size_t> end = writtenEnd(bytes);
        if (!end) return std::nullopt;
        // The new elements as the list's writer puts them after others:
        // "[", then ",\n  " and each element, then "\n]".
        JSONOutput out({.pretty = true, .escapeSlashes = true});
        out.beginArray();
        for (const E& element : added) {
            out.element(false);
            writeJSON(out, element);
        }
        out.endArray(false);
        if (!out.ok()) return std::nullopt;
        std::string tail = out.take();
        // Checked as a list of their own, so the whole file is in the layout.
        if (!writtenEnd(std::string("[").append(std::string_view(tail).substr(2)))) return std::nullopt;
        std::string_view pieces[] = {bytes.substr(0, *end), std::string_view(tail).substr(1)};
        if (auto fits = fitsReadLimit(name, pieces[0].size() + pieces[1].size()); !fits)
            return std::unexpected(fits.error());
        (void)held;  // proof that the caller holds the lock of `name`
        auto written = writeAndMark(name, pieces);
        if (!written) return std::unexpected(written.error());
        return true;
    }

    static std::expected<void, Error> fitsReadLimit(std::string_view name, size_t size);
    std::expected<void, Error> writeAndMark(std::string_view name, std::string_view bytes) const {
        return writeAndMark(name, std::span<const std::string_view>(&bytes, 1));
    }
    std::expected<void, Error> writeAndMark(std::string_view name, std::span<const std::string_view> pieces) const;
    void markReadable(std::string_view name, const FileIO::FileStamp& stamp) const;
    // True the first time it is asked for `name`.
    bool cleanedOnce(std::string_view name) const;
    bool isKnownReadable(std::string_view name, const FileIO::FileStamp& stamp) const;
    // The size of the version last read or written, 0 when none is known.
    size_t knownSize(std::string_view name) const;

    // The kept value of the file as it is now on disk, if of that type.
    std::shared_ptr<const void> keptValue(std::string_view name, const std::type_info& type) const;
    // Whether this version was read or written before; records it when not.
    bool seenBefore(std::string_view name, const FileIO::FileStamp& stamp) const;
    void keepValue(std::string_view name, const FileIO::FileStamp& stamp, const std::type_info& type,
                   std::shared_ptr<const void> value) const;

    std::filesystem::path directory_;
    // Versions of files known to read back, by name.
    mutable std::mutex stampsMutex_;
    mutable std::map<std::string, FileIO::FileStamp, std::less<>> readableStamps_;
    mutable std::set<std::string, std::less<>> cleaned_;

    struct KeptValue {
        FileIO::FileStamp stamp;
        const std::type_info* type = nullptr;
        std::shared_ptr<const void> value;  // null: only seen
    };
    bool keepsDecoded_ = false;
    mutable std::map<std::string, KeptValue, std::less<>> kept_;
};

}  // namespace brimlet
