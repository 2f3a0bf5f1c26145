#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <map>
#include <memory>

#include "platform/PowerAssertions.h"

namespace brimlet {

// Display holds are the screen saver's Inhibit cookies on the session bus
// (the common name, else the desktop's own, else the desktop portal's request);
// system holds are logind "idle" inhibitors on the system bus, held as the
// file descriptor logind hands out and released by closing it. Both services
// also drop a hold when the application's connection ends.
class FreedesktopPowerAssertions final : public QObject, public PowerAssertions {
    Q_OBJECT
public:
    FreedesktopPowerAssertions();
    ~FreedesktopPowerAssertions() override;

    void acquire(Kind kind, const std::string& reason, Reply reply) override;
    void release(Hold hold) override;
    void setWakeHandler(std::function<void()> handler) override;

    // How long a call may take before it counts as refused.
    static constexpr int callTimeoutMilliseconds = 3000;

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    struct Held {
        Kind kind;
        size_t inhibitor = 0;            // display: which service took it
        uint32_t cookie = 0;             // display, screen saver
        QString request;                 // display, portal
        QDBusUnixFileDescriptor handle;  // system
    };
    // Asks the display inhibitors from `inhibitor` on, the next one when one
    // is missing or refuses.
    void acquireDisplay(const std::string& reason, Reply reply, size_t inhibitor = 0);
    void releaseDisplay(const Held& held);
    void acquireSystem(const std::string& reason, Reply reply);
    void watchSleep();

    std::map<Hold, Held> held_;
    Hold nextHold_ = 1;
    std::function<void()> wake_;
    bool watchingSleep_ = false;
    bool sleepWatchPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace brimlet
