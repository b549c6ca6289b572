/*
 * Draws a terrain's trees in two ways: near ones as real meshes, far ones as camera-facing quads
 * textured from the imposter's atlas. Render drives a frame. It sets the distances, measures how
 * far each instance is from the camera, and walks the partition with CullNode, which sorts trees
 * into whole-leaf billboards, loose billboards and mesh trees. Billboards are then submitted
 * directly, while mesh trees only get their renderers updated, so CollectMeshTreeNodes gives
 * meaningful results only after Render. The lists hold instance indices and pointers to partition
 * nodes, so a change to the instances must go through RebuildAllTrees or AddLastTree.
 */
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/WindZone.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeImposter.h"
#include "Runtime/Terrain/TreePartition.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Mesh renderers are packed into blocks of this size instead of being allocated one by one.
constexpr size_t kStorageBlockSize = 8192;
constexpr float kDegToRad = 0.017453292f;

// Directions from a leaf towards the camera by region code.
const Vector3f kRegionDirections[9] = {Vector3f(-1, 0, 1), Vector3f(0, 0, 1),  Vector3f(1, 0, 1),
                                       Vector3f(-1, 0, 0), Vector3f(0, 0, 0),  Vector3f(1, 0, 0),
                                       Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1)};

// Null when there is no script mapper, so callers have to test the result.
Shader* FindTerrainShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// Squared distance in the xz plane, 0 when p is above, below or inside the box. For p at x 0, z 10
// and a box spanning x 3 to 5, z 2 to 6, it gives 3 x 3 + 4 x 4 = 25. Height is ignored here just
// as it is in cameraDistanceSqr, so both can be compared with the same squared limits.
float SqrHorizontalDistance(const Vector3f& p, const AABB& box)
{
    const Vector3f mn = box.GetMin(), mx = box.GetMax();
    const float dx = p.x < mn.x ? mn.x - p.x : (p.x > mx.x ? p.x - mx.x : 0.0f);
    const float dz = p.z < mn.z ? mn.z - p.z : (p.z > mx.z ? p.z - mx.z : 0.0f);
    return dx * dx + dz * dz;
}

// Values of 1 and above skip the offset and take a plain power, because colours multiplied by a
// light's intensity can exceed 1. An input of 0.5 gives about 0.214, 1 gives 1 and 2 gives about
// 5.28.
float SRGBToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.4f);
}

// The caller owns the mesh and must release it with DeleteObjectInternal. It is flagged kDontSave
// because its content is rebuilt from the instances at run time.
Mesh* NewBillboardMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::AllocateAndAssignInstanceID(Mesh::Factory(kMemBaseObject, kCreateObjectDefault)));
    mesh->Reset();
    mesh->PostLoad(kPostLoadCreated);
    mesh->SetHideFlags(kDontSave);
    return mesh;
}

// Adds the two triangles of the quad whose four vertices start at 4 x slot: slot 2 gives 8, 9, 10
// and 10, 9, 11. The slot must not exceed 16383, whose last vertex, 65535, is the largest a 16-bit
// index can name.
void AppendQuadTriangles(std::vector<uint16_t>& out, size_t slot)
{
    const uint16_t v = (uint16_t)(4 * slot);
    const uint16_t quad[6] = {v, (uint16_t)(v + 1), (uint16_t)(v + 2), (uint16_t)(v + 2), (uint16_t)(v + 1),
                              (uint16_t)(v + 3)};
    out.insert(out.end(), quad, quad + 6);
}

// Quads in their vertex order, for a mesh whose trees were already sorted before its vertices were
// written. The bounds must be set beforehand, as the flags tell the mesh they are known.
void SetQuadTriangles(Mesh& mesh, size_t quads)
{
    std::vector<uint16_t> triangles;
    triangles.reserve(quads * 6);
    for (size_t i = 0; i < quads; ++i)
        AppendQuadTriangles(triangles, i);
    mesh.SetIndicesComplex(triangles.data(), (uint32_t)triangles.size(), 0, kMeshTopologyTriangles,
                           Mesh::kIndexInput16 | Mesh::kIndexKnownBounds);
}
} // namespace

TreeRenderer::TreeRenderer(TreeInstanceDatabase& database, const Vector3f& terrainPosition, int32_t lightmapIndex)
    : m_LightmapIndex(lightmapIndex)
{
    const std::vector<TreeInstanceDatabase::Prototype*>& records = database.GetPrototypeRecords();
    const bool anyMaterial = std::any_of(records.begin(), records.end(), [](const TreeInstanceDatabase::Prototype* r) {
        return r != nullptr && !r->materials.empty();
    });
    // With nothing to draw, m_Database is left unassigned, which is the state Render,
    // RebuildAllTrees and AddLastTree test for before they do any work.
    if (records.empty() || !anyMaterial)
        return;
    m_Database = &database;
    TerrainData* owner = database.GetOwner();
    m_TerrainSize = owner != nullptr ? owner->GetHeightmap().GetSize() : Vector3f(1, 1, 1);
    m_TerrainPosition = terrainPosition;
    m_Imposter = new TreeImposter(database);

    Shader* shader = FindTerrainShader("Hidden/TerrainEngine/BillboardTree");
    if (shader == nullptr)
    {
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in "
                    "Graphics settings.");
        // When neither shader is found there is no billboard material, and DrawBillboardMesh then
        // submits nothing.
        shader = FindTerrainShader("Diffuse");
    }
    if (shader != nullptr)
        m_BillboardMaterial = Material::CreateMaterial(*shader, kHideAndDontSave);
    static const FastPropertyName kMainTex("_MainTex");
    if (m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(kMainTex))
        m_BillboardMaterial->SetTexture(kMainTex, m_Imposter->GetTexture());

    if (!database.GetInstances().empty())
    {
        // Renderers are created in instance order because m_InstanceRenderers is indexed by
        // instance.
        BuildPartition();
        for (size_t i = 0; i < database.GetInstances().size(); ++i)
            CreateInstanceRenderers((int32_t)i);
    }
}

