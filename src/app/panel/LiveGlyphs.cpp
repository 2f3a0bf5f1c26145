/*
 * Draws the small glyphs of the live activities: artwork, visualizer bars, spinner, battery and
 * focus ring. The paint functions take their geometry and values as arguments, and the moving ones
 * take the time t, so the same input gives the same picture. They save the painter and restore it
 * afterwards. The bars have a second path: FrameComposer draws each bar once at every height it
 * can have, then builds frames by copying pixels. Both paths share level() and barHeight(), which
 * keeps their motion alike.
 */
#include "app/panel/LiveGlyphs.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"

namespace brimlet {

namespace {
QColor white(double alpha) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha));
}
const QColor orange = QColor::fromRgbF(1.0f, 0.584f, 0.0f);

// Leaves its font and pen set on the painter, so callers wrap it in save() and restore().
void drawSymbol(QPainter& p, const QRectF& rect, const char* symbol, double pixelSize, const QColor& color) {
    p.setFont(Symbols::font(pixelSize));
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, Symbols::text(symbol));
}

QRectF centredSquare(const QRectF& rect, double side) {
    return {rect.center().x() - side / 2, rect.center().y() - side / 2, side, side};
}
}  // namespace

void ArtworkView::paint(QPainter& p, const QRectF& square, const QImage& image, double radius) {
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(square, radius, radius);
    p.setClipPath(clip);
    if (!image.isNull()) {
        // Fills the square and crops the rest: a 200 by 100 image in a 20 square is drawn 40 by
        // 20, and the clip cuts 10 off each side.
        QSizeF scaled = QSizeF(image.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        QRectF target(square.center().x() - scaled.width() / 2, square.center().y() - scaled.height() / 2,
                      scaled.width(), scaled.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image);
    } else {
        QLinearGradient g(square.topLeft(), square.bottomRight());
        g.setColorAt(0, QColor::fromRgbF(0.22f, 0.22f, 0.22f));
        g.setColorAt(1, QColor::fromRgbF(0.12f, 0.12f, 0.12f));
        p.fillRect(square, g);
        drawSymbol(p, square, "music.note", square.width() * 0.4, Theme::tertiary());
    }
    p.restore();
}

// Two waves of unequal speed are multiplied, so a bar's motion doesn't look like a plain swing.
// While animating the result lies between 0.25 and 1; at rest it is 0.2. From the seventh bar on,
// speeds and phases repeat.
double VisualizerBars::level(int bar, double t, bool animating) {
    static constexpr std::array<double, 6> speed{5.3, 7.1, 4.4, 6.2, 5.8, 4.9};
    static constexpr std::array<double, 6> phase{0.0, 1.7, 3.1, 0.9, 2.4, 4.0};
    if (!animating) return 0.2;
    double s = speed[static_cast<size_t>(bar) % 6], ph = phase[static_cast<size_t>(bar) % 6];
    return std::fabs(std::sin(s * t * 0.5 + ph) * std::cos(ph * 0.5 + s * t * 0.23)) * 0.75 + 0.25;
}

// Rounding to whole steps leaves a limited number of heights, which is what lets FrameComposer
// draw them all ahead. The floor of 2 keeps a quiet bar visible.
double VisualizerBars::barHeight(double height, double level) {
    return std::round(std::max(height * level, 2.0) / heightStep) * heightStep;
}

void VisualizerBars::paint(QPainter& p, const QRectF& rect, const QColor& color, bool animating, int barCount,
                           double t) {
    if (barCount <= 0) return;
    // Four bars in a width of 20 have gaps of 2.4, which leaves 12.8, or 3.2 for each bar. build()
    // uses the same sums and must stay in step.
    double spacing = rect.width() * 0.12;
    double barWidth = (rect.width() - spacing * (barCount - 1)) / barCount;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (int i = 0; i < barCount; ++i) {
        double h = barHeight(rect.height(), level(i, t, animating));
        QRectF bar(rect.left() + i * (barWidth + spacing), rect.center().y() - h / 2, barWidth, h);
        double r = std::min(bar.width(), bar.height()) / 2;
        p.drawRoundedRect(bar, r, r);
    }
    p.restore();
}

bool VisualizerBars::FrameComposer::build(const Layout& layout) {
    // Stored before anything can fail: with usable_ still false, compose() then refuses the same
    // layout at once and doesn't build it again for each frame.
    layout_ = layout;
    usable_ = false;
    bars_.clear();
    const QRectF& rect = layout.rect;
    double spacing = rect.width() * 0.12;
    double barWidth = (rect.width() - spacing * (layout.barCount - 1)) / layout.barCount;
    // 0.25 and 1.0 are the bounds of level() while animating and must change with it. If they
    // round to 10 and 40 steps, there are 31 heights to draw.
    firstStep_ = static_cast<int>(std::lround(barHeight(rect.height(), 0.25) / heightStep));
    steps_ = static_cast<int>(std::lround(barHeight(rect.height(), 1.0) / heightStep)) - firstStep_ + 1;
    if (steps_ <= 0 || steps_ > 4096) return false;
    // Starting at 0 also turns away a first bar that begins left of the frame.
    int end = 0;
    for (int i = 0; i < layout.barCount; ++i) {
        double x = rect.left() + i * (barWidth + spacing);
        // Rounded outwards to whole device pixels: at scale 2, a bar from 4.2 to 7.4 covers 8.4 to
        // 14.8, so it takes columns 8 to 14 and is 7 wide.
        auto column = static_cast<int>(std::floor((x - layout.origin.x()) * layout.scale));
        auto past = static_cast<int>(std::ceil((x + barWidth - layout.origin.x()) * layout.scale));
        // Smoothed edges of two bars in one column would need both drawn at once.
        if (column < end || past > layout.size.width()) return false;
        end = past;
        Bar bar{column, past - column,
                QImage(QSize((past - column) * steps_, layout.size.height()), QImage::Format_ARGB32_Premultiplied)};
        // The smoothed edges blend with black here, the same ground compose() fills in, so the
        // pixels can be copied without blending.
        bar.heights.fill(Qt::black);
        QPainter p(&bar.heights);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(layout.color));
        for (int step = 0; step < steps_; ++step) {
            // The frame's own device pixels, shifted to this height's place.
            p.setTransform(QTransform::fromTranslate(step * bar.width - column, 0)
                               .scale(layout.scale, layout.scale)
                               .translate(-layout.origin.x(), -layout.origin.y()));
            double h = (firstStep_ + step) * heightStep;
            QRectF shape(x, rect.center().y() - h / 2, barWidth, h);
            double r = std::min(shape.width(), shape.height()) / 2;
            p.drawRoundedRect(shape, r, r);
        }
        bars_.push_back(std::move(bar));
    }
    usable_ = true;
    return true;
}

