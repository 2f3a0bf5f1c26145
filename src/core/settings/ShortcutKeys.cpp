/*
 * Decides what a key press means to the shortcut recorder and spells out a stored combination as
 * text. judge() works on the raw codes, while text() works on the modifier bits and the stored
 * label.
 */
#include "core/settings/ShortcutKeys.h"

namespace brimlet::ShortcutKeys {

Outcome judge(uint32_t keyCode, uint32_t carbonModifiers) {
    // Tested before the modifiers, so Ctrl+Backspace removes the shortcut instead of being
    // recorded.
    if (keyCode == deleteKey || keyCode == forwardDeleteKey) return Outcome::remove;
    if (keyCode == escapeKey) return Outcome::cancel;
    // The mask is 6400. Shift alone (512) gives 0 and is refused; Shift with Command (768) leaves
    // 256 and is recorded.
    constexpr uint32_t needed = KeyCombo::commandBit | KeyCombo::optionBit | KeyCombo::controlBit;
    return (carbonModifiers & needed) ? Outcome::record : Outcome::refuse;
}

namespace {
std::string keyName(const std::string& label) {
    if (label == "\u21A9") return "Enter";
    if (label == "\u21E5") return "Tab";
    if (label == "\u238B") return "Esc";
    if (label == "\u232B") return "Backspace";
    return label;
}
}  // namespace

std::string text(const KeyCombo& combo) {
    std::string out;
    if (combo.modifiers & KeyCombo::controlBit) out += "Ctrl+";
    if (combo.modifiers & KeyCombo::optionBit) out += "Alt+";
    if (combo.modifiers & KeyCombo::shiftBit) out += "Shift+";
    if (combo.modifiers & KeyCombo::commandBit) out += "Super+";
    return out + keyName(combo.key);
}

std::string text(const std::optional<KeyCombo>& combo, const std::string& fallback) {
    return combo ? text(*combo) : fallback;
}

}  // namespace brimlet::ShortcutKeys
