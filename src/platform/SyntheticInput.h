#pragma once

namespace brimlet {

// Keyboard input posted to the front application.
class SyntheticInput {
public:
    virtual ~SyntheticInput() = default;

    // Whether this process may post input to other applications.
    virtual bool isTrusted() = 0;
    // Asks the system to grant that, with its own prompt where it has one.
    virtual void requestTrust() = 0;
    // Posts the paste shortcut to the front application, after activating
    // the window remembered last, when there is one.
    virtual void postPaste() = 0;
    // Remembers the window that has the keyboard now, before the panel takes it.
    virtual void rememberFrontWindow() {}
};

}  // namespace brimlet