// The refusals come before the first write, so false leaves the frame as it was and the caller can
// draw another way. The format must match the prepared images because rows are copied as raw
// bytes.
bool VisualizerBars::FrameComposer::compose(QImage& frame, const QPointF& origin, const QRectF& rect,
                                            const QColor& color, int barCount, double t) {
    if (barCount <= 0 || frame.isNull() || frame.format() != QImage::Format_ARGB32_Premultiplied) return false;
    Layout layout{origin, rect, color.rgba(), barCount, frame.devicePixelRatio(), frame.size()};
    if (!(layout == layout_) && !build(layout)) return false;
    if (!usable_) return false;
    frame.fill(Qt::black);
    for (int i = 0; i < barCount; ++i) {
        const Bar& bar = bars_[static_cast<size_t>(i)];
        double h = barHeight(rect.height(), level(i, t, true));
        // Turns the height into the index of its prepared picture; the clamp keeps a rounding
        // difference from reading outside the image.
        int step = std::clamp(static_cast<int>(std::lround(h / heightStep)) - firstStep_, 0, steps_ - 1);
        auto bytes = static_cast<size_t>(bar.width) * 4;
        uchar* to = frame.bits() + static_cast<size_t>(bar.column) * 4;
        // The heights lie side by side in one image, so a step moves right by one bar width. Rows
        // are then copied singly, as the two images have different line lengths.
        const uchar* from = bar.heights.constBits() + static_cast<size_t>(step) * bytes;
        for (int y = 0; y < frame.height(); ++y)
            std::memcpy(to + y * frame.bytesPerLine(), from + y * bar.heights.bytesPerLine(), bytes);
    }
    return true;
}

