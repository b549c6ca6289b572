/*
 * Draws a mesh alone or merged with its neighbours in a batcher run, and keeps the renderer in
 * step with its mesh and transform. Mesh and transform messages set dirty flags, and GetDrawMesh
 * later reads these to choose between the shared mesh and a copy with the scale baked in.
 * RenderBatch gives a run to a short-lived BatchRenderer, which resolves each draw through
 * GetDrawMesh and sends it to a static run, a dynamic run or a single draw. Both kinds of run fall
 * back to single draws when merging is not possible.
 */
#include "Runtime/Rendering/MeshRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceBatching.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/VBO.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Rendering/RenderingHelpers.h"

KAVRA_IMPLEMENT_SERIALIZE(MeshRenderer)

namespace
{
// Dynamic batching transforms vertices on the CPU: only small sub-meshes are worth it.
constexpr uint32_t kDynamicBatchMaxVertices = 300;
// Limits vertices times channels, so richer vertices lower the count: 200 vertices with 4 channels
// give 800 and fit, with 5 channels they give 1000 and do not.
constexpr uint32_t kDynamicBatchMaxVertexChannels = 900;
// Keeps every vertex of a merged batch within reach of a 16-bit index.
constexpr uint32_t kDynamicBatchMaxTotalVertices = 65535;
// A copy is rebuilt only when the scale moved by more than this in some element.
constexpr float kPrescaleEpsilon = 1e-5f;

void HandleMeshRendererTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<MeshRenderer*>(receiver)->OnTransformChanged(data.GetInt());
}

void HandleDidModifyMesh(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->OnMeshModified();
}

void HandleDidModifyMeshBounds(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->OnMeshBoundsModified();
}

void HandleDidModifyMeshDelete(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->OnMeshDeleted();
}

// The tolerance is absolute and per element: a scale going from 2 to 2.000005 keeps the existing
// copy, one going from 2 to 2.001 rebuilds it.
bool ScaleMatricesEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > kPrescaleEpsilon)
            return false;
    return true;
}

// Indices a sub-mesh adds to a batch: a strip joined to the one before needs two to stitch and one
// to keep its winding.
uint32_t BatchIndexCount(const SubMesh& subMesh, bool first)
{
    if (subMesh.topology != kMeshTopologyTriangleStrip)
        return subMesh.indexCount;
    // Two strips of 10 indices reserve 11 + 13 = 24.
    return subMesh.indexCount + (first ? 1 : 3);
}

// The type tag is what makes the downcast valid; null and renderers of another type give null.
MeshRenderer* AsMeshRenderer(RendererBase* renderer)
{
    return renderer != nullptr && renderer->GetRendererType() == kRendererMesh ? static_cast<MeshRenderer*>(renderer)
                                                                                 : nullptr;
}

bool IsDynamicBatchingEnabled()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Without build settings batching counts as enabled.
    return settings == nullptr || settings->enableDynamicBatching;
}

// What one queued draw resolves to; the walk looks each renderer's mesh and buffer up once.
struct ResolvedDraw
{
    MeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    int32_t subMesh = -1;
    // The wanted channels that the mesh's device buffer holds; draws merge only when these masks
    // are equal.
    uint32_t available = 0;
    // 0 sends the draw to the dynamic path.
    int32_t staticKey = 0;
};

// Fills in as much as it can: a null or foreign renderer leaves all defaults, and a missing mesh
// leaves only the renderer set. Callers must therefore test the fields before they use them.
// GetDrawMesh may rebuild a pre-scaled copy in here.
ResolvedDraw Resolve(const BatchedDraw& draw, uint32_t wanted)
{
    ResolvedDraw r;
    r.renderer = AsMeshRenderer(draw.renderer);
    if (r.renderer == nullptr)
        return r;
    r.mesh = r.renderer->GetDrawMesh();
    if (r.mesh == nullptr)
        return r;
    r.vbo = r.mesh->GetDeviceBuffer(wanted);
    r.subMesh = ClampSubMeshIndex(*r.mesh, draw.subsetIndex);
    r.available = r.mesh->GetChannelsInDeviceBuffer() & wanted;
    r.staticKey = r.renderer->GetStaticBatchKey();
    return r;
}

