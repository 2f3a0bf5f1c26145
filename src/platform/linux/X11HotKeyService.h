#pragma once

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "platform/HotKeyService.h"

struct xcb_connection_t;
struct xcb_key_press_event_t;

namespace brimlet {

// Hot keys as passive key grabs on the root window of Qt's X connection. Each
// combination is grabbed four times, with and without NumLock and CapsLock,
// so the locks do not stop it; presses arrive through Qt's native event filter.
class X11HotKeyService final : public HotKeyService, private QAbstractNativeEventFilter {
public:
    // Uses Qt's xcb connection; without one every registration fails with -1.
    X11HotKeyService();
    // An explicit connection and root window (tests drive a second client).
    X11HotKeyService(xcb_connection_t* connection, uint32_t root);
    ~X11HotKeyService() override;

    int registerHotKey(uint32_t id, const KeyCombo& combo) override;
    void unregisterHotKey(uint32_t id) override;

    // Handles one xcb event; true when it was a press of a registered key.
    // A key held down fires once: its auto-repeated presses are swallowed.
    bool handleEvent(const void* xcbEvent);
    // Presses of a registered key swallowed as auto-repeat so far.
    int ignoredRepeats() const { return ignoredRepeats_; }

private:
    struct Grab {
        KeyCombo combo;
        std::vector<uint8_t> keyCodes;
        uint16_t modifiers = 0;
    };

    // 0 or the X error code; on success the grab is stored under the id.
    int grab(uint32_t id, const KeyCombo& combo);
    // After a keyboard mapping change the keys may sit on other key codes.
    void regrabAll();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::vector<uint8_t> keyCodesFor(uint32_t keySym) const;
    uint16_t numLockMask() const;
    void ungrab(const Grab& grab);

    bool connectionUsable() const { return connection_ && (!usesQtConnection_ || qtApplication_); }

    xcb_connection_t* connection_ = nullptr;
    // Qt's connection closes with its application; a grab ends with it.
    bool usesQtConnection_ = false;
    QPointer<QGuiApplication> qtApplication_;
    uint32_t root_ = 0;
    bool filterInstalled_ = false;
    bool isAutoRepeat(const xcb_key_press_event_t& press) const;

    std::map<uint32_t, Grab> grabs_;
    // Key codes pressed as hot keys and not released since, and each key
    // code's last release and press times (server milliseconds).
    std::set<uint8_t> heldKeys_;
    std::map<uint8_t, uint32_t> lastRelease_;
    std::map<uint8_t, uint32_t> lastPress_;
    int ignoredRepeats_ = 0;
};

}  // namespace brimlet
