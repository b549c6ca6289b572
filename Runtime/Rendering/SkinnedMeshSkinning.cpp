// The per-frame skinning of the skinned renderers: preparation of one job per renderer, the
// vertex buffer that receives the deformed vertices, and submission through the device's
// skinning operations, whose jobs run on the job scheduler's workers.
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/VBO.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"

namespace
{
// A mask of the stream 0 channels that skinning expects. PrepareSkin reports an error when the
// mesh stream has another bit set: 0x27 & ~0x23 leaves 0x04 and is reported, 0x21 leaves nothing.
constexpr uint32_t kSkinnedStreamChannels = 0x23; // position, normal, tangent

// Temporary per-pass arrays ("TempAlloc").
template<class T>
class TempArray
{
public:
    explicit TempArray(int32_t count)
        : m_Data(count > 0 ? static_cast<T*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, sizeof(T) * (size_t)count, 16)) : nullptr)
    {
    }
    ~TempArray()
    {
        if (m_Data != nullptr)
            KAVRA_FREE(kMemTempAlloc, m_Data);
    }
    // A copy would free the same block twice.
    TempArray(const TempArray&) = delete;
    TempArray& operator=(const TempArray&) = delete;
    T& operator[](int32_t i) { return m_Data[i]; }

private:
    T* m_Data;
};

// Adapts the static method to a plain function without arguments, as the frame step slot takes
// one.
void SkinningFrameStep()
{
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
}
} // namespace

void InstallSkinningFrameStep()
{
    GetPlayerFrameSteps().updateSkinnedMeshes = &SkinningFrameStep;
}

// A renderer with a cloth stays on the CPU path, because the cloth needs the skinned vertices in
// memory.
bool SkinnedMeshRenderer::CanUseDeviceSkinning() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return m_SkinnedCloth == nullptr && m_DeviceSkin != nullptr && settings != nullptr && settings->gpuSkinning;
}

// Makes the vertex buffer fit the kind of skinning and fills it from the mesh when it is new or
// out of date. Returns false only when there is nothing to deform; true does not promise a buffer,
// since a bake creates none.
bool SkinnedMeshRenderer::EnsureVertexBuffer(bool hasSkin, bool hasBlendShapes, bool device, uint32_t flags)
{
    if (!hasSkin && !hasBlendShapes)
        return false;
    const bool need = (flags & kSkinBake) == 0;
    GfxDevice& gfx = GetGfxDevice();
    bool created = false;
    if (hasBlendShapes)
    {
        if (need && m_VertexBuffer == nullptr)
        {
            m_VertexBuffer = gfx.CreateVBO();
            m_VertexBuffer->SetStreamUsage(0, kStreamModeDynamic);
            m_VertexBuffer->SetIndexUsageDynamic(false);
            created = true;
        }
    }
    else
    {
        // A buffer made for the other kind of skinning is made again.
        if (m_VertexBuffer != nullptr)
        {
            const bool dynamic = m_VertexBuffer->GetStreamMode(0) == kStreamModeDynamic;
            // True on a mismatch: a dynamic buffer (true) while device skinning is wanted (true),
            // or a non-dynamic one (false) for CPU skinning (false). The device skin's pointer is
            // cleared along with the buffer so that it does not keep a deleted one.
            if (dynamic == device)
            {
                gfx.DeleteVBO(m_VertexBuffer);
                m_VertexBuffer = nullptr;
                if (m_DeviceSkin != nullptr)
                    m_DeviceSkin->SetDestinationBuffer(nullptr);
            }
        }
        if (need && m_VertexBuffer == nullptr)
        {
            m_VertexBuffer = gfx.CreateVBO();
            if (!device)
            {
                m_VertexBuffer->SetStreamUsage(0, kStreamModeDynamic);
                m_VertexBuffer->SetIndexUsageDynamic(false);
            }
            created = true;
        }
    }
    if (m_VertexBuffer == nullptr || m_CachedMesh == nullptr)
        return true;
    if (device)
    {
        // m_BufferDirty stays set here on purpose: PrepareSkinWithDevice still has to see it to
        // refresh the device skin's source, and clears it afterwards.
        if (created || (need && m_BufferDirty))
            m_CachedMesh->UploadToBuffer(m_ChannelsInBuffer, *m_VertexBuffer);
    }
    else if (created || (need && (m_BufferDirty || m_VertexBuffer->VertexDataLost())))
    {
        m_CachedMesh->UploadToBuffer(m_ChannelsInBuffer, *m_VertexBuffer);
        m_BufferDirty = false;
    }
    return true;
}

