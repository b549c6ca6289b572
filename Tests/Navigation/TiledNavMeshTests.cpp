// The tiled mesh's slots, references, salts and position lookup on hand-made grids.
#include <gtest/gtest.h>

#include "Runtime/Navigation/TiledNavMesh.h"
#include "Support/NavMeshTestTiles.h"

using namespace NavMeshTestTiles;

namespace
{
// The set is local to the constructor and gone when it returns, while the mesh is used afterwards.
// This works because LoadTileSet leaves the mesh with tile data of its own.
struct LoadedGrid
{
    TiledNavMesh mesh;
    explicit LoadedGrid(int columns, int rows)
    {
        const std::vector<uint8_t> set = GridTileSet(columns, rows);
        EXPECT_EQ(mesh.LoadTileSet(set.data(), set.size()), kNavMeshSuccess);
    }
};
}

// The bucket counts here match a quarter of the tile count, with at least one bucket: 5 tiles give
// 1, 16 give 4 and 34 give 8. There are more tiles than buckets in each case, so the loop below
// also checks lookups among tiles that share a bucket.
TEST(TiledNavMesh, SlotAndBucketCountsFollowTheTileCount)
{
    struct Case
    {
        int columns, rows, buckets;
    } cases[] = {{5, 1, 1}, {16, 1, 4}, {4, 4, 4}, {3, 1, 1}, {17, 2, 8}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.columns * k.rows);
        LoadedGrid grid(k.columns, k.rows);
        EXPECT_EQ(grid.mesh.GetMaxTiles(), k.columns * k.rows);
        EXPECT_EQ(grid.mesh.GetPositionLookupSize(), k.buckets);
        EXPECT_EQ(grid.mesh.GetLoadedTileCount(), k.columns * k.rows);
        for (int ty = 0; ty < k.rows; ++ty)
            for (int tx = 0; tx < k.columns; ++tx)
            {
                const NavMeshTileSlot* slot = grid.mesh.GetTileAt(tx, ty, 0);
                // ASSERT stops the test here, before the header is read through a null slot.
                ASSERT_NE(slot, nullptr);
                EXPECT_EQ(slot->header->x, tx);
                EXPECT_EQ(slot->header->y, ty);
                // Looking up by position and resolving the reference must end at the same slot.
                EXPECT_EQ(grid.mesh.GetTileByRef(grid.mesh.FindTileRef(tx, ty, 0)), slot);
            }
        EXPECT_EQ(grid.mesh.GetTileAt(k.columns, 0, 0), nullptr);
        EXPECT_EQ(grid.mesh.GetTileAt(0, 0, 1), nullptr);
    }
}

// Tile and polygon counts are rounded up to whole bits, so 5 tiles need 3, and the salt gets what
// is left of 32, but no more than 31. With 11 and 11 bits the salt has 10 and is accepted; with 12
// and 11 it would have 9, and Init refuses.
TEST(TiledNavMesh, ReferenceBitsFromTheGridParameters)
{
    struct Case
    {
        int maxTiles, maxPolygons;
        int tileBits, polygonBits, saltBits;
        NavMeshStatus status;
    } cases[] = {
        {4, 64, 2, 6, 24, kNavMeshSuccess},
        {5, 64, 3, 6, 23, kNavMeshSuccess},
        {1, 1, 0, 0, 31, kNavMeshSuccess},
        {1 << 11, 1 << 11, 11, 11, 10, kNavMeshSuccess},
        {1 << 12, 1 << 11, 0, 0, 0, 0x80000008},
    };
    for (const Case& k : cases)
    {
        TiledNavMesh mesh;
        EXPECT_EQ(mesh.Init(GridParameters(k.maxTiles, k.maxPolygons), 1), k.status);
        // The bit counts in a refused row are placeholders and are not compared.
        if (k.status != kNavMeshSuccess)
            continue;
        EXPECT_EQ(mesh.GetTileBits(), k.tileBits);
        EXPECT_EQ(mesh.GetPolygonBits(), k.polygonBits);
        EXPECT_EQ(mesh.GetSaltBits(), k.saltBits);
    }
    // More slots than the tile bits name would spill into the salt.
    TiledNavMesh mesh;
    // Four tiles give two tile bits, which name slots 0 to 3, so a fifth slot has no number.
    EXPECT_EQ(mesh.Init(GridParameters(4), 5), 0x80000008u);
}

