#pragma once
// Particle module curves set up by tests: a straight line over the particle's age, or a constant.
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

// From a at age 0 to b at age 1, linear (both slopes b - a).
inline void SetLinearCurve(MinMaxCurve& c, float a, float b)
{
    Keyframe keys[2] = {Keyframe(0.0f, a), Keyframe(1.0f, b)};
    for (Keyframe& k : keys)
        k.inSlope = k.outSlope = b - a;
    c.maxCurve.Assign(keys, keys + 2);
    c.minMaxState = kMinMaxCurveCurve;
    c.scalar = 1.0f;
    c.BuildOptimizedForms();
}

inline void SetConstantCurve(MinMaxCurve& c, float v)
{
    c.minMaxState = kMinMaxCurveScalar;
    c.scalar = v;
    c.BuildOptimizedForms();
}
