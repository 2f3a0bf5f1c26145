#pragma once

#include <QGuiApplication>
#include <QPointer>
#include <cstdint>

#include "platform/SyntheticInput.h"

struct xcb_connection_t;

namespace brimlet {

// Synthetic input through the XTEST extension of Qt's X connection: trusted
// when the server offers the extension; the paste is Ctrl+V.
class XTestSyntheticInput final : public SyntheticInput {
public:
    XTestSyntheticInput();
    explicit XTestSyntheticInput(xcb_connection_t* connection);

    bool isTrusted() override;
    void requestTrust() override {}  // X11 has no consent prompt for XTEST.
    void postPaste() override;
    void rememberFrontWindow() override;
    uint32_t rememberedWindow() const { return remembered_; }

private:
    xcb_connection_t* connection() const;

    // Hands the keyboard back to the remembered window.
    void activateRemembered();

    xcb_connection_t* connection_ = nullptr;
    uint32_t remembered_ = 0;
    // Qt's connection closes with its application.
    bool usesQtConnection_ = false;
    QPointer<QGuiApplication> qtApplication_;
};

}  // namespace brimlet
