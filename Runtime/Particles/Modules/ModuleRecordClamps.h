#pragma once
// Clamps of the module validations, written so that NaN lands on the lower bound.
#include <cmath>
#include <limits>

#include "Runtime/Math/Vector2f.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

inline void ClampModuleValue(float& v, float lo, float hi)
{
    if (!(v >= lo))
        v = lo;
    if (v > hi)
        v = hi;
}

inline void ClampModuleValueAtLeast(float& v, float lo)
{
    if (!(v >= lo))
        v = lo;
}

// The curve's scalar at least 0, then both fast forms again.
inline void ClampModuleCurveScalar(MinMaxCurve& curve, float lo, float hi)
{
    ClampModuleValue(curve.scalar, lo, hi);
    curve.BuildOptimizedForms();
}

// Where 0.001 is below the floats' spacing (from about 32768 on) the widening leaves x == y and the
// range's scale 1 / (y - x) infinite: the end it moves goes on to the next float outward (the other
// end when that one is the last finite float). Non-finite ends are left to the load's check.
inline void SeparateSpeedRangeEnds(Vector2f& range, bool lowerStart)
{
    if (!(range.x == range.y) || !std::isfinite(range.x))
        return;
    const float below = std::nextafter(range.x, -std::numeric_limits<float>::infinity());
    const float above = std::nextafter(range.y, std::numeric_limits<float>::infinity());
    if (lowerStart ? std::isfinite(below) : !std::isfinite(above))
        range.x = below;
    else
        range.y = above;
}

// A speed range at least 0.001 wide: an empty or inverted one (NaN too) lowers its start.
inline void LowerSpeedRangeStart(Vector2f& range)
{
    if (!(range.x <= range.y - 0.001f))
        range.x = range.y - 0.001f;
    SeparateSpeedRangeEnds(range, true);
}

// The same, raising its end instead.
inline void RaiseSpeedRangeEnd(Vector2f& range)
{
    if (!(range.y >= range.x + 0.001f))
        range.y = range.x + 0.001f;
    SeparateSpeedRangeEnds(range, false);
}