TEST(TiledNavMesh, ReferencesResolveAndTurnStaleOnRemove)
{
    LoadedGrid grid(2, 2);
    TiledNavMesh& mesh = grid.mesh;
    const TileRef tile = mesh.FindTileRef(1, 1, 0);
    // A tile reference has zero polygon bits, so a polygon's reference is made by adding its index
    // with an OR.
    const PolygonRef right = tile | 1;
    const NavMeshTileSlot* slot = nullptr;
    const NavMeshPolygon* polygon = nullptr;
    ASSERT_EQ(mesh.ResolvePolygon(right, &slot, &polygon), kNavMeshSuccess);
    EXPECT_EQ(polygon, &slot->polygons[1]);
    EXPECT_EQ(mesh.ResolvePolygon(tile | 2, &slot, &polygon), 0x80000008u); // beyond the polygons
    // Zero gets a different status from a reference that is out of range or stale.
    EXPECT_EQ(mesh.ResolvePolygon(0, &slot, &polygon), 0x80000000u);
    // The salt field zero: never valid.
    const uint32_t saltMask = ~0u << (mesh.GetTileBits() + mesh.GetPolygonBits());
    EXPECT_FALSE(mesh.IsPolygonRefValid(right & ~saltMask));
    EXPECT_EQ(mesh.GetTileByRef(tile & ~saltMask), nullptr);
    // A slot index beyond the slot count: three slots under two tile bits.
    LoadedGrid three(3, 1);
    // Three tiles still take two tile bits. Salt 1 with slot 2 is the last tile; slot 3 fits the
    // bits but has no slot behind it, so it must be refused before the slot array is read.
    EXPECT_TRUE(three.mesh.IsPolygonRefValid((1u << 8) | (2u << 6) | 1));
    EXPECT_FALSE(three.mesh.IsPolygonRefValid((1u << 8) | (3u << 6) | 1));
    EXPECT_EQ(three.mesh.GetTileByRef((1u << 8) | (3u << 6)), nullptr);

    // Values that cannot be results, so the checks below prove that RemoveTile writes both outputs
    // even when there is no block to hand back.
    unsigned char* data = (unsigned char*)1;
    int size = -1;
    ASSERT_EQ(mesh.RemoveTile(tile, &data, &size), kNavMeshSuccess);
    EXPECT_EQ(data, nullptr); // the mesh owned and freed it
    EXPECT_EQ(size, 0);
    EXPECT_EQ(mesh.GetLoadedTileCount(), 3);
    // The same reference resolved before the removal; the slot's salt has changed since, so it no
    // longer matches.
    EXPECT_EQ(mesh.ResolvePolygon(right, &slot, &polygon), 0x80000008u);
    EXPECT_EQ(mesh.GetTileByRef(tile), nullptr);
    EXPECT_EQ(mesh.GetTileAt(1, 1, 0), nullptr);
    // Stale and zero references are harmless.
    EXPECT_EQ(mesh.RemoveTile(tile, nullptr, nullptr), 0x80000008u);
    EXPECT_EQ(mesh.RemoveTile(0, nullptr, nullptr), 0x80000008u);
    EXPECT_EQ(mesh.GetLoadedTileCount(), 3);
}

