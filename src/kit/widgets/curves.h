#pragma once

#include <QEasingCurve>
#include <QPointF>

namespace talvix {

// The common ease of the app's motion: a gentle start, a quick middle and a long soft landing (cubic Bézier
// 0.25, 0.1, 0.25, 1).
inline QEasingCurve easeCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1, 1));
    return curve;
}

} // namespace talvix
