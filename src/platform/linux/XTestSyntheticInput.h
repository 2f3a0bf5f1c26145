#pragma once

#include <QGuiApplication>
#include <QPointer>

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

private:
    xcb_connection_t* connection() const;

    xcb_connection_t* connection_ = nullptr;
    // Qt's connection closes with its application.
    bool usesQtConnection_ = false;
    QPointer<QGuiApplication> qtApplication_;
};

}  // namespace brimlet