TEST(TiledNavMesh, RemoveAndAddWithTheOldReferenceKeepsReferencesValid)
{
    LoadedGrid grid(2, 2);
    TiledNavMesh& mesh = grid.mesh;
    const TileRef tile = mesh.FindTileRef(0, 1, 0);
    ASSERT_EQ(mesh.RemoveTile(tile, nullptr, nullptr), kNavMeshSuccess);
    std::vector<uint8_t> data = GridTile(0, 1, 2, 2).Build();
    TileRef again = 0;
    // Passing the old reference puts the tile back in its slot with its old salt, which makes
    // polygon references kept from before the removal valid again. The flags of 0 leave the block
    // with the test.
    ASSERT_EQ(mesh.AddTile(data.data(), (int)data.size(), 0, tile, &again), kNavMeshSuccess);
    EXPECT_EQ(again, tile);
    EXPECT_TRUE(mesh.IsPolygonRefValid(tile | 1));
    // The slot is taken now: the same reference cannot place another tile.
    std::vector<uint8_t> other = GridTile(5, 5, 2, 2).Build();
    EXPECT_EQ(mesh.AddTile(other.data(), (int)other.size(), 0, tile, nullptr), 0x80000004u);
    // Not owned: handed back on removal.
    unsigned char* back = nullptr;
    int size = 0;
    ASSERT_EQ(mesh.RemoveTile(tile, &back, &size), kNavMeshSuccess);
    // The very same pointer comes back, so the caller can free or reuse the block; here it is
    // added again.
    EXPECT_EQ(back, data.data());
    EXPECT_EQ(size, (int)data.size());
    // Without the old reference the salt has moved on twice: old references stay stale.
    TileRef fresh = 0;
    ASSERT_EQ(mesh.AddTile(data.data(), (int)data.size(), 0, 0, &fresh), kNavMeshSuccess);
    EXPECT_NE(fresh, tile);
    EXPECT_FALSE(mesh.IsPolygonRefValid(tile | 1));
    EXPECT_TRUE(mesh.IsPolygonRefValid(fresh | 1));
    EXPECT_EQ(mesh.GetTileAt(0, 1, 0), mesh.GetTileByRef(fresh));
    // The block was declared after the grid and is destroyed before it, so the tile is taken out
    // while its data still exists.
    mesh.RemoveTile(fresh, nullptr, nullptr);
}

TEST(TiledNavMesh, DuplicatePositionFullMeshAndRequestedSlots)
{
    TiledNavMesh mesh;
    // Two slots under two tile bits: references can name slots 2 and 3, which do not exist.
    ASSERT_EQ(mesh.Init(GridParameters(4), 2), kNavMeshSuccess);
    // The copy has a buffer of its own, so the second add is refused for its position and not for
    // its pointer.
    std::vector<uint8_t> a = GridTile(0, 0, 2, 1).Build(), a2 = a, b = GridTile(1, 0, 2, 1).Build();
    std::vector<uint8_t> c = GridTile(2, 0, 3, 1).Build();
    ASSERT_EQ(mesh.AddTile(a.data(), (int)a.size(), 0, 0, nullptr), kNavMeshSuccess);
    EXPECT_EQ(mesh.AddTile(a2.data(), (int)a2.size(), 0, 0, nullptr), 0x80000000u);
    // A slot index beyond the slot count.
    EXPECT_EQ(mesh.AddTile(b.data(), (int)b.size(), 0, (1u << 8) | (3u << 6), nullptr), 0x80000004u);
    // The refused add above left nothing behind: the same block goes in now and takes the last
    // slot.
    ASSERT_EQ(mesh.AddTile(b.data(), (int)b.size(), 0, 0, nullptr), kNavMeshSuccess);
    EXPECT_EQ(mesh.AddTile(c.data(), (int)c.size(), 0, 0, nullptr), 0x80000004u); // no free slot
    EXPECT_EQ(mesh.GetLoadedTileCount(), 2);
}