// Fills one job from the cached mesh, the bones and the weights. On false the job holds no
// allocation, as each failure after Allocate() releases it. On true the palette may still be
// unwritten: if request->skeletonPose is set, the caller must run the request before SubmitSkin.
bool SkinnedMeshRenderer::PrepareSkin(uint32_t wanted, uint32_t flags, SkinningJob& job, SkinMatrixJobData* request)
{
    m_SkinPending = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return false;
    const int32_t bindPoses = (int32_t)mesh->GetBindposes().size();
    const int32_t active = GetActiveBlendShapeCount();
    bool hasSkin = false, hasBlendShapes = false;
    if (bindPoses > 0)
    {
        // Negative indices would read before the palette: they fail like indices past its end.
        if (mesh->GetMaxBoneIndex() >= bindPoses || mesh->GetMinBoneIndex() < 0)
        {
            ErrorStringObject("Bone influences do not match bones.", GetInstanceID());
            return false;
        }
        hasSkin = !mesh->GetBoneWeights().empty();
        // A mesh with bones counts as blend-shaped only while a weight is active, so it can return
        // to device skinning when all weights drop to zero. Without bones, having channels is
        // enough, even with zero weights.
        hasBlendShapes = hasSkin ? active > 0 : m_MeshChannelCount != 0;
    }
    else
        hasBlendShapes = m_MeshChannelCount != 0;
    const bool device = CanUseDeviceSkinning() && (flags & kSkinAllowDevice) != 0 && hasSkin && !hasBlendShapes;
    mesh->AddWhiteColorChannel(wanted);
    // Read after AddWhiteColorChannel, so that a channel added there is part of the buffer layout.
    m_ChannelsInBuffer = mesh->GetAvailableChannels();
    if (!EnsureVertexBuffer(hasSkin, hasBlendShapes, device, flags))
        return false;

    // The counts must be set before Allocate(), since the palette and weights filled below depend
    // on them.
    job.boneCount = hasSkin ? bindPoses : 0;
    job.blendShapeCount = active;
    job.vertexCount = (int32_t)mesh->GetVertexCount();
    job.deviceSkinning = device;
    job.Allocate();
    if (hasSkin)
    {
        // The influence layout depends on this count, so both must come from the same value.
        job.bonesPerVertex = GetBonesPerVertex();
        job.influences = mesh->GetSkinInfluence(job.bonesPerVertex);
        Transform* root = GetActualRootBone();
        Matrix4x4f rootMatrix;
        // The root matrix sets the space of the result. In the position-relative case a root at
        // (5, 0, 2) gives a translation by (-5, 0, -2), so its rotation and scale remain in the
        // vertices. The last case also removes the rotation but leaves the scale.
        if (root == nullptr)
            rootMatrix.SetIdentity();
        else if ((flags & kSkinPositionRelative) != 0)
            rootMatrix.SetTranslate(-root->GetPosition());
        else
            rootMatrix = root->GetWorldToLocalMatrixNoScale();
        bool viaRequest = false;
        // With no bones of its own, the renderer takes its pose from the animator, and the palette
        // can be computed later on a worker. Callers that pass a null request get the palette
        // computed below, before this returns.
        if (request != nullptr && m_Bones.empty() && bindPoses > 0)
        {
            if (m_SkeletonIndices.empty())
                BindToAnimator();
            if (m_SkeletonIndices.empty())
            {
                job.Release();
                return false;
            }
            AnimationInterface* animation = GetAnimationInterface();
            Object* animator = GetBoundAnimator();
            const void* pose = animation != nullptr && animator != nullptr ? animation->GetGlobalSkeletonPose(*animator) : nullptr;
            if (pose != nullptr && (int32_t)m_SkeletonIndices.size() >= bindPoses)
            {
                // These are pointers, not copies: the skeleton indices, the bind poses and the
                // job's palette must stay in place until the request has run.
                request->skeletonPose = pose;
                request->skeletonIndices = m_SkeletonIndices.data();
                request->rootMatrix = rootMatrix;
                request->boneCount = bindPoses;
                request->bindPoses = mesh->GetBindposes().data();
                request->palette = job.palette;
                viaRequest = true;
            }
        }
        // Also reached when the animator has no pose or there are fewer skeleton indices than bind
        // poses.
        if (!viaRequest)
        {
            if (!CalculateSkinMatrices(rootMatrix, job.palette, bindPoses))
            {
                job.Release();
                return false;
            }
        }
    }
    if (active > 0 && job.weights != nullptr)
    {
        // Only the leading active weights are copied. Weights {0, 30, 0} give active = 2, so the
        // zero at index 0 is kept and the trailing one dropped.
        memcpy(job.weights, m_BlendShapeWeights.data(), sizeof(float) * (size_t)active);
        job.blendShapes = &mesh->GetBlendShapeData();
    }
    const VertexData& vertices = mesh->GetVertexData();
    const StreamInfo& stream = vertices.GetStream(0);
    job.source = vertices.GetDataPtr() != nullptr ? vertices.GetDataPtr() + stream.offset : nullptr;
    job.sourceStride = job.destinationStride = stream.stride;
    // This only reports; the job is still prepared.
    if ((stream.channelMask & ~kSkinnedStreamChannels) != 0)
        ErrorStringFormat("Skinned mesh stream should contain only positions, normals and tangents. channelMask was %lx",
                          (unsigned long)stream.channelMask);
    if (job.source == nullptr || job.sourceStride == 0)
    {
        job.Release();
        return false;
    }
    // The offsets and the destination below serve CPU skinning only.
    if (device)
        return true;
    const ChannelInfo& normal = vertices.GetChannel(kVertexChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kVertexChannelTangent);
    // Only stream 0 is skinned, so normals or tangents kept in another stream are left out.
    job.hasNormals = normal.dimension != 0 && normal.stream == 0;
    job.normalOffset = normal.offset;
    job.hasTangents = tangent.dimension != 0 && tangent.stream == 0;
    job.tangentOffset = tangent.offset;
    if ((flags & kSkinToMemory) != 0)
    {
        // Resizing may move the array, so the destination is taken afterwards. 1000 vertices with
        // a stride of 40 need 40000 bytes. Without kSkinToMemory the destination is not set here.
        m_SkinnedVertices.resize_uninitialized((size_t)job.vertexCount * (size_t)job.destinationStride);
        job.destination = m_SkinnedVertices.data();
    }
    return true;
}

