#pragma once
// The component base of everything that draws with materials: its list of material slots on top of
// the renderable base (bounds, lightmap index, property overrides). Culling, sorting and the render
// loops come with the culling system.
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
    Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), RendererBase(type) {}

    int32_t GetMaterialCount() const override { return (int32_t)m_Materials.size(); }
    // An empty reference for an index outside the list.
    PPtr<Material> GetMaterial(int32_t index) const override;
    // Stores the reference at the index, growing the list with empty slots when needed; a negative
    // index is refused.
    void SetMaterial(PPtr<Material> material, int32_t index);
    void SetMaterialCount(int32_t count);

    // The game object's layer (0 without one).
    int32_t GetLayer() const override;
    // World matrix and scale from the transform (identity without one), world bounds from the
    // local bounds of the renderer's geometry.
    void UpdateTransformInfo() override;

protected:
    // The bounds of what the renderer draws, in its own space.
    virtual AABB ComputeLocalBounds() { return AABB::zero; }

private:
    dynamic_array<PPtr<Material>> m_Materials{kMemRenderer};
};
