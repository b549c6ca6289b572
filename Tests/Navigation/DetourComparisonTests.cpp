// The same polygons as our tiles and as Detour tiles (dtCreateNavMeshData), asked the same seeded
// questions: nearest points, heights, ray-cast hit fractions and the corners of a given corridor
// must agree within 1e-5. Detour is only a reference here; nothing of the engine links it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "Support/NavMeshDetourTwins.h"

namespace
{
using namespace NavMeshDetourTwins;
const int kTiles = 3;
const int kQuads = 4;
const float kQuad = 2.5f;

void ExpectNear3(const float* a, const float* b, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << i;
}
}

TEST(DetourComparison, NearestPointsAndHeights)
{
    // Nearest points on the flat mesh: Detour ranks a polygon under the centre by the height above
    // it less the climb and others by their detail edges in 3D, the mesh here by the 3D distance to
    // the closest point in x-z; on flat ground both come to the same point. Heights on the sloped one.
    TwinShape flatShape;
    flatShape.flat = true;
    Meshes flat(flatShape), sloped;
    ASSERT_TRUE(flat.ok && sloped.ok);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> across(-3.0f, kTiles * kQuads * kQuad + 3.0f);
    const NavMeshLayerFilter filter;
    dtQueryFilter detourFilter;
    const float extents[] = {4, 3, 4};
    int compared = 0;
    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        const float center[] = {across(random), 1.0f, across(random)};
        PolygonRef ref;
        float nearest[3];
        flat.query->LocateNearestPolygon(center, extents, &filter, &ref, nearest);
        dtPolyRef detourRef = 0;
        float detourNearest[3];
        ASSERT_TRUE(dtStatusSucceed(flat.detourQuery->findNearestPoly(center, extents, &detourFilter, &detourRef, detourNearest)));
        ASSERT_EQ(ref != 0, detourRef != 0);
        if (ref)
        {
            ExpectNear3(nearest, detourNearest, 1e-5f);
            ++compared;
        }
        const float over[] = {std::fmin(std::fmax(center[0], 0.01f), 29.99f), 0, std::fmin(std::fmax(center[2], 0.01f), 29.99f)};
        const int gx = (int)(over[0] / kQuad), gz = (int)(over[2] / kQuad);
        const PolygonRef overRef =
            sloped.ours.FindTileRef(gx / kQuads, gz / kQuads, 0) | (PolygonRef)((gz % kQuads) * kQuads + gx % kQuads);
        float h = 0, detourH = 0;
        ASSERT_EQ(sloped.query->GetPolygonHeight(overRef, over, &h), kNavMeshSuccess);
        ASSERT_TRUE(dtStatusSucceed(sloped.detourQuery->getPolyHeight(sloped.ToDetour(overRef), over, &detourH)));
        EXPECT_NEAR(h, detourH, 1e-5f);
    }
    EXPECT_GT(compared, 700);
}

TEST(DetourComparison, RayCastHitFractions)
{
    Meshes m;
    ASSERT_TRUE(m.ok);
    std::mt19937 random(99);
    std::uniform_real_distribution<float> inside(0.2f, kTiles * kQuads * kQuad - 0.2f), beyond(-8.0f, 38.0f);
    const NavMeshLayerFilter filter;
    dtQueryFilter detourFilter;
    const float extents[] = {1, 3, 1};
    int hits = 0;
    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        const float probe[] = {inside(random), 1, inside(random)};
        PolygonRef ref;
        float start[3];
        m.query->LocateNearestPolygon(probe, extents, &filter, &ref, start);
        ASSERT_NE(ref, 0u);
        const float end[] = {beyond(random), start[1], beyond(random)};
        float detourT = -1, detourNormal[3];
        dtPolyRef visited[256];
        int visitedCount = 0;
        ASSERT_TRUE(dtStatusSucceed(m.detourQuery->raycast(m.ToDetour(ref), start, end, &detourFilter, &detourT, detourNormal,
            visited, &visitedCount, 256)));
        float t = -1, normal[3], hit[3];
        PolygonRef ours[256];
        int oursCount = 0;
        ASSERT_EQ(m.query->RaycastCorridor(ref, start, end, &filter, &t, hit, normal, ours, &oursCount, 256), kNavMeshSuccess);
        float walkT = -1, walkNormal[3];
        uint32_t flags;
        ASSERT_EQ(m.query->Raycast(ref, start, end, &filter, &walkT, walkNormal, &flags, nullptr, nullptr), kNavMeshSuccess);
        if (detourT == FLT_MAX)
        {
            EXPECT_EQ(t, FLT_MAX);
            EXPECT_EQ(walkT, 1.0f);
            continue;
        }
        ++hits;
        EXPECT_NEAR(t, detourT, 1e-5f);
        EXPECT_NEAR(walkT, detourT, 1e-5f);
        ExpectNear3(normal, detourNormal, 1e-5f);
        EXPECT_EQ(oursCount, visitedCount);
    }
    EXPECT_GT(hits, 300);
}

