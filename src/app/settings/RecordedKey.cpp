/*
 * Turns a Qt key press into the stored form of a shortcut. The key first becomes an X keysym, from
 * the native scan code if possible and from Qt's key otherwise, and the keysym then yields both
 * the virtual key code and the label. Held modifiers are collected separately and converted to
 * Carbon bits.
 */
#include "app/settings/RecordedKey.h"

#include <X11/keysym.h>

#include <QKeyEvent>

#include "core/settings/SettingTypes.h"
#include "platform/linux/MacKeyCodes.h"
#include "platform/linux/X11KeySymbols.h"

namespace brimlet {

namespace {

std::optional<uint32_t> keySymOfQtKey(int key) {
    if (key >= 0x20 && key <= 0x7E) return static_cast<uint32_t>(key);  // Latin-1 keys are their keysyms
    // The keysyms of the function keys are consecutive like Qt's values, so the offset carries
    // over: Key_F5 is 4 past Key_F1 and gives XK_F1 + 4, which is XK_F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20) return XK_F1 + static_cast<uint32_t>(key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Escape:
            return XK_Escape;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Backtab; both are the same physical key, and Shift is recorded
        // among the modifiers.
        case Qt::Key_Backtab:
            return XK_Tab;
        case Qt::Key_Backspace:
            return XK_BackSpace;
        case Qt::Key_Return:
        // The keypad's Enter is recorded as Return, so on this path the two cannot be told apart.
        case Qt::Key_Enter:
            return XK_Return;
        case Qt::Key_Delete:
            return XK_Delete;
        case Qt::Key_Home:
            return XK_Home;
        case Qt::Key_End:
            return XK_End;
        case Qt::Key_PageUp:
            return XK_Page_Up;
        case Qt::Key_PageDown:
            return XK_Page_Down;
        case Qt::Key_Left:
            return XK_Left;
        case Qt::Key_Right:
            return XK_Right;
        case Qt::Key_Up:
            return XK_Up;
        case Qt::Key_Down:
            return XK_Down;
        case Qt::Key_Help:
            return XK_Help;
        default:
            return std::nullopt;
    }
}

bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<uint32_t> RecordedKey::keySym(const QKeyEvent& event) {
    if (auto sym = X11KeySymbols::unshifted(event.nativeScanCode())) return sym;
    return keySymOfQtKey(event.key());
}

std::optional<RecordedKey> RecordedKey::from(const QKeyEvent& event) {
    // Nothing at all means that only a modifier went down. An ordinary key the table lacks still
    // returns a record, with keyCode empty, so callers must tell the two cases apart.
    if (isModifierKey(event.key())) return std::nullopt;
    RecordedKey recorded;
    uint32_t flags = 0;
    Qt::KeyboardModifiers held = event.modifiers();
    if (held & Qt::ShiftModifier) flags |= KeyModifier::shift;
    if (held & Qt::ControlModifier) flags |= KeyModifier::control;
    if (held & Qt::AltModifier) flags |= KeyModifier::option;
    if (held & Qt::MetaModifier) flags |= KeyModifier::command;
    recorded.carbonModifiers = KeyCombo::carbonModifiers(flags);
    std::optional<uint32_t> sym = keySym(event);
    if (sym) recorded.keyCode = MacKeyCodes::virtualKeyCode(*sym);
    std::string characters;
    // Only printable ASCII above the space is passed as text: keysym 0x62 gives "b", while the
    // space, arrows and function keys leave it empty and keyLabel has just the key code to go by.
    if (sym && *sym > 0x20 && *sym <= 0x7E) characters = std::string(1, static_cast<char>(*sym));
    if (recorded.keyCode) recorded.label = KeyCombo::keyLabel(*recorded.keyCode, characters);
    return recorded;
}

}  // namespace brimlet
