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
    bool isTicking() const { return ticker_.isActive(); }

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

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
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
};

}  // namespace brimlet