bool FitsDynamicBatch(const Mesh& mesh, const SubMesh& subMesh, uint32_t channelCount)
{
    // The CPU copy of the vertices is what gets transformed; a mesh that gave it up draws alone.
    return mesh.GetStreamCompression() == 0 && !mesh.GetIndexBuffer().empty() &&
           mesh.GetVertexData().GetDataPtr() != nullptr && subMesh.vertexCount <= kDynamicBatchMaxVertices &&
           (uint64_t)subMesh.vertexCount * channelCount <= kDynamicBatchMaxVertexChannels;
}

// Works through one run and lives only for that call: it points at the caller's draws and bindings
// and owns neither. StaticRun and DynamicRun return the first index they did not consume, which is
// at least one past their start, so the loop in Run moves forward each time.
class BatchRenderer
{
public:
    // Needs at least one draw, since draws[0] is read below. The channel count is the number of
    // set bits in the source mask, so a mask of binary 1011 counts as 3. The scale parameter is
    // saved now because a dynamic batch overwrites it on the device.
    BatchRenderer(const BatchedDraw* draws, int32_t count, const VertexChannelBindings& bindings)
        : m_Draws(draws), m_Count(count), m_Bindings(bindings), m_Device(GetGfxDevice()),
          m_Wanted(bindings.sourceMask), m_ChannelCount((uint32_t)std::popcount(bindings.sourceMask)),
          m_ScaleParam(m_Device.GetBuiltinParamValues().scale.w)
    {
        // The first draw's custom properties stand for the whole run; null means there are none to
        // apply.
        MeshRenderer* first = AsMeshRenderer(draws[0].renderer);
        m_Properties = first != nullptr && first->GetCustomProperties() != nullptr ? first : nullptr;
    }

    void Run()
    {
        // Applied up front because the merged paths do not apply them; DrawOneByOne repeats it
        // before each draw.
        if (m_Properties != nullptr)
            m_Properties->ApplyCustomProperties(m_Device);
        int32_t i = 0;
        while (i < m_Count)
        {
            const ResolvedDraw d = Resolve(m_Draws[i], m_Wanted);
            // A null renderer also resolves to nothing, but it falls through to the next test and
            // is skipped there for want of a mesh.
            if (d.renderer == nullptr && m_Draws[i].renderer != nullptr)
            {
                // Not a mesh renderer: the batcher should not have queued it; it draws itself.
                DrawForeign(m_Draws[i]);
                ++i;
                continue;
            }
            if (d.mesh == nullptr || d.vbo == nullptr)
            {
                ++i;
                continue;
            }
            if (d.subMesh < 0)
            {
                // No sub-mesh to draw; nothing of this draw reaches the device.
                ++i;
                continue;
            }
            // Both paths rely on the checks above: the head has a mesh, a buffer and a valid
            // sub-mesh.
            i = d.staticKey != 0 ? StaticRun(i, d) : DynamicRun(i, d);
        }
    }

private:
    // Returns the index after the run.
    int32_t StaticRun(int32_t begin, const ResolvedDraw& d)
    {
        // Extends the run while the draws share key, buffer, channels, transform type and
        // topology, so that they differ only in the sub-mesh they take from the combined mesh.
        const BatchedDraw& head = m_Draws[begin];
        const SubMesh& headSub = d.mesh->GetSubMeshFast((uint32_t)d.subMesh);
        uint32_t indices = BatchIndexCount(headSub, true);
        int32_t end = begin + 1;
        for (; end < m_Count; ++end)
        {
            const BatchedDraw& next = m_Draws[end];
            if (next.transformType != head.transformType)
                break;
            const ResolvedDraw n = Resolve(next, m_Wanted);
            // The head's key is not 0, so a foreign renderer or one that is not statically
            // batched, both with key 0, ends the run here.
            if (n.staticKey != d.staticKey || n.mesh == nullptr || n.subMesh < 0 || n.vbo != d.vbo ||
                n.available != d.available)
                break;
            const SubMesh& sub = n.mesh->GetSubMeshFast((uint32_t)n.subMesh);
            if (sub.topology != headSub.topology)
                break;
            const uint32_t added = BatchIndexCount(sub, false);
            // The draw that would pass the limit is left unconsumed and heads the next run, where
            // counting starts again.
            if (indices + added > GetStaticBatchIndexLimit())
                break;
            indices += added;
        }
        IndexUploadData indexData;
        d.mesh->FillIndexBufferData(indexData);
        // A lone draw has nothing to merge with, and without index data there is nothing to
        // gather.
        if (end - begin < 2 || indexData.indices == nullptr)
        {
            DrawOneByOne(begin, end);
            return end;
        }
        m_Device.BeginStaticBatching(m_Bindings, (PrimitiveKind)headSub.topology);
        for (int32_t k = begin; k < end; ++k)
        {
            const int32_t index = ClampSubMeshIndex(*d.mesh, m_Draws[k].subsetIndex);
            const SubMesh& sub = d.mesh->GetSubMeshFast((uint32_t)index);
            m_Device.StaticBatchMesh(sub.firstVertex, sub.vertexCount, indexData, sub.firstByte, sub.indexCount);
        }
        // Only index and vertex ranges were gathered, so the head's matrix and transform type
        // serve the whole batch.
        m_Device.EndStaticBatching(*d.vbo, head.world, head.transformType);
        // Recorded after the batch has been submitted, so that the mesh's fence covers it.
        d.mesh->SetCurrentCPUFence(m_Device.InsertCpuFence());
        return end;
    }

