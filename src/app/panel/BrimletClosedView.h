#pragma once

#include <QImage>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/panel/ClosedPresentation.h"
#include "core/panel/Rect2D.h"

namespace brimlet {

class BrimletViewModel;
class LiveActivityCenter;
namespace VisualizerBars {
class FrameComposer;
}

// The closed shape's content: a live side left and right of the cut-out and
// an optional caption below. A tap anywhere on it opens the panel.
class BrimletClosedView : public QWidget {
    Q_OBJECT
public:
    BrimletClosedView(BrimletViewModel& vm, LiveActivityCenter& live, QWidget* parent = nullptr);
    ~BrimletClosedView() override;

    void setPresentation(const ClosedPresentation& presentation);
    const ClosedPresentation& presentation() const { return presentation_; }
    void setContentOpacity(double opacity);
    // Whether a side is redrawing by itself (spinner, visualizer, elapsed time).
    bool isTicking() const { return ticker_.isActive() || framesRunning(); }
    // Whether a moving glyph's frames run by themselves, off the main thread.
    bool framesRunning() const { return running_[0].handle > 0 || running_[1].handle > 0; }

    // Sides that appear or go scale from 0.6 and fade; a caption fades.
    bool isTransitioning() const { return transition_.state() == QAbstractAnimation::Running; }
    void finishTransition();

    // The duration text of the elapsed side: "42s", "3m 07s", "1h 05m".
    static QString durationText(double seconds);
    // Where the caption's button is drawn and pressed, when it shows one.
    QRectF actionRect() const;

    // Puts one frame of a moving glyph, drawn over the shape's black, straight
    // into the window at `at` (the window's coordinates); false when it
    // cannot, and the frame goes through the window's whole paint instead.
    // A frame of an 18 by 10 glyph then costs what drawing it costs.
    std::function<bool(const QPoint& at, const QImage& frame)> putFrame;
    // Better still, a moving glyph's frames run by themselves: `draw` fills
    // each frame of `pixels` at `scale` off the main thread every
    // `intervalMs`, and it goes into the window at `at`, until stopFrames
    // with the handle. 0 when they cannot, and the view ticks them itself.
    // The application then sleeps between frames.
    using FrameDrawer = std::function<void(QImage& frame)>;
    std::function<int(const QPoint& at, const QSize& pixels, double scale, int intervalMs, FrameDrawer draw)>
        startFrames;
    std::function<void(int handle)> stopFrames;
    // The window's shape changed: frames running by themselves start again
    // where they still may.
    void restartFrames();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a moving glyph's frames running by themselves depend on.
    struct FrameKey {
        QPoint at;       // the patch's top left in the window
        QPointF origin;  // the same in this view, where the glyph lies
        QSize pixels;
        double scale = 1;
        int intervalMs = 0;
        bool visualizer = false;  // else the spinner
        QRectF glyph;
        QColor color;
        friend bool operator==(const FrameKey&, const FrameKey&) = default;
    };
    struct RunningFrames {
        int handle = 0;
        FrameKey key;
    };
    std::optional<FrameKey> frameKey(const QRectF& slot, const ClosedPresentation::Side& side) const;
    // Keeps side i's frames running by themselves when they can; false when the view must tick them.
    bool syncFrames(int i, const std::optional<FrameKey>& wanted);
    void stopAllFrames();
    QRectF slotRect(int i) const;
    void updateTicker();
    void tick();
    bool putGlyphFrame(const QRectF& slot, const ClosedPresentation::Side& side);
    void paintSide(QPainter& p, const QRectF& slot, const std::optional<ClosedPresentation::Side>& side, double opacity,
                   double scale) const;
    void paintCaption(QPainter& p, const QRectF& area, const std::optional<ClosedPresentation::Caption>& caption,
                      double opacity) const;
    void paintAction(QPainter& p, const std::optional<ClosedPresentation::Action>& action, double opacity) const;

    BrimletViewModel& vm_;
    LiveActivityCenter& live_;
    ClosedPresentation presentation_;
    ClosedPresentation previous_;  // what was shown before, while it leaves
    QVariantAnimation transition_;
    double progress_ = 1;
    double contentOpacity_ = 1;
    bool actionPressed_ = false;
    // Runs only while a side changes by itself (spinner, visualizer, clocks).
    QTimer ticker_;
    QImage frame_;  // a moving glyph's frame on its way to the window
    std::unique_ptr<VisualizerBars::FrameComposer> visualizerBars_;
    RunningFrames running_[2];
};

}  // namespace brimlet
