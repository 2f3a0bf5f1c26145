/*
 * Keeps a domain's settings in memory and mirrors them to a JSON file. A change goes into the live
 * map and into a list of pending changes; the file is then written at once, at the end of a batch,
 * or when the scheduler's owner flushes. Writing and reloading both read the file afresh and lay
 * the pending changes over it, so the memory copy also picks up keys changed elsewhere.
 */
#include "core/settings/DefaultsStore.h"

#include "core/storage/BrimletPaths.h"
#include "core/storage/FileIO.h"
#include "core/storage/JSONWriter.h"

namespace brimlet {

JSONDefaultsStore::JSONDefaultsStore(std::filesystem::path file) : file_(std::move(file)) {
    auto bytes = FileIO::readFile(file_);
    // A missing or empty file is a normal first start, so nothing is kept aside.
    if (!bytes || bytes->empty()) return;
    if (auto values = readFile()) {
        values_ = std::move(*values);
        return;
    }
    // Unreadable settings fall back to the defaults, but the file is kept.
    FileIO::keepAside(file_);
}

JSONDefaultsStore::~JSONDefaultsStore() {
    flush();
}

std::unique_ptr<JSONDefaultsStore> JSONDefaultsStore::domain(std::string_view name) {
    return std::make_unique<JSONDefaultsStore>(BrimletPaths::configDirectory() / (std::string(name) + ".json"));
}

// An empty file counts as an object without keys, but a missing one gives nothing. For reload()
// the first means that the keys were removed, the second that the current values stay.
std::optional<JSONValue::Object> JSONDefaultsStore::readFile() const {
    auto bytes = FileIO::readFile(file_);
    if (!bytes) return std::nullopt;
    if (bytes->empty()) return JSONValue::Object{};
    auto json = JSONValue::parse(*bytes);
    if (!json || !json->asObject()) return std::nullopt;
    return *json->asObject();
}

std::optional<JSONValue> JSONDefaultsStore::object(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void JSONDefaultsStore::set(std::string_view key, JSONValue value) {
    auto it = values_.find(key);
    // Returning here also avoids a pending entry, so no write is scheduled.
    if (it != values_.end() && it->second == value) return;
    values_.insert_or_assign(std::string(key), value);
    changed(std::string(key), std::move(value));
}

void JSONDefaultsStore::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    changed(std::string(key), std::nullopt);
}

void JSONDefaultsStore::changed(std::string key, std::optional<JSONValue> value) {
    pending_.insert_or_assign(std::move(key), std::move(value));
    if (batchDepth_ > 0) return;
    if (scheduleWrite_)
        scheduleWrite_();
    else
        write();
}

void JSONDefaultsStore::clear() {
    values_.clear();
    // A pending change left here would bring its key back at the next flush.
    pending_.clear();
    std::error_code error;
    std::filesystem::remove(file_, error);
}

void JSONDefaultsStore::endBatch() {
    // With two nested batches the depth goes 2, 1, 0 and only the last step writes; an unmatched
    // call is ignored.
    if (batchDepth_ == 0 || --batchDepth_ > 0 || pending_.empty()) return;
    if (scheduleWrite_)
        scheduleWrite_();
    else
        write();
}

void JSONDefaultsStore::flush() {
    if (batchDepth_ == 0 && !pending_.empty()) write();
}

std::vector<std::string> JSONDefaultsStore::reload() {
    auto disk = readFile();
    // A file half-written by a hand edit is read again on its next change.
    if (!disk) return {};
    // With a=1 and an unwritten b=2 here, a file holding a=5 and b=1 becomes a=5, b=2, and only a
    // is reported.
    for (const auto& [key, value] : pending_) {
        if (value)
            disk->insert_or_assign(key, *value);
        else
            disk->erase(key);
    }
    std::vector<std::string> keys;
    for (const auto& [key, value] : *disk) {
        auto old = values_.find(key);
        if (old == values_.end() || !(old->second == value)) keys.push_back(key);
    }
    // Keys gone from the file count as changed too.
    for (const auto& [key, value] : values_)
        if (!disk->contains(key)) keys.push_back(key);
    values_ = std::move(*disk);
    return keys;
}

void JSONDefaultsStore::write() {
    // Only this store's own changes go over what the file holds now.
    if (auto disk = readFile()) {
        for (const auto& [key, value] : pending_) {
            if (value)
                disk->insert_or_assign(key, *value);
            else
                disk->erase(key);
        }
        // When the file can't be read as an object, this is skipped and the values in memory are
        // written whole.
        values_ = std::move(*disk);
    }
    pending_.clear();
    auto text = JSONWriter::write(JSONValue(values_), {.pretty = true, .escapeSlashes = false});
    if (!text) return;  // callers never store non-finite numbers
    if (!FileIO::createDirectories(file_.parent_path())) return;
    (void)FileIO::writeFileAtomically(file_, *text);
}

}  // namespace brimlet
