#pragma once
// The immediate renderer of one terrain patch in one material pass: made during a camera's terrain
// pass, drawn by the render loops like any intermediate renderer, gone when the camera clears its
// list. Drawing brings the patch's device buffer up to date first (vertices and indices only when
// their dirty bits are set), so patches culled away are not rebuilt.
#include "Runtime/Rendering/IntermediateRenderer.h"

class TerrainRenderer;
struct QuadTreeNode;

class QuadTreeNodeRenderer : public MeshIntermediateRenderer
{
public:
    // A pooled renderer initialised without a mesh and added to the camera's list (the frame's
    // list without a camera); null when the pool is exhausted.
    static QuadTreeNodeRenderer* Create(const Matrix4x4f& matrix, const AABB& localBounds, int32_t materialID,
                                        int32_t layer, bool castShadows, bool receiveShadows, Camera* camera);
    // Attaches to the terrain renderer, which cuts it loose (Detach) when it goes first.
    void SetPatch(TerrainRenderer* terrainRenderer, QuadTreeNode* patch);
    void Detach();
    bool IsAttached() const { return m_TerrainRenderer != nullptr; }
    void Render(int32_t subsetIndex, const VertexChannelBindings& bindings) override;
    void Destroy() override;

private:
    friend class TerrainRenderer;
    TerrainRenderer* m_TerrainRenderer = nullptr;
    QuadTreeNode* m_Patch = nullptr;
    // Where the terrain renderer lists it.
    size_t m_Slot = 0;
};
