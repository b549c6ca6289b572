#pragma once
// A transform as translation (w 0), unit rotation and per-axis scale (w 1). Scale never shears:
// composing multiplies the child's translation and scale lane by lane by the parent's scale.
#include "Runtime/Animation/Core/AnimationMath.h"

struct alignas(16) xform
{
    float4 t;
    float4 q;
    float4 s;

    xform() : t(0.0f, 0.0f, 0.0f, 0.0f), q(0.0f, 0.0f, 0.0f, 1.0f), s(1.0f, 1.0f, 1.0f, 1.0f) {}
    xform(const float4& translation, const float4& rotation, const float4& scale) : t(translation), q(rotation), s(scale) {}
};
static_assert(sizeof(xform) == 48 && alignof(xform) == 16, "an xform is three aligned float4");

inline xform XformIdentity() { return xform(); }

// The child b expressed in the space of its parent a.
inline xform ComposeXform(const xform& a, const xform& b)
{
    return xform(a.t + RotateVector(a.q, a.s * b.t), NormalizeQuat(QuatProduct(a.q, b.q)), a.s * b.s);
}

// b relative to a, so that ComposeXform(a, RelativeXform(a, b)) is b. A zero scale lane of a gives
// infinities in that lane, as for any division by zero.
inline xform RelativeXform(const xform& a, const xform& b)
{
    const float4 inverseQ = QuatConjugate(a.q);
    return xform(RotateVector(inverseQ, b.t - a.t) / a.s, NormalizeQuat(QuatProduct(inverseQ, b.q)), b.s / a.s);
}
