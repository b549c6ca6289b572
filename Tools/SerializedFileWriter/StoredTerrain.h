#pragma once
// A terrain data record laid out as the terrain reads it, for the data writer (the sample game and
// the tests): heights, patch errors and min/max computed by the real heightmap from a height
// function, and the splat, detail and tree records. Tests change fields to make hostile files.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Terrain/TerrainData.h"

struct StoredHeightmap
{
    std::vector<int16_t> heights;
    std::vector<float> errors, minMax;
    PPtr<PhysicMaterial> material;
    int32_t width = 0, height = 0, levels = 0;
    Vector3f scale = Vector3f(1.0f, 1.0f, 1.0f);

    static const char* GetTypeString() { return "Heightmap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(heights, "m_Heights");
        transfer.Align();
        transfer.Transfer(errors, "m_PrecomputedError");
        transfer.Transfer(minMax, "m_MinMaxPatchHeights");
        transfer.Transfer(material, "m_DefaultPhysicMaterial");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(levels, "m_Levels");
        transfer.Transfer(scale, "m_Scale");
    }
};

// With another detail record, files of older layouts.
template<class DetailRecord = DetailDatabase>
struct BasicStoredTerrain
{
    std::string name = "Ground";
    SplatDatabase splats;
    DetailRecord details;
    StoredHeightmap heightmap;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name", 1);
        transfer.Transfer(splats, "m_SplatDatabase", 1);
        transfer.Transfer(details, "m_DetailDatabase", 1);
        transfer.Transfer(heightmap, "m_Heightmap", 1);
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "TerrainData", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

using StoredTerrain = BasicStoredTerrain<>;

// Sets the whole grid: the normalized height of sample (x, z) is height(x, z).
template<class HeightFunction>
void SetHeightsFrom(Heightmap& map, HeightFunction height, bool delayLOD = false)
{
    const int32_t w = map.GetWidth(), h = map.GetHeight();
    std::vector<float> values((size_t)w * h);
    for (int32_t z = 0; z < h; ++z)
        for (int32_t x = 0; x < w; ++x)
            values[(size_t)z * w + x] = height(x, z);
    map.SetHeights(0, 0, w, h, values.data(), delayLOD);
}

// A terrain of the resolution's side and world size whose normalized height at sample (x, z) is
// height(x, z), with the patch data the heightmap computes for it.
template<class HeightFunction>
StoredTerrain MakeStoredTerrain(int32_t resolution, const Vector3f& size, HeightFunction height)
{
    Heightmap map(nullptr);
    map.SetResolution(resolution);
    map.SetSize(size);
    SetHeightsFrom(map, height);
    const int32_t side = map.GetWidth();
    StoredTerrain terrain;
    terrain.heightmap.heights.assign(map.GetRawHeights().begin(), map.GetRawHeights().end());
    terrain.heightmap.errors.assign(map.GetPrecomputedErrors().begin(), map.GetPrecomputedErrors().end());
    terrain.heightmap.minMax.assign(map.GetMinMaxPatchHeights().begin(), map.GetMinMaxPatchHeights().end());
    terrain.heightmap.width = terrain.heightmap.height = side;
    terrain.heightmap.levels = map.GetLevels();
    terrain.heightmap.scale = map.GetScale();
    return terrain;
}
