/*
 * Makes, links, draws and frees the short-lived renderers of terrain patches, with their memory
 * taken from one shared pool. Create puts a renderer on a camera's or the frame's list, SetPatch
 * ties it to a patch, Render draws it and Destroy returns its block. The device buffer and dirty
 * bits live in the patch, so renderers of the same patch share the work of updating it.
 */
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"

#include <new>

#include "Runtime/Foundation/FixedSizeMemoryPool.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/VBO.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
FixedSizeMemoryPool* s_Pool = nullptr;

void InitializeQuadTreeNodeRendererPool()
{
    s_Pool = KAVRA_NEW(FixedSizeMemoryPool, kMemPoolAlloc)(true, "QuadTreeNodeRenderer",
                                                          (int)sizeof(QuadTreeNodeRenderer), 65536, kMemPoolAlloc);
}

void CleanupQuadTreeNodeRendererPool()
{
    if (s_Pool != nullptr)
        KAVRA_DELETE(s_Pool, kMemPoolAlloc);
    // Cleared so that the null tests here and in Create do not see a freed pool.
    s_Pool = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_PoolCallbacks(&InitializeQuadTreeNodeRendererPool,
                                                    &CleanupQuadTreeNodeRendererPool, 0);
} // namespace

QuadTreeNodeRenderer* QuadTreeNodeRenderer::Create(const Matrix4x4f& matrix, const AABB& localBounds,
                                                   int32_t materialID, int32_t layer, bool castShadows,
                                                   bool receiveShadows, Camera* camera)
{
    if (s_Pool == nullptr)
        InitializeQuadTreeNodeRendererPool();
    void* block = s_Pool->Allocate();
    if (block == nullptr)
        return nullptr;
    // Built in place in the pool block, so it must be released through Destroy and not with a
    // plain delete.
    QuadTreeNodeRenderer* renderer = new (block) QuadTreeNodeRenderer();
    renderer->Initialize(matrix, nullptr, localBounds, materialID, layer, castShadows, receiveShadows, 0);
    IntermediateRenderers& list = camera != nullptr ? camera->GetIntermediateRenderers() : GetFrameIntermediateRenderers();
    list.AddRenderer(renderer, renderer->GetLayer());
    if (camera != nullptr)
        NoteCameraIntermediateRenderers(camera->GetInstanceID());
    return renderer;
}

// Leaves the former terrain renderer first, then stores both pointers before attaching, so that
// the new terrain renderer is given a renderer whose link is complete. A null terrain renderer
// just unlinks.
void QuadTreeNodeRenderer::SetPatch(TerrainRenderer* terrainRenderer, QuadTreeNode* patch)
{
    if (m_TerrainRenderer != nullptr)
        m_TerrainRenderer->DetachPatchRenderer(*this);
    m_TerrainRenderer = terrainRenderer;
    m_Patch = patch;
    if (terrainRenderer != nullptr)
        terrainRenderer->AttachPatchRenderer(*this);
}

void QuadTreeNodeRenderer::Detach()
{
    if (m_TerrainRenderer != nullptr)
        m_TerrainRenderer->DetachPatchRenderer(*this);
}

// The order matters: unlink while the members are still alive, run the destructor by hand because
// the object was built in place, then give back the block. The object must not be touched
// afterwards.
void QuadTreeNodeRenderer::Destroy()
{
    Detach();
    this->~QuadTreeNodeRenderer();
    s_Pool->Deallocate(this);
}

// Updates the patch and draws it; the subset index is not used. An unlinked renderer or a missing
// heightmap or buffer draws nothing.
void QuadTreeNodeRenderer::Render(int32_t, const VertexChannelBindings& bindings)
{
    if (m_TerrainRenderer == nullptr || m_Patch == nullptr)
        return;
    Heightmap* heightmap = m_TerrainRenderer->GetHeightmap();
    if (heightmap == nullptr)
        return;
    QuadTreeNode& patch = *m_Patch;
    // Acquired at the first draw and kept in the patch, so later renderers of this patch find it
    // ready.
    if (patch.m_VertexBuffer == nullptr)
        patch.m_VertexBuffer = m_TerrainRenderer->AcquireVertexBuffer();
    if (patch.m_VertexBuffer == nullptr)
        return;
    if (patch.m_Flags & kPatchVerticesDirty)
    {
        UpdatePatchVertices(*heightmap, *patch.m_VertexBuffer, patch, *m_TerrainRenderer);
        // Cleared after the update, so a second material pass over the same patch goes straight to
        // drawing. The index bit is handled separately below.
        patch.m_Flags &= (uint8_t)~kPatchVerticesDirty;
    }
    if (patch.m_Flags & kPatchIndicesDirty)
    {
        UpdatePatchIndices(*patch.m_VertexBuffer, patch);
        patch.m_Flags &= (uint8_t)~kPatchIndicesDirty;
    }
    // Tested after the index update, so a patch left without indices by it is skipped.
    if (patch.m_IndexCount <= 0)
        return;
    if (GetCustomProperties() != nullptr)
        ApplyCustomProperties(GetGfxDevice());
    patch.m_VertexBuffer->DrawVBO(bindings, (uint32_t)patch.m_FirstIndexByte, (uint32_t)patch.m_IndexCount,
                                  patch.m_Topology, (uint32_t)patch.m_FirstVertex, (uint32_t)patch.m_VertexCount);
}
