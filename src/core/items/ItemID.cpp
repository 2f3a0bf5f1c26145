/*
 * Makes new ids and brings UUID text to one spelling through the shared UUID helpers, and marks
 * the reader as failed when a record's id is not one.
 */
#include "core/items/ItemID.h"

#include "core/storage/BrimletCommand.h"

namespace brimlet::ItemID {

std::string make() {
    return makeUUIDString();
}

std::optional<std::string> canonical(std::string_view text) {
    return canonicalUUIDString(text);
}

std::string required(JSONObjectReader& reader, std::string_view key) {
    std::string text = reader.required<std::string>(key);
    if (!reader.ok()) return {};
    auto id = canonical(text);
    if (!id) {
        reader.fail("Invalid UUID string: " + text);
        return {};
    }
    return *id;
}

}  // namespace brimlet::ItemID
