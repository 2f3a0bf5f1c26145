#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
// sorted keys, rewritten atomically after every change. A file that cannot be
// read is kept aside before it is first overwritten.
class JSONDefaultsStore final : public DefaultsStore {
public:
    explicit JSONDefaultsStore(std::filesystem::path file);
    // The store of a named domain in the settings folder.
    static std::unique_ptr<JSONDefaultsStore> domain(std::string_view name);

    std::optional<JSONValue> object(std::string_view key) const override;
    void set(std::string_view key, JSONValue value) override;
    void remove(std::string_view key) override;
    void clear() override;
    void beginBatch() override { ++batchDepth_; }
    void endBatch() override;

    const std::filesystem::path& file() const { return file_; }

private:
    void write();

    std::filesystem::path file_;
    JSONValue::Object values_;
    int batchDepth_ = 0;
    bool dirty_ = false;
};

}  // namespace brimlet
