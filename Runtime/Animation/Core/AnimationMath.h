#pragma once
// Quaternion and scalar operations of the animation core, each with the exact arithmetic every
// caller relies on (Hamilton products, the estimate-plus-Newton normalisation, the rational
// tangent), so that poses agree bit for bit wherever they are computed.
#include "Runtime/Animation/Core/Float4.h"

#include <cmath>

constexpr float kDegreesToRadians = 0.0174532924f;
constexpr float kHalfPi = 1.57079637f;
constexpr float kAnimationEpsilon = 0.000001f;
// Below this squared length a quaternion has no direction left: it normalises to the identity
// instead of to NaN (sums of opposite rotations cancel to zero).
constexpr float kNormalizeQuatMinSquaredLength = 1e-30f;

inline float4 QuatIdentity() { return float4(0.0f, 0.0f, 0.0f, 1.0f); }

// (-x, -y, -z, w): the inverse of a unit rotation.
inline float4 QuatConjugate(const float4& q)
{
    return float4(_mm_xor_ps(q.v, _mm_setr_ps(-0.0f, -0.0f, -0.0f, 0.0f)));
}

// Hamilton product: b applied first, then a.
inline float4 QuatProduct(const float4& a, const float4& b)
{
    const __m128 signW = _mm_setr_ps(0.0f, 0.0f, 0.0f, -0.0f);
    // Lanes in the order x, y, z, w of each of the four terms of every component.
    const float4 t0 = Swizzle<3, 3, 3, 3>(a) * b;
    const float4 t1 = float4(_mm_xor_ps((Swizzle<0, 1, 2, 0>(a) * Swizzle<3, 3, 3, 0>(b)).v, signW));
    const float4 t2 = float4(_mm_xor_ps((Swizzle<1, 2, 0, 1>(a) * Swizzle<2, 0, 1, 1>(b)).v, signW));
    const float4 t3 = Swizzle<2, 0, 1, 2>(a) * Swizzle<1, 2, 0, 2>(b);
    return ((t0 + t1) + t2) - t3;
}

// q scaled to unit length by a reciprocal square root estimate and one Newton-Raphson step.
inline float4 NormalizeQuat(const float4& q)
{
    const __m128 n = Dot4Vector(q, q).v;
    const __m128 r0 = _mm_rsqrt_ps(n);
    const __m128 r = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), r0),
                                _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(n, _mm_mul_ps(r0, r0))));
    const __m128 degenerate = _mm_cmplt_ps(n, _mm_set1_ps(kNormalizeQuatMinSquaredLength));
    const __m128 normalized = _mm_mul_ps(q.v, r);
    return float4(_mm_or_ps(_mm_andnot_ps(degenerate, normalized), _mm_and_ps(degenerate, QuatIdentity().v)));
}

// v turned by the unit rotation q; the result's w is 0.
inline float4 RotateVector(const float4& q, const float4& v)
{
    const float4 vec = WithW(v, 0.0f);
    const float4 qv = WithW(q, 0.0f);
    const float4 w = Swizzle<3, 3, 3, 3>(q);
    const float4 two(2.0f);
    const float4 r = two * (w * w) * vec + two * w * Cross(qv, vec) + two * qv * Dot3Vector(qv, vec) - vec;
    return WithW(r, 0.0f);
}

// tan(x) by a rational approximation, x clamped just inside (-pi/2, pi/2), lane by lane.
inline float4 TanApprox(const float4& x)
{
    const float4 c = Clamp(x, float4(-1.57079542f), float4(1.57079732f));
    const float4 c2 = c * c;
    const float4 num = c - float4(0.0957823023f) * c2 * c;
    const float4 den = float4(1.0f) - float4(0.429116189f) * c2 + float4(0.00970993657f) * (c2 * c2);
    return num / den;
}

// The rotation of three angles (radians in x, y, z) through their half-angle tangents.
inline float4 HalfAngleTangentQuat(const float4& angles)
{
    const float4 halfPi(kHalfPi);
    // Adding and removing pi/2 quantises the half angles to single-precision steps near pi/2.
    const float4 h = Sign(angles) * ((Abs(angles) * float4(0.5f) + halfPi) - halfPi);
    const float4 t = TanApprox(h);
    return NormalizeQuat(WithW(t, 1.0f));
}

// A blend weight that counts as whole: a single source of it is copied instead of blended.
inline bool IsFullWeight(float weight) { return std::fabs(weight - 1.0f) < kAnimationEpsilon; }
