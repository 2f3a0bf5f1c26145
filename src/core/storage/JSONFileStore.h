#pragma once

#include <expected>
#include <filesystem>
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

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path url(std::string_view name) const;

    std::expected<void, Error> ensureDirectory() const;

    // Nothing when the file is missing, empty, not JSON or not a T.
    template <class T>
    std::optional<T> load(std::string_view name) const {
        auto json = loadJSON(name);
        if (!json) return std::nullopt;
        auto value = fromJSON<T>(*json);
        if (!value) return std::nullopt;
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
    std::optional<JSONValue> loadJSON(std::string_view name) const;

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
        return FileIO::writeFileAtomically(url(name), *text);
    }

private:
    template <class Check>
    std::expected<void, Error> keepUnreadableAside(std::string_view name, Check readable) const {
        auto path = url(name);
        auto bytes = FileIO::readFile(path);
        if (!bytes || bytes->empty() || readable(*bytes)) return {};
        auto kept = FileIO::keepAside(path);
        if (!kept) return std::unexpected(kept.error());
        return {};
    }

    std::filesystem::path directory_;
};

}  // namespace brimlet
