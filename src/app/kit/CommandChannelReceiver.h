#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/storage/BrimletIPC.h"

class QSocketNotifier;

namespace brimlet {

// Receives the command channel on the main thread: the core's listener polled
// through socket notifiers and a timer on the Qt event loop, so its callbacks
// run as ordinary main-thread events.
class CommandChannelReceiver : public QObject {
    Q_OBJECT
public:
    // Nothing is received when there is no session bus (isConnected() false).
    explicit CommandChannelReceiver(BrimletIPC::Listener::Handler handler, QObject* parent = nullptr);
    // Over a listener connected already (none: no session bus).
    explicit CommandChannelReceiver(std::unique_ptr<BrimletIPC::Listener> listener, QObject* parent = nullptr);
    ~CommandChannelReceiver() override;

    bool isConnected() const { return listener_ != nullptr; }

private:
    void dispatch();
    void rearm();

    std::unique_ptr<BrimletIPC::Listener> listener_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QTimer timeout_;
};

}  // namespace brimlet
