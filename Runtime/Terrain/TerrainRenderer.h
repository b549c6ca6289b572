#pragma once
// The heightmap of one terrain seen by one camera: a complete quadtree of 17 x 17 vertex patches
// over the heightmap, the level chosen per patch each frame from the camera's distance and a
// screen-space error limit, and neighbouring patches, across neighbouring terrains too, kept within
// one level of each other (the coarser side of a seam is then stitched, see PatchIndexStrips.h).
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class Heightmap;
class Material;
class QuadTreeNodeRenderer;
class SplatMaterials;
class TerrainData;
class VBO;

enum PatchVisibility
{
    kPatchHidden = 0, // inside a drawn ancestor, or not visited
    kPatchSplit = 1,  // its children decide
    kPatchDrawn = 2,
};

enum PatchFlags
{
    kPatchNear = 1, // drawn with the splat materials, else with the base map
    kPatchVerticesDirty = 2,
    kPatchIndicesDirty = 4,
};

// Sides of a patch: 0 left (x - 1), 1 right (x + 1), 2 top (y + 1), 3 bottom (y - 1).
enum PatchSide
{
    kPatchLeft = 0,
    kPatchRight = 1,
    kPatchTop = 2,
    kPatchBottom = 3,
};

struct QuadTreeNode
{
    VBO* m_VertexBuffer = nullptr;
    int32_t m_FirstIndexByte = 0;
    int32_t m_IndexCount = 0;
    int32_t m_Topology = 0;
    int32_t m_FirstVertex = 0;
    int32_t m_VertexCount = 0;
    // Terrain space.
    AABB m_LocalBounds = AABB::zero;
    int32_t m_EdgeMask = -1;
    // +infinity while a delayed height edit leaves it waiting.
    float m_LODError = 1.0f;
    int32_t m_Visibility = kPatchHidden;
    int32_t m_LastVisibility = kPatchHidden;
    int32_t m_X = 0;
    int32_t m_Y = 0;
    int32_t m_Level = 0;
    // World space.
    AABB m_Bounds = AABB::zero;
    uint8_t m_Flags = 0;
};

class TerrainRenderer
{
public:
    TerrainRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int32_t lightmapIndex);
    // Deletes every patch buffer on the device.
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    // Neighbouring terrains' renderers for the same camera, null for none.
    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);
    // This frame's level selection from the camera's position, field of view, near distance and
    // viewport height.
    void SetupForCamera(Camera& camera, int32_t maxLOD, float pixelError, float basemapDistance);
    // The same from the view's values (viewportHeight in pixels, fov in degrees).
    void SelectForView(const Vector3f& cameraPosition, float fovDegrees, float nearClip, float viewportHeight,
                       int32_t maxLOD, float pixelError, float basemapDistance);
    // Splits coarse patches beside finer drawn ones (here and in the neighbours) until drawn
    // neighbours differ by one level at most; run after every terrain of the camera has selected.
    void EnforceNeighborLevels();
    // Bit set per side whose same-level neighbour is missing, split or drawn (full edge).
    int32_t ComputeEdgeMask(const QuadTreeNode& patch) const;

    // Hands every drawn patch to the camera's intermediate renderers, once per pass material when
    // near, else once with the base-map material; patches that stop being drawn give their buffers
    // back.
    void Render(Camera* camera, int32_t layer, bool castShadows, const PPtr<Material>* passMaterials,
                int32_t passCount, PPtr<Material> basemapMaterial);
    // The same with this renderer's splat materials made for the template (null: the built-in
    // terrain shaders).
    void Render(Camera* camera, int32_t layer, bool castShadows, Material* templateMaterial);
    SplatMaterials& GetSplatMaterials() { return *m_SplatMaterials; }

    // The patch renderers handed out and not yet destroyed: they are cut loose when this renderer
    // goes or rebuilds its patches before the camera draws them, and then draw nothing.
    void AttachPatchRenderer(QuadTreeNodeRenderer& renderer);
    void DetachPatchRenderer(QuadTreeNodeRenderer& renderer);
    size_t GetPatchRendererCount() const { return m_PatchRenderers.size(); }
    // Every patch buffer is deleted on the device and every patch flagged for a full rebuild; the
    // selection stays, drawn patches take new buffers at their next draw.
    void UnloadVertexBuffers();
    // The most recently released buffer, else a new one.
    VBO* AcquireVertexBuffer();
    size_t GetFreeVertexBufferCount() const { return m_FreeVertexBuffers.size(); }
    int32_t GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(int32_t index) { m_LightmapIndex = index; }

    void ReloadPrecomputedError();
    void RecalculateBounds();
    // The heightmap's scale, levels and patches read again.
    void ReloadAll();

    QuadTreeNode* GetPatch(int32_t x, int32_t y, int32_t level);
    QuadTreeNode* GetParent(const QuadTreeNode& patch);
    QuadTreeNode* GetChild(const QuadTreeNode& patch, int32_t child);
    QuadTreeNode* GetNeighbor(const QuadTreeNode& patch, int32_t side);
    QuadTreeNode* GetNeighborAndRenderer(const QuadTreeNode& patch, int32_t side, TerrainRenderer*& owner);
    QuadTreeNode& GetRoot() { return m_Patches[m_Patches.size() - 1]; }
    const dynamic_array<QuadTreeNode>& GetPatches() const { return m_Patches; }
    int32_t GetLevels() const { return m_Levels; }
    int32_t GetMaxLOD() const { return m_MaxLOD; }
    float GetDistanceScale() const { return m_DistanceScale; }
    const Vector3f& GetPosition() const { return m_Position; }

    // The heightmap of the terrain data, null when the data is gone or has no heights.
    Heightmap* GetHeightmap() const;
    TerrainRenderer* GetNeighborRenderer(int32_t side) const;