    int32_t DynamicRun(int32_t begin, const ResolvedDraw& d)
    {
        // Merges small sub-meshes, possibly of different meshes, each with its own world matrix.
        // The head has to qualify by itself first; if it does not, it is drawn alone and the walk
        // resumes at the next draw.
        const BatchedDraw& head = m_Draws[begin];
        const SubMesh& headSub = d.mesh->GetSubMeshFast((uint32_t)d.subMesh);
        const uint32_t headIndices = BatchIndexCount(headSub, true);
        // Only triangle strips get stitching indices, so merged line strips would be joined by
        // stray lines. The index test is strict for the head: with a limit of 1000, a head of 999
        // may start a run and one of 1000 is drawn alone.
        if (!IsDynamicBatchingEnabled() || !FitsDynamicBatch(*d.mesh, headSub, m_ChannelCount) ||
            headSub.topology == kMeshTopologyLineStrip || headIndices > GetDynamicBatchingMaxIndices() - 1)
        {
            DrawOneByOne(begin, begin + 1);
            return begin + 1;
        }
        uint32_t vertices = headSub.vertexCount;
        uint32_t indices = headIndices;
        int32_t end = begin + 1;
        for (; end < m_Count; ++end)
        {
            const BatchedDraw& next = m_Draws[end];
            if (next.transformType != head.transformType)
                break;
            const ResolvedDraw n = Resolve(next, m_Wanted);
            // A statically batched renderer ends the run, so that Run can hand it to StaticRun.
            if (n.renderer == nullptr || n.renderer->IsStaticBatched() || n.mesh == nullptr || n.subMesh < 0)
                break;
            const SubMesh& sub = n.mesh->GetSubMeshFast((uint32_t)n.subMesh);
            if (sub.topology != headSub.topology || !FitsDynamicBatch(*n.mesh, sub, m_ChannelCount))
                break;
            const uint32_t addedIndices = BatchIndexCount(sub, false);
            // Checked before adding: at 65400 vertices, another 200 would make 65600, above 65535,
            // so that draw starts the next run.
            if (vertices + sub.vertexCount > kDynamicBatchMaxTotalVertices ||
                indices + addedIndices > GetDynamicBatchingMaxIndices())
                break;
            // The batch is opened with a single channel mask, so a draw whose buffer holds other
            // channels cannot join.
            if (n.vbo == nullptr || n.available != d.available)
                break;
            vertices += sub.vertexCount;
            indices += addedIndices;
        }
        // Nothing to submit, yet the draws count as handled.
        if (vertices == 0 || indices == 0)
            return end;
        const bool tangents = (m_Wanted & (1u << kVertexChannelTangent)) != 0;
        if (end - begin == 1 || (GetGraphicsCaps().noDynamicBatchingWithTangents && tangents))
        {
            DrawOneByOne(begin, end);
            return end;
        }
        // Fetched before the batch so that each mesh can be tagged as it is copied; the fence
        // itself goes in after the batch ends.
        const uint32_t fence = m_Device.GetNextCpuFence();
        if (!m_Device.BeginDynamicBatching(m_Bindings, d.available, vertices, indices, (PrimitiveKind)headSub.topology))
        {
            // No room in the dynamic buffer: the run still shows, draw by draw.
            DrawOneByOne(begin, end);
            return end;
        }
        for (int32_t k = begin; k < end; ++k)
        {
            MeshRenderer* renderer = AsMeshRenderer(m_Draws[k].renderer);
            // Resolve has already cleared the dirty flag for these renderers, so this returns the
            // same mesh without rebuilding it.
            Mesh* mesh = renderer != nullptr ? renderer->GetDrawMesh() : nullptr;
            if (mesh == nullptr)
                continue;
            const int32_t index = ClampSubMeshIndex(*mesh, m_Draws[k].subsetIndex);
            if (index < 0)
                continue;
            const SubMesh& sub = mesh->GetSubMeshFast((uint32_t)index);
            VertexUploadData vertexData;
            mesh->FillVertexBufferData(vertexData, d.available);
            IndexUploadData indexData;
            mesh->FillIndexBufferData(indexData);
            mesh->SetCurrentCPUFence(fence);
            m_Device.DynamicBatchMesh(m_Draws[k].world, vertexData, sub.firstVertex, sub.vertexCount, indexData,
                                      sub.firstByte, sub.indexCount);
        }
        // The vertices carry their scale now: normals are renormalised as under non-uniform scale.
        int32_t type = head.transformType;
        // A uniform flag is swapped for the non-uniform one; a type without the uniform flag stays
        // as it is.
        if ((type & kUniformScale) != 0)
            type = (type & ~(int32_t)(kUniformScale | kNonUniformScale)) | kNonUniformScale;
        // The scale is in the vertices already, so the device factor becomes 1. DrawOneByOne and
        // DrawForeign put the saved value back before they draw.
        m_Device.SetScaleParam(1.0f);
        m_Device.EndDynamicBatching(type);
        m_Device.InsertCpuFence();
        return end;
    }

