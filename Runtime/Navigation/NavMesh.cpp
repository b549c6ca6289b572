/*
 * Turns the asset's stored tile bytes into a runtime mesh, a query object and, where needed, a
 * height sampler, and answers navigation requests through them. Reading fixes the byte order, then
 * PostLoad or SetMeshData leads to Create, which drops the previous runtime objects and builds new
 * ones from m_MeshData. Edge, sample, ray and path requests first map their points to polygons
 * with FindNearestPolygon, which fails while no query exists, so an asset without usable data
 * reports misses. The sampler picks between detail triangles and terrain when a ground height is
 * wanted.
 */
#include "Runtime/Navigation/NavMesh.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSwapEndian.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"

KAVRA_IMPLEMENT_SERIALIZE(NavMesh)

void NavMeshHitRecord::SetMiss()
{
    // The infinite distance marks a true miss; an unobstructed Raycast also has hit 0 but leaves a
    // finite distance.
    position = Vector3f::infinityVec;
    normal = Vector3f::zero;
    distance = std::numeric_limits<float>::infinity();
    mask = 0;
    hit = 0;
}

// Takes the surface nearest in height to the probe, above or below it. For a probe at 5 with
// candidates 4.2 and 5.5 the result is 5.5, and on a tie the first one found stays. Without a
// candidate the output is left untouched.
bool HeightmapSampler::GetDetailHeight(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, const float* probe,
    float* height) const
{
    bool found = false;
    float best = 0.0f;
    auto consider = [&](const float* a, const float* b, const float* c) {
        float h;
        if (!HeightOnTriangle(probe, a, b, c, h))
            return;
        if (!found || std::fabs(h - probe[1]) < std::fabs(best - probe[1]))
            best = h;
        found = true;
    };
    const int vc = polygon->vertexCount;
    if (tile->header->flags & kNavMeshTileNoDetail)
    {
        // Without detail meshes every polygon is its own fan.
        const float* v0 = &tile->vertices[3 * polygon->vertices[0]];
        for (int k = 2; k < vc; ++k)
            consider(v0, &tile->vertices[3 * polygon->vertices[k - 1]], &tile->vertices[3 * polygon->vertices[k]]);
    }
    else
    {
        // The sub-mesh is found by the polygon's position in the array, so the pointer must point
        // into this tile's polygons and not at a copy.
        const NavMeshDetailSubMesh& sub = tile->detailMeshes[polygon - tile->polygons];
        for (int t = 0; t < sub.triangleCount; ++t)
        {
            const NavMeshDetailTriangle& tri = tile->detailTriangles[sub.triangleBase + t];
            const float* v[3];
            GetDetailTriangleVertices(tile, *polygon, sub, tri, v);
            consider(v[0], v[1], v[2]);
        }
    }
    if (found)
        *height = best;
    return found;
}

// Takes the highest terrain strictly below the probe: for a probe at 10 and terrains at 7, 9 and
// 12 that is 9. When none qualifies, the output holds the probe's own height and the result is
// false.
bool HeightmapSampler::GetTerrainHeight(const float* probe, float* height) const
{
    *height = probe[1];
    TerrainManagerInterface* terrain = GetTerrainManagerInterface();
    if (m_Heightmaps == nullptr || terrain == nullptr || m_Heightmaps->empty())
        return false;
    const Vector3f point(probe[0], probe[1], probe[2]);
    float best = -std::numeric_limits<float>::infinity();
    bool found = false;
    for (const HeightmapData& entry : *m_Heightmaps)
    {
        Object* data = entry.terrainData;
        float h = 0.0f;
        if (data == nullptr || !terrain->GetInterpolatedHeight(data, entry.position, point, h))
            continue;
        if (h < probe[1] && h > best)
        {
            best = h;
            found = true;
        }
    }
    if (found)
        *height = best;
    return found;
}

