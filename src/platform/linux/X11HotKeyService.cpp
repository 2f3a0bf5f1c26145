#include "platform/linux/X11HotKeyService.h"

// Qt before the X11 headers, whose macros clash with Qt names.
#include <QGuiApplication>

#include <X11/X.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

#include "platform/linux/MacKeyCodes.h"

namespace brimlet {

namespace {

constexpr int kNoSuchKey = -1;
// Longer than any keyboard's auto-repeat delay.
constexpr uint32_t kRepeatGapMs = 1000;
// The modifiers that decide a match; locks and keyboard groups are ignored.
constexpr uint16_t kRelevantModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

}  // namespace

X11HotKeyService::X11HotKeyService() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    connection_ = x11->connection();
    usesQtConnection_ = true;
    qtApplication_ = qGuiApp;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem > 0) root_ = screens.data->root;
    qGuiApp->installNativeEventFilter(this);
    filterInstalled_ = true;
}

X11HotKeyService::X11HotKeyService(xcb_connection_t* connection, uint32_t root)
    : connection_(connection), root_(root) {}

X11HotKeyService::~X11HotKeyService() {
    if (filterInstalled_ && qtApplication_) qtApplication_->removeNativeEventFilter(this);
    if (!connectionUsable()) return;
    for (const auto& [id, grab] : grabs_) ungrab(grab);
    xcb_flush(connection_);
}

std::vector<uint8_t> X11HotKeyService::keyCodesFor(uint32_t keySym) const {
    std::vector<uint8_t> codes;
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(connection_),
                                                                                &xcb_key_symbols_free);
    if (!symbols) return codes;
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> list(xcb_key_symbols_get_keycode(symbols.get(), keySym),
                                                              &std::free);
    for (xcb_keycode_t* code = list.get(); code && *code != XCB_NO_SYMBOL; ++code) codes.push_back(*code);
    return codes;
}

uint16_t X11HotKeyService::numLockMask() const {
    auto numLockCodes = keyCodesFor(XK_Num_Lock);
    if (numLockCodes.empty()) return Mod2Mask;
    auto cookie = xcb_get_modifier_mapping(connection_);
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_modifier_mapping_reply(connection_, cookie, nullptr), &std::free);
    if (!reply) return Mod2Mask;
    xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply.get());
    int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            for (uint8_t code : numLockCodes)
                if (map[modifier * perModifier + i] == code) return static_cast<uint16_t>(1 << modifier);
    return Mod2Mask;
}

int X11HotKeyService::registerHotKey(uint32_t id, const KeyCombo& combo) {
    unregisterHotKey(id);
    if (!connectionUsable() || !root_) return kNoSuchKey;
    return grab(id, combo);
}

int X11HotKeyService::grab(uint32_t id, const KeyCombo& combo) {
    auto keySym = MacKeyCodes::keySym(combo.keyCode);
    if (!keySym) return kNoSuchKey;
    Grab grab{combo, keyCodesFor(*keySym), MacKeyCodes::x11Modifiers(combo.modifiers)};
    if (grab.keyCodes.empty()) return kNoSuchKey;

    const uint16_t numLock = numLockMask();
    const uint16_t variants[] = {0, LockMask, numLock, static_cast<uint16_t>(LockMask | numLock)};
    std::vector<xcb_void_cookie_t> cookies;
    for (uint8_t code : grab.keyCodes)
        for (uint16_t extra : variants)
            cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, grab.modifiers | extra, code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    int status = 0;
    for (auto cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            if (status == 0) status = error->error_code;
            std::free(error);
        }
    }
    if (status != 0) {
        // Half a grab would fire in some lock states only: take it all back.
        ungrab(grab);
        xcb_flush(connection_);
        return status;
    }
    grabs_[id] = std::move(grab);
    return 0;
}

void X11HotKeyService::regrabAll() {
    if (!connectionUsable()) return;
    std::map<uint32_t, Grab> old = std::move(grabs_);
    grabs_.clear();
    // Whatever the lock masks were: every grab of ours on those key codes goes.
    for (const auto& [id, previous] : old)
        for (uint8_t code : previous.keyCodes) xcb_ungrab_key(connection_, code, root_, XCB_MOD_MASK_ANY);
    for (const auto& [id, previous] : old) grab(id, previous.combo);
    xcb_flush(connection_);
}

void X11HotKeyService::ungrab(const Grab& grab) {
    const uint16_t numLock = numLockMask();
    const uint16_t variants[] = {0, LockMask, numLock, static_cast<uint16_t>(LockMask | numLock)};
    for (uint8_t code : grab.keyCodes)
        for (uint16_t extra : variants) xcb_ungrab_key(connection_, code, root_, grab.modifiers | extra);
}

void X11HotKeyService::unregisterHotKey(uint32_t id) {
    auto found = grabs_.find(id);
    if (found == grabs_.end()) return;
    if (connectionUsable()) {
        ungrab(found->second);
        // Wait until the server has handled the ungrab, so the combination is
        // free for others (or a re-registration) the moment this returns.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    grabs_.erase(found);
}

bool X11HotKeyService::handleEvent(const void* xcbEvent) {
    auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    uint8_t type = event->response_type & ~0x80;
    if (type == XCB_MAPPING_NOTIFY) {
        auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        // Not consumed: Qt updates its own keymap from the same event.
        if (mapping->request != XCB_MAPPING_POINTER) regrabAll();
        return false;
    }
    if (type == XCB_KEY_RELEASE) {
        auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
        if (release->event != root_) return false;
        // Whatever modifiers are still down: the key is up.
        heldKeys_.erase(release->detail);
        lastRelease_[release->detail] = release->time;
        return false;
    }
    if (type != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (press->event != root_) return false;
    uint16_t modifiers = press->state & kRelevantModifiers;
    for (const auto& [id, grab] : grabs_) {
        if (grab.modifiers != modifiers) continue;
        for (uint8_t code : grab.keyCodes) {
            if (code != press->detail) continue;
            bool repeat = isAutoRepeat(*press);
            lastPress_[press->detail] = press->time;
            if (repeat) {
                ++ignoredRepeats_;
                return true;
            }
            heldKeys_.insert(press->detail);
            if (onPressed) onPressed(id);
            return true;
        }
    }
    return false;
}

bool X11HotKeyService::isAutoRepeat(const xcb_key_press_event_t& press) const {
    // A held key repeats its press: with detectable auto-repeat (Qt asks for
    // it) without a release between; without it, after a release that the
    // server stamps with the press's own time.
    // A held key repeats well within a second; a longer gap is a new press
    // whose release went to another client's grab.
    if (heldKeys_.contains(press.detail)) {
        auto pressed = lastPress_.find(press.detail);
        return pressed != lastPress_.end() && press.time - pressed->second < kRepeatGapMs;
    }
    auto released = lastRelease_.find(press.detail);
    return released != lastRelease_.end() && released->second == press.time;
}

bool X11HotKeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    return handleEvent(message);
}

}  // namespace brimlet