    void DrawOneByOne(int32_t begin, int32_t end)
    {
        // Resolves each draw anew and sets its properties, scale and matrix again, because an
        // earlier draw may have left other values on the device. Draws without a buffer or
        // sub-mesh are passed over.
        for (int32_t k = begin; k < end; ++k)
        {
            const BatchedDraw& draw = m_Draws[k];
            MeshRenderer* renderer = AsMeshRenderer(draw.renderer);
            Mesh* mesh = renderer != nullptr ? renderer->GetDrawMesh() : nullptr;
            VBO* vbo = mesh != nullptr ? mesh->GetDeviceBuffer(m_Wanted) : nullptr;
            if (vbo == nullptr || ClampSubMeshIndex(*mesh, draw.subsetIndex) < 0)
                continue;
            if (m_Properties != nullptr)
                m_Properties->ApplyCustomProperties(m_Device);
            m_Device.SetScaleParam(m_ScaleParam);
            ApplyObjectMatrix(draw.world, draw.transformType);
            DrawVBOSubMesh(*vbo, *mesh, m_Bindings, ClampSubMeshIndex(*mesh, draw.subsetIndex));
        }
    }

    void DrawForeign(const BatchedDraw& draw)
    {
        m_Device.SetScaleParam(m_ScaleParam);
        ApplyObjectMatrix(draw.world, draw.transformType);
        draw.renderer->Render(draw.subsetIndex, m_Bindings);
    }

    const BatchedDraw* m_Draws;
    int32_t m_Count;
    const VertexChannelBindings& m_Bindings;
    GfxDevice& m_Device;
    uint32_t m_Wanted;
    uint32_t m_ChannelCount;
    float m_ScaleParam;
    MeshRenderer* m_Properties = nullptr;
};
} // namespace

int32_t ClampSubMeshIndex(const Mesh& mesh, int32_t subsetIndex)
{
    return ChooseDrawSubMesh(mesh, subsetIndex);
}

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode)
{
    // The node needs its owner before RefreshMesh links it into a mesh's user list.
    m_MeshNode.owner = this;
}

MeshRenderer::~MeshRenderer()
{
    FreePrescaledMesh();
    // Without this the mesh's user list would keep pointing at a destroyed node.
    m_MeshNode.Unlink();
}