NavMeshStatus HeightmapSampler::GetPolygonHeight(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon,
    const float* position, float* height) const
{
    // Raising the probe lets ground slightly above the position count as below it. With a raise of
    // 0.42, terrain 0.3 above the position is accepted and terrain 0.5 above is not.
    const float probe[3] = {position[0], position[1] + m_ProbeRaise, position[2]};
    float detail = 0.0f, ground = 0.0f;
    const bool hasDetail = GetDetailHeight(tile, polygon, probe, &detail);
    const bool hasGround = GetTerrainHeight(probe, &ground);
    float result = position[1];
    // Both distances are measured from the raised probe, not from the position, and a tie goes to
    // the terrain.
    if (hasDetail && hasGround)
        result = std::fabs(detail - probe[1]) < std::fabs(ground - probe[1]) ? detail : ground;
    else if (hasDetail)
        result = detail;
    else if (hasGround)
        result = ground;
    // The height is written on failure too, and is then the position's own y.
    if (height)
        *height = result;
    return hasDetail || hasGround ? kNavMeshSuccess : kNavMeshFailure;
}

NavMesh::NavMesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_QueryExtents(1.0f, 1.0f, 1.0f)
{
}

NavMesh::~NavMesh()
{
    ReleaseRuntimeData();
}

// The reader type is chosen at compile time, so other transfers leave the state flags alone.
// DirectReaderSwapped data is always converted, ConvertingReader data only if the reader says its
// byte order differs.
template<class TransferFunction>
void NavMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MeshData, "m_MeshData");
    transfer.Align();
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
    // New bytes from a file: their conversion and their first build are reported afresh.
    if constexpr (std::is_same_v<TransferFunction, DirectReader>)
        m_SwapFailed = m_FailureReported = m_BuiltFromStoredBytes = false;
    else if constexpr (std::is_same_v<TransferFunction, DirectReaderSwapped>)
    {
        // The reset has to precede the conversion, which only ever raises m_SwapFailed; clearing
        // it afterwards would let unconverted bytes through to the loader.
        m_SwapFailed = m_FailureReported = m_BuiltFromStoredBytes = false;
        ConvertSwappedMeshData();
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
    {
        m_SwapFailed = m_FailureReported = m_BuiltFromStoredBytes = false;
        if (transfer.ConvertEndianess())
            ConvertSwappedMeshData();
    }
}

void NavMesh::ConvertSwappedMeshData()
{
    if (m_MeshData.empty())
        return;
    // The conversion writes in place: bytes borrowed from a resource image are copied first.
    if (!m_MeshData.owns_data())
    {
        // After the swap the member owns its bytes, and the borrowed view goes away with the local
        // array.
        dynamic_array<uint8_t> copy(kMemDynamicArray);
        copy.assign(m_MeshData.begin(), m_MeshData.end());
        m_MeshData.swap(copy);
    }
    if (!dtNavMeshSetSwapEndian(&m_MeshData[0], m_MeshData.size()))
    {
        ErrorString("!dtNavMeshSetSwapEndian (&data[0], data.size ())");
        // Bytes in the other order must never reach the loader.
        m_SwapFailed = true;
    }
}

void NavMesh::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // Level managers wake before assets: when the settings already built these bytes, a second
    // build would unbind the crowd and let every agent join it again.
    if (m_BuiltFromStoredBytes)
        return;
    Create();
}

// Order matters here: the manager is told while the mesh still exists, the query goes before the
// mesh it was created on, and the sampler goes last because the query was given a pointer to it.
void NavMesh::ReleaseRuntimeData()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->OnNavMeshCleanup(m_Mesh);
    if (m_Query != nullptr)
        NavMeshQuery::Destroy(m_Query);
    m_Query = nullptr;
    if (m_Mesh != nullptr)
        DestroyTiledNavMesh(m_Mesh);
    m_Mesh = nullptr;
    if (m_Sampler != nullptr)
        KAVRA_DELETE(m_Sampler, kMemNavigation);
}

// The bytes are copied before the old array is replaced, so the caller may pass a range of the
// current data. No byte order conversion happens here: the input must already be in native order.
void NavMesh::SetMeshData(const uint8_t* bytes, size_t size)
{
    dynamic_array<uint8_t> copy(kMemDynamicArray);
    copy.assign(bytes, bytes + size);
    m_MeshData.swap(copy);
    m_SwapFailed = m_FailureReported = false;
    Create();
}

