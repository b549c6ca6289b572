/*
 * Engine values are widened from float to double on entry, computed on with textbook formulas, and
 * narrowed back to float4 only for the result, so the reference adds little rounding of its own.
 * The random generators supply inputs. A test composes or rotates them both ways and passes the
 * two results to the comparisons, which return gtest assertion results for use inside EXPECT_TRUE.
 * The counting allocator stands apart from the math: it forwards to a heap allocator and tracks
 * the balance of calls.
 */
#pragma once
// Reference math in double precision for the animation core's float4 and xform arithmetic, random
// rotations and transforms, and tolerant comparisons that print both values.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/Float4.h"
#include "Runtime/Animation/Core/Xform.h"

// Holds three lanes only: From drops w, and ToFloat4 writes the w it is given, 0 by default.
struct AnimTestVec
{
    double x, y, z;
    static AnimTestVec From(const float4& v) { return {v.x(), v.y(), v.z()}; }
    float4 ToFloat4(float w = 0.0f) const { return float4(float(x), float(y), float(z), w); }
    AnimTestVec operator+(const AnimTestVec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    AnimTestVec operator-(const AnimTestVec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    AnimTestVec operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const AnimTestVec& o) const { return x * o.x + y * o.y + z * o.z; }
    AnimTestVec Cross(const AnimTestVec& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double Length() const { return std::sqrt(Dot(*this)); }
};

struct AnimTestQuat
{
    double x, y, z, w;
    static AnimTestQuat From(const float4& q) { return {q.x(), q.y(), q.z(), q.w()}; }
    float4 ToFloat4() const { return float4(float(x), float(y), float(z), float(w)); }
    // Hamilton product, o applied first.
    AnimTestQuat operator*(const AnimTestQuat& o) const
    {
        // Two quarter turns about z, each (0, 0, 0.707, 0.707), give z = 0.5 + 0.5 = 1 and w = 0.5
        // - 0.5 = 0, a half turn.
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
                w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    // Equals the inverse only for a unit quaternion.
    AnimTestQuat Conjugate() const { return {-x, -y, -z, w}; }
    AnimTestQuat Normalized() const
    {
        // A zero quaternion has no direction: the division then yields NaN lanes.
        const double n = std::sqrt(x * x + y * y + z * z + w * w);
        return {x / n, y / n, z / n, w / n};
    }
    // By the rotation matrix of the normalised quaternion.
    AnimTestVec Rotate(const AnimTestVec& v) const
    {
        // The matrix terms below assume unit length; without this, a longer quaternion would
        // distort the vector. A quarter turn about z has zz = wz = 0.5, so (1, 0, 0) becomes (1 -
        // 1, 2 * 0.5, 0) = (0, 1, 0).
        const AnimTestQuat q = Normalized();
        const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const double wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        return {(1 - 2 * (yy + zz)) * v.x + 2 * (xy - wz) * v.y + 2 * (xz + wy) * v.z,
                2 * (xy + wz) * v.x + (1 - 2 * (xx + zz)) * v.y + 2 * (yz - wx) * v.z,
                2 * (xz - wy) * v.x + 2 * (yz + wx) * v.y + (1 - 2 * (xx + yy)) * v.z};
    }
    float4 Rotate(const float4& v) const { return Rotate(AnimTestVec::From(v)).ToFloat4(); }
};

inline float4 AnimTestRandomQuat(std::mt19937& rng)
{
    // Four independent normal draws favour no direction, so normalising them spreads the rotations
    // evenly; uniform draws would crowd towards the corners of a cube.
    std::normal_distribution<float> n(0.0f, 1.0f);
    const AnimTestQuat q = AnimTestQuat{n(rng), n(rng), n(rng), n(rng)}.Normalized();
    return q.ToFloat4();
}

inline xform AnimTestRandomXform(std::mt19937& rng)
{
    std::uniform_real_distribution<float> t(-5.0f, 5.0f);
    // Scales stay positive and well away from zero, so no transform mirrors or collapses an axis.
    std::uniform_real_distribution<float> s(0.5f, 2.0f);
    return xform(float4(t(rng), t(rng), t(rng), 0.0f), AnimTestRandomQuat(rng), float4(s(rng), s(rng), s(rng), 1.0f));
}

// The parent a applied to the child b in double precision: scale, then rotation, then translation.
inline xform AnimTestCompose(const xform& a, const xform& b)
{
    const AnimTestQuat aq = AnimTestQuat::From(a.q);
    // With a at (1, 0, 0), scale 2 and a quarter turn about z, a child at (1, 0, 0) scales to (2,
    // 0, 0), turns to (0, 2, 0) and lands at (1, 2, 0).
    const AnimTestVec scaled{double(a.s.x()) * b.t.x(), double(a.s.y()) * b.t.y(), double(a.s.z()) * b.t.z()};
    const AnimTestVec t = AnimTestVec::From(a.t) + aq.Rotate(scaled);
    const AnimTestQuat q = (aq * AnimTestQuat::From(b.q)).Normalized();
    return xform(t.ToFloat4(), q.ToFloat4(), a.s * b.s);
}

inline ::testing::AssertionResult AnimTestNear(const float4& a, const float4& b, float tolerance)
{
    // The negated <= makes a NaN lane fail, where a plain > would let it pass. All four lanes
    // count, w included.
    for (int lane = 0; lane < 4; ++lane)
        if (!(std::fabs(a[lane] - b[lane]) <= tolerance))
            return ::testing::AssertionFailure() << "(" << a.x() << ", " << a.y() << ", " << a.z() << ", " << a.w()
                                                 << ") vs (" << b.x() << ", " << b.y() << ", " << b.z() << ", "
                                                 << b.w() << ")";
    return ::testing::AssertionSuccess();
}

// Rotations compared up to sign: q and -q turn alike.
inline ::testing::AssertionResult AnimTestSameRotation(const float4& a, const float4& b, float tolerance)
{
    if (AnimTestNear(a, b, tolerance) || AnimTestNear(a, -b, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x() << ", " << a.y() << ", " << a.z() << ", " << a.w() << ") vs ("
                                         << b.x() << ", " << b.y() << ", " << b.z() << ", " << b.w() << ")";
}

inline ::testing::AssertionResult AnimTestNear(const xform& a, const xform& b, float tolerance)
{
    // Parts are checked in the order t, q, s, and the first mismatch is compared again to get its
    // message, with the part's name appended.
    if (!AnimTestNear(a.t, b.t, tolerance))
        return AnimTestNear(a.t, b.t, tolerance) << " in t";
    if (!AnimTestSameRotation(a.q, b.q, tolerance))
        return AnimTestSameRotation(a.q, b.q, tolerance) << " in q";
    if (!AnimTestNear(a.s, b.s, tolerance))
        return AnimTestNear(a.s, b.s, tolerance) << " in s";
    return ::testing::AssertionSuccess();
}

// Counts what is still allocated, so destruction can be checked.
class AnimTestCountingAllocator final : public AnimationAllocator
{
public:
    void* Allocate(size_t size, size_t align) override
    {
        ++live;
        return heap.Allocate(size, align);
    }
    void Deallocate(void* address) override
    {
        --live;
        heap.Deallocate(address);
    }
    // Counts blocks, not bytes: 0 once each Allocate has been matched by one Deallocate.
    int live = 0;

private:
    AnimationHeapAllocator heap{kMemAnimation};
};
