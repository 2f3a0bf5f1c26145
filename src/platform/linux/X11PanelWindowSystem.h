#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/PanelWindowSystem.h"

class QSocketNotifier;
struct xcb_connection_t;

namespace brimlet {

// Compositing from the owner of the _NET_WM_CM_Sn selection; input regions
// through the X Shape extension's input kind. The panels bypass the window
// manager (exact placement, no decoration), so nothing keeps them on top: a
// connection of our own watches the root window's children and raises a
// panel again when another program's window is mapped or restacked over it.
class X11PanelWindowSystem final : public QObject, public PanelWindowSystem {
public:
    X11PanelWindowSystem();
    ~X11PanelWindowSystem() override;

    bool isCompositing() const override;
    void setInputRegion(QWidget& window, const QRegion& region) override;
    void takeFocus(QWidget& window) override;
    void resignFocus(QWidget& window) override;
    void keepAbove(QWidget& window) override;
    void forgetWindow(QWidget& window) override;
    bool putImage(QWidget& window, const QPoint& at, const QImage& image) override;
    int startFrames(QWidget& window, const QPoint& at, const QSize& pixels, double scale, int intervalMs,
                    FrameDrawer draw) override;
    void stopFrames(int handle) override;

private:
    // What a window takes for direct puts: a graphics context of its depth,
    // learnt once per native window; unusable for any pixel layout other than
    // 32-bit true colour in this machine's byte order.
    struct PutTarget {
        QPointer<QWidget> widget;
        uint32_t window = 0;
        uint32_t gc = 0;
        uint8_t depth = 0;
        bool usable = false;
    };
    PutTarget& putTarget(QWidget& window);
    void freeTarget(PutTarget& target);

    // An animation whose frames the frame thread draws and puts. Everything
    // in it belongs to that thread while it runs, under framesLock_.
    struct FrameJob {
        int handle = 0;
        QWidget* widget = nullptr;  // only compared, never used off the main thread
        uint32_t window = 0, gc = 0;
        uint8_t depth = 0;
        int16_t x = 0, y = 0;  // device pixels
        std::chrono::steady_clock::duration interval;
        std::chrono::steady_clock::time_point due;
        QImage frame;
        FrameDrawer draw;
    };
    void runFrames();
    void stopFramesOf(QWidget& window);

    void drainWatch();
    void raiseCoveredPanels();

    xcb_connection_t* connection_ = nullptr;
    int screenNumber_ = 0;
    bool hasShape_ = false;

    // The watch: its own connection, so its root event mask is not Qt's.
    xcb_connection_t* watch_ = nullptr;
    uint32_t root_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<QPointer<QWidget>> kept_;
    bool raisePending_ = false;
    // A bound on raises, so two programs that both insist on the top never
    // spin each other.
    std::chrono::steady_clock::time_point budgetStart_;
    int raisesInBudget_ = 0;
    std::vector<PutTarget> putTargets_;

    // The frame thread puts through Qt's connection, which xcb locks: a put
    // made before stopFrames returns lies ahead of every later request.
    std::thread frameThread_;
    std::mutex framesLock_;
    std::condition_variable framesChanged_;
    std::vector<FrameJob> frameJobs_;
    bool quitFrames_ = false;
    int lastFrameHandle_ = 0;
};

}  // namespace brimlet
