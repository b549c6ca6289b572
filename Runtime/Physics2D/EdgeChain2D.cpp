/*
 * Converts a polyline into Box2D edges by transforming and merging its points in a temporary
 * buffer, then joining each kept point to the next.
 */
#include "Runtime/Physics2D/EdgeChain2D.h"

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Physics2D/Polygon2DPaths.h"

int TransformEdgePoints(const Vector2f* points, int count, const Matrix4x4f& pose, const Vector2f& scale, Vector2f* out)
{
    return TransformPathPoints(points, count, pose, scale, kEdgeChainMergeSqrDistance, out);
}

void CreateEdgeShapes(const Vector2f* points, int count, const Matrix4x4f& pose, const Vector2f& scale,
                      std::vector<b2EdgeShape>& edges)
{
    edges.clear();
    if (count < 2)
        return;
    const size_t bytes = (size_t)count * sizeof(Vector2f);
    alignas(16) Vector2f local[2000 / sizeof(Vector2f)];
    // Up to 247 points (1976 bytes) use the stack buffer; 248 or more go to the heap. Merging only
    // lowers the count, so room for all input points is enough.
    Vector2f* kept = bytes + 23 < sizeof(local) ? local
                                                 : static_cast<Vector2f*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
    const int keptCount = TransformEdgePoints(points, count, pose, scale, kept);
    if (keptCount >= 2)
    {
        // Four kept points give three edges.
        edges.resize((size_t)keptCount - 1);
        for (int i = 0; i + 1 < keptCount; ++i)
            edges[(size_t)i].SetTwoSided(b2Vec2(kept[i].x, kept[i].y), b2Vec2(kept[i + 1].x, kept[i + 1].y));
    }
    if (kept != local)
        KAVRA_FREE(kMemTempAlloc, kept);
}
