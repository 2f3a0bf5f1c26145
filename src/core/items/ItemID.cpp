#include "core/items/ItemID.h"

#include "core/storage/BrimletCommand.h"

namespace brimlet::ItemID {

std::string make() {
    return makeUUIDString();
}

std::optional<std::string> canonical(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        char& c = out[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
            continue;
        }
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return std::nullopt;
    }
    return out;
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
