#pragma once
// Hand-made navigation tiles and tile sets for tests and fuzz seeds, written field by field in
// either byte order (the swapped twin is written, not converted, so it checks the conversion).
// Polygons are given by their vertices and neighbour codes; detail meshes (the polygons' fans),
// bounds trees and baked off-mesh links are made from them.
#include <cstdint>
#include <vector>

#include "Runtime/Navigation/NavMeshFormat.h"

struct NavMeshTileBuilder
{
    struct Polygon
    {
        std::vector<uint16_t> vertices;
        std::vector<uint16_t> neighbours; // one code per edge; missing ones are walls
        uint32_t flags = 1;
        uint8_t area = 0;
    };
    struct OffMeshLink
    {
        float start[3];
        float end[3];
        float radius = 0.5f;
        float costOverride = -1.0f;
        bool bidirectional = true;
        uint8_t side = kNavMeshNoSide; // side of the tile where the end lies
        uint32_t userId = 0;
        uint32_t flags = 1;
        uint8_t area = 0;
        uint16_t linkType = 0;
    };

    int32_t x = 0, y = 0, layer = 0;
    uint32_t userId = 0;
    float agentHeight = 2.0f, agentRadius = 0.5f, agentClimb = 0.4f;
    float cellSize = 0.1f; // the bounds quantisation factor is its inverse
    std::vector<float> vertices; // x, y, z each
    std::vector<Polygon> polygons;
    std::vector<OffMeshLink> offMeshLinks;
    bool detailMeshes = true; // false: the tile's no-detail flag, every polygon its own fan
    bool boundsTree = true;
    int32_t linkCapacity = -1; // -1: enough for every internal edge, portal and off-mesh link

    void AddVertex(float vx, float vy, float vz) { vertices.insert(vertices.end(), {vx, vy, vz}); }
    std::vector<uint8_t> Build(bool swapped = false) const;
};

struct NavMeshTileSetEntry
{
    TileRef tileRef;
    std::vector<uint8_t> data; // tile data in the set's byte order; empty for an empty slot
};

std::vector<uint8_t> BuildNavMeshTileSet(const TileGridParameters& params, const std::vector<NavMeshTileSetEntry>& tiles,
    bool swapped = false);