// The level's settings build the mesh again after the asset's own post-load: the same bytes are
// reported once.
void NavMesh::ReportCreateFailure()
{
    // The flag silences only a repeated message. The release below runs on every failure, so a
    // half-built mesh is not left behind.
    if (!m_FailureReported)
        ErrorString("Creating NavMesh failed");
    m_FailureReported = true;
    ReleaseRuntimeData();
}

void NavMesh::Create()
{
    // Level managers wake before assets: the settings may have handed over the form this asset's
    // own post-load now rebuilds. The manager then gets the new form in its place.
    NavMeshManager* manager = GetNavMeshManager();
    // This has to be read before the build, which destroys m_Mesh and makes the manager clean up
    // after it.
    const bool wasBound = manager != nullptr && m_Mesh != nullptr && manager->GetBoundNavMesh() == m_Mesh;
    // Set before the outcome is known, so PostLoad does not retry bytes that have already failed
    // either.
    m_BuiltFromStoredBytes = true;
    if (!BuildRuntimeData() || !wasBound || manager != GetNavMeshManager())
        return;
    manager->LoadNavMesh(m_Mesh, m_Sampler);
}

// True means that both mesh and query exist. On each false return the runtime objects have been
// released, either by the call at the top or on the failing path itself.
bool NavMesh::BuildRuntimeData()
{
    ReleaseRuntimeData();
    // A failed conversion was reported when it was read.
    if (m_MeshData.empty() || m_SwapFailed)
        return false;
    m_Mesh = CreateTiledNavMesh();
    if (m_Mesh == nullptr || NavMeshFailed(m_Mesh->LoadTileSet(m_MeshData.data(), m_MeshData.size())))
    {
        ReportCreateFailure();
        return false;
    }
    // A tile set that loads but holds no tile is not an error, so it is dropped without a message.
    if (m_Mesh->GetLoadedTileCount() == 0)
    {
        ReleaseRuntimeData();
        return false;
    }
    m_Query = NavMeshQuery::Create(m_Mesh, kQueryNodes);
    if (m_Query == nullptr)
    {
        ReportCreateFailure();
        return false;
    }
    // The first slot speaks for the whole mesh: its agent size and detail flag set the search
    // extents and the height source. If that slot is empty, the default extents stay and no height
    // provider is set.
    const NavMeshTileHeader* header = m_Mesh->GetTile(0)->header;
    if (header == nullptr)
    {
        m_QueryExtents = Vector3f(1.0f, 1.0f, 1.0f);
        return true;
    }
    m_QueryExtents = Vector3f(header->agentRadius, header->agentHeight, header->agentRadius);
    // With detail triangles and no heightmaps the query can take heights by itself. A sampler is
    // needed as soon as the detail is absent or there is terrain to compare with.
    if ((header->flags & kNavMeshTileNoDetail) == 0 && m_Heightmaps.empty())
    {
        if (m_Sampler != nullptr)
            KAVRA_DELETE(m_Sampler, kMemNavigation);
        m_Query->SetHeightProvider(nullptr);
        return true;
    }
    // The sampler receives the address of m_Heightmaps, not a copy, so it must not outlive this
    // object. The second argument is five percent over the agent's climb: 0.4 gives 0.42.
    if (m_Sampler == nullptr)
        m_Sampler = KAVRA_NEW(HeightmapSampler, kMemNavigation)(&m_Heightmaps, header->agentClimb * 1.05f);
    m_Query->SetHeightProvider(m_Sampler);
    return true;
}

// The status of the lookup is ignored; a non-zero reference is the only sign of success. It is
// therefore cleared first, and the nearest point means something only when the result is true.
bool NavMesh::FindNearestPolygon(const Vector3f& center, const Vector3f& extents, const NavMeshLayerFilter& filter,
    PolygonRef* ref, Vector3f* nearest) const
{
    *ref = 0;
    if (m_Query == nullptr)
        return false;
    m_Query->LocateNearestPolygon(center.GetPtr(), extents.GetPtr(), &filter, ref, nearest->GetPtr());
    return *ref != 0;
}

