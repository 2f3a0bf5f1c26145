/*
 * Turns a damped spring into an easing curve plus the duration it must run for. The curve maps
 * progress 0 to 1 onto the settling time, so the motion has the right speed only when curve and
 * durationMs are used together.
 */
#include "app/panel/PanelSpring.h"

#include <cmath>
#include <numbers>

namespace brimlet {

namespace {
constexpr double springResponse = 0.38, springDamping = 0.82;
constexpr double quickResponse = 0.28, quickDamping = 0.86;

qreal springCurve(qreal p) {
    // The formula only comes near 1 at the settling time, so the end is pinned to land exactly on
    // the target.
    if (p >= 1) return 1;
    return PanelSpring::stepResponse(springResponse, springDamping,
                                     p * PanelSpring::settlingTime(springResponse, springDamping));
}
qreal quickCurve(qreal p) {
    if (p >= 1) return 1;
    return PanelSpring::stepResponse(quickResponse, quickDamping,
                                     p * PanelSpring::settlingTime(quickResponse, quickDamping));
}

PanelSpring make(double response, double damping, QEasingCurve::EasingFunction f) {
    QEasingCurve curve;
    curve.setCustomType(f);
    // Gives 458 ms for spring() and 322 ms for quickSpring().
    return {curve, static_cast<int>(std::lround(PanelSpring::settlingTime(response, damping) * 1000))};
}
}  // namespace

double PanelSpring::stepResponse(double response, double damping, double t) {
    double w0 = 2 * std::numbers::pi / response;
    double decay = damping * w0;
    // Damping must stay below 1: at 1 this is zero and the division by wd below fails.
    double wd = w0 * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-decay * t) * (std::cos(wd * t) + decay / wd * std::sin(wd * t));
}

double PanelSpring::settlingTime(double response, double damping) {
    // Until the envelope is below 0.2 %, well under half a point on the panel.
    return -std::log(0.002) / (damping * 2 * std::numbers::pi / response);
}

PanelSpring PanelSpring::spring() { return make(springResponse, springDamping, springCurve); }
PanelSpring PanelSpring::quickSpring() { return make(quickResponse, quickDamping, quickCurve); }

}  // namespace brimlet
