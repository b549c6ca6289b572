/*
 * Holds a quaternion as four floats, with component arithmetic, the Hamilton product, conjugation
 * and vector rotation. Component sums and scalings generally leave unit length, so code that
 * blends quaternions has to finish with Normalize. Rotating and inverting rely on unit length and
 * do not check it. A unit q and its negation are the same rotation, yet the comparisons here treat
 * them as different.
 */
#pragma once
// Rotation as a unit quaternion: (x, y, z) the vector part, w the scalar part.
#include <cmath>
#include <cstdint>

#include "Runtime/Math/Vector3f.h"

struct Quaternionf
{
    // The order x, y, z, w matters: operator[] and GetPtr walk memory from x, so index 3 is w, and
    // indices are not checked.
    float x, y, z, w;

    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    void Set(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    Quaternionf& operator+=(const Quaternionf& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    Quaternionf& operator-=(const Quaternionf& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    Quaternionf& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Quaternionf& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    static const char* GetTypeString() { return "Quaternionf"; }
    static constexpr uint32_t kTypeMetaFlags = 0x200000u;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator*(float s, const Quaternionf& q) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator/(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }

// Hamilton product: a * b applies b first.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    // Two quarter turns about z, (0, 0, 0.7071, 0.7071) times itself, give z = 0.5 + 0.5 = 1 and w
    // = 0.5 - 0.5 = 0, a half turn.
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// For unit quaternions this is, up to sign, the cosine of half the angle between the two
// rotations.
inline float Dot(const Quaternionf& a, const Quaternionf& b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
inline float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }

// The inverse of a unit quaternion; formed by flipping the sign bits of x, y, z.
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
// There is no division by the squared length, so q must already be unit.
inline Quaternionf Inverse(const Quaternionf& q) { return Conjugate(q); }

// No guard: a zero quaternion gives NaN.
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }

// q * v * conjugate(q) for a unit quaternion.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // Two cross products replace two quaternion products. For a quarter turn about z and v = (1,
    // 0, 0), t is (0, 1.4142, 0), v + t * w is (1, 1, 0), and Cross(u, t) adds (-1, 0, 0), giving
    // (0, 1, 0).
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = Vector3f::epsilon)
{
    // Comparing squares avoids the root. The test is strict, so an epsilon of 0 matches nothing,
    // and a unit q against -q gives 4.
    return SqrMagnitude(a - b) < epsilon * epsilon;
}