bool NavMesh::FindClosestEdge(NavMeshHitRecord* hit, const Vector3f& source, const NavMeshLayerFilter& filter) const
{
    PolygonRef ref = 0;
    Vector3f nearest;
    if (FindNearestPolygon(source, m_QueryExtents, filter, &ref, &nearest))
    {
        uint32_t mask = 0;
        if (!NavMeshFailed(m_Query->FindClosestEdge(ref, source.GetPtr(), &filter, &mask, hit->normal.GetPtr(),
                hit->position.GetPtr())))
        {
            hit->mask = (int32_t)mask;
            // Measured from the caller's point in all three axes, so a source hovering above the
            // mesh adds its height to the distance.
            hit->distance = Magnitude(hit->position - source);
            hit->hit = 1;
            return true;
        }
    }
    // A failed edge search may come after parts of the record were handed out for writing, so
    // every field is reset here.
    hit->SetMiss();
    return false;
}

bool NavMesh::SamplePosition(NavMeshHitRecord* hit, const Vector3f& source, const NavMeshLayerFilter& filter,
    float maxDistance) const
{
    PolygonRef ref = 0;
    Vector3f nearest;
    if (FindNearestPolygon(source, Vector3f(maxDistance, maxDistance, maxDistance), filter, &ref, &nearest))
    {
        const float distance = Magnitude(nearest - source);
        // The search region is a box, whose corners lie beyond maxDistance. With a limit of 1, a
        // point offset by 0.8 in both x and z fits the box but is about 1.13 away and is refused.
        if (distance <= maxDistance)
        {
            hit->position = nearest;
            hit->distance = distance;
            hit->mask = (int32_t)m_Query->GetPolygonFlags(ref);
            hit->hit = 1;
            hit->normal = Vector3f::zero;
            return true;
        }
    }
    hit->SetMiss();
    return false;
}

// True means the ray was blocked. False covers both a clear ray and a source off the mesh; only
// the latter has an infinite distance.
bool NavMesh::Raycast(NavMeshHitRecord* hit, const Vector3f& source, const Vector3f& target,
    const NavMeshLayerFilter& filter) const
{
    PolygonRef ref = 0;
    Vector3f start;
    float t = 0.0f, height = 0.0f;
    uint32_t mask = 0;
    Vector3f normal = Vector3f::zero;
    if (!FindNearestPolygon(source, m_QueryExtents, filter, &ref, &start) ||
        NavMeshFailed(m_Query->Raycast(ref, start.GetPtr(), target.GetPtr(), &filter, &t, normal.GetPtr(), &mask, nullptr, &height)))
    {
        hit->SetMiss();
        return false;
    }
    // t is the fraction of the way from the snapped start to the target: from x 0 to x 10, t 0.25
    // puts the hit at 2.5. A value of 1 or more means the target was reached.
    if (t < 1.0f)
    {
        hit->hit = 1;
        hit->mask = (int32_t)mask;
        hit->position = start + (target - start) * t;
    }
    else
    {
        hit->hit = 0;
        hit->mask = 0;
        hit->position = target;
    }
    // The straight line's y can leave the ground, so the height reported by the query replaces it
    // before the distance is taken.
    hit->position.y = height;
    hit->distance = Magnitude(hit->position - source);
    hit->normal = normal;
    return hit->hit != 0;
}

