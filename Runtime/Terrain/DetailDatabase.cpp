#include <algorithm>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
const char kZeroResolution[] = "Terrain has zero detail resolution";
} // namespace

void DetailDatabase::SetDetailResolution(int32_t resolution, int32_t resolutionPerPatch)
{
    if (resolutionPerPatch < 1)
    {
        ErrorString("The detail resolution per patch must be at least 1");
        return;
    }
    m_PatchCount = std::clamp(resolution / resolutionPerPatch, 0, 10000);
    m_PatchSamples = resolutionPerPatch <= 7 ? 8 : std::min(resolutionPerPatch, 1000);
    std::vector<DetailPatch> patches((size_t)m_PatchCount * m_PatchCount);
    m_Patches.swap(patches);
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

bool DetailDatabase::IsPatchDirty(int32_t x, int32_t y) const
{
    const size_t index = (size_t)x + (size_t)y * m_PatchCount;
    return x >= 0 && y >= 0 && x < m_PatchCount && y < m_PatchCount && index < m_Patches.size() && m_Patches[index].dirty;
}

bool DetailDatabase::IsPatchEmpty(int32_t x, int32_t y) const
{
    const size_t index = (size_t)x + (size_t)y * m_PatchCount;
    if (x < 0 || y < 0 || x >= m_PatchCount || y >= m_PatchCount || index >= m_Patches.size())
        return true;
    return m_Patches[index].numberOfObjects.empty();
}

bool DetailDatabase::HasCountsFor(const DetailPatch& patch, size_t position) const
{
    const size_t slot = (size_t)m_PatchSamples * m_PatchSamples;
    return m_PatchSamples > 0 && (position + 1) * slot <= patch.numberOfObjects.size();
}

template<class Visit>
void DetailDatabase::ForEachPatchOf(int32_t xBase, int32_t yBase, int32_t width, int32_t height, Visit visit) const
{
    const int64_t S = m_PatchSamples, P = m_PatchCount;
    if (S <= 0 || P <= 0)
        return;
    // Clipped to the terrain first: samples outside it have no patch.
    const int64_t cx0 = std::max<int64_t>(xBase, 0), cx1 = std::min<int64_t>((int64_t)xBase + width, P * S);
    const int64_t cy0 = std::max<int64_t>(yBase, 0), cy1 = std::min<int64_t>((int64_t)yBase + height, P * S);
    if (cx0 >= cx1 || cy0 >= cy1)
        return;
    for (int64_t py = cy0 / S; py <= (cy1 - 1) / S; ++py)
        for (int64_t px = cx0 / S; px <= (cx1 - 1) / S; ++px)
        {
            const size_t index = (size_t)(px + py * P);
            if (index >= m_Patches.size())
                continue;
            const int32_t x0 = (int32_t)std::max<int64_t>(cx0 - px * S, 0), x1 = (int32_t)std::min<int64_t>(cx1 - px * S, S);
            const int32_t y0 = (int32_t)std::max<int64_t>(cy0 - py * S, 0), y1 = (int32_t)std::min<int64_t>(cy1 - py * S, S);
            visit(const_cast<DetailPatch&>(m_Patches[index]), (int32_t)px, (int32_t)py, x0, x1, y0, y1);
        }
}

int32_t DetailDatabase::FindOrAddLayerSlot(int32_t layer, DetailPatch& patch) const
{
    size_t position = 0;
    while (position < patch.layerIndices.size() && patch.layerIndices[position] != layer)
        ++position;
    if (position == patch.layerIndices.size())
        patch.layerIndices.push_back((uint8_t)layer);
    // New slots start at zero; stored counts that are short are completed with zeros.
    const size_t needed = patch.layerIndices.size() * (size_t)m_PatchSamples * m_PatchSamples;
    if (patch.numberOfObjects.size() < needed)
        patch.numberOfObjects.resize(needed, 0);
    return (int32_t)position;
}

void DetailDatabase::RemoveLayerSlot(int32_t position, DetailPatch& patch) const
{
    const size_t slot = (size_t)m_PatchSamples * m_PatchSamples;
    if (position < 0 || (size_t)position >= patch.layerIndices.size())
        return;
    const size_t begin = std::min((size_t)position * slot, patch.numberOfObjects.size());
    const size_t end = std::min(begin + slot, patch.numberOfObjects.size());
    patch.numberOfObjects.erase(patch.numberOfObjects.begin() + begin, patch.numberOfObjects.begin() + end);
    patch.layerIndices.erase(patch.layerIndices.begin() + position);
}

void DetailDatabase::SetLayers(int32_t xBase, int32_t yBase, int32_t width, int32_t height, int32_t layer,
                               const int32_t* map)
{
    if ((uint32_t)layer >= (uint32_t)m_DetailPrototypes.size())
    {
        ErrorString("Detail index out of bounds in DetailDatabase.SetLayers");
        return;
    }
    if (m_PatchCount <= 0)
    {
        ErrorString(kZeroResolution);
        return;
    }
    if (map == nullptr)
        return;
    const int32_t S = m_PatchSamples;
    ForEachPatchOf(xBase, yBase, width, height,
                   [&](DetailPatch& patch, int32_t px, int32_t py, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
                       const int32_t position = FindOrAddLayerSlot(layer, patch);
                       uint8_t* counts = patch.numberOfObjects.data() + (size_t)position * S * S;
                       for (int32_t y = y0; y < y1; ++y)
                           for (int32_t x = x0; x < x1; ++x)
                           {
                               const int64_t m = (int64_t)(px * S + x - xBase) + (int64_t)(py * S + y - yBase) * width;
                               const uint8_t value = (uint8_t)std::clamp(map[m], 0, 255);
                               uint8_t& stored = counts[(size_t)y * S + x];
                               if (stored != value)
                               {
                                   stored = value;
                                   patch.dirty = true;
                               }
                           }
                       if (std::all_of(counts, counts + (size_t)S * S, [](uint8_t c) { return c == 0; }))
                           RemoveLayerSlot(position, patch);
                   });
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(kDetailsDirty);
    ResetDirtyDetails();
}

void DetailDatabase::GetLayer(int32_t xBase, int32_t yBase, int32_t width, int32_t height, int32_t layer,
                              int32_t* map) const
{
    if (m_PatchCount <= 0)
    {
        ErrorString(kZeroResolution);
        return;
    }
    if (map == nullptr)
        return;
    const int32_t S = m_PatchSamples;
    ForEachPatchOf(xBase, yBase, width, height,
                   [&](DetailPatch& patch, int32_t px, int32_t py, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
                       for (size_t position = 0; position < patch.layerIndices.size(); ++position)
                       {
                           if (patch.layerIndices[position] != layer || !HasCountsFor(patch, position))
                               continue;
                           const uint8_t* counts = patch.numberOfObjects.data() + position * S * S;
                           for (int32_t y = y0; y < y1; ++y)
                               for (int32_t x = x0; x < x1; ++x)
                                   map[(int64_t)(px * S + x - xBase) + (int64_t)(py * S + y - yBase) * width] =
                                       counts[(size_t)y * S + x];
                       }
                   });
}

int32_t DetailDatabase::GetSupportedLayers(int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                                           int32_t* outLayers) const
{
    if (m_PatchCount <= 0)
    {
        ErrorString(kZeroResolution);
        return 0;
    }
    std::vector<bool> present(m_DetailPrototypes.size(), false);
    ForEachPatchOf(xBase, yBase, width, height, [&](DetailPatch& patch, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
        // Stored layer numbers naming no prototype are left out.
        for (uint8_t layer : patch.layerIndices)
            if (layer < present.size())
                present[layer] = true;
    });
    int32_t count = 0;
    for (size_t layer = 0; layer < present.size(); ++layer)
        if (present[layer])
        {
            if (outLayers != nullptr)
                outLayers[count] = (int32_t)layer;
            ++count;
        }
    return count;
}

void DetailDatabase::RemoveDetailPrototype(int32_t)
{
    ErrorString("only implemented in editor");
}
