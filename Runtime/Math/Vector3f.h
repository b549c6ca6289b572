/*
 * Provides the three-float vector with its arithmetic, products, lengths and interpolation, all
 * inline. Lengths are built on Dot, and Normalize and CompareApproximately build on those in turn.
 * Transfer passes the components in x, y, z order, and the named constants are declared inside the
 * struct but defined after it.
 */
#pragma once
// 3D point, direction, extent or scale.
#include <cmath>
#include <cstdint>
#include <limits>

struct Vector3f
{
    // GetPtr and the index operators treat these as three consecutive floats, so neither their
    // order nor their adjacency may change.
    float x, y, z;

    // The shared tolerance of identity and scale tests, normalisation guards and look rotations.
    static constexpr float epsilon = 1e-5f;
    // Only declared here, because the type is still incomplete inside its own body and cannot yet
    // have a constexpr value.
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f infinityVec;

    // Leaves the components uninitialised, which keeps arrays and locals free of cost; use zero
    // for a cleared vector.
    Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    // Reads three floats from v without a check, so v must point to at least that many.
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    void Set(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }

    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr uint32_t kTypeMetaFlags = 0x200000u;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

// Being inline, the constants have one definition however many sources include the header. Being
// constexpr, they are ready before any dynamic initialiser runs.
inline constexpr Vector3f Vector3f::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3f Vector3f::xAxis{1.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::yAxis{0.0f, 1.0f, 0.0f};
inline constexpr Vector3f Vector3f::zAxis{0.0f, 0.0f, 1.0f};
inline constexpr Vector3f Vector3f::infinityVec{std::numeric_limits<float>::infinity(),
                                                std::numeric_limits<float>::infinity(),
                                                std::numeric_limits<float>::infinity()};

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator*(const Vector3f& a, float s) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator*(float s, const Vector3f& a) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator/(const Vector3f& a, float s) { return Vector3f(a.x / s, a.y / s, a.z / s); }

// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }

inline float Dot(const Vector3f& a, const Vector3f& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
// Perpendicular to both inputs, with xAxis cross yAxis giving zAxis; swapping the arguments flips
// the sign. Parallel inputs give zero, so callers that normalise the result must rule those out
// first.
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
// The squares are formed in float, so components beyond roughly 1.8e19 overflow to infinity even
// though the length itself would fit.
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }
// No guard: the zero vector gives NaN. NormalizeRobust is the guarded form.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }

inline Vector3f Abs(const Vector3f& v) { return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }
// A comparison with NaN is false, so b's component is taken whenever either one is NaN. Max
// behaves the same way.
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
// t is not clamped, so values outside 0 to 1 extrapolate along the same line.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t) { return a + (b - a) * t; }

// Compares squared distance with squared tolerance to avoid a root; the default 1e-5 becomes
// 1e-10. The test is strict, so epsilon has to be above zero for even identical vectors to pass.
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float epsilon = Vector3f::epsilon)
{
    return SqrMagnitude(b - a) < epsilon * epsilon;
}
