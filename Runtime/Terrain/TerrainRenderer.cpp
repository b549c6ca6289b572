/*
 * Chooses which patches of a terrain's quadtree one camera draws and hands them over as patch
 * renderers. Selection marks patches split or drawn, a neighbour pass splits those that are too
 * coarse, and Render compares the outcome with the last one to recycle vertex buffers and set
 * dirty flags. All linked terrains must finish selecting before the neighbour pass, and that pass
 * must finish before Render, because edge masks read the neighbours' visibility. Patches lie in
 * one array, finest level first and root last, and patch renderers hold raw pointers into it.
 */
#include "Runtime/Terrain/TerrainRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/VBO.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/PatchIndexStrips.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
const float kDegreesToRadians = 3.14159265f / 180.0f;

void SetFlag(QuadTreeNode& patch, uint8_t flag, bool on)
{
    patch.m_Flags = (uint8_t)(on ? (patch.m_Flags | flag) : (patch.m_Flags & ~flag));
}
} // namespace

// Without a heightmap the renderer is usable but empty: scale 1, zero levels and no patches, so
// selection and rendering have nothing to walk. Levels are read before BuildQuadTree because it
// sizes the array from them.
TerrainRenderer::TerrainRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int32_t lightmapIndex)
    : m_Position(position), m_TerrainData(terrainData), m_LightmapIndex(lightmapIndex)
{
    m_SplatMaterials = KAVRA_NEW(SplatMaterials, kMemTerrain)(terrainData);
    if (Heightmap* heightmap = GetHeightmap())
    {
        m_Scale = heightmap->GetScale();
        m_Levels = heightmap->GetLevels();
    }
    BuildQuadTree();
}

TerrainRenderer::~TerrainRenderer()
{
    // Patch renderers point at this object and at its patches, so they are cut loose before either
    // goes.
    DetachAllPatchRenderers();
    KAVRA_DELETE(m_SplatMaterials, kMemTerrain);
    // Buffers in use join the free list first, so the single loop below deletes used and spare
    // ones alike.
    for (QuadTreeNode& patch : m_Patches)
        ReturnPatchBuffer(patch);
    for (VBO* buffer : m_FreeVertexBuffers)
        GetGfxDevice().DeleteVBO(buffer);
    m_FreeVertexBuffers.clear();
}

// A recycled buffer may still hold the previous patch's data, so its new owner has to upload both
// vertices and indices. UpdatePatches sets both dirty flags on a patch that becomes drawn.
VBO* TerrainRenderer::AcquireVertexBuffer()
{
    if (!m_FreeVertexBuffers.empty())
    {
        VBO* buffer = m_FreeVertexBuffers.back();
        m_FreeVertexBuffers.pop_back();
        return buffer;
    }
    return GetGfxDevice().CreateVBO();
}

// This also clears the dirty flags. A caller that wants the patch rebuilt must set them after this
// call, or they are lost.
void TerrainRenderer::ReturnPatchBuffer(QuadTreeNode& patch)
{
    if (patch.m_VertexBuffer != nullptr)
        m_FreeVertexBuffers.push_back(patch.m_VertexBuffer);
    patch.m_VertexBuffer = nullptr;
    patch.m_Flags &= (uint8_t)~(kPatchVerticesDirty | kPatchIndicesDirty);
}

void TerrainRenderer::UnloadVertexBuffers()
{
    for (QuadTreeNode& patch : m_Patches)
    {
        ReturnPatchBuffer(patch);
        // UpdatePatches flags only patches that become drawn. Without these flags a patch that
        // stays drawn would take a new buffer and never be told to fill it.
        patch.m_Flags |= kPatchVerticesDirty | kPatchIndicesDirty;
    }
    for (VBO* buffer : m_FreeVertexBuffers)
        GetGfxDevice().DeleteVBO(buffer);
    m_FreeVertexBuffers.clear();
}

void TerrainRenderer::Render(Camera* camera, int32_t layer, bool castShadows, const PPtr<Material>* passMaterials,
                             int32_t passCount, PPtr<Material> basemapMaterial)
{
    m_Layer = layer;
    m_Camera = camera;
    m_CastShadows = castShadows;
    // The array is borrowed for this call only: RenderPatch reads it during the walk and the
    // pointer is dropped at the end. A null array counts as zero passes, and near patches then get
    // no renderer.
    m_SplatPassMaterials = passMaterials;
    m_SplatPassCount = passMaterials != nullptr ? passCount : 0;
    m_BasemapMaterial = basemapMaterial;
    if (!m_Patches.empty())
        UpdatePatches(GetRoot());
    m_SplatPassMaterials = nullptr;
}

