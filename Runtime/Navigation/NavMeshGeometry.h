#pragma once
// Point and polygon helpers of the navigation mesh. Points are three floats (x, y, z); the XZ
// functions work in the ground plane and ignore y. Polygon edge k runs from point k to point k + 1.
#include <cstdint>

void ClosestPointOnTriangle(float* out, const float* p, const float* a, const float* b, const float* c);
bool ClipSegmentByPolygonXZ(const float* p0, const float* p1, const float* points, int count,
    float& tEntry, float& tExit, int& entryEdge, int& exitEdge);
bool HeightOnTriangle(const float* p, const float* a, const float* b, const float* c, float& height);
bool IsPointInConvexPolygonXZ(const float* p, const float* points, int count);
uint8_t ClassifyPointSide(const float* p, const float* boxMin, const float* boxMax);
bool DoConvexPolygonsOverlapXZ(const float* a, int countA, const float* b, int countB);
float DistanceSqToSegmentXZ(const float* p, const float* a, const float* b, float& t);
bool PolygonEdgeDistancesXZ(const float* p, const float* points, int count, float* distances, float* parameters);

inline float DistanceSq3(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

inline bool IsFinite3(const float* v)
{
    return __builtin_isfinite(v[0]) && __builtin_isfinite(v[1]) && __builtin_isfinite(v[2]);
}