TEST(TiledNavMesh, LayersShareAColumnAndNeighboursAreFoundBySide)
{
    TiledNavMesh mesh;
    ASSERT_EQ(mesh.Init(GridParameters(8), 8), kNavMeshSuccess);
    std::vector<std::vector<uint8_t>> blocks;
    const int tiles[][3] = {{1, 1, 0}, {1, 1, 1}, {1, 1, 2}, {2, 1, 0}, {0, 0, 0}, {2, 2, 0}, {1, 0, 0}};
    for (const auto& t : tiles)
    {
        // The layers are stacked 3 apart in height. The builder's layer has to be set by hand, or
        // the three tiles at (1, 1) would collide as duplicates.
        NavMeshTileBuilder b = GridTile(t[0], t[1], 3, 3, 3.0f * t[2]);
        b.layer = t[2];
        blocks.push_back(b.Build());
        ASSERT_EQ(mesh.AddTile(blocks.back().data(), (int)blocks.back().size(), 0, 0, nullptr), kNavMeshSuccess);
    }
    NavMeshTileSlot* found[4];
    EXPECT_EQ(mesh.GetTilesAt(1, 1, found, 4), 3);
    // The return value is the number written, so it stops at the room given although three layers
    // exist.
    EXPECT_EQ(mesh.GetTilesAt(1, 1, found, 2), 3 > 2 ? 2 : 3);
    for (int layer = 0; layer < 3; ++layer)
        EXPECT_EQ(mesh.GetTileAt(1, 1, layer)->header->layer, layer);
    // Sides go round in eighths from higher x: 0 is (+1, 0), 1 is (+1, +1), 2 is (0, +1), and so
    // on to 7 at (+1, -1). From (1, 1), side 5 therefore leads to (0, 0), and side 7 to (2, 0),
    // where no tile was added.
    struct Case
    {
        int side, count, x, y;
    } cases[] = {{0, 1, 2, 1}, {1, 1, 2, 2}, {2, 0, 0, 0}, {4, 0, 0, 0}, {5, 1, 0, 0}, {6, 1, 1, 0}, {7, 0, 0, 0}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.side);
        ASSERT_EQ(mesh.GetNeighbourTilesAt(1, 1, k.side, found, 4), k.count);
        // Without a neighbour the array entry is not filled for this side, so x and y in those
        // rows mean nothing.
        if (k.count)
        {
            EXPECT_EQ(found[0]->header->x, k.x);
            EXPECT_EQ(found[0]->header->y, k.y);
        }
    }
    // A stored tile at the edge of the coordinate range has no neighbour beyond it (the step
    // overflowed).
    EXPECT_EQ(mesh.GetNeighbourTilesAt(INT32_MIN, 1, 4, found, 4), 0);
    EXPECT_EQ(mesh.GetNeighbourTilesAt(INT32_MAX, INT32_MAX, 1, found, 4), 0);
    EXPECT_EQ(mesh.GetNeighbourTilesAt(5, INT32_MIN, 6, found, 4), 0);
}

TEST(TiledNavMesh, ReloadTileReplacesOneRecord)
{
    const std::vector<uint8_t> set = GridTileSet(2, 2);
    TiledNavMesh mesh;
    ASSERT_EQ(mesh.LoadTileSet(set.data(), set.size()), kNavMeshSuccess);
    const TileRef before = mesh.FindTileRef(1, 0, 0);
    ASSERT_EQ(mesh.ReloadTile(set.data(), set.size(), 1), kNavMeshSuccess);
    const TileRef after = mesh.FindTileRef(1, 0, 0);
    EXPECT_NE(after, 0u);
    EXPECT_NE(after, before); // the salt moved on
    // The reloaded tile is back in slot 1, so its new reference differs from the old one in the
    // salt alone.
    EXPECT_EQ(mesh.GetTileByRef(after), mesh.GetTile(1));
    EXPECT_EQ(mesh.GetLoadedTileCount(), 4);
    // The set has records 0 to 3, so 4 and -1 are the first indices outside it on either end.
    EXPECT_EQ(mesh.ReloadTile(set.data(), set.size(), 4), 0x80000000u);
    EXPECT_EQ(mesh.ReloadTile(set.data(), set.size(), -1), 0x80000000u);
    // A set cut inside the record asked for changes nothing.
    EXPECT_EQ(mesh.ReloadTile(set.data(), set.size() - 10, 3), 0x80000008u);
    EXPECT_EQ(mesh.GetLoadedTileCount(), 4);
    EXPECT_EQ(mesh.FindTileRef(1, 0, 0), after);
}

