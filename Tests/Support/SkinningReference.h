/*
 * Skins vertices one at a time: Skin has BlendBones merge the bone matrices named by a vertex's
 * influence record into one Blended matrix, then runs the position and, if asked, the normal and
 * tangent through it. BlendBones picks the record layout from the bone count and Skin steps
 * through the records by the matching size, so the two must agree. No state outlives a call.
 */
#pragma once
// A plain scalar loop of the vector skinning kernels' arithmetic, in the same order: the blend
// (((M0 w0 + M1 w1) + M2 w2) + M3 w3) column by column, position ((x C0 + C3) + (y C1 + z C2)),
// directions x C0 + (y C1 + z C2) scaled by 1 / sqrt(x^2 + (y^2 + z^2)) (exact here, where the
// kernels take the processor's approximate reciprocal). Positions agree bit for bit.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/BoneInfluence.h"

namespace SkinningReference
{
struct Blended
{
    float c[4][4]; // column, row
};

// One bone reads a bare 32-bit index with no weight, two read a BoneInfluence2, other counts a
// BoneInfluence. Weights are used as given, so a sum other than 1 scales the result.
inline void BlendBones(int bones, const Matrix4x4f* palette, const uint8_t* influence, Blended& out)
{
    if (bones == 1)
    {
        int32_t index;
        memcpy(&index, influence, 4);
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < 4; ++r)
                out.c[k][r] = palette[index][4 * k + r];
        return;
    }
    float w[4] = {};
    int32_t index[4] = {};
    if (bones == 2)
    {
        BoneInfluence2 b;
        memcpy(&b, influence, sizeof(b));
        w[0] = b.weight[0], w[1] = b.weight[1];
        index[0] = b.boneIndex[0], index[1] = b.boneIndex[1];
    }
    else
    {
        BoneInfluence b;
        memcpy(&b, influence, sizeof(b));
        memcpy(w, b.weight, sizeof(w));
        memcpy(index, b.boneIndex, sizeof(index));
    }
    for (int k = 0; k < 4; ++k)
        for (int r = 0; r < 4; ++r)
        {
            // With weights 0.75 and 0.25 and x translations 0 and 4, c[3][0] becomes 0 + 1 = 1.
            // Float addition is not associative, so regrouping these sums could change the last
            // bits.
            float sum = palette[index[0]][4 * k + r] * w[0];
            const float second = palette[index[1]][4 * k + r] * w[1];
            sum = sum + second;
            for (int b = 2; b < bones; ++b)
            {
                const float term = palette[index[b]][4 * k + r] * w[b];
                sum = sum + term;
            }
            out.c[k][r] = sum;
        }
}

// Leaves out column 3, the translation, so moving a bone without turning it does not alter a
// normal or tangent.
inline void Direction(const Blended& m, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
    {
        const float x = in[0] * m.c[0][r];
        const float y = in[1] * m.c[1][r];
        const float z = in[2] * m.c[2][r];
        const float yz = y + z;
        out[r] = x + yz;
    }
}

inline void Normalize(float* v)
{
    const float xx = v[0] * v[0], yy = v[1] * v[1], zz = v[2] * v[2];
    const float yyzz = yy + zz;
    const float length = std::sqrt(xx + yyzz);
    // A zero vector stays zero instead of being divided by zero.
    if (length > 0.0f)
    {
        const float s = 1.0f / length;
        for (int r = 0; r < 3; ++r)
            v[r] = v[r] * s;
    }
}

inline void Skin(int bones, bool normals, bool tangents, const uint8_t* source, uint8_t* destination, int32_t count,
                 const Matrix4x4f* palette, const void* influences, int32_t sourceStride, int32_t destinationStride)
{
    const int32_t step = bones == 1 ? 4 : (bones == 2 ? 16 : 32);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    for (int32_t v = 0; v < count; ++v)
    {
        Blended m;
        BlendBones(bones, palette, influence, m);
        float p[3], out[3];
        memcpy(p, source, 12);
        for (int r = 0; r < 3; ++r)
        {
            const float x = p[0] * m.c[0][r];
            const float xt = x + m.c[3][r];
            const float y = p[1] * m.c[1][r];
            const float z = p[2] * m.c[2][r];
            const float yz = y + z;
            out[r] = xt + yz;
        }
        memcpy(destination, out, 12);
        if (normals)
        {
            float n[3], o[3];
            memcpy(n, source + 12, 12);
            Direction(m, n, o);
            Normalize(o);
            memcpy(destination + 12, o, 12);
        }
        // Tangents sit at byte 24 with or without normals; when normals are off, destination bytes
        // 12 to 23 are not written.
        if (tangents)
        {
            float t[3], o[3];
            memcpy(t, source + 24, 12);
            Direction(m, t, o);
            Normalize(o);
            memcpy(destination + 24, o, 12);
            // The fourth tangent component is carried over unchanged.
            memcpy(destination + 36, source + 36, 4);
        }
        source += sourceStride;
        destination += destinationStride;
        influence += step;
    }
}
} // namespace SkinningReference