bool SkinnedMeshRenderer::PrepareSkinWithDevice(uint32_t wanted, uint32_t flags, SkinningJob& job,
                                                SkinMatrixJobData* request)
{
    if (!PrepareSkin(wanted, flags, job, request))
        return false;
    if (!job.deviceSkinning)
        return true;
    GfxDevice& device = GetGfxDevice();
    // The source vertices and influences are sent again only when the skin is not valid or the
    // mesh changed; in other frames just the bone palette is updated, in SubmitSkin.
    if (!m_DeviceSkin->IsValid() || m_BufferDirty)
    {
        VertexUploadData data;
        m_CachedMesh->FillVertexBufferData(data, m_ChannelsInBuffer);
        m_DeviceSkin->SetVertexCount(job.vertexCount);
        m_DeviceSkin->SetChannelMask(data.streams[0].channelMask);
        m_DeviceSkin->SetStride(job.destinationStride);
        m_DeviceSkin->SetDestinationBuffer(m_VertexBuffer);
        m_DeviceSkin->SetBonesPerVertex(job.bonesPerVertex);
        const uint8_t* stream0 = data.buffer != nullptr ? data.buffer + data.streams[0].offset : nullptr;
        device.UpdateGpuSkinSource(m_DeviceSkin, stream0, m_CachedMesh->GetSkinInfluence(job.bonesPerVertex),
                                   m_BufferDirty);
    }
    job.deviceSkin = m_DeviceSkin;
    m_BufferDirty = false;
    return true;
}

