/*
 * Builds a tangent basis per vertex by averaging the texture directions of the triangles around
 * it. A first pass solves each triangle for the directions in which u and v grow and adds them, at
 * unit length, to its three corners. A second pass normalizes the sums and combines them with the
 * given normal, so it can run only once every triangle has been added.
 */
#include "Runtime/Math/TangentFrames.h"

#include <cmath>
#include <cstddef>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Math/VectorOperations.h"

bool CalculateVertexTangentFrames(const Vector3f* positions, const Vector2f* uvs, const Vector3f* normals,
                                  Matrix3x3f* outFrames, int vertexCount, const uint32_t* indices, int triangleCount)
{
    if (vertexCount <= 0)
        return true;

    // Two accumulators per vertex: u-direction then v-direction.
    const size_t bytes = (size_t)vertexCount * 2 * sizeof(Vector3f);
    // One block holds both sums: the first vertexCount entries are for u, the rest for v.
    Vector3f* sums = static_cast<Vector3f*>(KAVRA_MALLOC_NULL(kMemDefault, bytes));
    if (sums == nullptr)
    {
        ErrorString("CalculateVertexTangentFrames: out of memory for the tangent sums");
        return false;
    }
    Vector3f* uSums = sums;
    Vector3f* vSums = sums + vertexCount;
    for (int i = 0; i < vertexCount * 2; ++i)
        sums[i] = Vector3f::zero;

    for (int tri = 0; tri < triangleCount; ++tri)
    {
        const uint32_t i0 = indices[tri * 3 + 0];
        const uint32_t i1 = indices[tri * 3 + 1];
        const uint32_t i2 = indices[tri * 3 + 2];
        if (i0 >= (uint32_t)vertexCount || i1 >= (uint32_t)vertexCount || i2 >= (uint32_t)vertexCount)
            continue;

        const Vector3f& p0 = positions[i0];
        const Vector3f e1 = positions[i1] - p0;
        const Vector3f e2 = positions[i2] - p0;
        const Vector2f& t0 = uvs[i0];
        const float du1 = uvs[i1].x - t0.x, dv1 = uvs[i1].y - t0.y;
        const float du2 = uvs[i2].x - t0.x, dv2 = uvs[i2].y - t0.y;
        // Twice the signed texture area of the triangle; pointAt divides by it.
        const float det = du1 * dv2 - du2 * dv1;
        if (std::fabs(det) < 1e-6f)
            continue;

        // The point of the triangle's plane at texture coordinate (u, v).
        auto pointAt = [&](float u, float v) {
            // Solves for the weights of the two edges. With texture corners (0, 0), (2, 0), (0, 1)
            // det is 2, and (1, 0) gives s = 0.5, t = 0: one unit of u is half of e1.
            const float s = ((u - t0.x) * dv2 - (v - t0.y) * du2) / det;
            const float t = (du1 * (v - t0.y) - dv1 * (u - t0.x)) / det;
            return p0 + e1 * s + e2 * t;
        };
        const Vector3f origin = pointAt(0.0f, 0.0f);
        Vector3f vDirection = pointAt(0.0f, 1.0f) - origin;
        Vector3f uDirection = pointAt(1.0f, 0.0f) - origin;
        // Collinear positions give a zero direction; it adds nothing rather than NaN.
        const float vLength = Magnitude(vDirection);
        const float uLength = Magnitude(uDirection);
        // Unit length gives every contributing triangle the same weight, whatever its size.
        vDirection = vLength > 0.0f ? vDirection / vLength : Vector3f::zero;
        uDirection = uLength > 0.0f ? uDirection / uLength : Vector3f::zero;

        const uint32_t corners[3] = {i0, i1, i2};
        for (uint32_t corner : corners)
        {
            uSums[corner] += uDirection;
            vSums[corner] += vDirection;
        }
    }

    for (int i = 0; i < vertexCount; ++i)
    {
        const Vector3f binormal = NormalizeRobust(vSums[i]);
        Vector3f tangent = uSums[i];
        // The limit is on the squared length, so it means a sum shorter than 0.01: no contributing
        // triangle, or mirrored ones that cancel out. The tangent then comes from the binormal and
        // the normal.
        if (SqrMagnitude(tangent) < 1e-4f)
            tangent = Cross(binormal, normals[i]);
        tangent = NormalizeRobust(tangent);
        outFrames[i].SetBasis(tangent, binormal, normals[i]);
    }

    KAVRA_FREE(kMemDefault, sums);
    return true;
}