void TerrainRenderer::Render(Camera* camera, int32_t layer, bool castShadows, Material* templateMaterial)
{
    int32_t passCount = 0;
    Material** passes = m_SplatMaterials->GetSplatMaterials(templateMaterial, passCount);
    // The reference array has 32 slots, so kMaxPasses must not exceed 32. A null material keeps
    // its place in the pass order as instance ID 0.
    passCount = std::clamp(passCount, 0, (int32_t)SplatMaterials::kMaxPasses);
    for (int32_t pass = 0; pass < passCount; ++pass)
        m_SplatPassReferences[pass] = PPtr<Material>(passes[pass] != nullptr ? passes[pass]->GetInstanceID() : 0);
    Material* basemap = m_SplatMaterials->GetBasemapMaterial(templateMaterial);
    Render(camera, layer, castShadows, m_SplatPassReferences, passCount,
           PPtr<Material>(basemap != nullptr ? basemap->GetInstanceID() : 0));
}

void TerrainRenderer::AttachPatchRenderer(QuadTreeNodeRenderer& renderer)
{
    renderer.m_Slot = m_PatchRenderers.size();
    m_PatchRenderers.push_back(&renderer);
}

// Removes in constant time by moving the last entry into the freed slot. With three entries,
// removing slot 0 puts the entry of slot 2 there and changes its m_Slot to 0, so the list order is
// not kept.
void TerrainRenderer::DetachPatchRenderer(QuadTreeNodeRenderer& renderer)
{
    const size_t slot = renderer.m_Slot;
    // The slot may be stale, since DetachAllPatchRenderers empties the list without resetting it.
    // Comparing the pointer keeps a renderer that is no longer listed from removing another one.
    if (slot < m_PatchRenderers.size() && m_PatchRenderers[slot] == &renderer)
    {
        m_PatchRenderers[slot] = m_PatchRenderers.back();
        m_PatchRenderers[slot]->m_Slot = slot;
        m_PatchRenderers.pop_back();
    }
    renderer.m_TerrainRenderer = nullptr;
    renderer.m_Patch = nullptr;
}

void TerrainRenderer::DetachAllPatchRenderers()
{
    for (QuadTreeNodeRenderer* renderer : m_PatchRenderers)
    {
        renderer->m_TerrainRenderer = nullptr;
        renderer->m_Patch = nullptr;
    }
    m_PatchRenderers.clear();
}

// Compares this frame's choice (v) with the last rendered one (w). A patch that becomes drawn is
// set up for a rebuild, one that stops being drawn releases its buffer, and one that is no longer
// split has its old subtree hidden.
void TerrainRenderer::UpdatePatches(QuadTreeNode& patch)
{
    const int32_t v = patch.m_Visibility;
    const int32_t w = patch.m_LastVisibility;
    if (v == kPatchDrawn)
    {
        const int32_t mask = ComputeEdgeMask(patch);
        if (w != kPatchDrawn)
        {
            // Must come before the dirty flags are set below, because it clears them.
            ReturnPatchBuffer(patch);
            if (Heightmap* heightmap = GetHeightmap())
                patch.m_LocalBounds = heightmap->GetPatchBounds(patch.m_X, patch.m_Y, patch.m_Level);
            patch.m_Flags |= kPatchVerticesDirty | kPatchIndicesDirty;
            patch.m_EdgeMask = mask;
        }
        else
        {
            // A waiting error means the heights changed under a patch that stays drawn.
            if (patch.m_LODError >= std::numeric_limits<float>::infinity())
                patch.m_Flags |= kPatchVerticesDirty;
            // Only the index strip depends on the edge mask, so a neighbour that changes level
            // costs new indices but no new vertices.
            if (mask != patch.m_EdgeMask)
            {
                patch.m_Flags |= kPatchIndicesDirty;
                patch.m_EdgeMask = mask;
            }
        }
        RenderPatch(patch);
        // Last time the children were reached through this patch, but now the walk stops here. Any
        // buffers still held beneath it have to be released at this point.
        if (w == kPatchSplit && patch.m_Level > 0)
            for (int32_t c = 0; c < 4; ++c)
                HidePatches(*GetChild(patch, c));
    }
    else if (v == kPatchSplit)
    {
        if (w == kPatchDrawn)
            ReturnPatchBuffer(patch);
        // GetChild returns null below level 0, so the level is tested before the result is
        // dereferenced.
        if (patch.m_Level > 0)
            for (int32_t c = 0; c < 4; ++c)
                UpdatePatches(*GetChild(patch, c));
    }
    else
    {
        if (w == kPatchDrawn)
            ReturnPatchBuffer(patch);
        if (w == kPatchSplit && patch.m_Level > 0)
            for (int32_t c = 0; c < 4; ++c)
                HidePatches(*GetChild(patch, c));
    }
    // Written last, as it is what the next Render compares against; the code above still needs the
    // old value.
    patch.m_LastVisibility = v;
}

