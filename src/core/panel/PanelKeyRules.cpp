/*
 * Maps a digit typed with the primary modifier to a tab index.
 */
#include "core/panel/PanelKeyRules.h"

#include <charconv>

namespace brimlet {

std::optional<size_t> PanelKeyRules::digitShortcutIndex(uint32_t modifiers, uint32_t primaryModifier,
                                                        std::string_view characters, size_t visibleTabCount) {
    if (modifiers != primaryModifier || characters.empty()) return std::nullopt;
    int n = 0;
    auto [end, error] = std::from_chars(characters.data(), characters.data() + characters.size(), n);
    // Parsing stops at the first character that is not a digit, so the end check is what rejects
    // "3a". A leading zero passes: "03" selects index 2.
    if (error != std::errc() || end != characters.data() + characters.size()) return std::nullopt;
    if (n < 1 || n > 9 || static_cast<size_t>(n) > visibleTabCount) return std::nullopt;
    return static_cast<size_t>(n - 1);
}

}  // namespace brimlet