// Must be called between BeginSkinning and EndSkinning, with the palette complete.
bool SkinnedMeshRenderer::SubmitSkin(SkinningJob& job, bool lastDeviceJob, uint32_t fence, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    if (job.deviceSkinning)
    {
        // The palette is passed on before Release() gives up the job's memory; the dispatch
        // afterwards needs only the device skin.
        device.UpdateGpuSkinBones(job.deviceSkin, job.boneCount, job.palette);
        job.Release();
        device.RunGpuSkinning(job.deviceSkin, lastDeviceJob);
        return true;
    }
    // A worker (or the device thread) reads the mesh's vertices after this returns.
    if (m_CachedMesh != nullptr)
        m_CachedMesh->SetCurrentCPUFence(fence);
    // A null buffer means the result goes to job.destination, which PrepareSkin pointed at
    // m_SkinnedVertices.
    return device.SkinMesh(job, (flags & kSkinToMemory) != 0 ? nullptr : m_VertexBuffer);
}

// Runs a whole pass for one renderer: the fence is taken first so the mesh can record it, and
// inserted once skinning has ended. Returns whether preparation succeeded.
bool SkinnedMeshRenderer::SkinImmediately(uint32_t wanted)
{
    GfxDevice& device = GetGfxDevice();
    const uint32_t fence = device.GetNextCpuFence();
    device.BeginSkinning(1);
    SkinningJob job;
    const bool prepared = PrepareSkinWithDevice(wanted, kSkinAllowDevice, job, nullptr);
    if (prepared)
        SubmitSkin(job, true, fence, kSkinAllowDevice);
    device.EndSkinning();
    device.InsertCpuFence();
    return prepared;
}