private:
    void DetachAllPatchRenderers();
    void BuildQuadTree();
    void SelectPatches(QuadTreeNode& patch);
    void ClearBelowDrawn(QuadTreeNode& patch);
    void SetVisibilityBelow(QuadTreeNode& patch, int32_t visibility);
    void EnforceFrom(QuadTreeNode& patch);
    // Makes the owner's patch drawn by splitting its parent (and coarser ancestors as needed).
    void ForceSplit(TerrainRenderer& owner, QuadTreeNode& patch);
    void UpdatePatches(QuadTreeNode& patch);
    void HidePatches(QuadTreeNode& patch);
    void ReturnPatchBuffer(QuadTreeNode& patch);
    void RenderPatch(QuadTreeNode& patch);

    TerrainRenderer* m_TopNeighbor = nullptr;
    TerrainRenderer* m_RightNeighbor = nullptr;
    TerrainRenderer* m_BottomNeighbor = nullptr;
    TerrainRenderer* m_LeftNeighbor = nullptr;
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    dynamic_array<QuadTreeNode> m_Patches;
    int32_t m_Levels = 0;
    Vector3f m_Position;
    Vector3f m_CameraPosition = Vector3f::zero;
    int32_t m_MaxLOD = 0;
    float m_DistanceScale = 0.0f;
    float m_SqrBasemapDistance = 0.0f;
    int32_t m_Layer = 0;
    Camera* m_Camera = nullptr;
    bool m_CastShadows = true;
    const PPtr<Material>* m_SplatPassMaterials = nullptr;
    int32_t m_SplatPassCount = 0;
    PPtr<Material> m_BasemapMaterial;
    PPtr<TerrainData> m_TerrainData;
    int32_t m_LightmapIndex = -1;
    dynamic_array<VBO*> m_FreeVertexBuffers;
    SplatMaterials* m_SplatMaterials = nullptr;
    dynamic_array<QuadTreeNodeRenderer*> m_PatchRenderers;
    PPtr<Material> m_SplatPassReferences[32];
};

// One patch vertex: terrain-space position, normal of the full-resolution surface, texture
// coordinate over the whole terrain (also the lightmap coordinate).
struct TerrainPatchVertex
{
    Vector3f position;
    Vector3f normal;
    Vector2f uv;
};

// The 289 vertices of patch (x, y, level), vertex i * 17 + j at sample ((16x + i) 2^level,
// (16y + j) 2^level); normals look into the renderer's neighbours across terrain borders.
void FillPatchVertices(const Heightmap& heightmap, int32_t x, int32_t y, int32_t level, const TerrainRenderer& renderer,
                       TerrainPatchVertex* vertices);
// Uploads the patch's vertices (one stream: position, normal, texture coordinate also as the
// second one) and sets its vertex count and local bounds.
void UpdatePatchVertices(const Heightmap& heightmap, VBO& buffer, QuadTreeNode& patch, const TerrainRenderer& renderer);
// Uploads the cached strip of the patch's edge mask and sets its index count and topology.
void UpdatePatchIndices(VBO& buffer, QuadTreeNode& patch);