void MeshRenderer::InitializeClass()
{
    // The last argument must agree with what the handler reads: this one takes an integer change
    // mask from the message, and the three below read nothing from theirs.
    GameObject::RegisterMessageHandler(ClassID_MeshRenderer, kOnTransformChanged, &HandleMeshRendererTransformChanged, ParamInt);
    GameObject::RegisterMessageHandler(ClassID_MeshRenderer, kOnDidModifyMeshBounds, &HandleDidModifyMeshBounds,
                                       ParamNone);
    GameObject::RegisterMessageHandler(ClassID_MeshRenderer, kOnDidModifyMeshDelete, &HandleDidModifyMeshDelete,
                                       ClassID_Mesh);
    GameObject::RegisterMessageHandler(ClassID_MeshRenderer, kOnDidModifyMesh, &HandleDidModifyMesh, ParamNone);
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    RefreshMesh();
}

void MeshRenderer::RefreshMesh()
{
    Mesh* mesh = m_Mesh.GetInstanceID() != 0 ? m_Mesh.Get() : nullptr;
    // Compares resolved pointers, so setting the same mesh again changes nothing. After
    // OnMeshDeleted has emptied the cache, any mesh that resolves counts as new.
    if (mesh == m_CachedMesh)
        return;
    // Subset indices refer to the sub-meshes of the mesh being replaced. Where there was no mesh
    // before, they are kept, so indices set up ahead of the first mesh survive.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_PrescaleDirty = true;
    m_MeshModified = true;
    m_CachedMesh = mesh;
    SetTransformDirty();
    BoundsChanged();
    // The node leaves the old mesh's list before it joins the new one.
    m_MeshNode.Unlink();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshNode);
}

// Deletes the copy, which this renderer created and owns, together with its record; does nothing
// when there is none.
void MeshRenderer::FreePrescaledMesh()
{
    if (m_Prescaled == nullptr)
        return;
    if (m_Prescaled->mesh != nullptr)
        DeleteObjectInternal(m_Prescaled->mesh);
    delete m_Prescaled;
    m_Prescaled = nullptr;
    m_PrescaleDirty = false;
}

// Decides lazily: while nothing is marked dirty, or while statically batched, it returns the
// previous choice. Otherwise it splits the scale off the world matrix and then drops, reuses or
// rebuilds the copy. A scale of (1, 2, 1) leads to a copy, while (2, 2, 2) draws the shared mesh.
Mesh* MeshRenderer::GetDrawMesh()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    if (!m_PrescaleDirty || IsStaticBatched())
        return m_Prescaled != nullptr ? m_Prescaled->mesh : m_CachedMesh;
    m_PrescaleDirty = false;
    Transform* transform = GetRenderTransform();
    Matrix4x4f world, scale;
    scale.SetIdentity();
    float uniformScale = 1.0f;
    const uint32_t type =
        transform != nullptr ? (uint32_t)transform->CalculateWorldMatrixSplitScale(world, scale, uniformScale) : 0u;
    // The copy is computed from the vertices in memory; a mesh without them is drawn as it is,
    // even under non-uniform scale.
    if ((type & kNonUniformScale) == 0 || m_CachedMesh->GetVertexData().GetDataPtr() == nullptr)
    {
        FreePrescaledMesh();
        m_MeshModified = false;
        return m_CachedMesh;
    }
    // An equal scale is not enough: the source mesh must also be unchanged since the copy was
    // made.
    if (m_Prescaled != nullptr && m_Prescaled->mesh != nullptr && !m_MeshModified &&
        ScaleMatricesEqual(m_Prescaled->scale, scale))
        return m_Prescaled->mesh;
    if (m_Prescaled == nullptr)
        m_Prescaled = new PrescaledMesh();
    if (m_Prescaled->mesh == nullptr)
    {
        // The copy object is created once and refilled by later rebuilds. It comes from no file,
        // so Reset and PostLoad run by hand, and the hide flags keep it from being shown or saved.
        Mesh* copy = static_cast<Mesh*>(
            Object::AllocateAndAssignInstanceID(Mesh::Factory(kMemBaseObject, kCreateObjectDefault)));
        copy->Reset();
        copy->PostLoad(kPostLoadCreated);
        copy->SetHideFlags(kHideAndDontSave);
        m_Prescaled->mesh = copy;
    }
    m_MeshModified = false;
    m_Prescaled->scale = scale;
    m_Prescaled->mesh->CopyTransformed(*m_CachedMesh, scale);
    return m_Prescaled->mesh;
}

void MeshRenderer::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    RefreshMesh();
}

void MeshRenderer::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    FreePrescaledMesh();
}