TreeRenderer::~TreeRenderer()
{
    // The listed leaves point into the partition, so their meshes are released while the nodes
    // still exist. Clearing the pointer keeps the later DestroyPartition from releasing the same
    // mesh again.
    for (TreePartitionNode* leaf : m_ListedLeaves)
        if (leaf->mesh != nullptr)
        {
            DeleteObjectInternal(leaf->mesh);
            leaf->mesh = nullptr;
            leaf->meshInUse = 0;
        }
    if (m_LooseMesh != nullptr)
        DeleteObjectInternal(m_LooseMesh);
    if (m_BillboardMaterial != nullptr)
        DeleteObjectInternal(m_BillboardMaterial);
    // Runs the renderers' destructors before their memory goes. It keeps the first storage block
    // for reuse, which is why that one is freed separately here.
    DestroyInstanceRenderers();
    if (!m_Storage.empty())
        KAVRA_FREE(kMemTerrain, m_Storage[0].bytes);
    m_Storage.clear();
    delete m_Imposter;
    DestroyPartition();
}

// Null when the tree names a prototype that does not exist, which callers treat as a tree to skip
// or collapse. The instance argument itself is not checked and must be a valid index.
const TreeInstanceDatabase::Prototype* TreeRenderer::RecordOf(int32_t instance) const
{
    const int32_t index = m_Database->GetInstances()[(size_t)instance].index;
    const std::vector<TreeInstanceDatabase::Prototype*>& records = m_Database->GetPrototypeRecords();
    return index >= 0 && (size_t)index < records.size() ? records[(size_t)index] : nullptr;
}

// The argument is a position in m_Nodes, not an instance index; one tree occupies a run of nodes,
// one per drawn submesh.
MeshIntermediateRenderer* TreeRenderer::GetTreeRenderer(int32_t node) const
{
    return node >= 0 && (size_t)node < m_Nodes.size() ? static_cast<MeshIntermediateRenderer*>(m_Nodes[(size_t)node].renderer)
                                                      : nullptr;
}

// Hands out memory from the last block and opens a new block when the rest is too small. Nothing
// is freed singly, and earlier blocks are never revisited for their leftover space. A request must
// fit in one block, since it is not split.
void* TreeRenderer::AllocateRendererStorage(size_t size)
{
    // Rounded up to a multiple of 16, so the next allocation stays aligned as well: 100 becomes
    // 112, and 112 stays 112.
    size = (size + 15) & ~(size_t)15;
    if (m_Storage.empty() || m_Storage.back().used + size > kStorageBlockSize)
    {
        StorageBlock block;
        block.bytes = static_cast<uint8_t*>(KAVRA_MALLOC_ALIGNED(kMemTerrain, kStorageBlockSize, 16));
        m_Storage.push_back(block);
    }
    StorageBlock& block = m_Storage.back();
    void* out = block.bytes + block.used;
    block.used += size;
    return out;
}

// Appends exactly one entry to m_InstanceRenderers, so it must be called once per instance in
// ascending order. The renderers themselves go to m_Nodes, with their world bounds at the same
// position in m_Bounds.
void TreeRenderer::CreateInstanceRenderers(int32_t instance)
{
    InstanceRenderers entry;
    const TreeInstanceDatabase::Prototype* record = RecordOf(instance);
    Mesh* mesh = record != nullptr ? record->mesh.Get() : nullptr;
    if (mesh == nullptr)
    {
        // A tree without a mesh still gets an entry, otherwise the entries of later instances
        // would shift.
        m_InstanceRenderers.push_back(entry);
        return;
    }
    const TreeInstance& tree = m_Database->GetInstances()[(size_t)instance];
    entry.first = (int32_t)m_Nodes.size();
    // A submesh without a material, or a material without a submesh, gets no renderer.
    entry.count = (int32_t)std::min<size_t>(record->materials.size(), mesh->GetSubMeshCount());
    const Vector3f w = TreeWorldPosition(*m_Database, instance, m_TerrainPosition, m_TerrainSize);
    Matrix4x4f matrix;
    // Only the translation is in the matrix. The tree's width and height scales reach the shader
    // through _Scale in SetupMeshTrees, so the local bounds have to include them here.
    matrix.SetTranslate(w);
    const Vector3f c = record->bounds.GetCenter(), e = record->bounds.GetExtent();
    // The centre is raised so that the bottom of the box stays where it was while the height
    // scales. With centre 5, extent 5 and height scale 2, the box becomes centre 10, extent 10,
    // and still starts at 0.
    const AABB local(Vector3f(c.x, c.y + e.y * (tree.heightScale - 1.0f), c.z),
                     Vector3f(e.x * tree.widthScale, e.y * tree.heightScale, e.z * tree.widthScale));
    for (int32_t k = 0; k < entry.count; ++k)
    {
        // Constructed in pooled memory, so it must be destroyed by an explicit destructor call and
        // never by delete.
        MeshIntermediateRenderer* renderer =
            new (AllocateRendererStorage(sizeof(MeshIntermediateRenderer))) MeshIntermediateRenderer();
        const Material* material = record->materials[(size_t)k];
        renderer->Initialize(matrix, mesh, local, material != nullptr ? material->GetInstanceID() : 0, 0, false, false, k);
        SceneNode node;
        node.renderer = renderer;
        m_Nodes.push_back(node);
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        m_Bounds.push_back(bounds);
    }
    m_InstanceRenderers.push_back(entry);
}

