#pragma once
// Clamps of the module validations, written so that NaN lands on the lower bound.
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

// A speed range at least 0.001 wide: an empty or inverted one (NaN too) lowers its start.
inline void LowerSpeedRangeStart(Vector2f& range)
{
    if (!(range.x <= range.y - 0.001f))
        range.x = range.y - 0.001f;
}
