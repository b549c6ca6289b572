#pragma once
// Polygon tessellation with the calls of the libtess2 library, over the system's GLU tessellator.
// Contours are added one by one, then tessellated under a winding rule into polygons of at most
// polySize vertices (triangles merged greedily into convex polygons), into polygons with their
// neighbours, or into boundary contours.

#ifdef __cplusplus
extern "C" {
#endif

typedef float TESSreal;
typedef int TESSindex;
typedef struct TESStesselator TESStesselator;

enum TessWindingRule
{
    TESS_WINDING_ODD,
    TESS_WINDING_NONZERO,
    TESS_WINDING_POSITIVE,
    TESS_WINDING_NEGATIVE,
    TESS_WINDING_ABS_GEQ_TWO,
};

// TESS_POLYGONS: polySize indices per element, unused slots TESS_UNDEF.
// TESS_CONNECTED_POLYGONS: the same, followed by polySize neighbour element indices (TESS_UNDEF at
// the boundary); neighbour i shares the edge from vertex i to vertex i + 1.
// TESS_BOUNDARY_CONTOURS: per element (first vertex, vertex count) of one boundary loop.
enum TessElementType
{
    TESS_POLYGONS,
    TESS_CONNECTED_POLYGONS,
    TESS_BOUNDARY_CONTOURS,
};

#define TESS_UNDEF (~(TESSindex)0)

// Memory hooks. Only memalloc/memfree/userData are used, for the tessellator record itself;
// the rest is accepted for source compatibility.
typedef struct TESSalloc
{
    void* (*memalloc)(void* userData, unsigned int size);
    void* (*memrealloc)(void* userData, void* ptr, unsigned int size);
    void (*memfree)(void* userData, void* ptr);
    void* userData;
    int meshEdgeBucketSize;
    int meshVertexBucketSize;
    int meshFaceBucketSize;
    int dictNodeBucketSize;
    int regionBucketSize;
    int extraVertices;
} TESSalloc;

// Null alloc: the standard heap.
TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);

// Adds one contour of count vertices, each size (2 or 3) floats starting stride bytes apart.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);

// Tessellates every contour added since the last call. vertexSize 2 or 3 (output coordinates);
// normal may be null (computed from the contours, or +z for 2D input). 1 on success, 0 on failure
// (bad arguments or a failure in the tessellator); the results are then empty.
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize, const TESSreal* normal);

int tessGetVertexCount(TESStesselator* tess);
const TESSreal* tessGetVertices(TESStesselator* tess);
// Per output vertex: the index of the input vertex it came from, or TESS_UNDEF for a new one.
const TESSindex* tessGetVertexIndices(TESStesselator* tess);
int tessGetElementCount(TESStesselator* tess);
const TESSindex* tessGetElements(TESStesselator* tess);

#ifdef __cplusplus
}
#endif
