#pragma once

#include <QTimer>
#include <QWidget>

#include "core/panel/ClosedPresentation.h"
#include "core/panel/Rect2D.h"

namespace brimlet {

class BrimletViewModel;
class LiveActivityCenter;

// The closed shape's content: a live side left and right of the cut-out and
// an optional caption below. A tap anywhere on it opens the panel.
class BrimletClosedView : public QWidget {
    Q_OBJECT
public:
    BrimletClosedView(BrimletViewModel& vm, LiveActivityCenter& live, QWidget* parent = nullptr);

    void setPresentation(const ClosedPresentation& presentation);
    const ClosedPresentation& presentation() const { return presentation_; }
    void setContentOpacity(double opacity);
    // Whether a side is redrawing by itself (spinner, visualizer, elapsed time).
    bool isTicking() const { return ticker_.isActive(); }

    // Paints a presentation into a body rectangle (without the flares).
    static void paintPresentation(QPainter& p, const QRectF& body, Size2D brimlet, const ClosedPresentation& presentation,
                                  const LiveActivityCenter& live);

    // The duration text of the elapsed side: "42s", "3m 07s", "1h 05m".
    static QString durationText(double seconds);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTicker();

    BrimletViewModel& vm_;
    LiveActivityCenter& live_;
    ClosedPresentation presentation_;
    double contentOpacity_ = 1;
    // Runs only while a side changes by itself (spinner, visualizer, clocks).
    QTimer ticker_;
};

}  // namespace brimlet
