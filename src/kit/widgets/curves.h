#pragma once

#include <QEasingCurve>
#include <QPointF>

namespace talvix {

// The common ease-out of the app's motion: quick start, long soft landing (cubic Bézier 0.25, 0.1, 0.25, 1).
inline QEasingCurve easeOutCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1, 1));
    return curve;
}

} // namespace talvix
