/*
 * Stores four floats with exact comparison, a dot product and a Transfer that visits x, y, z and w
 * in that order.
 */
#pragma once
// Tangents, shader vectors, lightmap tiling and offset.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"

struct Vector4f
{
    float x, y, z, w;

    Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // Extends a 3D vector with a separately supplied fourth component.
    Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}

    // Relies on the four floats being adjacent; i must be 0 to 3.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4f& v) const { return !(*this == v); }

    static const char* GetTypeString() { return "Vector4f"; }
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

// All four components count, so w must be zero on one side for a purely 3D result.
inline float Dot(const Vector4f& a, const Vector4f& b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