// Returns the number of polygons in the path. If either end is off the mesh, the result is 0 and
// the record is left as it was, so its status must not be read in that case.
int NavMesh::CalculatePath(NavMeshPathRecord* path, const Vector3f& source, const Vector3f& target,
    const NavMeshLayerFilter& filter) const
{
    PolygonRef targetRef = 0, sourceRef = 0;
    Vector3f targetPoint, sourcePoint;
    if (!FindNearestPolygon(target, m_QueryExtents, filter, &targetRef, &targetPoint) ||
        !FindNearestPolygon(source, m_QueryExtents, filter, &sourceRef, &sourcePoint))
        return 0;
    // The caller's filter is const, so a copy takes the project's layer costs. They override the
    // costs in the filter; without a layer manager the filter's own stay in force.
    NavMeshLayerFilter costs = filter;
    if (NavMeshLayers* layers = GetNavMeshLayers())
        for (int i = 0; i < NavMeshLayerFilter::kLayerCount; ++i)
            costs.layerCosts[i] = layers->GetLayerCost((unsigned)i);
    int count = 0;
    NavMeshStatus status = m_Query->InitPathSearch(sourceRef, targetRef, sourcePoint.GetPtr(), targetPoint.GetPtr(), &costs);
    if (!NavMeshFailed(status))
    {
        status = m_Query->ContinuePathSearch(65535, nullptr);
        if (!NavMeshFailed(status))
            status = m_Query->FinishPathSearch(path->polygons, &count, NavMeshPathRecord::kMaxPolygons);
    }
    path->changeStamp = m_Mesh->m_ChangeStamp;
    path->polygonCount = count;
    path->start = sourcePoint;
    path->end = targetPoint;
    if (NavMeshFailed(status) || count == 0)
    {
        path->status = NavMeshPathRecord::kInvalid;
        return 0;
    }
    // The last polygon reached does not hold the target, so the end moves to that polygon's
    // closest point. The check above guarantees that count - 1 is a valid index.
    if (status & kNavMeshPartialResult)
    {
        if (NavMeshFailed(m_Query->ClosestPointToPolygon(path->polygons[count - 1], targetPoint.GetPtr(), path->end.GetPtr())))
        {
            path->status = NavMeshPathRecord::kInvalid;
            return 0;
        }
        path->status = NavMeshPathRecord::kPartial;
        return count;
    }
    path->status = NavMeshPathRecord::kComplete;
    return count;
}

// The corners array must have room for maxCorners points. The status is compared for equality, so
// a result carrying any additional status bit also gives 0.
int NavMesh::CalculatePathCorners(Vector3f* corners, int maxCorners, const NavMeshPathRecord& path) const
{
    if (m_Query == nullptr)
        return 0;
    int count = 0;
    const NavMeshStatus status = m_Query->StraightenPath(path.start.GetPtr(), path.end.GetPtr(), path.polygons,
        path.polygonCount, corners->GetPtr(), nullptr, nullptr, &count, maxCorners);
    return status == kNavMeshSuccess ? count : 0;
}

// Each polygon gets its own run of vertices, with nothing shared between neighbours, and layers
// holds one entry per triangle, a third of the index count. The lists are cleared first, so an
// unbuilt mesh yields empty ones.
void NavMesh::Triangulate(NavMeshTriangulation* out) const
{
    out->layers.clear();
    out->indices.clear();
    out->vertices.clear();
    if (m_Mesh == nullptr || m_Query == nullptr || m_Mesh->GetLoadedTileCount() == 0)
        return;
    // Every slot: after removals the loaded tiles need not fill the first ones.
    for (int slotIndex = 0; slotIndex < m_Mesh->GetMaxTiles(); ++slotIndex)
    {
        const NavMeshTileSlot* tile = m_Mesh->GetTile(slotIndex);
        if (tile->header == nullptr)
            continue;
        const TileRef base = m_Mesh->EncodeTileRef(tile);
        for (int p = 0; p < tile->header->polygonCount; ++p)
        {
            const NavMeshPolygon& polygon = tile->polygons[p];
            if (polygon.GetKind() == kPolygonKindOffMeshLink || polygon.vertexCount < 3)
                continue;
            const int first = (int)out->vertices.size();
            for (int k = 0; k < polygon.vertexCount; ++k)
            {
                Vector3f v(&tile->vertices[3 * polygon.vertices[k]]);
                // The stored y remains as the fallback when no height can be found.
                float h = v.y;
                if (!NavMeshFailed(m_Query->GetPolygonHeight(base | (PolygonRef)p, v.GetPtr(), &h)))
                    v.y = h;
                out->vertices.push_back(v);
            }
            // A fan around the polygon's first vertex: a quad whose run starts at 8 gives 8 9 10
            // and 8 10 11.
            for (int k = 1; k + 1 < polygon.vertexCount; ++k)
            {
                out->indices.push_back(first);
                out->indices.push_back(first + k);
                out->indices.push_back(first + k + 1);
                out->layers.push_back(polygon.GetArea());
            }
        }
    }
}