void MeshRenderer::SetSubsetIndex(int32_t index, int32_t subset)
{
    Super::SetSubsetIndex(index, subset);
    FreePrescaledMesh();
}

void MeshRenderer::OnTransformChanged(int32_t mask)
{
    // Moving or rotating leaves the baked scale valid, so only a scale change marks the copy.
    if ((mask & kScaleChanged) != 0)
        m_PrescaleDirty = true;
    TransformChanged();
}

void MeshRenderer::OnMeshModified()
{
    // Forces a refill even when the scale is the same, since the copy still holds the old
    // vertices.
    m_MeshModified = true;
    m_PrescaleDirty = true;
    SetTransformDirty();
    BoundsChanged();
}

void MeshRenderer::OnMeshBoundsModified()
{
    // New bounds leave the vertices alone, so the pre-scaled copy is not marked.
    SetTransformDirty();
    BoundsChanged();
}

void MeshRenderer::OnMeshDeleted()
{
    // The dying mesh empties its own user list. Without a mesh the bounds are zero: the next bounds
    // update must see that.
    m_CachedMesh = nullptr;
    BoundsChanged();
}

AABB MeshRenderer::ComputeLocalBounds()
{
    const Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return AABB::zero;
    if (!IsStaticBatched())
        return mesh->GetBounds();
    // A combined mesh's bounds cover all the renderers merged into it, so only the sub-meshes this
    // renderer draws are counted.
    const int32_t materials = GetMaterialCount();
    if (materials == 1)
    {
        const int32_t index = ClampSubMeshIndex(*mesh, GetSubsetIndex(0));
        return index >= 0 ? mesh->GetSubMeshFast((uint32_t)index).localAABB : AABB::zero;
    }
    const float inf = std::numeric_limits<float>::infinity();
    // Starting inside out at infinity lets the first box replace both corners.
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    bool any = false;
    for (int32_t i = 0; i < materials; ++i)
    {
        const int32_t index = ClampSubMeshIndex(*mesh, GetSubsetIndex(i));
        if (index < 0)
            continue;
        const AABB& box = mesh->GetSubMeshFast((uint32_t)index).localAABB;
        const Vector3f bmin = box.GetMin(), bmax = box.GetMax();
        lo = Vector3f(std::min(lo.x, bmin.x), std::min(lo.y, bmin.y), std::min(lo.z, bmin.z));
        hi = Vector3f(std::max(hi.x, bmax.x), std::max(hi.y, bmax.y), std::max(hi.z, bmax.z));
        any = true;
    }
    if (!any)
        return AABB::zero;
    // Centre and half size: corners (0, 0, 0) and (4, 2, 2) give centre (2, 1, 1) and extent (2,
    // 1, 1).
    return AABB(Vector3f((hi.x + lo.x) * 0.5f, (hi.y + lo.y) * 0.5f, (hi.z + lo.z) * 0.5f),
                Vector3f((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f));
}

void MeshRenderer::Render(int32_t subsetIndex, const VertexChannelBindings& bindings)
{
    Mesh* mesh = GetDrawMesh();
    if (mesh == nullptr)
        return;
    // Tested before the properties are applied, so a draw with nothing to show leaves the device
    // state alone.
    if (ClampSubMeshIndex(*mesh, subsetIndex) < 0)
        return;
    ApplyCustomProperties(GetGfxDevice());
    DrawMeshRaw(bindings, *mesh, ClampSubMeshIndex(*mesh, subsetIndex));
}

int32_t MeshRenderer::GetStaticBatchKey() const
{
    if (!IsStaticBatched() || m_CachedMesh == nullptr)
        return 0;
    // Uses the shared mesh's ID and not that of a pre-scaled copy, so renderers of one combined
    // mesh get equal keys.
    return m_CachedMesh->GetInstanceID();
}

int32_t MeshRenderer::GetShadowCasterSortKey() const
{
    return m_CachedMesh != nullptr ? (int32_t)m_CachedMesh->GetInternalMeshID() : 0;
}

void MeshRenderer::RenderBatch(const BatchedDraw* draws, int32_t count, const VertexChannelBindings& bindings)
{
    // BatchRenderer reads the first draw in its constructor, so an empty run has to stop here.
    if (draws == nullptr || count <= 0)
        return;
    BatchRenderer(draws, count, bindings).Run();
}