// Goes by m_LastVisibility, because m_Visibility already holds the new selection. A patch that was
// hidden last time ends the descent, since nothing beneath it was drawn then.
void TerrainRenderer::HidePatches(QuadTreeNode& patch)
{
    if (patch.m_LastVisibility == kPatchHidden)
        return;
    if (patch.m_LastVisibility == kPatchDrawn && patch.m_VertexBuffer != nullptr)
        ReturnPatchBuffer(patch);
    if (patch.m_LastVisibility == kPatchSplit && patch.m_Level > 0)
        for (int32_t c = 0; c < 4; ++c)
            HidePatches(*GetChild(patch, c));
    patch.m_LastVisibility = kPatchHidden;
}

// Creates one renderer per material, all for the same patch. The vertices are in terrain space, so
// the matrix only has to move them to the terrain's position.
void TerrainRenderer::RenderPatch(QuadTreeNode& patch)
{
    // The terrain's rotation and scale are not applied.
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    auto add = [&](PPtr<Material> material) {
        QuadTreeNodeRenderer* renderer = QuadTreeNodeRenderer::Create(
            matrix, patch.m_LocalBounds, material.GetInstanceID(), m_Layer, m_CastShadows, true, m_Camera);
        if (renderer == nullptr)
            return;
        // The renderer gets the address of an element of m_Patches. That array must not be resized
        // or cleared before DetachAllPatchRenderers has run.
        renderer->SetPatch(this, &patch);
        renderer->SetLightmapIndexInt(m_LightmapIndex);
    };
    if (patch.m_Flags & kPatchNear)
    {
        for (int32_t pass = 0; pass < m_SplatPassCount; ++pass)
            add(m_SplatPassMaterials[pass]);
    }
    else
        add(m_BasemapMaterial);
}

Heightmap* TerrainRenderer::GetHeightmap() const
{
    // The reference is resolved at each call because the terrain data can disappear between calls,
    // so callers test the result every time.
    TerrainData* data = m_TerrainData.Get();
    if (data == nullptr || data->GetHeightmap().IsEmpty())
        return nullptr;
    return &data->GetHeightmap();
}

// The argument order is left, top, right, bottom, unlike PatchSide, which puts right before top.
// The pointers are not owned, so the links must be renewed before a neighbour is destroyed.
void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    m_LeftNeighbor = left;
    m_TopNeighbor = top;
    m_RightNeighbor = right;
    m_BottomNeighbor = bottom;
}

TerrainRenderer* TerrainRenderer::GetNeighborRenderer(int32_t side) const
{
    TerrainRenderer* neighbor = nullptr;
    switch (side)
    {
        case kPatchLeft: neighbor = m_LeftNeighbor; break;
        case kPatchRight: neighbor = m_RightNeighbor; break;
        case kPatchTop: neighbor = m_TopNeighbor; break;
        default: neighbor = m_BottomNeighbor; break;
    }
    // Patches of terrains of other resolutions do not line up: such a neighbour counts as none.
    if (neighbor == nullptr || neighbor->m_Levels != m_Levels || neighbor->m_Patches.empty())
        return nullptr;
    return neighbor;
}