// Leaves m_InstanceRenderers alone, although its entries now refer to nodes that are gone;
// RebuildAllTrees clears it right after the call.
void TreeRenderer::DestroyInstanceRenderers()
{
    for (SceneNode& node : m_Nodes)
        static_cast<MeshIntermediateRenderer*>(node.renderer)->~MeshIntermediateRenderer();
    // The first block is kept and rewound, so a rebuild starts without a new allocation.
    for (size_t i = 1; i < m_Storage.size(); ++i)
        KAVRA_FREE(kMemTerrain, m_Storage[i].bytes);
    if (!m_Storage.empty())
    {
        m_Storage.resize(1);
        m_Storage[0].used = 0;
    }
    m_Nodes.clear();
    m_Bounds.clear();
}

void TreeRenderer::BuildPartition()
{
    m_Root = BuildTreePartition(*m_Database, m_TerrainPosition, m_TerrainSize, kMaxTreesPerLeaf);
}

// DestroyTreePartitionNode releases what the root holds but not the root, hence the delete. The
// null root makes a second call do nothing and makes Render return early.
void TreeRenderer::DestroyPartition()
{
    if (m_Root == nullptr)
        return;
    DestroyTreePartitionNode(*m_Root);
    delete m_Root;
    m_Root = nullptr;
}

// For changes beyond one appended tree. Instance indices, terrain size and leaves may all differ
// afterwards, so everything derived from them is dropped and recreated.
void TreeRenderer::RebuildAllTrees()
{
    if (m_Database == nullptr)
        return;
    DestroyPartition();
    // Refreshed before the partition and the renderers are built, since both derive world
    // positions from it.
    m_TerrainSize = m_Database->GetOwner() != nullptr ? m_Database->GetOwner()->GetHeightmap().GetSize() : m_TerrainSize;
    if (!m_Database->GetInstances().empty())
        BuildPartition();
    // These pointers refer to nodes that were just destroyed; the next Render would otherwise read
    // them.
    m_ListedLeaves.clear();
    m_MeshTrees.clear();
    m_LooseBillboards.clear();
    DestroyInstanceRenderers();
    m_InstanceRenderers.clear();
    for (size_t i = 0; i < m_Database->GetInstances().size(); ++i)
        CreateInstanceRenderers((int32_t)i);
}

// Call once for each appended instance, after it is in the database. The new renderers are added
// at the end of m_InstanceRenderers, which matches the instance index only if the earlier trees
// have their entries already.
void TreeRenderer::AddLastTree()
{
    if (m_Database == nullptr || m_Database->GetInstances().empty())
        return;
    // The insertion is refused when the target leaf has grown to twice its limit. The whole
    // partition is then rebuilt from the database, which includes the new tree.
    if (m_Root == nullptr || !InsertLastTreeInstance(*m_Root, m_TerrainPosition, m_TerrainSize, kMaxTreesPerLeaf))
    {
        // The old leaves go with the old partition.
        m_ListedLeaves.clear();
        DestroyPartition();
        BuildPartition();
    }
    CreateInstanceRenderers((int32_t)m_Database->GetInstances().size() - 1);
}

// Appends copies of the scene nodes for the mesh trees chosen by the last Render, with nodes and
// bounds kept in step. Properties, layer and shadow flags were set by SetupMeshTrees.
void TreeRenderer::CollectMeshTreeNodes(dynamic_array<SceneNode>& nodes, dynamic_array<AABB>& bounds) const
{
    for (int32_t instance : m_MeshTrees)
    {
        if ((size_t)instance >= m_InstanceRenderers.size())
            continue;
        const InstanceRenderers& entry = m_InstanceRenderers[(size_t)instance];
        if (entry.first == -1 || entry.count <= 0)
            continue;
        for (int32_t k = 0; k < entry.count; ++k)
        {
            nodes.push_back(m_Nodes[(size_t)(entry.first + k)]);
            bounds.push_back(m_Bounds[(size_t)(entry.first + k)]);
        }
    }
}

