#pragma once
// The baked navigation mesh asset: the stored tile set and the terrains it was baked against. When
// it loads it builds its run-time form (tiled mesh, query, height sampler) that the script queries
// and the navigation manager use.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Navigation/HeightProvider.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class TiledNavMesh;

// A terrain under the mesh: its world position and its terrain data.
struct HeightmapData
{
    Vector3f position = Vector3f::zero;
    PPtr<Object> terrainData;

    static const char* GetTypeString() { return "HeightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(terrainData, "terrainData");
    }
};

// Heights for the queries: the detail triangles or fans of a polygon and the terrains listed with
// the asset, whichever lies nearer the probe.
class HeightmapSampler : public HeightProvider
{
public:
    HeightmapSampler(const dynamic_array<HeightmapData>* heightmaps, float probeRaise)
        : m_Heightmaps(heightmaps), m_ProbeRaise(probeRaise) {}
    NavMeshStatus GetPolygonHeight(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, const float* position,
        float* height) const override;
    // The nearest detail height to the probe; false when the probe lies over no triangle.
    bool GetDetailHeight(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, const float* probe, float* height) const;
    // The highest terrain height strictly below the probe; height starts as the probe's y.
    bool GetTerrainHeight(const float* probe, float* height) const;
    float GetProbeRaise() const { return m_ProbeRaise; }

private:
    const dynamic_array<HeightmapData>* m_Heightmaps;
    float m_ProbeRaise;
};

// What a script query answers; a miss has position and distance at +infinity.
struct NavMeshHitRecord
{
    Vector3f position;
    Vector3f normal;
    float distance;
    int32_t mask;
    int32_t hit;

    NavMeshHitRecord() { SetMiss(); }
    void SetMiss();
};

// The native data of a script path.
struct NavMeshPathRecord
{
    enum { kMaxPolygons = 256 };
    enum Status { kComplete = 0, kPartial = 1, kInvalid = 2 };
    uint32_t changeStamp = 0;
    int32_t status = kInvalid;
    PolygonRef polygons[kMaxPolygons];
    int32_t polygonCount = 0;
    Vector3f start = Vector3f::zero;
    Vector3f end = Vector3f::zero;
};

struct NavMeshTriangulation
{
    dynamic_array<int32_t> layers;
    dynamic_array<int32_t> indices;
    dynamic_array<Vector3f> vertices;
};

class NavMesh : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(NavMesh, NamedObject)
    KAVRA_DECLARE_SERIALIZE(NavMesh)

public:
    enum { kQueryNodes = 2048 };

    NavMesh(MemoryLabel label, ObjectCreationMode mode);
    ~NavMesh() override;

    void PostLoad(int32_t mode) override;

    void Create();
    void ReleaseRuntimeData();
    void SetMeshData(const uint8_t* bytes, size_t size);
    const dynamic_array<uint8_t>& GetMeshData() const { return m_MeshData; }
    dynamic_array<HeightmapData>& GetHeightmaps() { return m_Heightmaps; }
    const dynamic_array<HeightmapData>& GetHeightmaps() const { return m_Heightmaps; }

    TiledNavMesh* GetTiledNavMesh() const { return m_Mesh; }
    NavMeshQuery* GetQuery() const { return m_Query; }
    HeightmapSampler* GetHeightmapSampler() const { return m_Sampler; }
    const Vector3f& GetQueryExtents() const { return m_QueryExtents; }
    // True when the stored tile set could not be put into this machine's byte order.
    bool HasUnconvertedMeshData() const { return m_SwapFailed; }

    bool FindNearestPolygon(const Vector3f& center, const Vector3f& extents, const NavMeshLayerFilter& filter, PolygonRef* ref,
        Vector3f* nearest) const;
    bool FindClosestEdge(NavMeshHitRecord* hit, const Vector3f& source, const NavMeshLayerFilter& filter) const;
    bool SamplePosition(NavMeshHitRecord* hit, const Vector3f& source, const NavMeshLayerFilter& filter, float maxDistance) const;
    bool Raycast(NavMeshHitRecord* hit, const Vector3f& source, const Vector3f& target, const NavMeshLayerFilter& filter) const;
    int CalculatePath(NavMeshPathRecord* path, const Vector3f& source, const Vector3f& target,
        const NavMeshLayerFilter& filter) const;
    int CalculatePathCorners(Vector3f* corners, int maxCorners, const NavMeshPathRecord& path) const;
    void Triangulate(NavMeshTriangulation* out) const;

private:
    // The swap of a byte-swapped file's tile set, after the array was read.
    void ConvertSwappedMeshData();
    void ReportCreateFailure();
    // True when a run-time form exists afterwards.
    bool BuildRuntimeData();

    Vector3f m_QueryExtents;
    dynamic_array<uint8_t> m_MeshData;
    dynamic_array<HeightmapData> m_Heightmaps;
    TiledNavMesh* m_Mesh = nullptr;
    NavMeshQuery* m_Query = nullptr;
    HeightmapSampler* m_Sampler = nullptr;
    bool m_SwapFailed = false;
    bool m_FailureReported = false;
    // The run-time form (or its failure) stands for the bytes last read from a file.
    bool m_BuiltFromStoredBytes = false;
};
