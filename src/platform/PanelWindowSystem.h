#pragma once

#include <QRegion>
#include <functional>

class QImage;
class QPoint;
class QSize;
class QWidget;

namespace brimlet {

// What the panel windows need of the window system beyond Qt: whether
// transparency is composited, an input region for click-through, and staying
// above other windows.
class PanelWindowSystem {
public:
    virtual ~PanelWindowSystem() = default;

    // With a compositor, transparent pixels show the desktop; without one the
    // window's visible shape must follow the panel's outline.
    virtual bool isCompositing() const = 0;
    // The part of the window that takes the pointer; empty lets every click through.
    virtual void setInputRegion(QWidget& window, const QRegion& region) = 0;
    // Gives the window the keyboard. The window manager never does it for a
    // panel that bypasses it, and a request stamped with the last event the
    // application saw loses to any later focus change.
    virtual void takeFocus(QWidget& window) = 0;
    // Hands the keyboard back from the window to whatever is under the pointer.
    virtual void resignFocus(QWidget& window) = 0;
    // Keeps the window above the other programs' top-level windows, raising it
    // again whenever one is mapped or restacked over it, until forgetWindow.
    virtual void keepAbove(QWidget& window) = 0;
    virtual void forgetWindow(QWidget& window) = 0;
    // Puts a small opaque image, its pixel ratio the window's, straight into
    // the window with its top left at `at` (the window's logical
    // coordinates), past the toolkit's back buffer and without waiting on the
    // display: a frame of a tiny animation costs a single request. False when
    // the window system cannot, and the caller paints the usual way.
    virtual bool putImage(QWidget& window, const QPoint& at, const QImage& image) = 0;

    // Draws into a frame (premultiplied ARGB, its pixel ratio set); runs off
    // the main thread, so it may use only what it holds.
    using FrameDrawer = std::function<void(QImage& frame)>;
    // Puts the frames of a small animation into the window by themselves:
    // every `intervalMs`, `draw` fills a frame of `pixels` device pixels at
    // `scale` and it goes in at `at` as putImage would, timed on a thread of
    // the window system's own, so that the application sleeps between frames.
    // A handle above 0 for stopFrames; 0 when the window system cannot.
    virtual int startFrames(QWidget& window, const QPoint& at, const QSize& pixels, double scale, int intervalMs,
                            FrameDrawer draw) = 0;
    // No frame of the animation reaches the window after this returns;
    // anything drawn into the window later lies above its last frame.
    virtual void stopFrames(int handle) = 0;
};

}  // namespace brimlet
