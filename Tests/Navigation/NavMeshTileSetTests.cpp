// Tile sets written by the data writer: the byte-order conversion and loading, with the status of
// every refusal.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Navigation/NavMeshSwapEndian.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Support/LogCapture.h"
#include "Support/NavMeshTestTiles.h"

using namespace NavMeshTestTiles;

namespace
{
// Offsets into a set are built from these sizes: the set header comes first, then for each tile a
// record header followed by its block.
const size_t kSetHeader = sizeof(NavMeshTileSetHeader);
const size_t kRecordHeader = sizeof(NavMeshTileSetRecord);

// Overwrites one field in the host's byte order. It copies with memcpy because an offset need not
// be aligned for T. There is no bounds check: offset plus the size of T must lie within the bytes.
template<class T>
void Poke(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    memcpy(bytes.data() + offset, &value, sizeof(T));
}

}

TEST(NavMeshTileSet, ConversionIsItsOwnInverseAndMatchesTheWrittenTwin)
{
    for (int tiles : {1, 4})
    {
        SCOPED_TRACE(tiles);
        const std::vector<uint8_t> native = GridTileSetWithRefs(tiles, 1, 6, 4);
        // The twin is written in the other byte order directly. A field left out of the conversion
        // would survive a round trip unnoticed, but it differs from the twin after the first call.
        const std::vector<uint8_t> twin = GridTileSetWithRefs(tiles, 1, 6, 4, true);
        std::vector<uint8_t> bytes = native;
        ASSERT_TRUE(dtNavMeshSetSwapEndian(bytes.data(), bytes.size()));
        EXPECT_EQ(bytes, twin);
        // The second call starts from foreign bytes, so the conversion has to read sizes and
        // counts correctly in either order.
        ASSERT_TRUE(dtNavMeshSetSwapEndian(bytes.data(), bytes.size()));
        EXPECT_EQ(bytes, native);
    }
}

TEST(NavMeshTileSet, EmptySetConvertsAndLoadsWithoutSlots)
{
    std::vector<uint8_t> bytes = BuildNavMeshTileSet(GridParameters(4), {});
    const std::vector<uint8_t> original = bytes;
    ASSERT_TRUE(dtNavMeshSetSwapEndian(bytes.data(), bytes.size()));
    // Even without tiles the set header is converted, so the bytes must differ.
    EXPECT_NE(bytes, original);
    // Loading needs the host's byte order, so the set is turned back first.
    ASSERT_TRUE(dtNavMeshSetSwapEndian(bytes.data(), bytes.size()));
    TiledNavMesh mesh;
    EXPECT_EQ(mesh.LoadTileSet(bytes.data(), bytes.size()), kNavMeshSuccess);
    // The slots follow the tiles in the set and not the 4 in the grid parameters. Lookups on a
    // mesh without slots must still answer with null and false.
    EXPECT_EQ(mesh.GetMaxTiles(), 0);
    EXPECT_EQ(mesh.GetTileAt(0, 0, 0), nullptr);
    EXPECT_FALSE(mesh.IsPolygonRefValid(1u << 10));
}