// Rebuilds the array from scratch. Old buffers go to the free list for reuse, and the new patches
// start with a hidden last visibility, so each is fully rebuilt when it is next drawn.
void TerrainRenderer::BuildQuadTree()
{
    // Patch renderers of this frame point into the array about to go.
    DetachAllPatchRenderers();
    Heightmap* heightmap = GetHeightmap();
    for (QuadTreeNode& patch : m_Patches)
        ReturnPatchBuffer(patch);
    m_Patches.clear();
    if (heightmap == nullptr)
        return;
    // The root has the highest index, so its index plus one is the patch count. With 3 levels
    // above the finest, that is 64 + 16 + 4 + 1 = 85.
    m_Patches.resize_initialized((size_t)heightmap->GetPatchIndex(0, 0, m_Levels) + 1, QuadTreeNode());
    for (int32_t level = 0; level <= m_Levels; ++level)
    {
        const int32_t perSide = 1 << (m_Levels - level);
        for (int32_t y = 0; y < perSide; ++y)
            for (int32_t x = 0; x < perSide; ++x)
            {
                QuadTreeNode& patch = m_Patches[heightmap->GetPatchIndex(x, y, level)];
                patch.m_X = x;
                patch.m_Y = y;
                patch.m_Level = level;
                patch.m_LODError = heightmap->GetPatchError(x, y, level);
                AABB bounds = heightmap->GetPatchBounds(x, y, level);
                // Patch bounds come in terrain space. Moving the centre is enough to get world
                // space, because the extents do not change under a translation.
                bounds.GetCenter() += m_Position;
                patch.m_Bounds = bounds;
            }
    }
}

// Skipped when the heightmap's level count differs from the one the patches were built with, since
// their coordinates would then mean other areas; ReloadAll handles that case.
void TerrainRenderer::ReloadPrecomputedError()
{
    Heightmap* heightmap = GetHeightmap();
    if (heightmap == nullptr || heightmap->GetLevels() != m_Levels)
        return;
    for (QuadTreeNode& patch : m_Patches)
        patch.m_LODError = heightmap->GetPatchError(patch.m_X, patch.m_Y, patch.m_Level);
}

// Renews the world-space bounds used for distances. The terrain-space m_LocalBounds is renewed
// when a patch becomes drawn or its vertices are uploaded.
void TerrainRenderer::RecalculateBounds()
{
    Heightmap* heightmap = GetHeightmap();
    if (heightmap == nullptr || heightmap->GetLevels() != m_Levels)
        return;
    for (QuadTreeNode& patch : m_Patches)
    {
        AABB bounds = heightmap->GetPatchBounds(patch.m_X, patch.m_Y, patch.m_Level);
        bounds.GetCenter() += m_Position;
        patch.m_Bounds = bounds;
    }
}

void TerrainRenderer::ReloadAll()
{
    Heightmap* heightmap = GetHeightmap();
    m_Scale = heightmap != nullptr ? heightmap->GetScale() : Vector3f(1.0f, 1.0f, 1.0f);
    m_Levels = heightmap != nullptr ? heightmap->GetLevels() : 0;
    // The splat materials are replaced, so a reference taken earlier from GetSplatMaterials is no
    // longer valid after this call.
    KAVRA_DELETE(m_SplatMaterials, kMemTerrain);
    m_SplatMaterials = KAVRA_NEW(SplatMaterials, kMemTerrain)(m_TerrainData);
    BuildQuadTree();
}

void TerrainRenderer::SetupForCamera(Camera& camera, int32_t maxLOD, float pixelError, float basemapDistance)
{
    SelectForView(camera.GetPosition(), camera.GetFov(), camera.GetNear(), camera.GetScreenViewportRect().height,
                  maxLOD, pixelError, basemapDistance);
}

void TerrainRenderer::SelectForView(const Vector3f& cameraPosition, float fovDegrees, float nearClip,
                                    float viewportHeight, int32_t maxLOD, float pixelError, float basemapDistance)
{
    // Level 0 is the finest, so this is the level at which splitting stops. Keeping it between 0
    // and the root's level ensures that the descent meets it and never asks for children of level
    // 0.
    m_MaxLOD = maxLOD < 0 ? 0 : std::min(maxLOD, m_Levels);
    const float t = std::tan(fovDegrees * kDegreesToRadians * 0.5f);
    // Gives the distance per unit of height error at which the error covers pixelError pixels. The
    // near distance cancels out but must not be zero. With a 90 degree field of view, 1000 pixels
    // and an error limit of 5, it is 1 / (10 / 1000) = 100, so a patch with error 2 splits up to
    // 200 units away.
    m_DistanceScale = (nearClip / std::fabs(t * nearClip)) / (2.0f * pixelError / viewportHeight);
    m_CameraPosition = cameraPosition;
    m_SqrBasemapDistance = basemapDistance * basemapDistance;
    if (!m_Patches.empty())
        SelectPatches(GetRoot());
}