// Writes one quad per tree, in the order of indices, up to kMaxBillboardQuads. The four vertices
// share the tree's world position, and the corner offsets travel in the texture coordinates so
// that the shader can turn the quad to the camera without the mesh being rebuilt.
void TreeRenderer::BuildBillboardMesh(Mesh& mesh, const std::vector<int32_t>& indices, bool withIndices) const
{
    const size_t n = std::min<size_t>(indices.size(), kMaxBillboardQuads);
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uv0, uv1;
    positions.reserve(4 * n);
    colors.reserve(4 * n);
    uv0.reserve(4 * n);
    uv1.reserve(4 * n);
    const std::vector<Rectf>* rectangles = m_Imposter != nullptr ? &m_Imposter->GetRectangles() : nullptr;
    AABB box = AABB::zero;
    bool first = true;
    for (size_t q = 0; q < n; ++q)
    {
        const int32_t instance = indices[q];
        const TreeInstance& tree = m_Database->GetInstances()[(size_t)instance];
        const TreeInstanceDatabase::Prototype* record = RecordOf(instance);
        const Vector3f w = TreeWorldPosition(*m_Database, instance, m_TerrainPosition, m_TerrainSize);
        // Checked by the callers; a nameless index still keeps its slot as a collapsed quad.
        const float width = record != nullptr ? record->width : 0.0f, height = record != nullptr ? record->height : 0.0f,
                    top = record != nullptr ? record->top : 0.0f;
        Rectf rect(0, 0, 0, 0);
        // A record that was found proves the index is not negative, so the cast is sound and only
        // the upper limit needs a test.
        if (record != nullptr && rectangles != nullptr && (size_t)tree.index < rectangles->size())
            rect = (*rectangles)[(size_t)tree.index];
        // D is half the side of the square that encloses the tree, and E is half its actual width.
        // C is the margin that centres the height in that square, so G and H are the quad's lower
        // and upper edge. Width 10, height 4 and top 4 at scale 1 give D 5, E 5, C 3, G -3 and H
        // 7: a span of 10 around the tree's middle at 2.
        const float D = std::max(width, height) * tree.widthScale / 2.0f;
        const float E = width * tree.widthScale / 2.0f;
        const float C = (std::max(width, height) - height) / 2.0f;
        const float G = (top - height - C) * tree.heightScale, H = (top + C) * tree.heightScale;
        ColorRGBA32 color;
        const uint8_t* tint = &tree.color.r;
        const uint8_t* light = &tree.lightmapColor.r;
        uint8_t* out = &color.r;
        // The product of tint and lightmap colour, rounded to nearest: 128 with a light of 255
        // stays 128.
        for (int c = 0; c < 4; ++c)
            out[c] = (uint8_t)(std::clamp(tint[c] / 255.0f * light[c] / 255.0f, 0.0f, 1.0f) * 255.0f + 0.5f);
        const float left = rect.x, right = rect.x + rect.width;
        const Vector2f corners0[4] = {Vector2f(left, -D), Vector2f(right, -D), Vector2f(left, D), Vector2f(right, D)};
        const Vector2f corners1[4] = {Vector2f(-E, G), Vector2f(E, G), Vector2f(-E, H), Vector2f(E, H)};
        for (int v = 0; v < 4; ++v)
        {
            positions.push_back(w);
            colors.push_back(color);
            uv0.push_back(corners0[v]);
            uv1.push_back(corners1[v]);
        }
        const Vector3f centre(w.x, w.y + (top - height / 2.0f) * tree.heightScale, w.z);
        const Vector3f extent(E, height * tree.heightScale / 2.0f, E);
        if (first)
        {
            // Started from the first tree, because growing the zero box would pull the world
            // origin into the bounds.
            box = AABB(centre, extent);
            first = false;
        }
        else
        {
            box.Encapsulate(centre - extent);
            box.Encapsulate(centre + extent);
        }
    }
    mesh.Clear(false);
    const uint32_t count = (uint32_t)positions.size();
    mesh.SetVertices(positions.data(), count);
    mesh.SetColors32(colors.data(), count);
    mesh.SetUv(0, uv0.data(), count);
    mesh.SetUv(1, uv1.data(), count);
    mesh.SetBounds(box);
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), false);
    // Leaf meshes pass false, as SortLeafIndices supplies their triangles in an order that depends
    // on the camera.
    if (withIndices)
        SetQuadTriangles(mesh, n);
}

// Makes sure the leaf has its vertices and lists it for this frame. A state of -1 means the mesh
// from the previous Render is still there and is taken over without being rebuilt.
void TreeRenderer::PrepareLeafBillboard(TreePartitionNode& node)
{
    if (node.meshInUse == 0)
    {
        if (node.mesh != nullptr)
            DeleteObjectInternal(node.mesh);
        node.mesh = NewBillboardMesh();
        node.mesh->SetName("tree billboard");
        BuildBillboardMesh(*node.mesh, node.indices, false);
        // No region code is negative, so CullNode is bound to see a difference and give the new
        // mesh its triangles.
        node.builtForRegion = -1;
    }
    node.meshInUse = 1;
    m_ListedLeaves.push_back(&node);
}

// Rewrites only the triangle order so that the quads are drawn from back to front; the vertices
// stay. The direction points to the camera, so the smallest projection is the farthest tree. In
// region 5, with the camera on the +x side, a tree at x 0.2 comes before one at 0.8. The leaf must
// already have its mesh.
void TreeRenderer::SortLeafIndices(TreePartitionNode& node, int32_t region) const
{
    // The same cap as in BuildBillboardMesh, so that each slot sorted here has its four vertices
    // in the mesh.
    const size_t n = std::min<size_t>(node.indices.size(), kMaxBillboardQuads);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    const Vector3f direction = kRegionDirections[region];
    const dynamic_array<TreeInstance>& instances = m_Database->GetInstances();
    // When the camera is within the leaf's horizontal bounds the direction is zero and the
    // projections are all equal, so the stable sort keeps the stored order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return Dot(instances[(size_t)node.indices[a]].position, direction) <
               Dot(instances[(size_t)node.indices[b]].position, direction);
    });
    std::vector<uint16_t> triangles;
    triangles.reserve(n * 6);
    for (size_t slot : order)
        AppendQuadTriangles(triangles, slot);
    node.mesh->SetIndicesComplex(triangles.data(), (uint32_t)triangles.size(), 0, kMeshTopologyTriangles,
                                 Mesh::kIndexInput16 | Mesh::kIndexKnownBounds);
}