TEST(NavMeshTileSet, FailingConversionChangesNothing)
{
    const std::vector<uint8_t> good = GridTileSet(2, 1);
    const size_t firstBlock = kSetHeader + kRecordHeader;
    // Blocks follow one another without a gap, so the second record starts right after the first
    // tile's bytes.
    const size_t secondRecord = firstBlock + GridTile(0, 0, 2, 1).Build().size();
    // A row with a cut changes the length of the buffer; the others overwrite four bytes at the
    // offset. The good set has two tiles of six vertices each, so a tile count of 3 and a vertex
    // count of 7 are each one too many.
    struct Case
    {
        const char* name;
        size_t offset;
        uint32_t value;
        size_t cut;
    } cases[] = {
        {"set magic", 0, 0x12345678, 0},
        {"set version", 4, 2, 0},
        {"tile count beyond the records", 8, 3, 0},
        {"tile count negative", 8, 0xFFFFFFFF, 0},
        {"second record's size zero", secondRecord + 4, 0, 0},
        {"second record past the end", secondRecord + 4, 100000, 0},
        {"tile magic", firstBlock, 0x11111111, 0},
        {"tile version", firstBlock + 4, 12, 0},
        {"tile vertex count off by one", firstBlock + 28, 7, 0},
        {"bytes left over", 0, 0, 4},
        {"cut in the second block", 0, 0, 20},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> bytes = good;
        if (k.cut)
        {
            // The name decides the direction: this row appends zero bytes, the other one cuts from
            // the end. The std::string makes it a comparison of text and not of pointers.
            if (std::string(k.name) == "bytes left over")
                bytes.resize(bytes.size() + k.cut);
            else
                bytes.resize(bytes.size() - k.cut);
        }
        else
            Poke(bytes, k.offset, k.value);
        // The copy is taken after the damage. The conversion works in place, so it has to find a
        // fault in the second tile before it touches the first; otherwise the buffer would be left
        // half converted.
        const std::vector<uint8_t> before = bytes;
        EXPECT_FALSE(dtNavMeshSetSwapEndian(bytes.data(), bytes.size()));
        EXPECT_EQ(bytes, before);
    }
}

TEST(NavMeshTileSet, BigEndianSetLoadsToTheSameReferences)
{
    std::vector<uint8_t> big = GridTileSetWithRefs(2, 2, 6, 2, true);
    ASSERT_TRUE(dtNavMeshSetSwapEndian(big.data(), big.size()));
    const std::vector<uint8_t> little = GridTileSetWithRefs(2, 2, 6, 2);
    EXPECT_EQ(big, little);
    TiledNavMesh a, b;
    ASSERT_EQ(a.LoadTileSet(little.data(), little.size()), kNavMeshSuccess);
    ASSERT_EQ(b.LoadTileSet(big.data(), big.size()), kNavMeshSuccess);
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 2; ++tx)
        {
            // For the tile at (1, 1) the slot is 1 * 2 + 1 = 3, which gives 0x100 | 0xC0 = 0x1C0.
            // The low six bits are left for the polygon index.
            const TileRef ref = a.FindTileRef(tx, ty, 0);
            EXPECT_NE(ref, 0u);
            EXPECT_EQ(ref, b.FindTileRef(tx, ty, 0));
            // The stored references are used: salt 1, slot in row order.
            EXPECT_EQ(ref, (1u << 8) | ((uint32_t)(ty * 2 + tx) << 6));
            const NavMeshTileSlot* slot;
            const NavMeshPolygon* polygon;
            ASSERT_EQ(b.ResolvePolygon(ref | 1, &slot, &polygon), kNavMeshSuccess);
            EXPECT_EQ(polygon->vertexCount, 4);
            // Vertex 5 lies on the tile's right side, so its x shows that the coordinates were
            // converted and belong to the right column.
            EXPECT_EQ(slot->vertices[3 * 5], tx * kTileSize + 10);
        }
}