void TerrainRenderer::SelectPatches(QuadTreeNode& patch)
{
    const float d2 = CalculateSqrDistance(m_CameraPosition, patch.m_Bounds);
    // An infinite error gives an infinite split distance, so a patch waiting on a height edit
    // splits down to m_MaxLOD wherever the camera is. Comparing squares avoids a square root.
    const float s = m_DistanceScale * patch.m_LODError;
    if (d2 <= s * s && patch.m_Level != m_MaxLOD)
    {
        patch.m_Visibility = kPatchSplit;
        for (int32_t child = 0; child < 4; ++child)
            SelectPatches(*GetChild(patch, child));
        return;
    }
    patch.m_Visibility = kPatchDrawn;
    SetFlag(patch, kPatchNear, d2 < m_SqrBasemapDistance);
    // The previous selection may have left patches beneath this one split or drawn, and
    // ComputeEdgeMask would take them for finer neighbours.
    ClearBelowDrawn(patch);
}

// Hides everything beneath a patch. It skips a child that is already hidden together with its
// subtree, so it relies on the rule that nothing under a hidden patch is split or drawn.
// SetVisibilityBelow walks the same way and relies on the same rule for its value.
void TerrainRenderer::ClearBelowDrawn(QuadTreeNode& patch)
{
    if (patch.m_Level == 0)
        return;
    for (int32_t c = 0; c < 4; ++c)
    {
        QuadTreeNode& child = *GetChild(patch, c);
        if (child.m_Visibility == kPatchHidden)
            continue;
        child.m_Visibility = kPatchHidden;
        if (child.m_Level == 0)
            continue;
        for (int32_t g = 0; g < 4; ++g)
        {
            QuadTreeNode& grandchild = *GetChild(child, g);
            if (grandchild.m_Visibility == kPatchHidden)
                continue;
            grandchild.m_Visibility = kPatchHidden;
            SetVisibilityBelow(grandchild, kPatchHidden);
        }
    }
}

void TerrainRenderer::SetVisibilityBelow(QuadTreeNode& patch, int32_t visibility)
{
    if (patch.m_Level == 0)
        return;
    for (int32_t c = 0; c < 4; ++c)
    {
        QuadTreeNode& child = *GetChild(patch, c);
        if (child.m_Visibility == visibility)
            continue;
        child.m_Visibility = visibility;
        if (child.m_Level == 0)
            continue;
        for (int32_t g = 0; g < 4; ++g)
        {
            QuadTreeNode& grandchild = *GetChild(child, g);
            if (grandchild.m_Visibility == visibility)
                continue;
            grandchild.m_Visibility = visibility;
            SetVisibilityBelow(grandchild, visibility);
        }
    }
}

void TerrainRenderer::EnforceNeighborLevels()
{
    if (!m_Patches.empty())
        EnforceFrom(GetRoot());
}

// Descends to the drawn patches and checks their four sides. A hidden same-level neighbour means
// that a coarser patch covers that area, which is allowed as long as it is only one level coarser.
void TerrainRenderer::EnforceFrom(QuadTreeNode& patch)
{
    if (patch.m_Visibility == kPatchHidden)
        return;
    if (patch.m_Visibility == kPatchSplit)
    {
        for (int32_t c = 0; c < 4; ++c)
            EnforceFrom(*GetChild(patch, c));
        return;
    }
    for (int32_t side = 0; side < 4; ++side)
    {
        TerrainRenderer* owner = nullptr;
        QuadTreeNode* neighbor = GetNeighborAndRenderer(patch, side, owner);
        // The owner is non-null whenever a neighbour was found, so it can be used here. A hidden
        // root has no coarser patch above it to split, so it is passed over.
        if (neighbor == nullptr || neighbor->m_Visibility != kPatchHidden || neighbor == &owner->GetRoot())
            continue;
        // If the neighbour's parent is hidden too, the drawn patch is at least two levels coarser.
        // Beside a drawn level 0 patch, a drawn level 2 patch leaves the level 1 parent hidden,
        // and forcing that parent to be drawn brings the difference down to one.
        QuadTreeNode* parent = owner->GetParent(*neighbor);
        if (parent != nullptr && parent->m_Visibility == kPatchHidden)
            ForceSplit(*owner, *parent);
    }
}

