#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <vector>

namespace brimlet {

// The small drawings of the closed shape, each painted centred in the
// rectangle it is given. Animated ones take the time in seconds since the
// reference date, so that a frame is a pure function of the clock.
namespace ArtworkView {
// The album art (aspect fill) or a grey gradient with a note, rounded.
void paint(QPainter& p, const QRectF& square, const QImage& image, double radius);
}  // namespace ArtworkView

namespace VisualizerBars {
inline constexpr int frameIntervalMs = 1000 / 24;
// Bar heights go in steps of an eighth of a point, finer than the eye sees,
// so that a bar can be drawn once for each height it takes.
inline constexpr double heightStep = 1.0 / 8;
// Bar i's height as a fraction of the full height: 0.25 to 1 while animating, else 0.2.
double level(int bar, double t, bool animating);
// A bar's height in points for a level within a glyph `height` high: at least 2.
double barHeight(double height, double level);
void paint(QPainter& p, const QRectF& rect, const QColor& color, bool animating, int barCount, double t);

// Frames of the animating bars put together from each bar drawn once at
// every height it can take: a frame then costs a few row copies instead of a
// painter's set-up, which is most of the cost of a frame this small.
class FrameComposer {
public:
    // Draws the bars of `rect` over black into `frame` (premultiplied ARGB
    // with its pixel ratio set), whose top left lies at `origin` in the
    // coordinates of `rect`: the same pixels as `paint` there. False when
    // the bars share pixel columns or leave the frame; then it is painted.
    bool compose(QImage& frame, const QPointF& origin, const QRectF& rect, const QColor& color, int barCount, double t);

private:
    struct Layout {
        QPointF origin;
        QRectF rect;
        QRgb color = 0;
        int barCount = 0;
        double scale = 0;
        QSize size;
        friend bool operator==(const Layout&, const Layout&) = default;
    };
    struct Bar {
        int column = 0, width = 0;  // device pixels of the frame the bar covers
        QImage heights;             // the bar at each height, side by side
    };
    bool build(const Layout& layout);

    Layout layout_;
    bool usable_ = false;
    int firstStep_ = 0, steps_ = 0;
    std::vector<Bar> bars_;
};
}  // namespace VisualizerBars

namespace SpinnerArc {
inline constexpr int frameIntervalMs = 1000 / 30;
// Degrees: one turn every 1.1 s.
double angle(double t);
void paint(QPainter& p, const QRectF& square, const QColor& color, double t);
}  // namespace SpinnerArc

namespace BatteryGlyph {
QColor fillColor(int level, bool charging);
// Width of the charge frame for a glyph of width `width`.
double chargeWidth(int level, double width);
void paint(QPainter& p, const QRectF& rect, int level, bool charging);
}  // namespace BatteryGlyph

namespace FocusRing {
void paint(QPainter& p, const QRectF& square, double progress, bool paused);
}

}  // namespace brimlet