void SkinnedMeshRenderer::UploadSkinnedVertices(const dynamic_array<SkinnedMeshRenderer*>& renderers)
{
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        if (renderer == nullptr || renderer->m_SkinnedVertices.empty() || renderer->m_VertexBuffer == nullptr)
            continue;
        VertexStreamMapping mapping;
        if (!renderer->m_VertexBuffer->MapVertexStream(mapping, 0))
            continue;
        const size_t bytes = renderer->m_SkinnedVertices.size();
        const size_t room = (size_t)mapping.stride * mapping.vertexCount;
        // Copies no more than a non-empty mapping holds: 4000 skinned bytes into a mapping of 80
        // vertices with stride 40 copy 3200.
        memcpy(mapping.buffer, renderer->m_SkinnedVertices.data(), bytes < room || room == 0 ? bytes : room);
        renderer->m_VertexBuffer->UnmapVertexStream(0);
    }
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(bool renderPass, dynamic_array<SkinnedMeshRenderer*>* out)
{
    const bool playing = IsWorldPlaying();
    const uint32_t flags = renderPass ? kSkinAllowDevice : (playing ? kSkinToMemory | kSkinPositionRelative : kSkinToMemory);
    dynamic_array<SkinnedMeshRenderer*> members(kMemTempAlloc);
    // Works on a snapshot, so preparation may change the list without disturbing the loop.
    GetSkinnedList(members);
    const int32_t n = (int32_t)members.size();
    if (n == 0)
    {
        if (out != nullptr)
            out->clear();
        return;
    }
    TempArray<SkinnedMeshRenderer*> prepared(n);
    TempArray<SkinningJob> jobs(n);
    TempArray<SkinMatrixJobData> requests(n);
    int32_t k = 0, r = 0, lastDevice = -1;
    for (SkinnedMeshRenderer* renderer : members)
    {
        const bool clothPlaying = renderer->m_SkinnedCloth != nullptr && playing;
        // Splits the members between the two passes. While playing, those with a cloth belong to
        // the memory pass and the rest to the render pass. When not playing, clothPlaying is false
        // throughout, so the render pass takes them all.
        if (renderPass == clothPlaying)
            continue;
        // A failed preparation advances neither k nor r, so the next member rebuilds the same two
        // slots and the arrays stay free of gaps.
        new (&jobs[k]) SkinningJob();
        new (&requests[r]) SkinMatrixJobData();
        if (!renderer->PrepareSkinWithDevice(renderer->m_ChannelsInBuffer, flags, jobs[k], &requests[r]))
            continue;
        prepared[k] = renderer;
        // r counts only jobs that wait for an animator palette. Three prepared renderers, one of
        // them with its own bones, end with k = 3 and r = 2.
        if (requests[r].skeletonPose != nullptr)
            ++r;
        if (jobs[k].deviceSkinning)
            lastDevice = k;
        ++k;
    }
    AnimationInterface* animation = GetAnimationInterface();
    JobFunction skinMatrices = animation != nullptr ? animation->GetSkinMatrixJob() : nullptr;
    if (r > 0 && skinMatrices != nullptr)
    {
        JobScheduler* scheduler = GetJobScheduler();
        const JobGroupID group = scheduler != nullptr ? scheduler->BeginGroup(r) : -1;
        for (int32_t i = 0; i < r; ++i)
        {
            // Without a scheduler or when submission fails, the palette is computed on this thread
            // instead.
            if (group < 0 || !scheduler->SubmitJob(group, skinMatrices, &requests[i], nullptr))
                skinMatrices(&requests[i]);
        }
        if (group >= 0)
            scheduler->WaitForGroup(group);
    }
    if (k > 0)
    {
        GfxDevice& device = GetGfxDevice();
        const uint32_t fence = device.GetNextCpuFence();
        device.BeginSkinning(k);
        // lastDevice stays -1 when no job uses the device, and then no index matches it.
        for (int32_t i = 0; i < k; ++i)
            prepared[i]->SubmitSkin(jobs[i], i == lastDevice, fence, flags);
        device.EndSkinning();
        device.InsertCpuFence();
    }
    // The cloth pass hands each skinned result to its cloth, which later writes the simulated
    // vertices back into it before the deferred upload.
    PhysicsModuleInterface* physics = renderPass ? nullptr : GetPhysicsModuleInterface();
    for (int32_t i = 0; physics != nullptr && i < k; ++i)
    {
        SkinnedMeshRenderer* renderer = prepared[i];
        Component* cloth = dynamic_cast<Component*>(renderer->m_SkinnedCloth);
        const SkinningJob& job = jobs[i];
        Mesh* mesh = renderer->m_CachedMesh;
        // A job is skipped unless its vertices are in memory and it has both a cloth and a mesh.
        if (cloth == nullptr || mesh == nullptr || job.deviceSkinning || renderer->m_SkinnedVertices.empty())
            continue;
        const ChannelInfo& position = mesh->GetVertexData().GetChannel(kVertexChannelVertex);
        uint8_t* base = renderer->m_SkinnedVertices.data();
        // The pointers lead into m_SkinnedVertices and step by the stride, so they hold only until
        // that array is resized.
        physics->UpdateSkinnedCloth(*cloth, reinterpret_cast<const Vector3f*>(base + position.offset),
                                    job.hasNormals ? reinterpret_cast<const Vector3f*>(base + job.normalOffset) : nullptr,
                                    job.hasTangents ? reinterpret_cast<const Vector4f*>(base + job.tangentOffset) : nullptr,
                                    (uint32_t)job.destinationStride);
    }
    if (out != nullptr)
    {
        // Lists only the renderers that were prepared, in list order; with none, the result is
        // empty.
        out->resize_uninitialized((size_t)k);
        for (int32_t i = 0; i < k; ++i)
            (*out)[i] = prepared[i];
    }
}