// Works from the coarse end down: while the parent is hidden, the recursion first makes the parent
// drawn by splitting its own parent. The drawn parent then hands over to its four children.
// Nothing happens for a root or when the parent is already split.
void TerrainRenderer::ForceSplit(TerrainRenderer& owner, QuadTreeNode& patch)
{
    QuadTreeNode* parent = owner.GetParent(patch);
    if (parent == nullptr)
        return;
    if (parent->m_Visibility == kPatchHidden)
        ForceSplit(owner, *parent);
    if (parent->m_Visibility != kPatchDrawn)
        return;
    for (int32_t c = 0; c < 4; ++c)
    {
        QuadTreeNode& child = *owner.GetChild(*parent, c);
        child.m_Visibility = kPatchDrawn;
        // The children were hidden, so their near flag is out of date and is set anew. The owner
        // may be another terrain, but the camera position and base-map distance used are this
        // renderer's.
        SetFlag(child, kPatchNear, m_SqrBasemapDistance > CalculateSqrDistance(m_CameraPosition, child.m_Bounds));
        owner.ClearBelowDrawn(child);
    }
    // The new, finer children may now be two levels finer than patches on their other sides, so
    // the check spreads from them, across terrain borders if need be.
    for (int32_t c = 0; c < 4; ++c)
        owner.EnforceFrom(*owner.GetChild(*parent, c));
    parent->m_Visibility = kPatchSplit;
}

// Takes coordinates up to one step outside the grid and passes them to the neighbour on that side,
// with the coordinate wrapped to its facing edge. Returns null for a level out of range, an empty
// tree or a missing neighbour.
QuadTreeNode* TerrainRenderer::GetPatch(int32_t x, int32_t y, int32_t level)
{
    if (level < 0 || level > m_Levels || m_Patches.empty())
        return nullptr;
    const int32_t n = 1 << (m_Levels - level);
    if (x >= 0 && x < n && y >= 0 && y < n)
    {
        // Skips all finer levels, each with four times the patches of the next. With m_Levels 2,
        // patch (1, 0) of level 1 is at 16 + 0 * 2 + 1 = 17 and the root at 20. This layout has to
        // match Heightmap::GetPatchIndex, which BuildQuadTree fills by.
        int32_t offset = 0;
        for (int32_t k = 0; k < level; ++k)
            offset += 1 << (2 * (m_Levels - k));
        return &m_Patches[(size_t)(offset + y * n + x)];
    }
    // One edge at a time into the neighbours.
    if (x == -1)
        if (TerrainRenderer* left = GetNeighborRenderer(kPatchLeft))
            return left->GetPatch(n - 1, y, level);
    if (x == n)
        if (TerrainRenderer* right = GetNeighborRenderer(kPatchRight))
            return right->GetPatch(0, y, level);
    if (x >= 0 && x < n)
    {
        if (y == n)
            if (TerrainRenderer* top = GetNeighborRenderer(kPatchTop))
                return top->GetPatch(x, 0, level);
        if (y == -1)
            if (TerrainRenderer* bottom = GetNeighborRenderer(kPatchBottom))
                return bottom->GetPatch(x, n - 1, level);
    }
    return nullptr;
}

// Null for the root, since the level above it is out of range.
QuadTreeNode* TerrainRenderer::GetParent(const QuadTreeNode& patch)
{
    return GetPatch(patch.m_X / 2, patch.m_Y / 2, patch.m_Level + 1);
}

// Bit 0 of the child number picks the x half and bit 1 the y half: child 3 of patch (1, 2) is (3,
// 5) one level finer. The result is null for a level 0 patch.
QuadTreeNode* TerrainRenderer::GetChild(const QuadTreeNode& patch, int32_t child)
{
    return GetPatch(2 * patch.m_X + (child & 1), 2 * patch.m_Y + (child >> 1), patch.m_Level - 1);
}

