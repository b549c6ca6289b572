/*
 * Keeps a list of obstacles and cuts their grown boxes out of the navigation mesh tile by tile. A
 * pass first refreshes the records of changed obstacles and notes their old boxes as dirty, then
 * visits the tile slots: a tile under an obstacle is restored and cut, one under only a dirty box
 * is just restored, and the rest stay as they are. Cutting always begins from a restored tile, so
 * cuts don't pile up from pass to pass. Handles are indexes into a list without gaps, and dirty
 * boxes gather between passes until a rebuild has used them.
 */
#include "Runtime/Navigation/NavMeshCarving.h"

#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Navigation/CarvePolygonSet.h"
#include "Runtime/Navigation/CarvedTileData.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshMemory.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace
{
// Compared with a squared length, so an axis shorter than about 0.0001 counts as zero.
const float kMinAxisLengthSq = 9.999999e-9f;
const float kAxisAlignedCos = 0.9848077f; // cos 10 degrees

// The strict overlap of the two boxes taken as centre and half size.
bool BoxesOverlap(const CarvingBounds& a, const CarvingBounds& b)
{
    // Boxes that only touch do not overlap: for 0 to 2 and 2 to 4 the centres are 2 apart and the
    // half sizes add up to 2, and 2 < 2 fails.
    for (int k = 0; k < 3; ++k)
    {
        const float ca = (a.min[k] + a.max[k]) * 0.5f, cb = (b.min[k] + b.max[k]) * 0.5f;
        const float ea = (a.max[k] - a.min[k]) * 0.5f, eb = (b.max[k] - b.min[k]) * 0.5f;
        if (!(std::fabs(ca - cb) < ea + eb))
            return false;
    }
    return true;
}

// Zero counts as positive. The choice has no effect on the planes, since that component is
// multiplied by zero in the dot product.
float SignOf(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

void LogCarveError(const char* text)
{
    LogMessage(text, 0, "", 0, LogMode::Error, 0, 0);
}

// The obstacle's box grown by the agent footprint (R outward in x and z, H downward), relative to
// the tile centre; false when the matrix has a zero-length axis.
bool BuildCarvingVolume(const Matrix4x4f& m, const Vector3f& e, const CarvingBounds& bounds, const Vector3f& centre, float R,
    float H, CarvingVolume& volume)
{
    volume.planes.clear();
    // Twelve is the most there can be: six faces of the box and two world planes for each of three
    // directions.
    volume.planes.reserve(12);
    const Vector3f t = m.GetPosition() - centre;
    Vector3f n[3];
    for (int a = 0; a < 3; ++a)
    {
        const Vector3f u(m.Get(0, a), m.Get(1, a), m.Get(2, a));
        const float lengthSq = Dot(u, u);
        if (lengthSq < kMinAxisLengthSq)
            return false;
        n[a] = u * (1.0f / std::sqrt(lengthSq));
    }
    for (int a = 0; a < 3; ++a)
    {
        // Not normalised, so that u times the half size gives the true half edge of a scaled box.
        const Vector3f u(m.Get(0, a), m.Get(1, a), m.Get(2, a));
        const Vector3f& na = n[a];
        // A point inside the volume gives a value of zero or less for each plane. Each face is
        // pushed out to the corner of the footprint its normal points to: for a half size of 0.5
        // and R of 0.5 along x, the planes stand at -1 and 1. In y only faces turned downward
        // move, by H, so ground up to H beneath the box is cut too and nothing above it.
        const Vector3f lo = t - u * e[a] + Vector3f(SignOf(-na.x) * R, std::fmin(SignOf(-na.y), 0.0f) * H, SignOf(-na.z) * R);
        const Vector3f hi = t + u * e[a] + Vector3f(SignOf(na.x) * R, std::fmin(SignOf(na.y), 0.0f) * H, SignOf(na.z) * R);
        volume.planes.push_back(CarvePlane{-na.x, -na.y, -na.z, Dot(na, lo)});
        volume.planes.push_back(CarvePlane{na.x, na.y, na.z, -Dot(na, hi)});
    }
    const Vector3f bmin = bounds.min - centre, bmax = bounds.max - centre;
    const float grow[3] = {R, H, R};
    // The pushed faces of a turned box reach too far out near its corners, so world-aligned planes
    // trim the volume to the grown world box. A direction that a box axis already follows within
    // 10 degrees needs none. A box turned 45 degrees about y has 0.707 in x and z, so it gets four
    // extra planes, ten in all.
    for (int w = 0; w < 3; ++w)
    {
        bool aligned = false;
        for (int a = 0; a < 3; ++a)
            aligned = aligned || std::fabs(n[a][w]) > kAxisAlignedCos;
        if (aligned)
            continue;
        // The normal is filled in by index below, which relies on nx, ny and nz lying next to each
        // other. The top plane in y is not grown, like the faces above.
        CarvePlane low = {0, 0, 0, bmin[w] - grow[w]};
        CarvePlane high = {0, 0, 0, -(bmax[w] + (w == 1 ? 0.0f : grow[w]))};
        (&low.nx)[w] = -1.0f;
        (&high.nx)[w] = 1.0f;
        volume.planes.push_back(low);
        volume.planes.push_back(high);
    }
    return true;
}
} // namespace

// The handle is the record's index. Its matrix, size and box are filled by the first pass in which
// the owner reports a change.
void NavMeshCarving::AddObstacle(NavMeshObstacle* obstacle, int& handle)
{
    handle = (int)m_Obstacles.size();
    CarvingObstacle record = {};
    record.owner = obstacle;
    m_Obstacles.push_back(record);
}

// Fills the gap with the last record to keep the list dense. With three obstacles, removing handle
// 0 moves record 2 to place 0, and its owner must be told, or it would later remove or read the
// wrong record.
void NavMeshCarving::RemoveObstacle(int& handle)
{
    if (handle < 0 || handle >= (int)m_Obstacles.size())
    {
        handle = -1;
        return;
    }
    // Has to happen before the record is overwritten: this box is the only trace of which tiles
    // must be restored.
    m_DirtyBounds.push_back(CarvingBounds{m_Obstacles[handle].boundsMin, m_Obstacles[handle].boundsMax});
    const int last = (int)m_Obstacles.size() - 1;
    if (handle != last)
    {
        m_Obstacles[handle] = m_Obstacles[last];
        m_Obstacles[handle].owner->SetCarvingHandle(handle);
    }
    m_Obstacles.resize_uninitialized((size_t)last);
    handle = -1;
}

bool NavMeshCarving::Update()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    if (settings == nullptr || settings->GetNavMeshInstanceID() == 0)
        return false;
    NavMesh* navMesh = settings->GetNavMesh();
    if (navMesh == nullptr || navMesh->GetTiledNavMesh() == nullptr)
        return false;
    const dynamic_array<uint8_t>& baked = navMesh->GetMeshData();
    return UpdateMesh(*navMesh->GetTiledNavMesh(), baked.data(), baked.size());
}

