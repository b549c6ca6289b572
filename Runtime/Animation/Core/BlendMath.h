#pragma once
// Lane helpers shared by the value and motion blends: signs from the sign bit, the weighted
// quaternion of a partial rotation, and single-precision powers of magnitudes.
#include "Runtime/Animation/Core/AnimationMath.h"

#include <cmath>

// +1 where the sign bit is clear, -1 where it is set (so -0 gives -1), lane by lane.
inline float4 SignBitSign(const float4& x)
{
    return float4(_mm_or_ps(_mm_set1_ps(1.0f), _mm_and_ps(x.v, _mm_set1_ps(-0.0f))));
}

// The vector part scaled by w, the scalar part kept: q turned part of the way from the identity once
// normalised.
inline float4 WeightedQuat(const float4& q, float w)
{
    return q * float4(w, w, w, 1.0f);
}

// |x|^e per lane with single-precision powf. A lane of magnitude 1 (the w lane of every scale, and
// most scales themselves) is exactly 1 for any exponent, without the call.
inline float4 AbsPow(const float4& x, float e)
{
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, Abs(x).v);
    for (float& lane : lanes)
        if (lane != 1.0f)
            lane = std::pow(lane, e);
    return float4(_mm_load_ps(lanes));
}

// The magnitude of m with the sign bit of s, lane by lane.
inline float4 WithSignOf(const float4& m, const float4& s)
{
    const __m128 signBit = _mm_set1_ps(-0.0f);
    return float4(_mm_or_ps(_mm_andnot_ps(signBit, m.v), _mm_and_ps(signBit, s.v)));
}

// Scales blended as a signed weighted geometric mean: |b|^(1 - w) |x|^w with the sign of x past the
// middle, else of b.
inline float4 BlendScale(const float4& b, const float4& x, float w)
{
    return WithSignOf(AbsPow(b, 1.0f - w) * AbsPow(x, w), w > 0.5f ? x : b);
}