QuadTreeNode* TerrainRenderer::GetNeighbor(const QuadTreeNode& patch, int32_t side)
{
    TerrainRenderer* owner = nullptr;
    return GetNeighborAndRenderer(patch, side, owner);
}

QuadTreeNode* TerrainRenderer::GetNeighborAndRenderer(const QuadTreeNode& patch, int32_t side, TerrainRenderer*& owner)
{
    // Rows follow PatchSide, so the order of the two must stay the same.
    static const int32_t kStep[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    const int32_t n = 1 << (m_Levels - patch.m_Level);
    const int32_t x = patch.m_X + kStep[side][0];
    const int32_t y = patch.m_Y + kStep[side][1];
    // The owner is worked out by the same border rules that GetPatch applies, so it names the
    // renderer whose array holds the returned patch. Callers need it to ask for that patch's
    // parent or children.
    owner = this;
    if (x == -1)
        owner = GetNeighborRenderer(kPatchLeft);
    else if (x == n)
        owner = GetNeighborRenderer(kPatchRight);
    else if (y == n)
        owner = GetNeighborRenderer(kPatchTop);
    else if (y == -1)
        owner = GetNeighborRenderer(kPatchBottom);
    if (owner == nullptr)
        return nullptr;
    return GetPatch(x, y, patch.m_Level);
}

int32_t TerrainRenderer::ComputeEdgeMask(const QuadTreeNode& patch) const
{
    TerrainRenderer& self = const_cast<TerrainRenderer&>(*this);
    int32_t mask = 0;
    for (int32_t side = 0; side < 4; ++side)
    {
        const QuadTreeNode* neighbor = self.GetNeighbor(patch, side);
        // A bit stays clear only beside a coarser drawn patch, where this side must be stitched. A
        // split neighbour is finer and stitches its own side. If just the right neighbour is
        // coarser, the mask is 1 + 4 + 8 = 13.
        if (neighbor == nullptr || neighbor->m_Visibility != kPatchHidden)
            mask |= 1 << side;
    }
    return mask;
}

namespace
{
// The world height of sample (x, z), continued into the neighbouring terrains past the borders
// (their border rows are shared), clamped where no neighbour goes on.
float HeightAcrossNeighbors(const TerrainRenderer& start, const Heightmap& startMap, int32_t x, int32_t z)
{
    const TerrainRenderer* renderer = &start;
    const Heightmap* map = &startMap;
    // Steps to the neighbour only if its heightmap has the same sample counts; otherwise the
    // renderer and map stay as they are.
    auto move = [&](int32_t side) -> bool {
        const TerrainRenderer* next = renderer->GetNeighborRenderer(side);
        const Heightmap* nextMap = next != nullptr ? next->GetHeightmap() : nullptr;
        if (nextMap == nullptr || nextMap->GetWidth() != map->GetWidth() || nextMap->GetHeight() != map->GetHeight())
            return false;
        renderer = next;
        map = nextMap;
        return true;
    };
    // The shared border makes the shift one less than the width: with 33 samples per row, x = -1
    // becomes 31 on the left and x = 33 becomes 1 on the right. The z step starts from the terrain
    // reached here, so a corner sample goes through the x neighbour first.
    if (x < 0)
    {
        if (move(kPatchLeft))
            x += map->GetWidth() - 1;
    }
    else if (x >= map->GetWidth())
    {
        const int32_t width = map->GetWidth();
        if (move(kPatchRight))
            x += 1 - width;
    }
    if (z < 0)
    {
        if (move(kPatchBottom))
            z += map->GetHeight() - 1;
    }
    else if (z >= map->GetHeight())
    {
        const int32_t height = map->GetHeight();
        if (move(kPatchTop))
            z += 1 - height;
    }
    return map->GetHeight(x, z);
}
} // namespace

void FillPatchVertices(const Heightmap& heightmap, int32_t x, int32_t y, int32_t level, const TerrainRenderer& renderer,
                       TerrainPatchVertex* vertices)
{
    const Vector3f scale = heightmap.GetScale();
    const float width = (float)(heightmap.GetWidth() - 1);
    const float height = (float)(heightmap.GetHeight() - 1);
    auto h = [&](int32_t sx, int32_t sz) { return HeightAcrossNeighbors(renderer, heightmap, sx, sz); };
    for (int32_t i = 0; i < 17; ++i)
        for (int32_t j = 0; j < 17; ++j)
        {
            // Index 16 of one patch is index 0 of the next, so adjacent patches repeat their
            // border samples and leave no gap. For x = 1, i = 3 and level 2, the sample is (16 +
            // 3) * 4 = 76.
            const int32_t X = (16 * x + i) << level;
            const int32_t Z = (16 * y + j) << level;
            TerrainPatchVertex& vertex = vertices[i * 17 + j];
            vertex.position = Vector3f((float)X * scale.x, heightmap.GetHeight(X, Z), (float)Z * scale.z);
            vertex.uv = Vector2f((float)X / width, (float)Z / height);
            // Neighbouring samples are always one full-resolution step away, whatever the level,
            // so a vertex keeps its normal when the patch level changes.
            const float dX = (h(X + 1, Z - 1) + 2.0f * h(X + 1, Z) + h(X + 1, Z + 1) - h(X - 1, Z - 1) -
                              2.0f * h(X - 1, Z) - h(X - 1, Z + 1)) /
                             scale.x;
            const float dZ = (h(X - 1, Z + 1) + 2.0f * h(X, Z + 1) + h(X + 1, Z + 1) - h(X - 1, Z - 1) -
                              2.0f * h(X, Z - 1) - h(X + 1, Z - 1)) /
                             scale.z;
            // The weights 1, 2, 1 across a span of two samples make dX and dZ eight times the
            // slope, which the 8 in y balances. Ground rising one unit per unit along x gives dX =
            // 8 and a normal along (-1, 1, 0).
            vertex.normal = Normalize(Vector3f(-dX, 8.0f, -dZ));
        }
}

// Rebuilds all 17 * 17 = 289 vertices in a stack array and uploads them. The patch's dirty flag is
// left as it is.
void UpdatePatchVertices(const Heightmap& heightmap, VBO& buffer, QuadTreeNode& patch, const TerrainRenderer& renderer)
{
    static_assert(sizeof(TerrainPatchVertex) == 32, "position, normal and texture coordinate, packed");
    TerrainPatchVertex vertices[289];
    FillPatchVertices(heightmap, patch.m_X, patch.m_Y, patch.m_Level, renderer, vertices);
    VertexUploadData data;
    // The offsets follow the packed struct: 12 bytes of position, 12 of normal, then 8 of texture
    // coordinate. A change to TerrainPatchVertex has to be carried over here.
    data.channels[kVertexChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    data.channels[kVertexChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
    data.channels[kVertexChannelTexCoord0] = ChannelInfo{0, 24, kChannelFormatFloat, 2};
    // The lightmap coordinate is the same pair.
    data.channels[kVertexChannelTexCoord1] = ChannelInfo{0, 24, kChannelFormatFloat, 2};
    data.streams[0].channelMask = VertexChannelBit(kVertexChannelVertex) | VertexChannelBit(kVertexChannelNormal) |
                                  VertexChannelBit(kVertexChannelTexCoord0) | VertexChannelBit(kVertexChannelTexCoord1);
    data.streams[0].offset = 0;
    data.streams[0].stride = (uint8_t)sizeof(TerrainPatchVertex);
    data.buffer = reinterpret_cast<const uint8_t*>(vertices);
    data.bufferSize = (uint32_t)sizeof(vertices);
    data.vertexCount = 289;
    buffer.UpdateVertexData(data);
    patch.m_VertexCount = 289;
    // The heights may have changed since the patch became drawn, so the bounds are read again
    // along with the vertices.
    patch.m_LocalBounds = heightmap.GetPatchBounds(patch.m_X, patch.m_Y, patch.m_Level);
}

// Needs the edge mask that UpdatePatches stores, because a new patch starts with -1. The strip
// depends on the mask alone, so patches with equal masks use the same indices.
void UpdatePatchIndices(VBO& buffer, QuadTreeNode& patch)
{
    int32_t count = 0;
    const uint16_t* strip = GetPatchIndexStrip(patch.m_EdgeMask, count);
    IndexUploadData data;
    data.indices = strip;
    data.indexCount = (uint32_t)count;
    data.primitiveKindMask = 1u << kPrimitiveKindTriangleStrip;
    buffer.UpdateIndexData(data);
    patch.m_IndexCount = count;
    patch.m_Topology = kPrimitiveKindTriangleStrip;
}
