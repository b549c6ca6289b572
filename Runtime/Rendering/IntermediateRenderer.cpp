/*
 * Turns draw requests into pooled renderer objects that last until their list is cleared. A
 * request takes a block from the pool, fills it, hooks it to its mesh and then appends it to a
 * camera's list or the frame's list. The frame end clears the lists, which runs the destructors
 * and returns the blocks, so the pool has to outlive whatever is still listed. The camera IDs
 * noted during the frame tell the frame end which cameras' own lists to empty.
 */
#include "Runtime/Rendering/IntermediateRenderer.h"

#include <new>

#include "Runtime/Foundation/FixedSizeMemoryPool.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
FixedSizeMemoryPool* s_RendererPool = nullptr;

void CreateRendererPool()
{
    // Blocks are exactly the size of MeshIntermediateRenderer, so a larger derived class could not
    // be placed in them.
    s_RendererPool = KAVRA_NEW(FixedSizeMemoryPool, kMemPoolAlloc)(true, "MeshIntermediateRenderer",
                                                                  (int)sizeof(MeshIntermediateRenderer), 65536,
                                                                  kMemPoolAlloc);
}

void DestroyRendererPool()
{
    // Clearing comes before the delete because each listed renderer hands its block back to this
    // pool.
    GetFrameIntermediateRenderers().Clear(0);
    if (s_RendererPool != nullptr)
        KAVRA_DELETE(s_RendererPool, kMemPoolAlloc);
    // The null lets Create see that there is no pool and build a new one.
    s_RendererPool = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_RendererPoolCallbacks(&CreateRendererPool, &DestroyRendererPool, 0);
} // namespace

IntermediateRenderer::IntermediateRenderer() : RendererBase(kRendererIntermediate) {}

IntermediateRenderer::~IntermediateRenderer()
{
    m_IsVisibleInScene = false;
    // Leaves the mesh's user list, so that a later mesh notification does not reach a destroyed
    // object.
    GetMeshNode().Unlink();
}

// Modes other than these two are ignored. Mesh renderers keep the empty OnAssetBoundsChanged, so
// their boxes stay as Initialize set them.
void IntermediateRenderer::OnMeshNotify(int mode)
{
    if (mode == kMeshDeleted)
        OnAssetDeleted();
    else if (mode == kMeshBoundsChanged)
        OnAssetBoundsChanged();
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    GetOrCreateCustomProperties() = block;
    // The hash is derived from the block's contents, so it is recomputed after every copy.
    ComputeCustomPropertiesHash();
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                          int32_t materialID, int32_t layer, bool castShadows, bool receiveShadows,
                                          int32_t subMeshIndex)
{
    m_Mesh = mesh;
    if (mesh != nullptr)
    {
        mesh->AddIntermediateUser(*this);
        // The sign is tested before the cast to unsigned. With three sub-meshes, 2 is kept while 3
        // and -1 both become 0; without a mesh there is no count to compare with, so just negative
        // values are corrected.
        if (subMeshIndex < 0 || (uint32_t)subMeshIndex >= mesh->GetSubMeshCount())
            subMeshIndex = 0;
    }
    else if (subMeshIndex < 0)
    {
        subMeshIndex = 0;
    }
    m_SubMeshIndex = subMeshIndex;
    m_Material = PPtr<Material>(materialID);
    // The range keeps the shift in GetLayerMask inside 32 bits: layer 31 is kept, 32 becomes 0.
    m_Layer = layer >= 0 && layer <= 31 ? layer : 0;
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;

    m_WorldMatrix = matrix;
    // Starts at 1 so that the reciprocal below is 1 if the classification leaves it alone; a scale
    // of 2 gives 0.5.
    float scale = 1.0f;
    m_TransformType = ClassifyMatrixScale(matrix, scale, 1e-5f);
    m_InverseScale = 1.0f / scale;
    m_LocalAABB = localBounds;
    TransformAABB(localBounds, matrix, m_WorldAABB);

    RendererBecameVisible();
    // Matrix and both boxes were just computed, and UpdateTransformInfo does nothing for these
    // renderers, so no later update may be left pending.
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

// The subset argument is ignored because the sub-mesh was fixed in Initialize.
void MeshIntermediateRenderer::Render(int32_t, const VertexChannelBindings& bindings)
{
    // The mesh may have died while the renderer waited in its list.
    if (m_Mesh == nullptr)
        return;
    DrawMeshRaw(bindings, *m_Mesh, m_SubMeshIndex);
}

// Builds the pool on demand if there is none. Null means the pool gave no block, and callers have
// to pass that on.
MeshIntermediateRenderer* MeshIntermediateRenderer::Create()
{
    if (s_RendererPool == nullptr)
        CreateRendererPool();
    void* block = s_RendererPool->Allocate();
    if (block == nullptr)
        return nullptr;
    return new (block) MeshIntermediateRenderer();
}

void MeshIntermediateRenderer::Destroy()
{
    // The object was built by placement new, so it is destroyed by hand before its memory goes
    // back. The destructor still needs that memory to unlink from the mesh.
    this->~MeshIntermediateRenderer();
    s_RendererPool->Deallocate(this);
}

// Adds the node alone; the caller must add one box as well, or the two arrays stop matching by
// index.
void IntermediateRenderers::AddNode(RendererBase* renderer, int32_t layer)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
}

