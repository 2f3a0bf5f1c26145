#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <map>
#include <memory>

#include "platform/PowerAssertions.h"

namespace brimlet {

// Display holds are the screen saver's Inhibit cookies on the session bus;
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
    void acquireDisplay(const std::string& reason, Reply reply);
    void acquireSystem(const std::string& reason, Reply reply);

    struct Held {
        Kind kind;
        uint32_t cookie = 0;             // display
        QDBusUnixFileDescriptor handle;  // system
    };
    std::map<Hold, Held> held_;
    Hold nextHold_ = 1;
    std::function<void()> wake_;
    bool watchingSleep_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace brimlet
