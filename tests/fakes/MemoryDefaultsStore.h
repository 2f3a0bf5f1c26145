/*
 * Backs the settings with a map. set() counts a write even when the value is unchanged, while
 * remove() and clear() neither count nor reset `writes`, so a key's count outlives its value.
 */
#pragma once

#include <map>
#include <string>

#include "core/settings/DefaultsStore.h"

namespace brimlet::test {

// An in-memory settings domain that counts writes per key.
class MemoryDefaultsStore final : public DefaultsStore {
public:
    std::optional<JSONValue> object(std::string_view key) const override {
        // The map is keyed by std::string, so the view is copied for the lookup.
        auto it = values.find(std::string(key));
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void set(std::string_view key, JSONValue value) override {
        values[std::string(key)] = std::move(value);
        ++writes[std::string(key)];
    }
    void remove(std::string_view key) override { values.erase(std::string(key)); }
    void clear() override { values.clear(); }

    std::map<std::string, JSONValue> values;
    std::map<std::string, int> writes;
};

}  // namespace brimlet::test
