#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include "platform/WindowList.h"

class QSocketNotifier;
struct xcb_connection_t;

namespace brimlet {

// The window manager's client list (EWMH): the active window's process,
// each client's process, geometry, state, type and opacity. Changes of the
// active window, the workspace and the stacking order arrive as root
// property changes, and each client's state and geometry changes as its own
// events, on a connection of its own.
class EWMHWindowList final : public QObject, public WindowList {
    Q_OBJECT
public:
    EWMHWindowList();
    ~EWMHWindowList() override;

    std::optional<int32_t> frontmostPID() const override;
    std::vector<FullScreenDetector::Window> onScreenWindows(int32_t pid) const override;
    std::optional<FullScreenDetector::Window> activeWindow() const override;
    bool reportsChanges() const override { return connection_ != nullptr; }

private:
    void drain();
    // Every request reads what the server sent meanwhile into xcb's queue,
    // where the socket notifier never sees it: those events are read on the
    // next turn of the main loop.
    void drainLater() const;
    struct Active {
        uint32_t window = 0;
        std::optional<int32_t> pid;
    };
    const Active& active() const;
    uint32_t activeWindowID() const;
    // The window as the detector sees it, unless it is hidden or gone.
    std::optional<FullScreenDetector::Window> describe(uint32_t window, int32_t pid) const;
    // Follows every client's state and geometry changes.
    void watchClients();
    bool isWatched(uint32_t window) const;
    std::vector<uint32_t> cardinals(uint32_t window, uint32_t property, uint32_t type) const;

    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    std::vector<uint32_t> watched_;  // sorted
    mutable bool drainPending_ = false;
    mutable std::optional<Active> active_;
    struct Atoms {
        uint32_t activeWindow = 0, currentDesktop = 0, clientListStacking = 0, wmPid = 0, wmState = 0, stateHidden = 0,
                 stateAbove = 0, windowType = 0, typeDock = 0, typeDesktop = 0, typeNotification = 0, opacity = 0;
    } atoms_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace brimlet