// Sorts the trees below the node into m_ListedLeaves, m_LooseBillboards and m_MeshTrees. Render
// must have set the camera position, the planes, the squared limits and each tree's
// cameraDistanceSqr before the first call.
void TreeRenderer::CullNode(TreePartitionNode& node)
{
    // Measured to the nearest point of the bounds, so a node is dropped only if its whole box is
    // too far away.
    if (SqrHorizontalDistance(m_CameraPosition, node.bounds) > m_MaxDistanceSqr)
        return;
    if (!IntersectAABBFrustum(node.bounds, m_Planes))
    {
        // The scene's culling decides about them (their shadows may still be seen).
        for (int32_t index : node.indices)
            if (RecordOf(index) != nullptr)
                m_MeshTrees.push_back(index);
        return;
    }
    if (!node.IsLeaf())
    {
        // The split plane's sign picks the child to visit first, which makes the order of the
        // lists follow the side the camera is on.
        const bool rightFirst = node.splitPlane.GetDistanceToPoint(m_CameraPosition) > 0.0f;
        CullNode(rightFirst ? *node.right : *node.left);
        CullNode(rightFirst ? *node.left : *node.right);
        return;
    }
    // The nearest point of the leaf is already past the cross-fade, so none of its trees needs a
    // mesh and one draw serves the leaf.
    if (SqrHorizontalDistance(m_CameraPosition, node.bounds) > m_BillboardStartSqr)
    {
        const Vector3f mn = node.bounds.GetMin(), mx = node.bounds.GetMax();
        // Column plus row of kRegionDirections. A camera beyond the maximum x and between the z
        // limits gives 2 + 3 = 5, the direction (1, 0, 0); one below the minimum x and beyond the
        // maximum z gives 0, the direction (-1, 0, 1).
        const int32_t rx = m_CameraPosition.x > mx.x ? 2 : (m_CameraPosition.x > mn.x ? 1 : 0);
        const int32_t rz = m_CameraPosition.z > mx.z ? 0 : (m_CameraPosition.z > mn.z ? 3 : 6);
        const int32_t region = rx + rz;
        node.currentRegion = region;
        PrepareLeafBillboard(node);
        // The order is good for the entire region, so a camera moving within it costs no sorting.
        if (region != node.builtForRegion)
        {
            node.builtForRegion = region;
            SortLeafIndices(node, region);
        }
        return;
    }
    const dynamic_array<TreeInstance>& instances = m_Database->GetInstances();
    // This leaf straddles or lies inside the billboard start, so its trees are decided one by one.
    for (int32_t index : node.indices)
    {
        const TreeInstanceDatabase::Prototype* record = RecordOf(index);
        if (record == nullptr)
            continue;
        const TreeInstance& tree = instances[(size_t)index];
        if (tree.cameraDistanceSqr >= m_MaxDistanceSqr)
            continue;
        const Vector3f w = TreeWorldPosition(*m_Database, index, m_TerrainPosition, m_TerrainSize);
        const Vector3f c = record->bounds.GetCenter(), e = record->bounds.GetExtent();
        const AABB bounds(w + Vector3f(c.x * tree.widthScale, c.y * tree.heightScale, c.z * tree.widthScale),
                          Vector3f(e.x * tree.widthScale, e.y * tree.heightScale, e.z * tree.widthScale));
        // Both conditions are needed for a loose billboard. With a mesh distance of 50 and a fade
        // of 5 the limit is 55 x 55 = 3025: a visible tree at 60 (3600) becomes a billboard and
        // one at 52 (2704) stays a mesh. Trees outside the frustum go to the mesh list at either
        // distance.
        if (tree.cameraDistanceSqr > m_BillboardStartSqr && IntersectAABBFrustum(bounds, m_Planes))
            m_LooseBillboards.push_back(index);
        else
            m_MeshTrees.push_back(index);
    }
}

// Fills the property block that DrawBillboardMesh gives to each billboard renderer, so it has to
// run before the draws and after the imposter's update, whose camera matrix it reads. Without an
// available imposter the block is left as it was.
void TreeRenderer::SetBillboardCameraProperties(Camera& camera)
{
    if (m_Imposter == nullptr || !m_Imposter->IsAvailable())
        return;
    float squash = 0.0f, fade = 1.0f;
    m_Imposter->GetBillboardFade(squash, fade);
    const Matrix4x4f& m = m_Imposter->GetCameraMatrix();
    const Vector3f right = m.GetAxisX(), up = m.GetAxisY(), front = m.GetAxisZ();
    Vector3f position = Vector3f::zero;
    if (GameObject* object = camera.GetGameObjectPtr())
        if (Transform* transform = object->QueryComponent<Transform>())
            position = transform->GetPosition();
    static const FastPropertyName kRight("_TreeBillboardCameraRight"), kUp("_TreeBillboardCameraUp"),
        kFront("_TreeBillboardCameraFront"), kPos("_TreeBillboardCameraPos"), kDistances("_TreeBillboardDistances");
    m_PropertyBlock.Clear();
    m_PropertyBlock.AddPropertyVector(kRight, Vector4f(right.x, right.y, right.z, 0.0f));
    // The unused fourth components carry the fade here and the squash amount in the position
    // below.
    m_PropertyBlock.AddPropertyVector(kUp, Vector4f(up.x, up.y, up.z, fade));
    m_PropertyBlock.AddPropertyVector(kFront, Vector4f(front.x, front.y, front.z, 0.0f));
    m_PropertyBlock.AddPropertyVector(kPos, Vector4f(position.x, position.y, position.z, squash));
    m_PropertyBlock.AddPropertyVector(kDistances, Vector4f(m_MaxDistanceSqr, 0.0f, 0.0f, 0.0f));
}

