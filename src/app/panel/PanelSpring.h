#pragma once

#include <QEasingCurve>

namespace brimlet {

// The panel's two springs as easing curves over their settling time: a damped
// spring of the given response and damping fraction, overshooting slightly.
struct PanelSpring {
    QEasingCurve curve;
    int durationMs = 0;

    static PanelSpring spring();       // response 0.38 s, damping 0.82: open, close, peeks
    static PanelSpring quickSpring();  // response 0.28 s, damping 0.86: hover and tabs

    // The spring's position at time t (seconds) of a unit step; 1 at rest.
    static double stepResponse(double response, double damping, double t);
    static double settlingTime(double response, double damping);
};

}  // namespace brimlet
