#pragma once

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace brimlet {

class BrimletRootView;
class PanelWindowSystem;

// The borderless window of one panel: placed exactly at the top of its
// screen, above other windows and on every workspace (it bypasses the window
// manager), never taking focus until made key. Its visible and clickable
// shape follows the panel's outline; while it ignores the mouse, every click
// passes through.
class BrimletPanel : public QWidget {
    Q_OBJECT
public:
    explicit BrimletPanel(PanelWindowSystem& windowSystem);
    ~BrimletPanel() override;

    // Takes the root view as its whole content.
    void setRootView(BrimletRootView* root);
    BrimletRootView* rootView() const { return root_; }

    bool ignoresMouseEvents() const { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores);
    // Whether a point (global) hits the window's clickable shape.
    bool takesPointerAt(const QPoint& global) const;

    // Shows the window and gives it the keyboard.
    void makeKey();
    bool isKey() const;
    // Drops the keyboard focus and hands activation back.
    void resignKey();

    // Fades the whole window to the opacity over 0.2 s (at once without a compositor).
    void fadeTo(double opacity);
    double targetOpacity() const { return targetOpacity_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateShape();

    PanelWindowSystem& windowSystem_;
    QPointer<BrimletRootView> root_;
    bool compositing_ = false;
    bool ignoresMouse_ = true;
    QRegion shape_;      // the outline's pixels, as the window shows them
    QRect insideShape_;  // the last frame's area, known to lie well inside it
    double targetOpacity_ = 1;
    QPropertyAnimation fade_;
};

}  // namespace brimlet