TEST(TiledNavMesh, EmptyRecordsAreSkippedOnLoad)
{
    // The second and third records name the same slot, 1. The empty one must not claim it, or the
    // third could not load.
    std::vector<NavMeshTileSetEntry> tiles = {{0, GridTile(0, 0, 2, 1).Build()}, {(1u << 8) | (1u << 6), {}},
        {(1u << 8) | (1u << 6), GridTile(1, 0, 2, 1).Build()}};
    TileGridParameters params = GridParameters(3);
    const std::vector<uint8_t> set = BuildNavMeshTileSet(params, tiles);
    TiledNavMesh mesh;
    ASSERT_EQ(mesh.LoadTileSet(set.data(), set.size()), kNavMeshSuccess);
    EXPECT_EQ(mesh.GetMaxTiles(), 3);
    EXPECT_EQ(mesh.GetLoadedTileCount(), 1); // the first record has reference 0, the second size 0
    // The tile keeps the reference stored in its record, salt 1 and slot 1, even though the
    // records before it were skipped.
    EXPECT_EQ(mesh.FindTileRef(1, 0, 0), (1u << 8) | (1u << 6));
}

TEST(TiledNavMesh, TileCoordinatesOfPositions)
{
    TiledNavMesh mesh;
    // With the origin at (-5, 100) and tiles 10 wide, x = 4.99 is 9.99 from the origin and falls
    // in column 0, while x = 5 begins column 1.
    TileGridParameters params = GridParameters(4);
    params.origin[0] = -5;
    params.origin[2] = 100;
    ASSERT_EQ(mesh.Init(params, 4), kNavMeshSuccess);
    // The quotient is rounded down, not toward zero: x = -5.01 gives -0.001 and so column -1.
    // Values far outside the integer range are clamped to its limits, since converting them
    // directly is undefined in C++.
    struct Case
    {
        float x, z;
        int tx, ty;
    } cases[] = {{-5, 100, 0, 0}, {4.99f, 109.99f, 0, 0}, {5, 110, 1, 1}, {-5.01f, 99, -1, -1}, {1e30f, -1e30f, INT32_MAX, INT32_MIN}};
    for (const Case& k : cases)
    {
        const float p[] = {k.x, 0, k.z};
        int tx, ty;
        mesh.ComputeTileCoordinates(p, &tx, &ty);
        EXPECT_EQ(tx, k.tx);
        EXPECT_EQ(ty, k.ty);
    }
}

TEST(TiledNavMesh, CreatedMeshStartsEmptyWithChangeStampOne)
{
    TiledNavMesh* mesh = CreateTiledNavMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->m_ChangeStamp, 1u);
    EXPECT_EQ(mesh->GetMaxTiles(), 0);
    // The mesh has no slots yet, so a reference with nonzero bits must be refused without reading
    // any.
    EXPECT_EQ(mesh->GetTileByRef(1u << 10), nullptr);
    const std::vector<uint8_t> set = GridTileSet(2, 1);
    // No call to Init comes first: LoadTileSet sets up the slots from the parameters stored in the
    // set.
    EXPECT_EQ(mesh->LoadTileSet(set.data(), set.size()), kNavMeshSuccess);
    DestroyTiledNavMesh(mesh);
    // Destroying null does nothing, so callers need no check of their own.
    DestroyTiledNavMesh(nullptr);
}