TEST(NavMeshTileSet, LoadRefusalsGiveThePartStatus)
{
    const std::vector<uint8_t> good = GridTileSet(2, 1);
    const size_t firstBlock = kSetHeader + kRecordHeader;
    // Polygons follow the tile header and six vertices of 12 bytes. Within a polygon the vertex
    // indices start at byte 4, the neighbours at 16, and the vertex count is at 32.
    const size_t polygons = firstBlock + sizeof(NavMeshTileHeader) + 12 * 6;
    // The width selects how many bytes are overwritten, so neighbouring fields stay intact.
    // Several values are the first bad one: vertex index 6 with vertices 0 to 5, and neighbour 3,
    // which means polygon 2 in a tile with polygons 0 and 1. Magic faults give 0x80000001, version
    // faults 0x80000002, and the rest of the table 0x80000008.
    struct Case
    {
        const char* name;
        size_t offset;
        uint32_t value;
        int width;
        NavMeshStatus status;
    } cases[] = {
        {"set magic", 0, 0x5445534D, 4, 0x80000001},
        {"set version", 4, 2, 4, 0x80000002},
        {"tile magic in the other byte order", firstBlock, 0x56414E44, 4, 0x80000001},
        {"tile version 12", firstBlock + 4, 12, 4, 0x80000002},
        {"tile version 14", firstBlock + 4, 14, 4, 0x80000002},
        {"tile count beyond what the set holds", 8, 1000, 4, 0x80000008},
        {"record past the end", kSetHeader + 4, 1u << 20, 4, 0x80000008},
        {"record size negative", kSetHeader + 4, 0xFFFFFFF0, 4, 0x80000008},
        {"counts do not add up", firstBlock + 32, 3, 4, 0x80000008},
        {"polygon count negative", firstBlock + 24, 0xFFFFFFFF, 4, 0x80000008},
        {"vertex index beyond the vertices", polygons + 4, 6, 2, 0x80000008},
        {"vertex count 7", polygons + 32, 7, 1, 0x80000008},
        {"vertex count 2 on ground", polygons + 32, 2, 1, 0x80000008},
        {"internal neighbour beyond the polygons", polygons + 16 + 4, 3, 2, 0x80000008},
        {"portal to a diagonal side", polygons + 16 + 2, 0x8001, 2, 0x80000008},
        {"ground polygon marked as a link", polygons + 33, 0x40, 1, 0x80000008},
        {"grid too fine for ten salt bits", 32, 1 << 20, 4, 0x80000008},
        {"tile width zero", 24, 0, 4, 0x80000008},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> bytes = good;
        if (k.width == 4)
            Poke<uint32_t>(bytes, k.offset, k.value);
        else if (k.width == 2)
            Poke<uint16_t>(bytes, k.offset, (uint16_t)k.value);
        else
            Poke<uint8_t>(bytes, k.offset, (uint8_t)k.value);
        LogCapture capture(LogCapture::kQuietConsole);
        TiledNavMesh mesh;
        EXPECT_EQ(mesh.LoadTileSet(bytes.data(), bytes.size()), k.status);
        // Nothing of the refused tile is linked or found; the mesh answers stale lookups.
        EXPECT_EQ(mesh.GetTileAt(0, 0, 0), nullptr);
        // In the rows that damage the first tile the second one is intact, so this also shows that
        // loading stops at the first refusal.
        EXPECT_LE(mesh.GetLoadedTileCount(), 0);
    }
}

TEST(NavMeshTileSet, RefusedTileIsReportedAndLoadedTilesKeepAnswering)
{
    const std::vector<uint8_t> good = GridTileSet(2, 1);
    std::vector<uint8_t> bytes = good;
    // The second tile's detail triangle names a vertex beyond its polygon and sub-mesh.
    const NavMeshTileBuilder second = GridTile(1, 0, 2, 1);
    // Two record headers lie before the second block, its own and that of the first tile.
    const size_t secondBlock = kSetHeader + 2 * kRecordHeader + GridTile(0, 0, 2, 1).Build().size();
    NavMeshTileHeader h;
    const std::vector<uint8_t> secondBytes = second.Build();
    memcpy(&h, secondBytes.data(), sizeof(h));
    // The sections before the triangles are vertices, polygons, links and sub-meshes, with 12, 36,
    // 12 and 12 bytes per entry. The sum has no term for extra detail vertices, so it holds for
    // tiles whose sub-meshes add none.
    const size_t triangles = secondBlock + sizeof(NavMeshTileHeader) + 12 * (size_t)h.vertexCount +
        36 * (size_t)h.polygonCount + 12 * (size_t)h.linkCapacity + 12 * (size_t)h.detailMeshCount;
    // Byte 2 is the triangle's second vertex index. The polygon is a square with corners 0 to 3,
    // so 9 names nothing.
    Poke<uint16_t>(bytes, triangles + 2, 9);
    LogCapture capture(LogCapture::kQuietConsole);
    TiledNavMesh mesh;
    EXPECT_EQ(mesh.LoadTileSet(bytes.data(), bytes.size()), 0x80000008u);
    // This has to be fatal, since back() on an empty list is undefined.
    ASSERT_FALSE(capture.Entries().empty());
    EXPECT_NE(capture.Entries().back().text.find("detail triangle"), std::string::npos);
    // The first tile stays loaded; the second is not there.
    EXPECT_NE(mesh.GetTileAt(0, 0, 0), nullptr);
    EXPECT_EQ(mesh.GetTileAt(1, 0, 0), nullptr);
    EXPECT_EQ(mesh.GetLoadedTileCount(), 1);
}