TEST(DetourComparison, CornersOfAGivenCorridor)
{
    Meshes m;
    ASSERT_TRUE(m.ok);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> inside(0.2f, kTiles * kQuads * kQuad - 0.2f);
    const NavMeshLayerFilter filter;
    const float extents[] = {1, 3, 1};
    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        const float a[] = {inside(random), 1, inside(random)}, b[] = {inside(random), 1, inside(random)};
        PolygonRef startRef, endRef;
        float start[3], end[3];
        m.query->LocateNearestPolygon(a, extents, &filter, &startRef, start);
        m.query->LocateNearestPolygon(b, extents, &filter, &endRef, end);
        ASSERT_TRUE(startRef && endRef);
        m.query->InitPathSearch(startRef, endRef, start, end, &filter);
        m.query->ContinuePathSearch(4096, nullptr);
        PolygonRef path[128];
        int count = 0;
        ASSERT_FALSE(NavMeshFailed(m.query->FinishPathSearch(path, &count, 128)));
        dtPolyRef detourPath[128];
        for (int k = 0; k < count; ++k)
            detourPath[k] = m.ToDetour(path[k]);
        float corners[3 * 64], detourCorners[3 * 64];
        uint8_t flags[64];
        unsigned char detourFlags[64];
        int n = 0, detourN = 0;
        ASSERT_FALSE(NavMeshFailed(m.query->StraightenPath(start, end, path, count, corners, flags, nullptr, &n, 64)));
        ASSERT_TRUE(dtStatusSucceed(m.detourQuery->findStraightPath(start, end, detourPath, count, detourCorners, detourFlags,
            nullptr, &detourN, 64)));
        ASSERT_EQ(n, detourN);
        for (int k = 0; k < n; ++k)
        {
            ExpectNear3(&corners[3 * k], &detourCorners[3 * k], 1e-5f);
            EXPECT_EQ(flags[k] & 3, detourFlags[k] & 3) << k;
        }
    }
}

// Between a point and one in its own polygon or an edge neighbour the corridor is unique, so both
// searches must return the same polygons (elsewhere they place their search nodes differently and
// may pick another of several equally short corridors).
TEST(DetourComparison, PolygonPathsWhereTheCorridorIsUnique)
{
    Meshes m;
    ASSERT_TRUE(m.ok);
    std::mt19937 random(11);
    const float size = kTiles * kQuads * kQuad;
    std::uniform_real_distribution<float> inside(0.2f, size - 0.2f), step(-kQuad, kQuad);
    std::uniform_int_distribution<int> axis(0, 1);
    const NavMeshLayerFilter filter;
    dtQueryFilter detourFilter;
    const float extents[] = {1, 3, 1};
    int compared = 0;
    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        const float a[] = {inside(random), 1, inside(random)};
        // One step along one axis: the same quad or its neighbour across one edge.
        float b[] = {a[0], 1, a[2]};
        b[axis(random) == 0 ? 0 : 2] += step(random);
        if (b[0] < 0.2f || b[0] > size - 0.2f || b[2] < 0.2f || b[2] > size - 0.2f)
            continue;
        PolygonRef startRef, endRef;
        float start[3], end[3];
        m.query->LocateNearestPolygon(a, extents, &filter, &startRef, start);
        m.query->LocateNearestPolygon(b, extents, &filter, &endRef, end);
        ASSERT_TRUE(startRef && endRef);
        m.query->InitPathSearch(startRef, endRef, start, end, &filter);
        m.query->ContinuePathSearch(4096, nullptr);
        PolygonRef path[16];
        int count = 0;
        ASSERT_FALSE(NavMeshFailed(m.query->FinishPathSearch(path, &count, 16)));
        dtPolyRef detourPath[16];
        int detourCount = 0;
        ASSERT_TRUE(dtStatusSucceed(m.detourQuery->findPath(m.ToDetour(startRef), m.ToDetour(endRef), start, end,
                                                            &detourFilter, detourPath, &detourCount, 16)));
        // On the sloped grid the nearest polygon to b may lie further away: then the corridor
        // need not be unique.
        if (count > 2)
            continue;
        ASSERT_EQ(count, detourCount);
        for (int k = 0; k < count; ++k)
            EXPECT_EQ(m.ToDetour(path[k]), detourPath[k]) << k;
        ++compared;
    }
    EXPECT_GT(compared, 700);
}
