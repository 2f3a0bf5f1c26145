#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/storage/Date.h"
#include "core/storage/FileIO.h"
#include "core/storage/JSONCoding.h"
#include "core/storage/JSONDocument.h"
#include "core/storage/JSONOutput.h"
#include "core/storage/JSONValue.h"
#include "core/storage/JSONWriter.h"

namespace brimlet {

// Reads and writes the JSON and text files of one folder. Writes are atomic
// and create the folder. Loads never fail: they give nothing. A file that is
// present but cannot be read back is kept aside before the first save over it,
// so a fallback load never turns into lost data.
class JSONFileStore {
public:
    using Error = std::string;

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
    template <class T>
    std::optional<T> load(std::string_view name) const {
        if (keepsDecoded_) {
            if (auto kept = keptValue(name, typeid(T))) return *static_cast<const T*>(kept.get());
        }
        FileIO::FileStamp stamp;
        auto value = [&]() -> std::optional<T> {
            auto document = loadDocument(name, &stamp);
            if (!document) return std::nullopt;
            auto decoded = fromJSON<T>(document->root());
            if (!decoded) return std::nullopt;
            return std::move(*decoded);
        }();  // the document is gone before the value is copied
        if (!value) return std::nullopt;
        markReadable(name, stamp);
        if (keepsDecoded_ && seenBefore(name, stamp))
            keepValue(name, stamp, typeid(T), std::make_shared<const T>(*value));
        return value;
    }

    // Pretty-printed, sorted keys, escaped slashes, shared date coding;
    // written straight from the records into one buffer.
    template <class T>
    std::expected<void, Error> save(const T& value, std::string_view name) const {
        JSONOutput out({.pretty = true, .escapeSlashes = true});
        writeJSON(out, value);
        if (!out.ok()) return std::unexpected(Error("The data could not be written as JSON"));
        return saveJSONText(out.take(), name, [](JSONView json) { return fromJSON<T>(json).has_value(); });
    }

    // "" when the file is missing or not valid UTF-8.
    std::string loadText(std::string_view name) const;
    std::expected<void, Error> saveText(std::string_view text, std::string_view name) const;

    std::optional<Date> modificationDate(std::string_view name) const;

    // The parsed file, or nothing when missing, empty or not JSON.
    std::optional<JSONValue> loadJSON(std::string_view name, FileIO::FileStamp* stamp = nullptr) const;
    std::optional<JSONDocument> loadDocument(std::string_view name, FileIO::FileStamp* stamp = nullptr) const;

    // Shared by save(): `readable` says whether existing content decodes.
    template <class Check>
    std::expected<void, Error> saveEncoded(const JSONValue& json, std::string_view name, Check readable) const {
        auto text = JSONWriter::write(json, {.pretty = true, .escapeSlashes = true});
        if (!text) return std::unexpected(Error("The data could not be written as JSON"));
        return saveJSONText(std::move(*text), name, readable);
    }

    // Shared by both: `text` is the file's new content.
    template <class Check>
    std::expected<void, Error> saveJSONText(std::string text, std::string_view name, Check readable) const {
        auto ensured = ensureDirectory();
        if (!ensured) return ensured;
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
        auto bytes = FileIO::readFile(path);
        if (bytes && (bytes->empty() || readable(*bytes))) return {};
        auto kept = FileIO::keepAside(path);
        if (!kept) return std::unexpected(kept.error());
        return {};
    }

    std::expected<void, Error> writeAndMark(std::string_view name, std::string_view bytes) const;
    void markReadable(std::string_view name, const FileIO::FileStamp& stamp) const;
    bool isKnownReadable(std::string_view name, const FileIO::FileStamp& stamp) const;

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

    struct KeptValue {
        FileIO::FileStamp stamp;
        const std::type_info* type = nullptr;
        std::shared_ptr<const void> value;  // null: only seen
    };
    bool keepsDecoded_ = false;
    mutable std::map<std::string, KeptValue, std::less<>> kept_;
};

}  // namespace brimlet
