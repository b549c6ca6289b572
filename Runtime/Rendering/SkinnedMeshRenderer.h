#pragma once
// The renderer that draws a mesh deformed by bones and blend shapes. It owns the per-renderer
// skinning state (bones, root bone, blend-shape weights, stored bounds, the device vertex buffer
// that receives the deformed vertices) and its place in the list of renderers skinned each frame:
// a renderer is there exactly while it is visible, enabled and its game object active.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/GfxSkinning.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/AnimationInterface.h"
#include "Runtime/Rendering/Renderer.h"

class VBO;
class SkinnedMeshRenderer;

// A link of the list of renderers skinned each frame.
struct SkinnedListLink
{
    SkinnedListLink* prev = nullptr;
    SkinnedListLink* next = nullptr;
    SkinnedMeshRenderer* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
};

class SkinnedMeshRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    KAVRA_DECLARE_SERIALIZE(SkinnedMeshRenderer)

public:
    // Preparation flags of one skinning job.
    enum SkinFlags : uint32_t
    {
        kSkinBake = 1,               // no vertex-buffer work, the caller sets the destination
        kSkinToMemory = 2,           // into the renderer's skinned-vertices array
        kSkinPositionRelative = 4,   // root matrix: translation by minus the root's position
        kSkinAllowDevice = 8,        // device skinning allowed
    };

    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    // Message handlers, field renames and the blend-shape animation binding (type 20).
    static void InitializeClass();
    static void CleanupClass();

    // --- Mesh ---
    Mesh* GetMesh();
    void SetMesh(Mesh* mesh);
    PPtr<Mesh> GetMeshReference() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void UpdateCachedMesh();

    // --- Bones ---
    // A non-empty array drops an animator binding.
    void SetBones(const dynamic_array<PPtr<Transform>>& bones);
    // Bones and mesh together (the binding is kept).
    void SetMeshAndBones(Mesh* mesh, const dynamic_array<PPtr<Transform>>& bones);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    // The root bone when set and alive, else the render transform.
    Transform* GetActualRootBone();
    int32_t GetBindPoseCount() const;
    // The stored quality when not 0, else the quality level's blend weights.
    int32_t GetBonesPerVertex() const;
    void SetQuality(int32_t quality) { m_Quality = quality; }
    int32_t GetQuality() const { return m_Quality; }
    void SetUpdateWhenOffscreen(bool update);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }

    // --- Bounds ---
    AABB GetLocalBounds();
    void SetLocalBounds(const AABB& bounds);
    const AABB& GetStoredBounds() const { return m_AABB; }
    bool IsStoredBoundsDirty() const { return m_DirtyAABB; }

    // --- Blend shapes ---
    float GetBlendShapeWeight(uint32_t index) const;
    // An index at or above the mesh's channel count is an error.
    void SetBlendShapeWeight(uint32_t index, float weight);
    // 1 + the last weight above 1e-4; trailing smaller ones are not applied.
    int32_t GetActiveBlendShapeCount() const;
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }

    // The current deformed state into another mesh, in the renderer transform's position-rotation
    // space (the root bone is ignored).
    void BakeMesh(Mesh& out);

    // --- Bone matrices ---
    bool CalculateBoneWorldMatrices(Matrix4x4f* out, int32_t count);
    bool CalculateSkinMatrices(const Matrix4x4f& rootInverse, Matrix4x4f* out, int32_t count);
    bool CalculateRootRelativeBoneMatrices(const Matrix4x4f& rootInverse, Matrix4x4f* out, int32_t count);
    bool CalculateBoundsFromBones(const Matrix4x4f* boneMatrices, int32_t count, MinMaxAABB& out);
    bool CalculateRootLocalBounds(MinMaxAABB& out);

    // --- Animator binding (bones from an Animator when m_Bones is empty) ---
    void BindToAnimator();
    Object* GetBoundAnimator();
    const dynamic_array<uint16_t>& GetSkeletonIndices();
    void ClearBoneBinding();

    // --- Device resources ---
    void ReleaseDeviceResources();
    void RestoreDeviceResources();
    static void ReleaseAllDeviceResources();
    static void RestoreAllDeviceResources();
    VBO* GetVertexBuffer() const { return m_VertexBuffer; }
    GpuSkinningData* GetDeviceSkin() const { return m_DeviceSkin; }
    bool IsSkinPending() const { return m_SkinPending; }
    const dynamic_array<uint8_t>& GetSkinnedVertices() const { return m_SkinnedVertices; }

    // --- Skinned list ---
    bool IsInSkinnedList() const { return m_SkinnedLink.IsLinked(); }
    static int32_t GetSkinnedListCount();
    // The renderers of the list, front first.
    static void GetSkinnedList(dynamic_array<SkinnedMeshRenderer*>& out);

    // --- Per-frame skinning (SkinnedMeshSkinning.cpp) ---
    // Render pass (true): every member is prepared, animator palettes are computed on the workers,
    // the jobs go to the device's skinning operations and are waited for. Otherwise the renderers
    // with a cloth are skinned into memory and handed back in out.
    static void UpdateAllSkinnedMeshes(bool renderPass, dynamic_array<SkinnedMeshRenderer*>* out);
    bool PrepareSkin(uint32_t wanted, uint32_t flags, SkinningJob& job, SkinMatrixJobData* request);
    bool PrepareSkinWithDevice(uint32_t wanted, uint32_t flags, SkinningJob& job, SkinMatrixJobData* request);
    bool EnsureVertexBuffer(bool hasSkin, bool hasBlendShapes, bool device, uint32_t flags);
    bool SubmitSkin(SkinningJob& job, bool lastDeviceJob, uint32_t fence, uint32_t flags);
    bool SkinImmediately(uint32_t wanted);
    bool CanUseDeviceSkinning() const;
    static void UploadSkinnedVertices(const dynamic_array<SkinnedMeshRenderer*>& renderers);
    // The cloth that simulates this renderer's vertices (not owned); null without one.
    void SetSkinnedCloth(Object* cloth) { m_SkinnedCloth = cloth; }
    Object* GetSkinnedCloth() const { return m_SkinnedCloth; }

    // --- Renderer ---
    void PostLoad(int32_t mode) override;
    void Reset() override;
    void Deactivate(int32_t mode) override;
    void UpdateTransformInfo() override;
    void UpdateSceneRegistration() override;
    void Render(int32_t subsetIndex, const VertexChannelBindings& bindings) override;
    void BecameVisible();
    void BecameInvisible();

    // Message bodies.
    void OnMeshModified() { m_BufferDirty = true; }
    void OnMeshDeleted();

private:
    void UpdateSkinnedListMembership();
    void LinkMesh(Mesh* mesh);
    static void OnAnimatorEvent(void* userData, Object* sender, int32_t eventType);

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<PPtr<Transform>> m_Bones{kMemDynamicArray};
    PPtr<Transform> m_RootBone;
    dynamic_array<uint16_t> m_SkeletonIndices = dynamic_array<uint16_t>(kMemDynamicArray);
    Object* m_CachedAnimator = nullptr;
    uint32_t m_MeshChannelCount = 0;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB = AABB::zero;
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;
    bool m_Visible = false;
    VBO* m_VertexBuffer = nullptr;
    dynamic_array<uint8_t> m_SkinnedVertices = dynamic_array<uint8_t>(kMemDynamicArray);
    uint32_t m_ChannelsInBuffer = 0;
    bool m_BufferDirty = false;
    bool m_SkinPending = false;
    Object* m_SkinnedCloth = nullptr;
    GpuSkinningData* m_DeviceSkin = nullptr;
    MeshUserNode m_MeshNode;
    SkinnedListLink m_SkinnedLink;
};

// The render pass's skinning step of the player loop.
void InstallSkinningFrameStep();

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", 0x800);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 0x800);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
    transfer.Align();
}