void IntermediateRenderers::AddRenderer(IntermediateRenderer* renderer, int32_t layer)
{
    AABB bounds;
    // The box is copied at this moment, so the renderer must be initialised before it is added.
    renderer->GetWorldAABB(bounds);
    AddNode(renderer, layer);
    AddBounds(bounds);
}

void IntermediateRenderers::Clear(size_t firstIndex)
{
    // Besides having nothing to destroy, an index past the end must not reach the resize, which
    // would grow the arrays with uninitialised entries. With five nodes, Clear(2) destroys 2, 3
    // and 4 and keeps 0 and 1.
    if (firstIndex >= m_Nodes.size())
        return;
    for (size_t i = firstIndex; i < m_Nodes.size(); ++i)
    {
        // Every node of these lists holds an immediate-draw renderer.
        if (m_Nodes[i].renderer != nullptr)
            static_cast<IntermediateRenderer*>(m_Nodes[i].renderer)->Destroy();
    }
    m_Nodes.resize_uninitialized(firstIndex);
    m_Bounds.resize_uninitialized(firstIndex);
}

IntermediateRenderers& GetFrameIntermediateRenderers()
{
    // Allocated and not deleted, so no static destructor clears the list at process exit, when the
    // pool may be gone.
    static IntermediateRenderers* s_Frame = new IntermediateRenderers();
    return *s_Frame;
}

namespace
{
// Holds instance IDs instead of pointers, so a camera destroyed during the frame is looked up as
// null and skipped at the frame end.
dynamic_array<int32_t>& CamerasWithOwnDraws()
{
    static dynamic_array<int32_t>* s_Cameras = new dynamic_array<int32_t>(kMemRenderer);
    return *s_Cameras;
}
} // namespace

void NoteCameraIntermediateRenderers(int32_t cameraID)
{
    dynamic_array<int32_t>& cameras = CamerasWithOwnDraws();
    // Keeps each ID once, however many draws the camera gets.
    for (int32_t id : cameras)
        if (id == cameraID)
            return;
    cameras.push_back(cameraID);
}

void ClearIntermediateRenderersAtFrameEnd()
{
    GetFrameIntermediateRenderers().Clear(0);
    dynamic_array<int32_t>& cameras = CamerasWithOwnDraws();
    for (int32_t id : cameras)
        if (Camera* camera = PPtr<Camera>::Deref(id))
            camera->GetIntermediateRenderers().Clear(0);
    cameras.clear();
}

MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                                      int32_t materialID, int32_t layer, bool castShadows,
                                                      bool receiveShadows, int32_t subMeshIndex, Camera* camera)
{
    MeshIntermediateRenderer* renderer = MeshIntermediateRenderer::Create();
    if (renderer == nullptr)
        return nullptr;
    renderer->Initialize(matrix, mesh, localBounds, materialID, layer, castShadows, receiveShadows, subMeshIndex);
    IntermediateRenderers& list = camera != nullptr ? camera->GetIntermediateRenderers() : GetFrameIntermediateRenderers();
    // Passes the layer the renderer stored, which is already corrected, and not the raw argument.
    list.AddRenderer(renderer, renderer->GetLayer());
    if (camera != nullptr)
        NoteCameraIntermediateRenderers(camera->GetInstanceID());
    return renderer;
}

MeshIntermediateRenderer* DrawMeshIntermediate(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID, int32_t layer,
                                               bool castShadows, bool receiveShadows, int32_t subMeshIndex,
                                               Camera* camera)
{
    const AABB bounds = mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f::zero, Vector3f::zero);
    return AddMeshIntermediateRenderer(matrix, mesh, bounds, materialID, layer, castShadows, receiveShadows,
                                       subMeshIndex, camera);
}
