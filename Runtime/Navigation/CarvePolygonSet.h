#pragma once
// The editable polygons of one tile while obstacles are cut out of it. Positions are relative to the
// tile centre and snapped to a 1 cm grid, so that pieces cut independently share bit-identical
// vertices and shared edges are found by exact comparison. Areas and winding are taken in x-z.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector3f.h"

struct CarvePolygon
{
    uint16_t neighbours[6]; // 0 none, k + 1 polygon k
    uint16_t vertices[6];
    uint32_t vertexCount;
    uint32_t carved; // 1: a piece made by cutting
};

struct CarveEdge
{
    uint16_t a, b; // smaller, larger vertex index
    uint16_t polygon0, polygon1;
    uint16_t edge0, edge1;
};

struct CarvePlane
{
    float nx, ny, nz, w; // inside: n . p + w <= 0
};

// A convex region: a point is inside when it is on the inner side of every plane.
struct CarvingVolume
{
    dynamic_array<CarvePlane> planes;
};

typedef dynamic_array<Vector3f> CarvePositions;
typedef std::vector<CarvePositions> CarvePieces;

float QuantizeCarveCoordinate(float x);
Vector3f QuantizeCarvePosition(const Vector3f& p);
// Doubled signed area fanned from the first point (positive for the tile's winding).
float CarveDoubledArea(const Vector3f* points, int count);
float CarveTriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
// Positive area and not a needle: the largest squared distance from the first point stays small
// against the squared area.
bool IsValidCarvePolygon(const Vector3f* points, int count);

void ClipPolygonByPlane(const CarvePositions& in, const CarvePlane& plane, CarvePositions& out);
void ClipPolygonByVolume(const CarvePositions& in, const CarvingVolume& volume, CarvePositions& out);
void SubtractConvexRegion(const CarvePositions& polygon, const CarvePositions& region, CarvePieces& pieces);
bool TryMergeConvexPolygons(const CarvePositions& a, const CarvePositions& b, CarvePositions& out);
void MergeConvexPieces(CarvePieces& pieces);

class CarvePolygonSet
{
public:
    void Reserve(int vertexCount, int polygonCount);
    void AppendVertex(const Vector3f& position);
    uint16_t AddVertex(const Vector3f& position);
    void AppendPolygonByIndices(const uint16_t* indices, int32_t source, int count);
    void AddPolygon(const CarvePositions& positions, int32_t source, uint32_t carved);
    void GetPolygonPositions(int polygon, CarvePositions& out) const;
    void RemovePolygon(int index);
    bool CarveByVolumes(const CarvingVolume* volumes, int count);
    void RemoveDegeneratePolygons();
    void BuildEdges(dynamic_array<CarveEdge>& edges) const;
    void BuildNeighbours();
    void Finalize();
    // Whether the set can be written as tile data: 16-bit vertex indices and polygon numbers below
    // the portal codes from 0x8000 (with room for the tile's off-mesh links).
    bool FitsTileLimits(int extraVertices, int extraPolygons) const;

    const dynamic_array<Vector3f>& GetVertices() const { return m_Vertices; }
    const dynamic_array<CarvePolygon>& GetPolygons() const { return m_Polygons; }
    const dynamic_array<int32_t>& GetSources() const { return m_Sources; }
    // False once more vertices were welded in than 16-bit indices can name; the set is then unusable.
    bool IsIndexable() const { return m_Indexable; }

private:
    bool IsPolygonValid(const CarvePolygon& polygon) const;

    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<CarvePolygon> m_Polygons;
    dynamic_array<int32_t> m_Sources;
    bool m_Indexable = true;
};
