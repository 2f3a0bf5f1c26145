// The settings reader: any settings file, however extreme its numbers, reads
// as values inside the ranges their controls offer, and never fails.
#include <cmath>
#include <map>

#include "FuzzSupport.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "core/storage/JSONValue.h"

using namespace brimlet;

namespace {

// The settings file's object, held in memory as the file store holds it.
class ParsedDefaults final : public DefaultsStore {
public:
    // The transparent std::less<> lets find() take a string_view key without building a
    // std::string for each lookup.
    std::map<std::string, JSONValue, std::less<>> values;
    std::optional<JSONValue> object(std::string_view key) const override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void set(std::string_view key, JSONValue value) override { values.insert_or_assign(std::string(key), value); }
    void remove(std::string_view key) override {
        // Erasing goes through the iterator, and a key that is not there leaves the map as it was.
        if (auto it = values.find(key); it != values.end()) values.erase(it);
    }
    void clear() override { values.clear(); }
};

// Both ends count as inside: with 0 to 0.8, a value of 0.8 passes and 0.81 stops the run, as does
// NaN.
void within(double value, double low, double high, std::string_view name) {
    fuzz::fuzzCheck(std::isfinite(value) && value >= low && value <= high, "a setting within its control's range",
                    name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto parsed = JSONValue::parse(fuzz::bytes(data, size));
    // Text that doesn't parse, or parses to something like [1] or 3, has no keys to fill the store
    // with.
    if (!parsed || !parsed->asObject()) return 0;
    // Made anew for each input, so no setting carries over to the next run, and filled before
    // Preferences gets it.
    auto store = std::make_shared<ParsedDefaults>();
    for (const auto& [key, value] : *parsed->asObject()) store->values.insert_or_assign(key, value);
    Preferences prefs(store);
    within(prefs.hoverDelay(), 0, 0.8, "hoverDelay");
    within(prefs.closeDelay(), 0.1, 2.0, "closeDelay");
    within(prefs.simulatedBrimletWidth(), 120, 280, "simulatedBrimletWidth");
    within(prefs.agentWaitSeconds(), 30, 600, "agentWaitSeconds");
    within(static_cast<double>(prefs.clipboardLimit()), 50, 1000, "clipboardLimit");
    within(static_cast<double>(prefs.focusDefaultMinutes()), 1, 180, "focusDefaultMinutes");
    within(prefs.focusAmbientVolume(), 0.05, 1.0, "focusAmbientVolume");
    // This must hold for {} too, where the store has no keys at all.
    fuzz::fuzzCheck(!prefs.visibleTabs().empty(), "at least one tab is shown");
    return 0;
}
