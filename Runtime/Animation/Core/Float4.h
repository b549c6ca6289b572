#pragma once
// Four single-precision lanes (x, y, z, w) in one SSE register: the one vector type of the animation
// core. Positions carry w = 0, scales w = 1, quaternions (x, y, z, w) with w the scalar part.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>

struct alignas(16) float4
{
    __m128 v;

    float4() : v(_mm_setzero_ps()) {}
    explicit float4(__m128 value) : v(value) {}
    float4(float x, float y, float z, float w) : v(_mm_setr_ps(x, y, z, w)) {}
    // Every lane the same.
    explicit float4(float s) : v(_mm_set1_ps(s)) {}

    float x() const { return _mm_cvtss_f32(v); }
    float y() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }
    float z() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))); }
    float w() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }
    float operator[](int lane) const
    {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, v);
        return lanes[lane & 3];
    }
};
static_assert(sizeof(float4) == 16 && alignof(float4) == 16, "float4 is one 16-byte aligned register");

// Lane-wise arithmetic.
inline float4 operator+(const float4& a, const float4& b) { return float4(_mm_add_ps(a.v, b.v)); }
inline float4 operator-(const float4& a, const float4& b) { return float4(_mm_sub_ps(a.v, b.v)); }
inline float4 operator*(const float4& a, const float4& b) { return float4(_mm_mul_ps(a.v, b.v)); }
inline float4 operator/(const float4& a, const float4& b) { return float4(_mm_div_ps(a.v, b.v)); }
inline float4 operator*(const float4& a, float s) { return float4(_mm_mul_ps(a.v, _mm_set1_ps(s))); }
inline float4 operator*(float s, const float4& a) { return float4(_mm_mul_ps(_mm_set1_ps(s), a.v)); }
inline float4 operator-(const float4& a) { return float4(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))); }
inline float4& operator+=(float4& a, const float4& b) { return a = a + b; }
inline float4& operator-=(float4& a, const float4& b) { return a = a - b; }
inline float4& operator*=(float4& a, const float4& b) { return a = a * b; }

// Lane shuffles: Swizzle<X, Y, Z, W>(a) = (a[X], a[Y], a[Z], a[W]).
template<int X, int Y, int Z, int W>
inline float4 Swizzle(const float4& a)
{
    return float4(_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(W, Z, Y, X)));
}

inline float4 Min(const float4& a, const float4& b) { return float4(_mm_min_ps(a.v, b.v)); }
inline float4 Max(const float4& a, const float4& b) { return float4(_mm_max_ps(a.v, b.v)); }
inline float4 Clamp(const float4& a, const float4& lo, const float4& hi) { return Min(Max(a, lo), hi); }

// Clears the sign bit of every lane.
inline float4 Abs(const float4& a) { return float4(_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)); }

// +1 for x > 0, -1 for x < 0, and x itself (0 with its sign) for x = 0, lane by lane.
inline float4 Sign(const float4& a)
{
    const __m128 signBit = _mm_and_ps(a.v, _mm_set1_ps(-0.0f));
    const __m128 unit = _mm_or_ps(_mm_set1_ps(1.0f), signBit);
    const __m128 isZero = _mm_cmpeq_ps(a.v, _mm_setzero_ps());
    return float4(_mm_or_ps(_mm_andnot_ps(isZero, unit), _mm_and_ps(isZero, a.v)));
}
inline float Sign(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : x); }

// Sum of the x, y, z lane products, in every lane.
inline float4 Dot3Vector(const float4& a, const float4& b)
{
    const float4 p = a * b;
    return Swizzle<0, 0, 0, 0>(p) + Swizzle<1, 1, 1, 1>(p) + Swizzle<2, 2, 2, 2>(p);
}
inline float Dot3(const float4& a, const float4& b) { return Dot3Vector(a, b).x(); }

// Sum of all four lane products, in every lane.
inline float4 Dot4Vector(const float4& a, const float4& b)
{
    const float4 p = a * b;
    return ((Swizzle<0, 0, 0, 0>(p) + Swizzle<1, 1, 1, 1>(p)) + Swizzle<2, 2, 2, 2>(p)) + Swizzle<3, 3, 3, 3>(p);
}
inline float Dot4(const float4& a, const float4& b) { return Dot4Vector(a, b).x(); }

// (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x, 0).
inline float4 Cross(const float4& a, const float4& b)
{
    const float4 r = Swizzle<1, 2, 0, 3>(a) * Swizzle<2, 0, 1, 3>(b) - Swizzle<2, 0, 1, 3>(a) * Swizzle<1, 2, 0, 3>(b);
    return float4(_mm_and_ps(r.v, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0))));
}

// Length over all four lanes, in every lane.
inline float4 Length4Vector(const float4& a) { return float4(_mm_sqrt_ps(Dot4Vector(a, a).v)); }
inline float Length4(const float4& a) { return Length4Vector(a).x(); }

// The w lane set to a value, x, y, z kept.
inline float4 WithW(const float4& a, float w)
{
    const __m128 mask = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    return float4(_mm_or_ps(_mm_and_ps(mask, a.v), _mm_andnot_ps(mask, _mm_set1_ps(w))));
}

// Exact lane-by-lane equality of the bit patterns.
inline bool BitEqual(const float4& a, const float4& b)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(a.v), _mm_castps_si128(b.v))) == 0xFFFF;
}