// One turn takes 1.1 of t: at 0.55 the angle is 180, and at 1.1 it is back to 0.
double SpinnerArc::angle(double t) {
    return std::fmod(t, 1.1) / 1.1 * 360.0;
}

void SpinnerArc::paint(QPainter& p, const QRectF& square, const QColor& color, double t) {
    // Half the pen width of 2.5, so the stroke stays inside the square.
    QRectF ring = square.adjusted(1.25, 1.25, -1.25, -1.25);
    p.save();
    QColor faint = color;
    faint.setAlphaF(0.22f);
    p.setPen(QPen(faint, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs counter-clockwise from three o'clock; turn clockwise.
    int start = static_cast<int>(-angle(t) * 16);
    // Arc lengths are in sixteenths of a degree; three tenths of a turn is 108 degrees.
    p.drawArc(ring, start, static_cast<int>(-0.3 * 360 * 16));
    p.restore();
}

// Charging is tested first, so a low battery on power shows green, not red.
QColor BatteryGlyph::fillColor(int level, bool charging) {
    if (charging) return QColor::fromRgbF(0.3f, 0.9f, 0.45f);
    if (level <= 20) return QColor::fromRgbF(1.0f, 0.35f, 0.35f);
    return Qt::white;
}

// Includes the 1.5 margins that paint() takes off both ends. At width 25 and level 50 this gives
// 11, drawn as 8; the minimum of 3 shrinks to nothing, so an empty battery has no fill.
double BatteryGlyph::chargeWidth(int level, double width) {
    double l = std::clamp(level, 0, 100);
    return std::max(l * (width - 3) / 100, 3.0);
}

void BatteryGlyph::paint(QPainter& p, const QRectF& rect, int level, bool charging) {
    double H = rect.height(), tipWidth = 1.5;
    double bodyWidth = rect.width() - tipWidth - 1;
    QRectF body(rect.left(), rect.top(), bodyWidth, H);
    p.save();
    p.setPen(QPen(white(0.45), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), H * 0.28, H * 0.28);
    QRectF charge(body.left(), body.top(), chargeWidth(level, rect.width()), H);
    charge.adjust(1.5, 1.5, -1.5, -1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor(level, charging));
    if (charge.width() > 0) p.drawRoundedRect(charge, H * 0.18, H * 0.18);
    if (charging) drawSymbol(p, body, "bolt.fill", H * 0.7, Qt::black);
    p.setBrush(white(0.45));
    QRectF tip(body.right() + 1, rect.center().y() - H * 0.2, tipWidth, H * 0.4);
    p.drawRoundedRect(tip, 1, 1);
    p.restore();
}

void FocusRing::paint(QPainter& p, const QRectF& square, double progress, bool paused) {
    QRectF ring = square.adjusted(1.25, 1.25, -1.25, -1.25);
    p.save();
    QColor faint = orange;
    faint.setAlphaF(0.25f);
    p.setPen(QPen(faint, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    double fraction = std::clamp(progress, 0.0, 1.0);
    // Skipped at zero, where round caps could leave a dot at the top.
    if (fraction > 0) {
        p.setPen(QPen(orange, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Starts at twelve o'clock and runs clockwise, hence the minus: a progress of 0.25 ends at
        // three o'clock.
        p.drawArc(ring, 90 * 16, static_cast<int>(-fraction * 360 * 16));
    }
    drawSymbol(p, centredSquare(square, square.width()), paused ? "pause.fill" : "timer", 7.5, orange);
    p.restore();
}

}  // namespace brimlet