// Does nothing to the mesh when no obstacle changed and no dirty box waits from a removal.
bool NavMeshCarving::UpdateMesh(TiledNavMesh& mesh, const uint8_t* bakedSet, size_t bakedSize)
{
    dynamic_array<CarveShape> shapes(kMemTempAlloc);
    shapes.reserve(m_Obstacles.size());
    CollectChangedObstacles(shapes);
    if (shapes.empty() && m_DirtyBounds.empty())
        return false;
    return RebuildAffectedTiles(mesh, bakedSet, bakedSize);
}

void NavMeshCarving::CollectChangedObstacles(dynamic_array<CarveShape>& shapes)
{
    for (CarvingObstacle& record : m_Obstacles)
    {
        if (!record.owner->NeedsCarvingUpdate())
            continue;
        // The old box is saved before the new one replaces it, so the tiles the obstacle has left
        // get restored. The new place needs no dirty box, since ClassifyTile finds it through the
        // record itself.
        m_DirtyBounds.push_back(CarvingBounds{record.boundsMin, record.boundsMax});
        CarveShape shape;
        record.owner->GetCarveShape(shape);
        shapes.push_back(shape);
        record.worldMatrix = shape.worldMatrix;
        record.extents = shape.extents;
        AABB world;
        TransformAABBByCorners(AABB(Vector3f::zero, shape.extents), shape.worldMatrix, world);
        record.boundsMin = world.GetCenter() - world.GetExtent();
        record.boundsMax = world.GetCenter() + world.GetExtent();
    }
}

// Fills three parallel arrays, where one index means one obstacle. They are cleared first because
// the caller reuses them for each tile.
void NavMeshCarving::CollectObstaclesInBounds(const CarvingBounds& box, dynamic_array<Matrix4x4f>& matrices,
    dynamic_array<Vector3f>& extents, dynamic_array<CarvingBounds>& bounds) const
{
    matrices.clear();
    extents.clear();
    bounds.clear();
    for (const CarvingObstacle& record : m_Obstacles)
    {
        const CarvingBounds b = {record.boundsMin, record.boundsMax};
        if (!BoxesOverlap(b, box))
            continue;
        bounds.push_back(b);
        extents.push_back(record.extents);
        matrices.push_back(record.worldMatrix);
    }
}

// Returns 2 for a tile to restore and cut, 1 for one to restore only and 0 for one to leave alone.
// An obstacle wins over a dirty box, since cutting includes the restore.
int NavMeshCarving::ClassifyTile(const CarvingBounds& tileBox, dynamic_array<Matrix4x4f>& matrices,
    dynamic_array<Vector3f>& extents, dynamic_array<CarvingBounds>& bounds) const
{
    CollectObstaclesInBounds(tileBox, matrices, extents, bounds);
    if (!bounds.empty())
        return 2;
    for (const CarvingBounds& dirty : m_DirtyBounds)
        if (BoxesOverlap(dirty, tileBox))
            return 1;
    return 0;
}

