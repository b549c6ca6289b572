#pragma once
// Carving: obstacles cut their boxes, grown by the agent footprint, out of the baked mesh while the
// game runs. Every pass with a change restores each tile that any carving obstacle (or a left or
// moved one's old box) overlaps from the baked tile set and cuts it again, in record order.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

class NavMeshObstacle;
class TiledNavMesh;

struct CarveShape
{
    Matrix4x4f worldMatrix;
    Vector3f extents;
};

struct CarvingObstacle
{
    Matrix4x4f worldMatrix;
    Vector3f extents;
    Vector3f boundsMin;
    Vector3f boundsMax;
    NavMeshObstacle* owner;
};

struct CarvingBounds
{
    Vector3f min;
    Vector3f max;
};

class NavMeshCarving
{
public:
    void AddObstacle(NavMeshObstacle* obstacle, int& handle);
    void RemoveObstacle(int& handle);
    // On the scene's mesh; false when nothing was restored or rebuilt (or no mesh is there).
    bool Update();
    // On a given mesh and the baked tile set it was loaded from.
    bool UpdateMesh(TiledNavMesh& mesh, const uint8_t* bakedSet, size_t bakedSize);

    int GetObstacleCount() const { return (int)m_Obstacles.size(); }
    const CarvingObstacle& GetObstacle(int i) const { return m_Obstacles[i]; }
    const dynamic_array<CarvingBounds>& GetDirtyBounds() const { return m_DirtyBounds; }

private:
    void CollectChangedObstacles(dynamic_array<CarveShape>& shapes);
    bool RebuildAffectedTiles(TiledNavMesh& mesh, const uint8_t* bakedSet, size_t bakedSize);
    int ClassifyTile(const CarvingBounds& tileBox, dynamic_array<Matrix4x4f>& matrices, dynamic_array<Vector3f>& extents,
        dynamic_array<CarvingBounds>& bounds) const;
    void CollectObstaclesInBounds(const CarvingBounds& box, dynamic_array<Matrix4x4f>& matrices, dynamic_array<Vector3f>& extents,
        dynamic_array<CarvingBounds>& bounds) const;

    dynamic_array<CarvingObstacle> m_Obstacles;
    dynamic_array<CarvingBounds> m_DirtyBounds;
    bool m_ReportedFailedAdd = false;
    bool m_ReportedFailedReload = false;
};

// Cuts the given obstacles (world matrices, half extents, world bounds) out of the tile in slot,
// which must be the restored baked tile. A cut that cannot be written keeps it; a carved tile the
// mesh refuses is reported (once, through failureReported) and the baked tile reloaded instead.
void CarveNavMeshTile(TiledNavMesh& mesh, int slot, int count, const Matrix4x4f* matrices, const Vector3f* extents,
    const CarvingBounds* bounds, const uint8_t* bakedSet, size_t bakedSize, bool* failureReported);
