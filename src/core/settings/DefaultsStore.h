#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/JSONValue.h"

namespace brimlet {

// A typed key-value store of settings. Values keep their JSON type: booleans,
// numbers, texts, and structured data (arrays, objects, null).
class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;

    // The stored value, or nothing when the key is missing.
    virtual std::optional<JSONValue> object(std::string_view key) const = 0;
    virtual void set(std::string_view key, JSONValue value) = 0;
    virtual void remove(std::string_view key) = 0;
    // Removes every key of the domain.
    virtual void clear() = 0;

    bool has(std::string_view key) const { return object(key).has_value(); }

    // Defers writing to disk until the outermost batch ends.
    virtual void beginBatch() {}
    virtual void endBatch() {}
};

class DefaultsBatch {
public:
    explicit DefaultsBatch(DefaultsStore& store) : store_(store) { store_.beginBatch(); }
    ~DefaultsBatch() { store_.endBatch(); }
    DefaultsBatch(const DefaultsBatch&) = delete;
    DefaultsBatch& operator=(const DefaultsBatch&) = delete;

private:
    DefaultsStore& store_;
};

// One JSON file per domain ("<config>/<domain>.json"), pretty-printed with
// sorted keys, written atomically. A file that cannot be read is kept aside
// before it is first overwritten. Setting a key to the value it holds writes
// nothing. A write puts only this store's own changes over what the file
// holds then, so a key that another process (or a hand edit) changed stays.
class JSONDefaultsStore final : public DefaultsStore {
public:
    explicit JSONDefaultsStore(std::filesystem::path file);
    // The store of a named domain in the settings folder.
    static std::unique_ptr<JSONDefaultsStore> domain(std::string_view name);
    // Writes what is still pending.
    ~JSONDefaultsStore() override;

    std::optional<JSONValue> object(std::string_view key) const override;
    void set(std::string_view key, JSONValue value) override;
    void remove(std::string_view key) override;
    void clear() override;
    void beginBatch() override { ++batchDepth_; }
    void endBatch() override;

    // With a scheduler, a change is not written at once: the store calls it
    // and the owner calls flush() a moment later, so a burst of changes (a
    // slider's drag) is one write. Without one, every change is written.
    void setWriteScheduler(std::function<void()> schedule) { scheduleWrite_ = std::move(schedule); }
    // Writes the changes not yet written.
    void flush();
    bool hasPendingChanges() const { return !pending_.empty(); }

    // Reads the file again after another process changed it; changes not yet
    // written keep their values. Returns the keys whose values changed.
    std::vector<std::string> reload();

    const std::filesystem::path& file() const { return file_; }

private:
    void changed(std::string key, std::optional<JSONValue> value);
    void write();
    // The file's values, or nothing when it cannot be read as an object.
    std::optional<JSONValue::Object> readFile() const;

    std::filesystem::path file_;
    JSONValue::Object values_;
    // Keys changed here and not yet written: the new value, or none when removed.
    std::map<std::string, std::optional<JSONValue>, std::less<>> pending_;
    std::function<void()> scheduleWrite_;
    int batchDepth_ = 0;
};

}  // namespace brimlet