TEST(NavMeshTileSet, EveryTileFieldFaultIsRefusedBeforeTheTileJoins)
{
    // A tile with ground polygons 0 and 1 and one link, which becomes polygon 2. The link gives
    // the off-mesh fields something to damage.
    const NavMeshTileBuilder base = [] {
        NavMeshTileBuilder b = GridTile(0, 0, 1, 1);
        NavMeshTileBuilder::OffMeshLink link = {{1, 0, 1}, {8, 0, 8}};
        b.offMeshLinks.push_back(link);
        return b;
    }();
    // This is a bare tile block for AddTile, so the offsets below count from the tile header and
    // not from the start of a set.
    const std::vector<uint8_t> good = base.Build();
    NavMeshTileHeader h;
    memcpy(&h, good.data(), sizeof(h));
    const size_t polygons = sizeof(NavMeshTileHeader) + 12 * (size_t)h.vertexCount;
    const size_t subMeshes = polygons + 36 * (size_t)h.polygonCount + 12 * (size_t)h.linkCapacity;
    // Bounds nodes come after the detail vertices of 12 bytes and the detail triangles of 8. The
    // off-mesh records follow the nodes, which take 16 bytes each.
    const size_t nodes = subMeshes + 12 * (size_t)h.detailMeshCount + 12 * (size_t)h.detailVertexCount +
        8 * (size_t)h.detailTriangleCount;
    const size_t links = nodes + 16 * (size_t)h.boundsNodeCount;
    // Values are signed because a bounds node keeps either a polygon index or a negative skip in
    // its last four bytes. INT32_MIN has its own row, since its negation does not fit in an int.
    // In the link rows, 2 * 36 steps to polygon 2.
    struct Case
    {
        const char* name;
        size_t offset;
        int32_t value;
        int width;
    } cases[] = {
        {"off-mesh base beyond the polygons", 56, 4, 4},
        {"off-mesh link count without polygons", 52, 0, 4},
        {"link polygon with three vertices", polygons + 2 * 36 + 32, 3, 1},
        {"link polygon marked as ground", polygons + 2 * 36 + 33, 0, 1},
        {"link polygon with a neighbour", polygons + 2 * 36 + 16, 1, 2},
        {"sub-mesh triangles beyond the section", subMeshes + 12 + 4, 3, 4},
        {"sub-mesh extra vertices beyond the section", subMeshes + 8, 1, 2},
        {"bounds leaf beyond the ground polygons", nodes + 16 + 12, 2, 4},
        {"bounds skip beyond the tree", nodes + 12, -4, 4},
        {"bounds skip of the lowest int", nodes + 12, INT32_MIN, 4},
        {"off-mesh record naming a ground polygon", links + 32, 1, 2},
        {"off-mesh record naming no polygon", links + 32, 3, 2},
        {"off-mesh record on side 9", links + 35, 9, 1},
        {"bounds quantisation zero", 100, 0, 4},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> bytes = good;
        if (k.width == 4)
            Poke<int32_t>(bytes, k.offset, k.value);
        else if (k.width == 2)
            Poke<uint16_t>(bytes, k.offset, (uint16_t)k.value);
        else
            Poke<uint8_t>(bytes, k.offset, (uint8_t)k.value);
        TiledNavMesh mesh;
        ASSERT_EQ(mesh.Init(GridParameters(4), 4), kNavMeshSuccess);
        LogCapture capture(LogCapture::kQuietConsole);
        // Seeded so that the check below shows a refused tile leaves the caller's reference
        // unwritten.
        TileRef ref = 12345;
        EXPECT_EQ(mesh.AddTile(bytes.data(), (int)bytes.size(), 0, 0, &ref), 0x80000008u);
        EXPECT_EQ(ref, 12345u);
        EXPECT_EQ(mesh.GetLoadedTileCount(), 0);
        EXPECT_EQ(mesh.GetTileAt(0, 0, 0), nullptr);
        ASSERT_FALSE(capture.Entries().empty());
        // Searching backwards from position 0 can match just at the start, so this tests for the
        // prefix.
        EXPECT_EQ(capture.Entries().back().text.rfind("Navigation mesh tile refused: ", 0), 0u);
        // The undamaged tile still goes in.
        std::vector<uint8_t> copy = good;
        // It goes into the same mesh, so the refusal must have used up neither a slot nor the
        // position (0, 0).
        EXPECT_EQ(mesh.AddTile(copy.data(), (int)copy.size(), 0, 0, nullptr), kNavMeshSuccess);
    }
}

