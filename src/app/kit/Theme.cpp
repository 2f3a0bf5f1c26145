/*
 * Provides the shared translucent whites, a process-wide motion flag and the spring maths for
 * animations. ease() turns progress from 0 to 1 back into seconds and feeds them to value(). An
 * animation must therefore last durationMilliseconds() to keep the spring's pace.
 */
#include "app/kit/Theme.h"

#include <cmath>
#include <numbers>

namespace brimlet::Theme {

QColor white(qreal opacity) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}
QColor cardFill() {
    return white(0.07);
}
QColor cardFillHover() {
    return white(0.11);
}
QColor secondary() {
    return white(0.6);
}
QColor tertiary() {
    return white(0.38);
}
QColor separator() {
    return white(0.1);
}

namespace {
bool motion = true;
}  // namespace

bool motionEnabled() {
    return motion;
}
void setMotionEnabled(bool enabled) {
    motion = enabled;
}

double Spring::value(double t) const {
    if (t <= 0) return 0;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    // A ratio of 1 or more is treated as critical damping; the formula below would divide by zero
    // at 1.
    if (zeta >= 1) return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
}

int Spring::durationMilliseconds() const {
    const double omega = 2 * std::numbers::pi / response;
    const double decay = std::min(1.0, dampingFraction) * omega;
    // The time for e^(-decay * t) to fall to 1/1000: for `spring`, decay is about 13.56, which
    // gives 510 ms.
    return static_cast<int>(std::ceil(std::log(1000.0) / decay * 1000.0));
}

namespace {

// QEasingCurve takes a plain function, so each spring has its own.
template <const Spring& S>
qreal ease(qreal progress) {
    // Ends exactly on 1, where the spring itself would still be a fraction off.
    if (progress >= 1) return 1;
    return S.value(progress * S.durationMilliseconds() / 1000.0);
}

}  // namespace

QEasingCurve Spring::easingCurve() const {
    QEasingCurve curve;
    // Compares addresses, not values: a copy of `spring` gets OutBack.
    if (this == &spring)
        curve.setCustomType(&ease<spring>);
    else if (this == &quickSpring)
        curve.setCustomType(&ease<quickSpring>);
    else
        curve.setType(QEasingCurve::OutBack);
    return curve;
}

}  // namespace brimlet::Theme
