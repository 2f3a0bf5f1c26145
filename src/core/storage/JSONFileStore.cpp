#include "core/storage/JSONFileStore.h"

namespace brimlet {

JSONFileStore::JSONFileStore(std::filesystem::path directory) : directory_(std::move(directory)) {}

std::filesystem::path JSONFileStore::url(std::string_view name) const {
    return directory_ / std::string(name);
}

std::expected<void, JSONFileStore::Error> JSONFileStore::ensureDirectory() const {
    return FileIO::createDirectories(directory_);
}

std::optional<JSONValue> JSONFileStore::loadJSON(std::string_view name) const {
    auto bytes = FileIO::readFile(url(name));
    if (!bytes || bytes->empty()) return std::nullopt;
    return JSONValue::parse(*bytes);
}

std::string JSONFileStore::loadText(std::string_view name) const {
    auto bytes = FileIO::readFile(url(name));
    if (!bytes || !FileIO::isValidUTF8(*bytes)) return {};
    return std::move(*bytes);
}

std::expected<void, JSONFileStore::Error> JSONFileStore::saveText(std::string_view text, std::string_view name) const {
    auto ensured = ensureDirectory();
    if (!ensured) return ensured;
    auto aside = keepUnreadableAside(name, [](const std::string& bytes) { return FileIO::isValidUTF8(bytes); });
    if (!aside) return aside;
    return FileIO::writeFileAtomically(url(name), text);
}

std::optional<Date> JSONFileStore::modificationDate(std::string_view name) const {
    return FileIO::modificationDate(url(name));
}

}  // namespace brimlet
