#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brimlet {

// The keys an open panel answers while its window is key.
namespace PanelKeyRules {

// The tab position (0-based) that a shortcut digit selects: exactly the
// primary modifier held, the characters a whole number from 1 to 9, and at
// least that many visible tabs. Anything else passes on.
std::optional<size_t> digitShortcutIndex(uint32_t modifiers, uint32_t primaryModifier, std::string_view characters,
                                         size_t visibleTabCount);

}  // namespace PanelKeyRules

}  // namespace brimlet