bool NavMeshCarving::RebuildAffectedTiles(TiledNavMesh& mesh, const uint8_t* bakedSet, size_t bakedSize)
{
    dynamic_array<Matrix4x4f> matrices(kMemTempAlloc);
    dynamic_array<Vector3f> extents(kMemTempAlloc);
    dynamic_array<CarvingBounds> bounds(kMemTempAlloc);
    matrices.reserve(m_Obstacles.size());
    extents.reserve(m_Obstacles.size());
    bounds.reserve(m_Obstacles.size());
    int counted = 0;
    for (int i = 0; i < mesh.GetMaxTiles(); ++i)
    {
        const NavMeshTileHeader* h = mesh.GetTile(i)->header;
        if (h == nullptr)
            continue;
        // Stored obstacle boxes are not grown, so the tile is widened by the agent radius instead;
        // an obstacle just beyond the edge still takes a strip out of this tile.
        const float R = h->agentRadius;
        const CarvingBounds tileBox = {Vector3f(h->boundsMin[0] - R, h->boundsMin[1], h->boundsMin[2] - R),
            Vector3f(h->boundsMax[0] + R, h->boundsMax[1] + R, h->boundsMax[2] + R)};
        const int kind = ClassifyTile(tileBox, matrices, extents, bounds);
        if (kind == 0)
            continue;
        if (NavMeshFailed(mesh.ReloadTile(bakedSet, bakedSize, i)) && mesh.GetTile(i)->header == nullptr && !m_ReportedFailedReload)
        {
            // The baked set holds no tile for this slot any more (or a damaged one): say so once.
            LogCarveError("Navigation carving: a tile could not be restored from the baked tile set; its slot stays empty.");
            m_ReportedFailedReload = true;
        }
        ++counted;
        // The arrays still hold what ClassifyTile collected for this very tile.
        if (kind == 2)
            CarveNavMeshTile(mesh, i, (int)bounds.size(), matrices.data(), extents.data(), bounds.data(), bakedSet, bakedSize,
                &m_ReportedFailedAdd);
    }
    // Only after the last tile, because every tile is tested against these boxes.
    m_DirtyBounds.clear();
    return counted > 0;
}

void CarveNavMeshTile(TiledNavMesh& mesh, int slot, int count, const Matrix4x4f* matrices, const Vector3f* extents,
    const CarvingBounds* bounds, const uint8_t* bakedSet, size_t bakedSize, bool* failureReported)
{
    if (count == 0 || slot < 0 || slot >= mesh.GetMaxTiles())
        return;
    const NavMeshTileSlot* tile = mesh.GetTile(slot);
    if (tile->header == nullptr)
        return;
    const NavMeshTileHeader& h = *tile->header;
    // The volumes, the extracted polygons and the rebuilt data are all expressed relative to this
    // one point, so each step must be given the same centre.
    const Vector3f centre((h.boundsMin[0] + h.boundsMax[0]) * 0.5f, (h.boundsMin[1] + h.boundsMax[1]) * 0.5f,
        (h.boundsMin[2] + h.boundsMax[2]) * 0.5f);
    std::vector<CarvingVolume> volumes;
    volumes.reserve((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        CarvingVolume volume;
        // An obstacle with a flattened axis is skipped, so there may be fewer volumes than count.
        if (BuildCarvingVolume(matrices[i], extents[i], bounds[i], centre, h.agentRadius, h.agentHeight, volume))
            volumes.push_back(std::move(volume));
    }
    CarvePolygonSet set;
    if (!ExtractTilePolygons(tile, set, centre) || !set.CarveByVolumes(volumes.data(), (int)volumes.size()))
        return;
    set.Finalize();
    // Vertex indices are 16 bits and neighbour codes from 0x8000 name portals: a larger cut cannot
    // be written, and the restored tile stays.
    if (!set.FitsTileLimits(2 * h.offMeshLinkCount, h.offMeshLinkCount))
    {
        LogCarveError("Navigation carving: the cut tile has too many vertices or polygons to store; the tile stays uncut.");
        return;
    }
    int size = 0;
    unsigned char* data = BuildCarvedTileData(&size, set, tile, centre);
    if (data == nullptr)
        return;
    // Taken while the tile is still in its slot, then passed to AddTile so that the cut tile asks
    // for the same reference and place.
    const TileRef ref = mesh.EncodeTileRef(tile);
    mesh.RemoveTile(ref, nullptr, nullptr);
    // With kTileFreeData the mesh owns the data once it accepts it; after a refusal the buffer is
    // still ours and must be freed here.
    if (NavMeshFailed(mesh.AddTile(data, size, kTileFreeData, ref, nullptr)))
    {
        NavMeshFree(data);
        // The slot would stay empty and agents would lose the whole tile: put the baked one back.
        if (failureReported != nullptr && !*failureReported)
        {
            LogCarveError("Navigation carving: the mesh refused a cut tile; the uncut tile is used instead.");
            *failureReported = true;
        }
        mesh.ReloadTile(bakedSet, bakedSize, slot);
    }
}