void TreeRenderer::DrawBillboardMesh(Mesh& mesh, Camera& camera, int32_t layer)
{
    if (m_BillboardMaterial == nullptr)
        return;
    // The vertices and the bounds are already in world space, so no further transform may be
    // applied.
    Matrix4x4f identity;
    identity.SetIdentity();
    MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(
        identity, &mesh, mesh.GetBounds(), m_BillboardMaterial->GetInstanceID(), layer, true, true, 0, &camera);
    if (renderer != nullptr)
        renderer->SetPropertyBlock(m_PropertyBlock);
}

// Updates the persistent renderers of this frame's mesh trees with wind, tint, fade and shadow
// state. It submits nothing itself; the nodes are picked up through CollectMeshTreeNodes.
void TreeRenderer::SetupMeshTrees(int32_t layer)
{
    float t = 0.0f;
    if (const TimeManager* time = GetTimeManagerPtr())
        t = (float)(time->GetCurrentTime() + time->GetLevelLoadTimeOffset());
    float squash = 0.0f, f = 1.0f;
    if (m_Imposter != nullptr && m_Imposter->IsAvailable())
        m_Imposter->GetBillboardFade(squash, f);
    const Vector3f forward = m_CameraForward;
    static const FastPropertyName kBendTree("_TerrainEngineBendTree"), kColor("_Color"), kCutoff("_Cutoff"),
        kScale("_Scale"), kSquashPlaneNormal("_SquashPlaneNormal"), kSquashAmount("_SquashAmount"), kWind("_Wind");
    const dynamic_array<TreeInstance>& instances = m_Database->GetInstances();
    for (int32_t index : m_MeshTrees)
    {
        const TreeInstanceDatabase::Prototype* record = RecordOf(index);
        if (record == nullptr || record->mesh.Get() == nullptr || (size_t)index >= m_InstanceRenderers.size())
            continue;
        const InstanceRenderers& entry = m_InstanceRenderers[(size_t)index];
        if (entry.first == -1 || entry.count <= 0)
            continue;
        const TreeInstance& tree = instances[(size_t)index];
        float s = 1.0f;
        // With no cross-fade the tree is fully a mesh, and the division by the fade length is
        // avoided.
        if (!(std::fabs(m_FadeLength) < 1e-6f))
        {
            // Goes from 1 at the mesh distance to 0 at the end of the fade, then is smoothed. With
            // mesh distance 50, fade 5 and a tree at 52.5, x is 0.5 and s is 0.75 - 0.25 = 0.5.
            const float x = std::clamp((m_MeshDistance + m_FadeLength - std::sqrt(tree.cameraDistanceSqr)) / m_FadeLength,
                                       0.0f, 1.0f);
            s = 3.0f * x * x - 2.0f * x * x * x;
        }
        const Vector3f w = TreeWorldPosition(*m_Database, index, m_TerrainPosition, m_TerrainSize);
        const Vector3f e = record->bounds.GetExtent();
        const Vector4f wind = ComputeWindForceAtBounds(
            GetActiveWindZones(), AABB(w, Vector3f(e.x * tree.widthScale, e.y * tree.heightScale, e.z * tree.widthScale)));
        // Sway shrinks with the fade, so a tree is still by the time its billboard takes over.
        const float b = record->bendFactor * s;
        Quaternionf bend(0.0f, 0.0f, 0.0f, 1.0f);
        const float M = std::sqrt(wind.x * wind.x + wind.z * wind.z);
        // Without horizontal wind there is no axis to normalise, and the identity rotation is
        // kept.
        if (M > 1e-5f)
        {
            // The axis is level and perpendicular to the wind, so that the top leans downwind:
            // wind along +x gives the axis (0, 0, -1), which carries up towards +x.
            const Vector3f axis = Vector3f(wind.z, 0.0f, -wind.x) / M;
            // The full angle is 7 degrees times bend factor and wind strength, halved because a
            // quaternion takes half the angle. A factor of 1 and a strength of 2 lean the tree by
            // 14 degrees.
            const float a = b * 7.0f * kDegToRad * M * 0.5f;
            const float sa = std::sin(a);
            bend = Quaternionf(axis.x * sa, axis.y * sa, axis.z * sa, std::cos(a));
        }
        // Sampled by position and time, so trees in different places do not sway in step.
        const float noiseZ = PerlinNoise2D(w.z * 0.22f - 4.3f * t, w.z * 9.005f);
        const float noiseX = PerlinNoise2D(w.x * 0.22f - 4.7f * t, w.x * 9.005f);
        const float N = b * kDegToRad * wind.w;
        // The scaling maps noise of -0.69 to 0 and 0.793 to 1. With b at 1 and wind.w at 10, the
        // upper end is 7 degrees about x and 5 degrees about z, passed in radians.
        const Quaternionf turbulence = EulerToQuaternion(
            Vector3f((noiseX + 0.69f) / 1.483f * 0.7f * N, 0.0f, (noiseZ + 0.69f) / 1.483f * 0.5f * N));
        Matrix4x4f bendMatrix;
        bendMatrix.SetTRS(Vector3f::zero, bend * turbulence, Vector3f(1.0f, 1.0f, 1.0f));
        const uint8_t* color = &tree.color.r;
        const uint8_t* light = &tree.lightmapColor.r;
        float tint[4];
        // Adding 1 to the light makes full light neutral: 256 x color >> 8 is the colour itself.
        // Light 127 with colour 200 gives 128 x 200 >> 8 = 100.
        for (int c = 0; c < 4; ++c)
            tint[c] = (float)(((int32_t)light[c] + 1) * (int32_t)color[c] >> 8) / 255.0f;
        // The record is read afresh each frame and may now have fewer materials or submeshes than
        // when the renderers were made; entry.count keeps the loop within this tree's nodes.
        const int32_t count = std::min({entry.count, (int32_t)record->materials.size(),
                                        (int32_t)record->mesh->GetSubMeshCount()});
        // Shadows are cast and received only by trees that have not begun to fade.
        const bool full = s >= 1.0f;
        for (int32_t k = 0; k < count; ++k)
        {
            const ColorRGBAf base = (size_t)k < record->colors.size() ? record->colors[(size_t)k] : ColorRGBAf(1, 1, 1, 1);
            const float half = (size_t)k < record->halfOverCutoff.size() ? record->halfOverCutoff[(size_t)k] : 1.0f;
            SceneNode& node = m_Nodes[(size_t)(entry.first + k)];
            MeshIntermediateRenderer* renderer = static_cast<MeshIntermediateRenderer*>(node.renderer);
            // Written in place: the renderer keeps its block (and its storage) from frame to frame.
            MaterialPropertyBlock& block = renderer->GetOrCreateCustomProperties();
            block.ClearKeepingCapacity();
            block.AddPropertyMatrix(kBendTree, bendMatrix);
            block.AddPropertyColor(kColor, ColorRGBAf(base.r * tint[0], base.g * tint[1], base.b * tint[2], base.a * tint[3]));
            // A material without a stored value gets 1 and so a cutoff of 0.5; a stored 1.25 gives
            // 0.4.
            block.AddPropertyFloat(kCutoff, 0.5f / half);
            block.AddPropertyVector(kScale, Vector4f(tree.widthScale, tree.heightScale, tree.widthScale, 1.0f));
            block.AddPropertyVector(kSquashPlaneNormal, Vector4f(forward.x, forward.y, forward.z,
                                                                 f * record->width * tree.widthScale * 0.5f));
            // Runs from 0.04 at the far end of the fade, nearly flat, to 1 for the full shape; s
            // of 0.5 gives 0.52.
            block.AddPropertyFloat(kSquashAmount, (1.0f - s) * 0.04f + s);
            block.AddPropertyVector(kWind, wind);
            // Follows the last property, since the hash has to describe the finished block.
            renderer->ComputeCustomPropertiesHash();
            renderer->SetLayer(layer);
            renderer->SetCastShadows(full);
            renderer->SetReceiveShadows(full);
            renderer->SetLightmapIndexInt(m_LightmapIndex == -1 ? -1 : 254);
            // The node keeps its own copy of the layer, and CollectMeshTreeNodes hands out the
            // node.
            node.layer = layer;
        }
    }
}

