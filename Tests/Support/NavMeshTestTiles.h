#pragma once
// Hand-made navigation tiles shared by the navigation tests and the fuzz seeds.
#include <cstdint>
#include <vector>

#include "Tools/SerializedFileWriter/NavMeshTileSetWriter.h"

namespace NavMeshTestTiles
{
const float kTileSize = 10.0f;

inline uint16_t Portal(int side) { return (uint16_t)(kNavMeshExternalLink | side); }

// Tile (tx, ty) of a grid of columns x rows: two rectangles side by side, the left one (polygon 0)
// over x in [0, 5] and the right one (polygon 1) over [5, 10] of the tile, at height h. Edges on
// the grid's inner borders are portals, on its outer border walls.
inline NavMeshTileBuilder GridTile(int tx, int ty, int columns, int rows, float h = 0.0f)
{
    NavMeshTileBuilder b;
    b.x = tx;
    b.y = ty;
    const float ox = tx * kTileSize, oz = ty * kTileSize;
    b.AddVertex(ox + 0, h, oz + 0);
    b.AddVertex(ox + 0, h, oz + 10);
    b.AddVertex(ox + 5, h, oz + 10);
    b.AddVertex(ox + 5, h, oz + 0);
    b.AddVertex(ox + 10, h, oz + 10);
    b.AddVertex(ox + 10, h, oz + 0);
    const uint16_t west = tx > 0 ? Portal(4) : 0;
    const uint16_t east = tx + 1 < columns ? Portal(0) : 0;
    const uint16_t north = ty + 1 < rows ? Portal(2) : 0;
    const uint16_t south = ty > 0 ? Portal(6) : 0;
    b.polygons.push_back({{0, 1, 2, 3}, {west, north, 2, south}, 1, 0});
    b.polygons.push_back({{3, 2, 4, 5}, {1, north, east, south}, 1, 0});
    return b;
}

inline TileGridParameters GridParameters(int maxTiles, int maxPolygons = 64)
{
    TileGridParameters p = {};
    p.tileWidth = kTileSize;
    p.tileDepth = kTileSize;
    p.maxTiles = maxTiles;
    p.maxPolygons = maxPolygons;
    return p;
}

// Stored references as a mesh of the grid's slot count would give them: salt 1, slot i.
inline std::vector<uint8_t> GridTileSetWithRefs(int columns, int rows, int polygonBits, int tileBits, bool swapped = false)
{
    std::vector<NavMeshTileSetEntry> tiles;
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < columns; ++tx)
        {
            const uint32_t slot = (uint32_t)(ty * columns + tx);
            tiles.push_back({(1u << (polygonBits + tileBits)) | (slot << polygonBits),
                GridTile(tx, ty, columns, rows).Build(swapped)});
        }
    return BuildNavMeshTileSet(GridParameters(1 << tileBits, 1 << polygonBits), tiles, swapped);
}

// The tile set of a columns x rows grid of GridTile, records in row order, each with the reference
// a fresh mesh gives its slot.
inline std::vector<uint8_t> GridTileSet(int columns, int rows, bool swapped = false)
{
    int tileBits = 0;
    while ((1 << tileBits) < columns * rows)
        ++tileBits;
    return GridTileSetWithRefs(columns, rows, 6, tileBits, swapped);
}
}
