#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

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
// Bar i's height as a fraction of the full height: 0.25 to 1 while animating, else 0.2.
double level(int bar, double t, bool animating);
void paint(QPainter& p, const QRectF& rect, const QColor& color, bool animating, int barCount, double t);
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
