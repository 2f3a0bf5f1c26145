#include "core/settings/DefaultsStore.h"

#include "core/storage/BrimletPaths.h"
#include "core/storage/FileIO.h"
#include "core/storage/JSONWriter.h"

namespace brimlet {

JSONDefaultsStore::JSONDefaultsStore(std::filesystem::path file) : file_(std::move(file)) {
    auto bytes = FileIO::readFile(file_);
    if (!bytes || bytes->empty()) return;
    auto json = JSONValue::parse(*bytes);
    if (json && json->asObject()) {
        values_ = *json->asObject();
        return;
    }
    // Unreadable settings fall back to the defaults, but the file is kept.
    FileIO::keepAside(file_);
}

std::unique_ptr<JSONDefaultsStore> JSONDefaultsStore::domain(std::string_view name) {
    return std::make_unique<JSONDefaultsStore>(BrimletPaths::configDirectory() / (std::string(name) + ".json"));
}

std::optional<JSONValue> JSONDefaultsStore::object(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void JSONDefaultsStore::set(std::string_view key, JSONValue value) {
    values_.insert_or_assign(std::string(key), std::move(value));
    write();
}

void JSONDefaultsStore::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    write();
}

void JSONDefaultsStore::clear() {
    values_.clear();
    std::error_code error;
    std::filesystem::remove(file_, error);
    dirty_ = false;
}

void JSONDefaultsStore::endBatch() {
    if (batchDepth_ > 0 && --batchDepth_ == 0 && dirty_) write();
}

void JSONDefaultsStore::write() {
    if (batchDepth_ > 0) {
        dirty_ = true;
        return;
    }
    dirty_ = false;
    auto text = JSONWriter::write(JSONValue(values_), {.pretty = true, .escapeSlashes = false});
    if (!text) return;  // callers never store non-finite numbers
    if (!FileIO::createDirectories(file_.parent_path())) return;
    (void)FileIO::writeFileAtomically(file_, *text);
}

}  // namespace brimlet