TEST(NavMeshTileSet, SlotAndPositionRefusalsOfRecords)
{
    // Three slots under two tile bits: a stored reference may name slot 3, which does not exist.
    const TileGridParameters params = GridParameters(3);
    // In each row the first record is good, the second is refused and the third would be good by
    // itself. The reference (1 << 8) | (3 << 6) decodes to slot 3, while the slots are 0 to 2. A
    // bad or taken slot and a taken position give different statuses.
    struct Case
    {
        const char* name;
        std::vector<NavMeshTileSetEntry> records;
        NavMeshStatus status;
        int loaded;
    } cases[] = {
        {"slot beyond the slot count", {{(1u << 8) | (0u << 6), GridTile(0, 0, 2, 1).Build()}, {(1u << 8) | (3u << 6), GridTile(1, 0, 2, 1).Build()},
                                           {(1u << 8) | (2u << 6), GridTile(2, 0, 3, 1).Build()}},
            0x80000004, 1},
        {"slot taken twice", {{(1u << 8) | (1u << 6), GridTile(0, 0, 2, 1).Build()}, {(1u << 8) | (1u << 6), GridTile(1, 0, 2, 1).Build()},
                                 {(1u << 8) | (2u << 6), GridTile(2, 0, 3, 1).Build()}},
            0x80000004, 1},
        {"two tiles at one column, row and layer", {{(1u << 8) | (0u << 6), GridTile(0, 0, 2, 1).Build()},
                                                       {(1u << 8) | (1u << 6), GridTile(0, 0, 2, 1).Build()},
                                                       {(1u << 8) | (2u << 6), GridTile(2, 0, 3, 1).Build()}},
            0x80000000, 1},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const std::vector<uint8_t> set = BuildNavMeshTileSet(params, k.records);
        TiledNavMesh mesh;
        EXPECT_EQ(mesh.LoadTileSet(set.data(), set.size()), k.status);
        // The tiles added before the failure stay loaded and answer; the refused one is not there.
        EXPECT_EQ(mesh.GetLoadedTileCount(), k.loaded);
        EXPECT_NE(mesh.GetTileAt(0, 0, 0), nullptr);
        EXPECT_TRUE(mesh.IsPolygonRefValid(mesh.FindTileRef(0, 0, 0) | 1));
        // The third record's tile is missing although nothing is wrong with it, because loading
        // ends at the refused second one.
        EXPECT_EQ(mesh.GetTileAt(2, 0, 0), nullptr);
    }
}
