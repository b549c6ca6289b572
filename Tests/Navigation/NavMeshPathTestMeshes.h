#pragma once
// Meshes and helpers shared by the path and local query tests: rectangles by their extents, a loaded
// mesh with its query, path and corner runs, and the L-shaped corridor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Support/NavMeshTestTiles.h"

using namespace NavMeshTestTiles;

namespace NavMeshPathTestMeshes
{
struct PathQueryDeleter
{
    void operator()(NavMeshQuery* q) const { NavMeshQuery::Destroy(q); }
};

// A polygon over x in [x0, x1], z in [z0, z1], edges at x0, z1, x1, z0 with the given codes.
inline void Rect(NavMeshTileBuilder& b, float x0, float x1, float z0, float z1, uint16_t west, uint16_t north, uint16_t east,
    uint16_t south, uint8_t area = 0)
{
    const uint16_t v = (uint16_t)(b.vertices.size() / 3);
    b.AddVertex(x0, 0, z0);
    b.AddVertex(x0, 0, z1);
    b.AddVertex(x1, 0, z1);
    b.AddVertex(x1, 0, z0);
    b.polygons.push_back({{v, (uint16_t)(v + 1), (uint16_t)(v + 2), (uint16_t)(v + 3)}, {west, north, east, south},
        1u << area, area});
}

struct PathMesh
{
    std::vector<uint8_t> set;
    TiledNavMesh mesh;
    std::unique_ptr<NavMeshQuery, PathQueryDeleter> query;
    TileRef tile = 0;
    NavMeshLayerFilter filter;

    explicit PathMesh(const std::vector<NavMeshTileBuilder>& tiles, int nodes = 2048)
    {
        std::vector<NavMeshTileSetEntry> entries;
        for (size_t i = 0; i < tiles.size(); ++i)
            entries.push_back({(1u << 10) | ((uint32_t)i << 6), tiles[i].Build()});
        set = BuildNavMeshTileSet(GridParameters(16), entries);
        EXPECT_EQ(mesh.LoadTileSet(set.data(), set.size()), kNavMeshSuccess);
        query.reset(NavMeshQuery::Create(&mesh, nodes));
        tile = mesh.FindTileRef(tiles[0].x, tiles[0].y, tiles[0].layer);
    }

    NavMeshStatus Find(PolygonRef from, PolygonRef to, const float* a, const float* b, std::vector<PolygonRef>& path,
        int maxPath = 64)
    {
        query->InitPathSearch(from, to, a, b, &filter);
        query->ContinuePathSearch(1000, nullptr);
        path.assign((size_t)maxPath, 0);
        int count = 0;
        const NavMeshStatus status = query->FinishPathSearch(path.data(), &count, maxPath);
        path.resize((size_t)count);
        return status;
    }

    struct Corner
    {
        float x, y, z;
        uint8_t flags;
        PolygonRef ref;
    };
    NavMeshStatus Straighten(const float* a, const float* b, const std::vector<PolygonRef>& path, std::vector<Corner>& out,
        int max = 16)
    {
        std::vector<float> corners(3 * (size_t)max);
        std::vector<uint8_t> flags((size_t)max);
        std::vector<PolygonRef> refs((size_t)max);
        int count = 0;
        const NavMeshStatus status = query->StraightenPath(a, b, path.data(), (int)path.size(), corners.data(), flags.data(),
            refs.data(), &count, max);
        out.clear();
        for (int i = 0; i < count; ++i)
            out.push_back({corners[3 * i], corners[3 * i + 1], corners[3 * i + 2], flags[i], refs[i]});
        return status;
    }
};

inline void ExpectCorners(const std::vector<PathMesh::Corner>& got, const std::vector<PathMesh::Corner>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-5f);
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-5f);
        EXPECT_NEAR(got[i].z, expected[i].z, 1e-5f);
        EXPECT_EQ(got[i].flags, expected[i].flags);
        EXPECT_EQ(got[i].ref, expected[i].ref);
    }
}

// The L: an arm along x at z in [0, 2] (P0 [0, 4], P1 [4, 8], P2 [8, 10]) turning up along z at
// x in [8, 10] (P3 z [2, 6], P4 z [6, 10]). Its inner corner is (8, 2).
inline NavMeshTileBuilder LCorridor()
{
    NavMeshTileBuilder b;
    Rect(b, 0, 4, 0, 2, 0, 0, 2, 0);
    Rect(b, 4, 8, 0, 2, 1, 0, 3, 0);
    Rect(b, 8, 10, 0, 2, 2, 4, 0, 0);
    Rect(b, 8, 10, 2, 6, 0, 5, 0, 3);
    Rect(b, 8, 10, 6, 10, 0, 0, 0, 4);
    return b;
}
}

using namespace NavMeshPathTestMeshes;
