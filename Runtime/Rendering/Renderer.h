#pragma once
// The component base of everything that draws with materials: its list of material slots and its
// per-renderer property overrides. Culling, sorting and drawing come with the render loops.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Shaders/Material.h"

class Renderer : public Component, public RendererBase
{
    KAVRA_DECLARE_OBJECT_CLASS(Renderer, Component)

public:
    Renderer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    int32_t GetMaterialCount() const { return (int32_t)m_Materials.size(); }
    // An empty reference for an index outside the list.
    PPtr<Material> GetMaterial(int32_t index) const;
    // Stores the reference at the index, growing the list with empty slots when needed; a negative
    // index is refused.
    void SetMaterial(PPtr<Material> material, int32_t index);
    void SetMaterialCount(int32_t count);

    // Index into the level's lightmaps; 254 and 255 mean none.
    uint8_t GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(uint8_t index) { m_LightmapIndex = index; }
    bool IsLightmapped() const { return m_LightmapIndex < 254; }

private:
    uint8_t m_LightmapIndex = 255;
    dynamic_array<PPtr<Material>> m_Materials{kMemRenderer};
};
