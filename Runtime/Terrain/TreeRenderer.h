#pragma once
// The trees of one terrain for one camera. Near trees draw as their prefab meshes (one renderer
// per tree and sub-mesh, made once and reused, bent by the wind); far trees draw as camera-facing
// quads of the imposter texture, batched into one mesh per partition leaf, or into one mesh of
// loose quads where a leaf straddles the billboard distance. Between the two the mesh trees are
// squashed flat towards the quad.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Rendering/SceneNode.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/TreeDatabase.h"

class Camera;
class Light;
class Material;
class Mesh;
class MeshIntermediateRenderer;
class TreeImposter;
struct TreePartitionNode;

class TreeRenderer
{
public:
    struct InstanceRenderers
    {
        int32_t first = -1; // the instance's first node; -1 when its prototype has no mesh
        int32_t count = 0;
    };

    TreeRenderer(TreeInstanceDatabase& database, const Vector3f& terrainPosition, int32_t lightmapIndex);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    // The lights are the directional lights reaching the terrain's layer; maxFullTrees has no effect.
    void Render(Camera& camera, const dynamic_array<Light*>& lights, float billboardDistance, float treeDistance,
                float crossFadeLength, int32_t maxFullTrees, int32_t layer);
    // After tree or height changes: a new partition and new per-tree renderers.
    void RebuildAllTrees();
    // Takes in the instance just appended to the tree database.
    void AddLastTree();
    // This frame's mesh trees for the camera's culling.
    void CollectMeshTreeNodes(dynamic_array<SceneNode>& nodes, dynamic_array<AABB>& bounds) const;
    void SetLightmapIndex(int32_t index) { m_LightmapIndex = index; }

    // No billboard mesh holds more quads (16-bit indices).
    static constexpr int32_t kMaxBillboardQuads = 16383;
    static constexpr int32_t kMaxTreesPerLeaf = 500;

    // For tests and the terrain's bookkeeping.
    bool DrawsNothing() const { return m_Database == nullptr; }
    TreePartitionNode* GetPartition() const { return m_Root; }
    TreeImposter* GetImposter() const { return m_Imposter; }
    Material* GetBillboardMaterial() const { return m_BillboardMaterial; }
    Mesh* GetLooseBillboardMesh() const { return m_LooseMesh; }
    const std::vector<int32_t>& GetMeshTrees() const { return m_MeshTrees; }
    const std::vector<int32_t>& GetLooseBillboards() const { return m_LooseBillboards; }
    const std::vector<TreePartitionNode*>& GetListedLeaves() const { return m_ListedLeaves; }
    const dynamic_array<InstanceRenderers>& GetInstanceRenderers() const { return m_InstanceRenderers; }
    const dynamic_array<SceneNode>& GetRendererNodes() const { return m_Nodes; }
    MeshIntermediateRenderer* GetTreeRenderer(int32_t node) const;
    float GetMaxDistanceSqr() const { return m_MaxDistanceSqr; }
    float GetMeshDistanceSqr() const { return m_MeshDistanceSqr; }
    float GetFadeLength() const { return m_FadeLength; }
    float GetBillboardStartSqr() const { return m_BillboardStartSqr; }
    // The quads of the listed instances into mesh (4 vertices each, at most kMaxBillboardQuads),
    // with the triangles in list order when asked.
    void BuildBillboardMesh(Mesh& mesh, const std::vector<int32_t>& indices, bool withIndices) const;

private:
    struct StorageBlock
    {
        uint8_t* bytes = nullptr;
        size_t used = 0;
    };

    void CreateInstanceRenderers(int32_t instance);
    void DestroyInstanceRenderers();
    void* AllocateRendererStorage(size_t size);
    void BuildPartition();
    void DestroyPartition();
    void CullNode(TreePartitionNode& node);
    void PrepareLeafBillboard(TreePartitionNode& node);
    void SortLeafIndices(TreePartitionNode& node, int32_t region) const;
    void SetBillboardCameraProperties(Camera& camera);
    void SetupMeshTrees(int32_t layer);
    void DrawBillboardMesh(Mesh& mesh, Camera& camera, int32_t layer);
    // The prototype record of an instance, null when its index names none.
    const TreeInstanceDatabase::Prototype* RecordOf(int32_t instance) const;

    MaterialPropertyBlock m_PropertyBlock;
    TreeInstanceDatabase* m_Database = nullptr;
    Material* m_BillboardMaterial = nullptr;
    Vector3f m_TerrainSize = Vector3f::zero;
    Vector3f m_TerrainPosition = Vector3f::zero;
    TreePartitionNode* m_Root = nullptr;
    float m_MaxDistanceSqr = 0.0f;
    float m_MeshDistanceSqr = 0.0f;
    float m_MeshDistance = 0.0f;
    float m_FadeLength = 0.0f;
    float m_BillboardStartSqr = 0.0f;
    int32_t m_LightmapIndex = -1;
    Mesh* m_LooseMesh = nullptr;
    std::vector<int32_t> m_MeshTrees;
    std::vector<int32_t> m_LooseBillboards;
    std::vector<TreePartitionNode*> m_ListedLeaves;
    TreeImposter* m_Imposter = nullptr;
    std::vector<StorageBlock> m_Storage;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<InstanceRenderers> m_InstanceRenderers;
    // This frame's camera, for the culling steps.
    Vector3f m_CameraPosition = Vector3f::zero;
    Vector3f m_CameraForward = Vector3f::zero;
    Plane m_Planes[6];
};