// The order inside matters: distances and planes first, then per-tree distances, culling, release
// of unused leaf meshes, shader globals, the imposter's update and finally the draws.
void TreeRenderer::Render(Camera& camera, const dynamic_array<Light*>& lights, float billboardDistance,
                          float treeDistance, float crossFadeLength, int32_t, int32_t layer)
{
    if (m_Root == nullptr || m_Database == nullptr)
        return;
    const bool available = RenderTexture::IsEnabled();
    // The imposter is replaced when render texture support appears or disappears, and the material
    // must then be pointed to the new texture.
    if (m_Imposter == nullptr || available != m_Imposter->IsAvailable())
    {
        delete m_Imposter;
        m_Imposter = new TreeImposter(*m_Database);
        static const FastPropertyName kMainTex("_MainTex");
        if (m_BillboardMaterial != nullptr)
            m_BillboardMaterial->SetTexture(kMainTex, m_Imposter->GetTexture());
    }
    float meshDistance, maxDistance;
    if (m_Imposter->IsAvailable())
    {
        meshDistance = std::min(billboardDistance, treeDistance);
        // The fade may not reach past the tree distance: billboards from 50, trees up to 52 and a
        // requested fade of 5 leave a fade of 2.
        m_FadeLength = crossFadeLength < 0.0f ? 0.0f : std::min(treeDistance - meshDistance, crossFadeLength);
        maxDistance = treeDistance;
    }
    else
    {
        // Meshes only. The cull limit and the billboard start coincide, so whatever would be far
        // enough for a billboard has already been culled.
        meshDistance = maxDistance = billboardDistance;
        m_FadeLength = 0.0f;
    }
    m_MeshDistance = meshDistance;
    m_MaxDistanceSqr = maxDistance * maxDistance;
    m_MeshDistanceSqr = meshDistance * meshDistance;
    m_BillboardStartSqr = (meshDistance + m_FadeLength) * (meshDistance + m_FadeLength);

    GameObject* cameraObject = camera.GetGameObjectPtr();
    Transform* cameraTransform = cameraObject != nullptr ? cameraObject->QueryComponent<Transform>() : nullptr;
    // Returns before any list is touched, so the results of the previous call stay in place.
    if (cameraTransform == nullptr)
        return;
    m_CameraPosition = cameraTransform->GetPosition();
    m_CameraForward = cameraTransform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), m_Planes);

    // Leaves drawn last time are marked -1, and CullNode sets those it lists again back to 1. What
    // is still -1 after the walk was not wanted this time and loses its mesh below.
    std::vector<TreePartitionNode*> lastLeaves;
    lastLeaves.swap(m_ListedLeaves);
    for (TreePartitionNode* leaf : lastLeaves)
        if (leaf->meshInUse == 1)
            leaf->meshInUse = -1;
    m_MeshTrees.clear();
    m_LooseBillboards.clear();

    dynamic_array<TreeInstance>& instances = m_Database->GetInstances();
    // Covers every instance, not just visible ones, because culling, the billboard sort and the
    // fade all read it. Horizontal only, like the node test.
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const Vector3f w = TreeWorldPosition(*m_Database, (int32_t)i, m_TerrainPosition, m_TerrainSize);
        instances[i].cameraDistanceSqr =
            (w.x - m_CameraPosition.x) * (w.x - m_CameraPosition.x) + (w.z - m_CameraPosition.z) * (w.z - m_CameraPosition.z);
    }
    CullNode(*m_Root);
    for (TreePartitionNode* leaf : lastLeaves)
        if (leaf->meshInUse == -1)
        {
            if (leaf->mesh != nullptr)
                DeleteObjectInternal(leaf->mesh);
            leaf->mesh = nullptr;
            leaf->meshInUse = 0;
        }
    // Farthest first, so that nearer billboards are drawn over farther ones; it also puts the
    // nearest at the end, where the cut below takes them from.
    std::stable_sort(m_LooseBillboards.begin(), m_LooseBillboards.end(), [&](int32_t a, int32_t b) {
        return instances[(size_t)a].cameraDistanceSqr > instances[(size_t)b].cameraDistanceSqr;
    });

    // The lights every tree shader reads.
    ShaderLang::PropertySheet& global = ShaderLang::GetGlobalPropertySheet();
    static const FastPropertyName kDirections[4] = {
        FastPropertyName("_TerrainTreeLightDirections0"), FastPropertyName("_TerrainTreeLightDirections1"),
        FastPropertyName("_TerrainTreeLightDirections2"), FastPropertyName("_TerrainTreeLightDirections3")};
    static const FastPropertyName kColors[4] = {
        FastPropertyName("_TerrainTreeLightColors0"), FastPropertyName("_TerrainTreeLightColors1"),
        FastPropertyName("_TerrainTreeLightColors2"), FastPropertyName("_TerrainTreeLightColors3")};
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    const size_t lit = std::min<size_t>(4, lights.size());
    for (size_t i = 0; i < 4; ++i)
    {
        if (i >= lit || lights[i] == nullptr)
        {
            // An unused slot is made black so that a light from an earlier frame does not linger;
            // its direction then has no effect and is not written.
            global.SetVectorProp(kColors[i].index, 0.0f, 0.0f, 0.0f, 0.0f);
            continue;
        }
        Light& light = *lights[i];
        Vector3f d(0.0f, 0.0f, 1.0f);
        if (GameObject* object = light.GetGameObjectPtr())
            if (Transform* transform = object->QueryComponent<Transform>())
                d = transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
        // Negated, so that the shader gets the direction towards the light.
        global.SetVectorProp(kDirections[i].index, -d.x, -d.y, -d.z, 0.0f);
        // Intensity is applied before the conversion to linear: 0.5 at intensity 2 becomes 1 and
        // stays 1. Alpha is not converted.
        ColorRGBAf c = light.GetColor() * light.GetIntensity();
        if (linear)
            c = ColorRGBAf(SRGBToLinear(c.r), SRGBToLinear(c.g), SRGBToLinear(c.b), c.a);
        global.SetVectorProp(kColors[i].index, c.r, c.g, c.b, c.a);
    }
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();

    // Must precede SetBillboardCameraProperties, which reads the matrix and fade for this camera.
    if (m_Imposter->IsAvailable())
        m_Imposter->UpdateForCamera(camera);
    SetBillboardCameraProperties(camera);
    for (TreePartitionNode* leaf : m_ListedLeaves)
        if (leaf->mesh != nullptr)
            DrawBillboardMesh(*leaf->mesh, camera, layer);
    if (m_Imposter->IsAvailable() && !m_LooseBillboards.empty())
    {
        // Created on first need and then refilled each frame, unlike the leaf meshes, which are
        // kept while their leaf stays listed.
        if (m_LooseMesh == nullptr)
        {
            m_LooseMesh = NewBillboardMesh();
            m_LooseMesh->MarkDynamic();
        }
        // The nearest keep their quads when there are more than one mesh holds.
        std::vector<int32_t> drawn(m_LooseBillboards.end() -
                                       (ptrdiff_t)std::min<size_t>(m_LooseBillboards.size(), kMaxBillboardQuads),
                                   m_LooseBillboards.end());
        BuildBillboardMesh(*m_LooseMesh, drawn, true);
        DrawBillboardMesh(*m_LooseMesh, camera, layer);
    }
    SetupMeshTrees(layer);
}
