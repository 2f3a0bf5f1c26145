#pragma once

#include <QRegion>

class QImage;
class QPoint;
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
};

}  // namespace brimlet
