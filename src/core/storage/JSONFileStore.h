#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/storage/Date.h"
#include "core/storage/FileIO.h"
#include "core/storage/JSONCoding.h"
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
    std::filesystem::path url(std::string_view name) const;

    std::expected<void, Error> ensureDirectory() const;

    // Nothing when the file is missing, empty, not JSON or not a T.
    template <class T>
    std::optional<T> load(std::string_view name) const {
        FileIO::FileStamp stamp;
        auto json = loadJSON(name, &stamp);
        if (!json) return std::nullopt;
        auto value = fromJSON<T>(*json);
        if (!value) return std::nullopt;
        markReadable(name, stamp);
        return std::move(*value);
    }

    // Pretty-printed, sorted keys, escaped slashes, shared date coding.
    template <class T>
    std::expected<void, Error> save(const T& value, std::string_view name) const {
        return saveEncoded(toJSON(value), name, [](const JSONValue& json) { return fromJSON<T>(json).has_value(); });
    }

    // "" when the file is missing or not valid UTF-8.
    std::string loadText(std::string_view name) const;
    std::expected<void, Error> saveText(std::string_view text, std::string_view name) const;

    std::optional<Date> modificationDate(std::string_view name) const;

    // The parsed file, or nothing when missing, empty or not JSON.
    std::optional<JSONValue> loadJSON(std::string_view name, FileIO::FileStamp* stamp = nullptr) const;

    // Shared by save(): `readable` says whether existing content decodes.
    template <class Check>
    std::expected<void, Error> saveEncoded(const JSONValue& json, std::string_view name, Check readable) const {
        auto ensured = ensureDirectory();
        if (!ensured) return ensured;
        auto text = JSONWriter::write(json, {.pretty = true, .escapeSlashes = true});
        if (!text) return std::unexpected(Error("The data could not be written as JSON"));
        auto aside = keepUnreadableAside(name, [&](const std::string& bytes) {
            auto existing = JSONValue::parse(bytes);
            return existing && readable(*existing);
        });
        if (!aside) return aside;
        return writeAndMark(name, *text);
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

    std::filesystem::path directory_;
    // Versions of files known to read back, by name.
    mutable std::mutex stampsMutex_;
    mutable std::map<std::string, FileIO::FileStamp, std::less<>> readableStamps_;
};

}  // namespace brimlet
