#pragma once

#include <QColor>
#include <QEasingCurve>

namespace brimlet {

// The colours, card radius and springs every panel, tab and widget shares.
// Every colour is white at some opacity over the black panel.
namespace Theme {

QColor cardFill();       // white 0.07
QColor cardFillHover();  // white 0.11
QColor secondary();      // white 0.6
QColor tertiary();       // white 0.38
QColor separator();      // white 0.1
QColor white(qreal opacity);
inline constexpr qreal cardRadius = 14;

// A damped spring from 0 to 1: `response` is its period in seconds.
struct Spring {
    double response;
    double dampingFraction;
    double blendDuration;

    // The spring's position at `seconds` after the start.
    double value(double seconds) const;
    // Until it stays within 0.1 % of the target.
    int durationMilliseconds() const;
    // An easing curve over durationMilliseconds(), for QPropertyAnimation.
    QEasingCurve easingCurve() const;
};

inline constexpr Spring spring{0.38, 0.82, 0};       // opening, closing, peeks
inline constexpr Spring quickSpring{0.28, 0.86, 0};  // hover and tab changes

// On unless switched off (the snapshot renderer): with motion off, views
// that animate a change show its end at once.
bool motionEnabled();
void setMotionEnabled(bool enabled);

}  // namespace Theme

}  // namespace brimlet
