#pragma once
// NavMesh assets as the data writer stores them, for the asset tests and the asset fuzz target's
// seeds: hand-made tile sets (detail meshes or fans, baked off-mesh links, an empty slot) in the
// file's byte order, heightmap entries, with and without type trees.
#include <string>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Support/FuzzSeedProgram.h"
#include "Support/NavMeshTestTiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

// The stored fields of a NavMesh.
struct StoredNavMesh
{
    std::string name = "NavMesh";
    dynamic_array<uint8_t> meshData;
    dynamic_array<HeightmapData> heightmaps;

    StoredNavMesh() = default;
    explicit StoredNavMesh(const std::vector<uint8_t>& tileSet) { meshData.assign(tileSet.data(), tileSet.data() + tileSet.size()); }

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(meshData, "m_MeshData");
        transfer.Align();
        transfer.Transfer(heightmaps, "m_Heightmaps");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "NavMesh", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// The stored settings: the reference to the level's mesh.
struct StoredNavMeshSettings
{
    PPtr<NavMesh> mesh;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(mesh, "m_NavMesh");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "NavMeshSettings", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

namespace NavMeshAssetSeeds
{
struct Seed
{
    const char* name;
    int tiles; // tiles of the set as loaded (0: no run-time form)
    bool bigEndian, typeTrees;
};

inline const std::vector<Seed>& AllSeeds()
{
    static const std::vector<Seed> seeds = {
        {"grid-2x1", 2, false, true},       {"grid-2x1-big", 2, true, false},     {"grid-2x2-big-trees", 4, true, true},
        {"fans-heights", 1, false, false},  {"linked-big", 2, true, true},        {"empty-slot", 1, false, true},
        {"no-tiles", 0, false, true},
    };
    return seeds;
}

inline std::vector<uint8_t> TileSetOf(const Seed& seed)
{
    using namespace NavMeshTestTiles;
    const std::string name = seed.name;
    const bool swapped = seed.bigEndian;
    if (name.rfind("grid-2x1", 0) == 0)
        return GridTileSet(2, 1, swapped);
    if (name == "grid-2x2-big-trees")
        return GridTileSet(2, 2, swapped);
    if (name == "fans-heights")
    {
        NavMeshTileBuilder b = GridTile(0, 0, 1, 1);
        b.detailMeshes = false;
        return BuildNavMeshTileSet(GridParameters(1), {{1u << 6, b.Build(swapped)}}, swapped);
    }
    if (name == "linked-big")
    {
        NavMeshTileBuilder a = GridTile(0, 0, 2, 1), c = GridTile(1, 0, 2, 1);
        a.offMeshLinks.push_back({{1, 0, 1}, {4, 0, 9}});
        return BuildNavMeshTileSet(GridParameters(2), {{(1u << 7), a.Build(swapped)}, {(1u << 7) | (1u << 6), c.Build(swapped)}},
            swapped);
    }
    if (name == "empty-slot")
        return BuildNavMeshTileSet(GridParameters(2), {{0, {}}, {(1u << 7) | (1u << 6), GridTile(0, 0, 1, 1).Build(swapped)}},
            swapped);
    return BuildNavMeshTileSet(GridParameters(1), {{0, {}}}, swapped);
}

// The asset at path 1; a heightmap entry naming path 2 (no object there) for the fan tiles.
inline bool WriteSeed(const std::string& path, const Seed& seed)
{
    SerializedFileWriter writer(SeedWriterOptions(seed.bigEndian, seed.typeTrees));
    StoredNavMesh stored(TileSetOf(seed));
    if (std::string(seed.name) == "fans-heights")
    {
        const int32_t terrainID = 424242;
        writer.MapReference(terrainID, 0, 2);
        HeightmapData entry;
        entry.position = Vector3f(-1, 0, -1);
        entry.terrainData = PPtr<Object>(terrainID);
        stored.heightmaps.push_back(entry);
    }
    return writer.AddObject(1, ClassID_NavMesh, stored) && writer.WriteToFile(path);
}
} // namespace NavMeshAssetSeeds
