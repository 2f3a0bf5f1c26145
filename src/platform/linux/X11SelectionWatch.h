#pragma once

#include <QObject>
#include <memory>
#include <string>

class QSocketNotifier;
struct xcb_connection_t;

namespace brimlet {

// Tells when an X selection changes hands (taken, or its owner gone), from
// the server's own XFixes events on a connection of its own: no polling.
// `screenSuffix` appends the default screen's number to the name, as the
// names of per-screen selections such as a system tray's carry it.
class X11SelectionWatch final : public QObject {
    Q_OBJECT
public:
    explicit X11SelectionWatch(const std::string& selection, bool screenSuffix = false, QObject* parent = nullptr);
    ~X11SelectionWatch() override;

    // Whether the server reports the selection's changes (an X server with XFixes).
    bool isWatching() const { return connection_ != nullptr; }

Q_SIGNALS:
    void ownerChanged();

private:
    void drain();

    xcb_connection_t* connection_ = nullptr;
    uint8_t xfixesEvent_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace brimlet
