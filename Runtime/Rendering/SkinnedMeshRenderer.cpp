/*
 * Draws a mesh deformed by bones and blend shapes, keeps its bounds current and lets animation
 * curves drive the shape weights. The cached mesh is a raw pointer, and the channel count, vertex
 * buffer and animator binding depend on it, so a mesh change goes through one refresh routine.
 * Bone matrices come from the explicit bone list or, when that is empty, from an animator on an
 * ancestor; bounds, skinning and baking build on them. Visible, enabled renderers are linked into
 * a list shared by the class, and drawing re-skins first when the vertex buffer is pending, dirty
 * or lost.
 */
#include "Runtime/Rendering/SkinnedMeshRenderer.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/VBO.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Objects/AnimationBindingTable.h"
#include "Runtime/Objects/BoundCurve.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Objects/IAnimationBinding.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Serialization/ConvertingReader.h"

KAVRA_IMPLEMENT_SERIALIZE(SkinnedMeshRenderer)

namespace
{
// Weights at or below this count as zero when the active shapes are counted.
constexpr float kActiveBlendShapeWeight = 1e-4f;
constexpr int32_t kAnimatorClassID = 95;
// The event on which a renderer drops its pointer to the animator.
constexpr int32_t kAnimatorReleasedBindingEvent = 3;
// Bone matrix scratch blocks up to this size live on the stack (31 bones).
constexpr size_t kStackScratchBytes = 1999;

SkinnedListLink& SkinnedListHead()
{
    // The sentinel points at itself while the list is empty.
    static SkinnedListLink head = [] {
        SkinnedListLink h;
        return h;
    }();
    // The self-links are made on the static object itself; made inside the lambda, they could hold
    // the address of its local variable.
    if (head.next == nullptr)
        head.next = head.prev = &head;
    return head;
}

void UnlinkSkinned(SkinnedListLink& link)
{
    // An entry outside the list is left alone, so the destructor and Deactivate can call this
    // whatever the state.
    if (!link.IsLinked())
        return;
    link.prev->next = link.next;
    link.next->prev = link.prev;
    link.next = link.prev = nullptr;
}

// A 16-byte aligned block of count matrices: on the stack when small, else temporary memory.
class MatrixScratch
{
public:
    // A matrix takes 64 bytes, so 31 bones need 1984 bytes, and 1984 + 15 = 1999 still fits the
    // stack; 32 bones need 2048 and go to temporary memory. A negative count is treated as 0. The
    // matrices are not initialized.
    explicit MatrixScratch(int32_t count)
    {
        const size_t bytes = (size_t)(count > 0 ? count : 0) * sizeof(Matrix4x4f);
        if (bytes + 15 <= kStackScratchBytes)
            m_Matrices = reinterpret_cast<Matrix4x4f*>(m_Stack);
        else
            m_Matrices = m_Heap = static_cast<Matrix4x4f*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
    }
    ~MatrixScratch()
    {
        if (m_Heap != nullptr)
            KAVRA_FREE(kMemTempAlloc, m_Heap);
    }
    // A copy would point into the other object's stack block or free its heap block a second time.
    MatrixScratch(const MatrixScratch&) = delete;
    MatrixScratch& operator=(const MatrixScratch&) = delete;
    Matrix4x4f* Get() { return m_Matrices; }

private:
    // 1999 - 15 = 1984 bytes, exactly 31 matrices. The alignment comes from alignas, so no padding
    // bytes are needed inside the block.
    alignas(16) uint8_t m_Stack[kStackScratchBytes - 15];
    Matrix4x4f* m_Matrices = nullptr;
    Matrix4x4f* m_Heap = nullptr;
};

AABB FromMinMax(const MinMaxAABB& box)
{
    return AABB(box.GetCenter(), box.GetExtent());
}

// An ancestor-or-self component of exactly the class, nearest first.
Object* FindAncestorComponentExactType(GameObject* go, int32_t classID)
{
    // The climb goes through the transforms, so a game object without one is searched alone.
    Transform* transform =
        go != nullptr ? static_cast<Transform*>(go->QueryComponentExactType(ClassID_Transform)) : nullptr;
    while (go != nullptr)
    {
        // The exact-type query does not find components of derived classes.
        if (Component* c = go->QueryComponentExactType(classID))
            return c;
        transform = transform != nullptr ? transform->GetParent() : nullptr;
        go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

void HandleBecameVisible(Object* receiver, int32_t, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->BecameVisible();
}

void HandleBecameInvisible(Object* receiver, int32_t, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->BecameInvisible();
}

void HandleSkinnedDidModifyMesh(Object* receiver, int32_t, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->OnMeshModified();
}

void HandleSkinnedDidModifyMeshDelete(Object* receiver, int32_t, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->OnMeshDeleted();
}

SkinnedMeshRenderer* BoundRenderer(const BoundCurve& bind)
{
    Object* target = bind.targetObject;
    // The bound object may be null or of another class; the check has to come before the static
    // cast.
    if (target == nullptr || !Object::IsDerivedFromClassID(target->GetClassID(), ClassID_SkinnedMeshRenderer))
        return nullptr;
    return static_cast<SkinnedMeshRenderer*>(target);
}

const char kBlendShapePrefix[] = "blendShape.";
const char kWeightsPathPrefix[] = "m_BlendShapeWeights.Array.data[";

// Animation curves "blendShape.<channel name>" drive a renderer's blend-shape weights.
class BlendShapeAnimationBinding : public IAnimationBinding
{
public:
    // The number under which InitializeClass registers this binding and CleanupClass takes it out
    // again.
    enum { kCustomType = 20 };

    float GetFloatValue(const BoundCurve& bind) const override
    {
        SkinnedMeshRenderer* renderer = BoundRenderer(bind);
        // Here the attribute is the channel index that BindValue stored, not the name hash. A
        // missing renderer reads as 0.
        return renderer != nullptr ? renderer->GetBlendShapeWeight(bind.attribute) : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bind, float value) const override
    {
        if (SkinnedMeshRenderer* renderer = BoundRenderer(bind))
            renderer->SetBlendShapeWeight(bind.attribute, value);
    }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override
    {
        constexpr size_t prefix = sizeof(kBlendShapePrefix) - 1;
        // Object-reference curves and names without the prefix are refused, which leaves the
        // binding untouched.
        if (isPPtrCurve || attribute.compare(0, prefix, kBlendShapePrefix) != 0)
            return false;
        // Only the part after the 11-character prefix is hashed: "blendShape.smile" yields the
        // hash of "smile".
        binding.attribute = BindingHash(attribute.data() + prefix, attribute.size() - prefix);
        return true;
    }
    int32_t BindValue(Object& target, const GenericBinding& binding, uint32_t& boundAttribute) const override
    {
        if (!Object::IsDerivedFromClassID(target.GetClassID(), ClassID_SkinnedMeshRenderer))
            return -1;
        // The hash can only be resolved against a mesh, so binding fails while the renderer has
        // none.
        Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
        if (mesh == nullptr)
            return -1;
        // Looking the channel up here, once per binding, lets each later read or write go straight
        // to the weight by index.
        const int32_t index = GetBlendShapeChannelIndexByHash(mesh->GetBlendShapeData(), binding.attribute);
        if (index < 0)
            return -1;
        boundAttribute = (uint32_t)index;
        return ParamFloat;
    }
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const override
    {
        constexpr size_t prefix = sizeof(kWeightsPathPrefix) - 1;
        if (propertyPath == nullptr || strncmp(propertyPath, kWeightsPathPrefix, prefix) != 0)
            return std::string();
        const char* digits = propertyPath + prefix;
        uint64_t index = 0;
        int count = 0;
        // Stops at ten digits, so the 64-bit value cannot overflow. For
        // "m_BlendShapeWeights.Array.data[2]" it reads one digit and index 2.
        for (; digits[count] >= '0' && digits[count] <= '9' && count < 10; ++count)
            index = index * 10 + (uint64_t)(digits[count] - '0');
        if (count == 0 || !Object::IsDerivedFromClassID(target.GetClassID(), ClassID_SkinnedMeshRenderer))
            return std::string();
        Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
        // Compared at 64 bits before the cast below, so a value such as 9999999999 is rejected
        // instead of being cut down to a valid-looking index.
        if (mesh == nullptr || mesh->GetBlendShapeData().channels.size() <= index)
            return std::string();
        return std::string(kBlendShapePrefix) + GetBlendShapeChannelName(mesh->GetBlendShapeData(), (int32_t)index);
    }
    std::string CurveAttributeToSerializedPath(const GenericBinding& binding) const override
    {
        // The attribute is written as the array index: 2 gives
        // "m_BlendShapeWeights.Array.data[2]".
        return std::string(kWeightsPathPrefix) + std::to_string(binding.attribute) + "]";
    }
};

// One instance serves the whole class; the binding table holds this raw pointer between
// InitializeClass and CleanupClass.
BlendShapeAnimationBinding* s_BlendShapeBinding = nullptr;
} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_BlendShapeWeights(label)
{
    // The list nodes are embedded in the renderer, and the owner pointer leads from a node back to
    // it, as GetSkinnedList does.
    m_MeshNode.owner = this;
    m_SkinnedLink.owner = this;
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    GfxDevice& device = GetGfxDevice();
    if (m_DeviceSkin != nullptr)
        device.DeleteGpuSkinningData(m_DeviceSkin);
    m_DeviceSkin = nullptr;
    if (m_VertexBuffer != nullptr)
        device.DeleteVBO(m_VertexBuffer);
    m_VertexBuffer = nullptr;
    // Both lists and the animator hold addresses inside this object, so it has to leave them
    // before its memory goes away.
    UnlinkSkinned(m_SkinnedLink);
    m_MeshNode.Unlink();
    ClearBoneBinding();
}

void SkinnedMeshRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_SkinnedMeshRenderer, kOnBecameVisible, &HandleBecameVisible, ParamNone);
    GameObject::RegisterMessageHandler(ClassID_SkinnedMeshRenderer, kOnBecameInvisible, &HandleBecameInvisible,
                                       ParamNone);
    GameObject::RegisterMessageHandler(ClassID_SkinnedMeshRenderer, kOnDidModifyMeshDelete, &HandleSkinnedDidModifyMeshDelete,
                                       ClassID_Mesh);
    GameObject::RegisterMessageHandler(ClassID_SkinnedMeshRenderer, kOnDidModifyMesh, &HandleSkinnedDidModifyMesh, ParamNone);
    RegisterFieldRename("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterFieldRename("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    // A repeated call registers the existing instance again instead of leaking it.
    if (s_BlendShapeBinding == nullptr)
        s_BlendShapeBinding = KAVRA_NEW(BlendShapeAnimationBinding, kMemAnimation)();
    AnimationBindingTable::RegisterCustomBinding(ClassID_SkinnedMeshRenderer, BlendShapeAnimationBinding::kCustomType,
                                                 s_BlendShapeBinding);
}

void SkinnedMeshRenderer::CleanupClass()
{
    // The table entry is cleared before the delete, so the table is never left with a dangling
    // pointer.
    AnimationBindingTable::RegisterCustomBinding(ClassID_SkinnedMeshRenderer, BlendShapeAnimationBinding::kCustomType,
                                                 nullptr);
    KAVRA_DELETE(s_BlendShapeBinding, kMemAnimation);
    // Renderers still alive at shutdown leave the list.
    SkinnedListLink& head = SkinnedListHead();
    // Each unlink moves the sentinel's next pointer on, so the loop ends when the sentinel points
    // at itself again.
    while (head.next != &head)
        UnlinkSkinned(*head.next);
}

// ---------------------------------------------------------------------------------------------
// Mesh

Mesh* SkinnedMeshRenderer::GetMesh()
{
    // Instance ID 0 means no mesh was assigned, and the reference is not resolved in that case.
    return m_Mesh.GetInstanceID() != 0 ? m_Mesh.Get() : nullptr;
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::LinkMesh(Mesh* mesh)
{
    // The node can be in one mesh's user list at a time, so it leaves the former list first.
    m_MeshNode.Unlink();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshNode);
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = GetMesh();
    // The costly part runs only for a different mesh: the vertex buffer and bounds belong to the
    // former one, and the user link has to move so that this renderer hears of changes to the new
    // mesh and of its deletion.
    if (mesh != m_CachedMesh)
    {
        m_BufferDirty = true;
        m_CachedMesh = mesh;
        BoundsChanged();
        SetTransformDirty();
        LinkMesh(mesh);
    }
    // Done for an unchanged mesh too, since its blend shapes and bone names may have been edited.
    // The count limits each access to the weights.
    m_MeshChannelCount = m_CachedMesh != nullptr ? (uint32_t)m_CachedMesh->GetBlendShapeData().channels.size() : 0;
    ClearBoneBinding();
}

void SkinnedMeshRenderer::OnMeshDeleted()
{
    // The dying mesh empties its own user list.
    m_CachedMesh = nullptr;
    // With no channels left, weight reads return 0 and writes are refused until another mesh is
    // cached.
    m_MeshChannelCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Bones

void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform>>& bones)
{
    m_Bones.assign(bones.begin(), bones.end());
    // Explicit bones take the place of the animator's skeleton, so the binding is dropped. An
    // empty list keeps it, because the matrices then come from the animator.
    if (!m_Bones.empty() && m_CachedAnimator != nullptr)
        ClearBoneBinding();
}

void SkinnedMeshRenderer::SetMeshAndBones(Mesh* mesh, const dynamic_array<PPtr<Transform>>& bones)
{
    // Both values are stored before the single refresh, so the bounds are not marked as changed
    // while the new mesh is still paired with the former bones.
    m_Bones.assign(bones.begin(), bones.end());
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

Transform* SkinnedMeshRenderer::GetActualRootBone()
{
    // A root bone that is unset or no longer resolves falls back to the renderer's own transform.
    if (m_RootBone.GetInstanceID() != 0)
    {
        if (Transform* root = m_RootBone.Get())
            return root;
    }
    return GetRenderTransform();
}

int32_t SkinnedMeshRenderer::GetBindPoseCount() const
{
    return m_CachedMesh != nullptr ? (int32_t)m_CachedMesh->GetBindposes().size() : 0;
}

int32_t SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // 0 means automatic: the current quality level decides, and one bone per vertex is used
    // without quality settings.
    if (m_Quality != 0)
        return m_Quality;
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().blendWeights : 1;
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    GameObject* go = GetGameObjectPtr();
    // The flag is one of the reasons to be in the renderer list, so membership is renewed. It also
    // selects which box GetLocalBounds returns, hence the bounds change.
    SetRendererListMembership(go != nullptr && go->IsActive());
    BoundsChanged();
}

bool SkinnedMeshRenderer::CalculateBoneWorldMatrices(Matrix4x4f* out, int32_t count)
{
    // No bone list on a mesh with bind poses means the skeleton lives in the animator. Binding is
    // tried again on each call while the indices are empty, so an animator added later is picked
    // up.
    if (m_Bones.empty() && m_CachedMesh != nullptr && !m_CachedMesh->GetBindposes().empty())
    {
        if (m_SkeletonIndices.empty())
            BindToAnimator();
        if (m_SkeletonIndices.empty())
            return false;
        AnimationInterface* animation = GetAnimationInterface();
        Object* animator = GetBoundAnimator();
        // The animator reads count indices from the array, so a larger request is refused.
        if (animation == nullptr || animator == nullptr || count > (int32_t)m_SkeletonIndices.size())
            return false;
        return animation->CalculateBoneMatrices(*animator, m_SkeletonIndices.data(), count, out);
    }
    if (count <= 0 || (int32_t)m_Bones.size() < count)
        return false;
    bool any = false;
    for (int32_t i = 0; i < count; ++i)
    {
        // A missing bone gets the identity matrix so the others still work, but the call fails
        // when not one of the bones exists.
        Transform* bone = m_Bones[i].GetInstanceID() != 0 ? m_Bones[i].Get() : nullptr;
        if (bone != nullptr)
        {
            out[i] = bone->GetLocalToWorldMatrix();
            any = true;
        }
        else
            out[i].SetIdentity();
    }
    return any;
}

bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& rootInverse, Matrix4x4f* out, int32_t count)
{
    // The matrices are computed last in this condition, so a mesh with too few bind poses fails
    // before out is written.
    if (m_CachedMesh == nullptr || (int32_t)m_CachedMesh->GetBindposes().size() < count ||
        !CalculateBoneWorldMatrices(out, count))
        return false;
    const dynamic_array<Matrix4x4f>& bindPoses = m_CachedMesh->GetBindposes();
    for (int32_t i = 0; i < count; ++i)
    {
        Matrix4x4f bone;
        // The product is root inverse * bone * bind pose: from mesh space into the bone's space,
        // on to the world, then into the root's space. The temporary keeps out[i] from being
        // overwritten while it is still an input.
        MultiplyMatrices4x4(rootInverse, out[i], bone);
        MultiplyMatrices4x4(bone, bindPoses[i], out[i]);
    }
    return true;
}

bool SkinnedMeshRenderer::CalculateRootRelativeBoneMatrices(const Matrix4x4f& rootInverse, Matrix4x4f* out,
                                                            int32_t count)
{
    if (!CalculateBoneWorldMatrices(out, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        // Copied first because out[i] is both input and result.
        const Matrix4x4f bone = out[i];
        MultiplyMatrices4x4(rootInverse, bone, out[i]);
    }
    return true;
}

bool SkinnedMeshRenderer::CalculateBoundsFromBones(const Matrix4x4f* boneMatrices, int32_t count, MinMaxAABB& out)
{
    // The highest bone index used by a vertex must have a matrix: index 31 needs a count of at
    // least 32.
    if (m_CachedMesh == nullptr || m_CachedMesh->GetMaxBoneIndex() >= count)
        return false;
    const dynamic_array<MinMaxAABB>& bounds = m_CachedMesh->GetCachedBonesBounds();
    if ((int32_t)bounds.size() < count)
        return false;
    const float inf = std::numeric_limits<float>::infinity();
    MinMaxAABB result;
    for (int32_t i = 0; i < count; ++i)
    {
        const MinMaxAABB& box = bounds[i];
        // An inverted infinite box marks a bone that no vertex uses. Transforming it would spread
        // infinities or NaN into the result.
        if (box.GetMin() == Vector3f(inf, inf, inf) || box.GetMax() == Vector3f(-inf, -inf, -inf))
            continue;
        AABB transformed;
        TransformAABB(FromMinMax(box), boneMatrices[i], transformed);
        // The result lies in whatever space the matrices lead to: world matrices give a world box,
        // root-relative ones a box local to the root.
        result.Encapsulate(transformed.GetCenter() - transformed.GetExtent());
        result.Encapsulate(transformed.GetCenter() + transformed.GetExtent());
    }
    out = result;
    return true;
}

bool SkinnedMeshRenderer::CalculateRootLocalBounds(MinMaxAABB& out)
{
    const int32_t count = GetBindPoseCount();
    Transform* root = GetActualRootBone();
    if (root == nullptr)
        return false;
    MatrixScratch scratch(count);
    // Includes the root's scale, so the box comes out in unscaled root units; UpdateTransformInfo
    // applies the scale again later.
    const Matrix4x4f rootInverse = root->GetWorldToLocalMatrix();
    return CalculateRootRelativeBoneMatrices(rootInverse, scratch.Get(), count) &&
           CalculateBoundsFromBones(scratch.Get(), count, out);
}

// ---------------------------------------------------------------------------------------------
// Animator binding

void SkinnedMeshRenderer::BindToAnimator()
{
    ClearBoneBinding();
    if (m_CachedMesh == nullptr)
        return;
    const uint32_t hashCount = (uint32_t)m_CachedMesh->GetBoneNameHashes().size();
    // Hashes and bind poses are paired by index, so unequal counts cannot be matched and the
    // renderer stays unbound.
    if (m_CachedMesh->GetBindposes().size() != hashCount)
    {
        ErrorStringObject("Bones do not match bindpose.", m_CachedMesh->GetInstanceID());
        return;
    }
    Object* animator = FindAncestorComponentExactType(GetGameObjectPtr(), kAnimatorClassID);
    AnimationInterface* animation = GetAnimationInterface();
    if (animator == nullptr || animation == nullptr)
        return;
    m_CachedAnimator = animator;
    m_SkeletonIndices.resize_initialized(hashCount, 0);
    // On failure the indices are emptied while the animator stays cached.
    // CalculateBoneWorldMatrices then fails instead of using zeroed indices.
    if (!animation->BindMeshBonesToSkeleton(*animator, m_CachedMesh->GetBoneNameHashes().data(), (int32_t)hashCount,
                                      m_SkeletonIndices.data()))
        m_SkeletonIndices.clear();
    // Subscribed even when the mapping failed, since the cached pointer still has to be dropped
    // when the animator releases its bindings. ClearBoneBinding is the counterpart.
    animator->AddEvent(&SkinnedMeshRenderer::OnAnimatorEvent, this);
}

Object* SkinnedMeshRenderer::GetBoundAnimator()
{
    if (m_CachedAnimator == nullptr)
        BindToAnimator();
    return m_CachedAnimator;
}

const dynamic_array<uint16_t>& SkinnedMeshRenderer::GetSkeletonIndices()
{
    if (m_SkeletonIndices.empty())
        BindToAnimator();
    return m_SkeletonIndices;
}

void SkinnedMeshRenderer::ClearBoneBinding()
{
    if (m_CachedAnimator == nullptr)
        return;
    // Unsubscribes while the pointer is still held; after that the animator can no longer call
    // back into this renderer.
    m_CachedAnimator->RemoveEvent(&SkinnedMeshRenderer::OnAnimatorEvent, this);
    m_SkeletonIndices.clear();
    m_CachedAnimator = nullptr;
}

void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object*, int32_t eventType)
{
    if (eventType == kAnimatorReleasedBindingEvent)
        static_cast<SkinnedMeshRenderer*>(userData)->ClearBoneBinding();
}

// ---------------------------------------------------------------------------------------------
// Bounds

AABB SkinnedMeshRenderer::GetLocalBounds()
{
    // The flags are cleared only after the update, which refreshes both local boxes' source data
    // and the world matrix in one go.
    if (IsTransformDirty() || IsBoundsDirty())
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    // m_LocalAABB follows the current pose and has the root's scale applied, while m_AABB is the
    // stored box.
    return m_UpdateWhenOffscreen ? m_LocalAABB : m_AABB;
}

void SkinnedMeshRenderer::SetLocalBounds(const AABB& bounds)
{
    m_AABB = bounds;
    // A box set by hand counts as final: with the flag cleared, UpdateTransformInfo does not
    // replace it with a computed one.
    m_DirtyAABB = false;
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform* root = GetActualRootBone();
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    int32_t type = 0;
    if (root != nullptr)
        type = root->GetWorldPositionRotationAndKind(position, rotation);
    // A mesh with only blend shapes has no bone weights and is drawn with the root's full matrix.
    // With bones, the scale is already in the bone matrices. A missing mesh is treated as having
    // bones.
    const bool useBones = m_CachedMesh == nullptr || !m_CachedMesh->GetBoneWeights().empty();
    m_InverseScale = 1.0f;
    if (!useBones && type != 0 && root != nullptr)
    {
        m_WorldMatrix = root->GetLocalToWorldMatrix();
        float uniformScale = 1.0f;
        // Classified again from the matrix itself, with a small tolerance. A uniform scale of 2
        // gives an inverse scale of 0.5; a non-uniform or zero one leaves it at 1.
        type = ClassifyMatrixScale(m_WorldMatrix, uniformScale, 1e-5f);
        m_TransformType = type;
        m_InverseScale = (type & kUniformScale) != 0 && uniformScale != 0.0f ? 1.0f / uniformScale : 1.0f;
    }
    else
    {
        // The world matrix holds only position and rotation here, so of the scale flags just the
        // mirroring is kept.
        m_TransformType = type & kMirroredScale;
        m_WorldMatrix.SetTR(position, rotation);
        if (m_UpdateWhenOffscreen && useBones && m_CachedMesh != nullptr)
        {
            const int32_t count = GetBindPoseCount();
            MatrixScratch scratch(count);
            MinMaxAABB world;
            // No root inverse is applied, so the bone boxes merge directly in world space and the
            // local box is derived backwards from that. The early return leaves the stored box
            // alone; if either step fails, the code below uses the stored box instead.
            if (CalculateBoneWorldMatrices(scratch.Get(), count) &&
                CalculateBoundsFromBones(scratch.Get(), count, world))
            {
                m_WorldAABB = FromMinMax(world);
                InverseTransformAABBByPosRot(m_WorldAABB, position, rotation, m_LocalAABB);
                return;
            }
        }
    }
    // The stored box is computed once and then kept until it is marked dirty again: from the
    // mesh's own bounds without bones, from the bone boxes with them.
    if (m_DirtyAABB)
    {
        if (!useBones && m_CachedMesh != nullptr)
        {
            m_AABB = FromMinMax(MinMaxAABB(m_CachedMesh->GetBounds()));
            m_DirtyAABB = false;
        }
        else
        {
            MinMaxAABB local;
            // On failure the box is zero but stays dirty, so the next update tries again, for
            // example once an animator can be bound.
            if (CalculateRootLocalBounds(local))
            {
                m_AABB = FromMinMax(local);
                m_DirtyAABB = false;
            }
            else
                m_AABB = AABB::zero;
        }
    }
    const AABB stored = FromMinMax(MinMaxAABB(m_AABB));
    // Without scale, position and rotation are the whole transform, so the stored box serves
    // unchanged as the local one.
    if (type == 0 || root == nullptr)
    {
        m_LocalAABB = stored;
        TransformAABBByPosRot(m_LocalAABB, position, rotation, m_WorldAABB);
        return;
    }
    Matrix4x4f world;
    root->CalculateTransformMatrix(world);
    TransformAABB(stored, world, m_WorldAABB);
    Matrix4x4f inverseTR;
    // The world matrix without its position and rotation leaves the scale, which moves into the
    // local box: a stored extent of 1 under a root scale of 2 becomes a local extent of 2,
    // matching the unscaled m_WorldMatrix of a boned mesh.
    inverseTR.SetTRInverse(position, rotation);
    Matrix4x4f scaled;
    MultiplyMatrices4x4(inverseTR, world, scaled);
    TransformAABB(stored, scaled, m_LocalAABB);
}

// ---------------------------------------------------------------------------------------------
// Blend shapes

float SkinnedMeshRenderer::GetBlendShapeWeight(uint32_t index) const
{
    const uint32_t size = (uint32_t)m_BlendShapeWeights.size();
    // Two limits apply, because the array may be shorter than the channel count before the first
    // write and longer after a change of mesh.
    return index < std::min(m_MeshChannelCount, size) ? m_BlendShapeWeights[index] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(uint32_t index, float weight)
{
    if (index >= m_MeshChannelCount)
    {
        ErrorStringFormat("Array index (%d) is out of bounds (size=%d)", (int)index, (int)m_BlendShapeWeights.size());
        return;
    }
    // Grows to the full channel count at once: with 4 channels and no weights yet, setting index 2
    // creates 4 zeros and then writes the third.
    if (index >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize_initialized(m_MeshChannelCount, 0.0f);
    m_BlendShapeWeights[index] = weight;
}

int32_t SkinnedMeshRenderer::GetActiveBlendShapeCount() const
{
    const uint32_t count = std::min(m_MeshChannelCount, (uint32_t)m_BlendShapeWeights.size());
    // Returns one past the last active channel, not the number of active ones: weights 0, 50, 0
    // give 2, so a loop up to the result still reaches the 50.
    for (uint32_t i = count; i > 0; --i)
        if (m_BlendShapeWeights[i - 1] > kActiveBlendShapeWeight)
            return (int32_t)i;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle and visibility

void SkinnedMeshRenderer::UpdateSkinnedListMembership()
{
    GameObject* go = GetGameObjectPtr();
    // Visibility alone is not enough: disabling the component or deactivating its object takes the
    // renderer out too.
    const bool wanted = m_Visible && GetEnabled() && go != nullptr && go->IsActive();
    if (wanted == m_SkinnedLink.IsLinked())
        return;
    if (!wanted)
    {
        UnlinkSkinned(m_SkinnedLink);
        return;
    }
    SkinnedListLink& head = SkinnedListHead();
    // Inserted right behind the sentinel. The former first entry is read from head.next before
    // that is overwritten; in an empty list it is the sentinel itself, so no special case is
    // needed.
    m_SkinnedLink.next = head.next;
    m_SkinnedLink.prev = &head;
    head.next->prev = &m_SkinnedLink;
    head.next = &m_SkinnedLink;
}

int32_t SkinnedMeshRenderer::GetSkinnedListCount()
{
    SkinnedListLink& head = SkinnedListHead();
    int32_t n = 0;
    for (SkinnedListLink* link = head.next; link != &head; link = link->next)
        ++n;
    return n;
}

void SkinnedMeshRenderer::GetSkinnedList(dynamic_array<SkinnedMeshRenderer*>& out)
{
    // Copies the owners out, most recently linked first, so a caller can loop over them while
    // renderers enter or leave the list.
    out.clear();
    SkinnedListLink& head = SkinnedListHead();
    for (SkinnedListLink* link = head.next; link != &head; link = link->next)
        out.push_back(link->owner);
}

void SkinnedMeshRenderer::BecameVisible()
{
    m_Visible = true;
    // In these two cases the bounds follow bones rather than the renderer's own transform, so they
    // are refreshed on becoming visible.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        SetTransformDirty();
    UpdateSkinnedListMembership();
    // Makes the next Render skin before it draws, instead of showing the pose from before the
    // renderer was hidden.
    m_SkinPending = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    m_Visible = false;
    UpdateSkinnedListMembership();
}

void SkinnedMeshRenderer::UpdateSceneRegistration()
{
    GameObject* go = GetGameObjectPtr();
    // With a separate root bone or constant updating, the bounds depend on other transforms, so
    // the renderer joins the list here, ahead of the base class's registration.
    if (GetEnabled() && go != nullptr && go->IsActive() && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        SetRendererListMembership(true);
        TransformChanged();
    }
    UpdateSkinnedListMembership();
    Super::UpdateSceneRegistration();
}

void SkinnedMeshRenderer::PostLoad(int32_t mode)
{
    if (m_DeviceSkin == nullptr)
        m_DeviceSkin = GetGfxDevice().CreateGpuSkinningData();
    Super::PostLoad(mode);
    // Has to run before the weights are resized below, since it sets the channel count they are
    // sized by.
    UpdateCachedMesh();
    UpdateSkinnedListMembership();
    TransformChanged();
    // Loaded weights are fitted to the mesh: 3 stored weights on a mesh with 5 channels gain two
    // zeros, and surplus ones are cut off.
    m_BlendShapeWeights.resize_initialized(m_MeshChannelCount, 0.0f);
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB::zero;
}

void SkinnedMeshRenderer::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    // An inactive renderer must not be skinned or keep hold of an animator; both are set up again
    // when needed.
    UnlinkSkinned(m_SkinnedLink);
    ClearBoneBinding();
}

// ---------------------------------------------------------------------------------------------
// Device resources

void SkinnedMeshRenderer::ReleaseDeviceResources()
{
    GfxDevice& device = GetGfxDevice();
    if (m_VertexBuffer != nullptr)
        device.DeleteVBO(m_VertexBuffer);
    if (m_DeviceSkin != nullptr)
        device.DeleteGpuSkinningData(m_DeviceSkin);
    m_VertexBuffer = nullptr;
    m_DeviceSkin = nullptr;
    // Marks the buffer as stale, so the next Render skins into a new one.
    m_BufferDirty = true;
}

void SkinnedMeshRenderer::RestoreDeviceResources()
{
    // The vertex buffer is not recreated here: Render finds it missing and skins on demand.
    if (m_DeviceSkin == nullptr)
        m_DeviceSkin = GetGfxDevice().CreateGpuSkinningData();
}

void SkinnedMeshRenderer::ReleaseAllDeviceResources()
{
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_SkinnedMeshRenderer, &renderers, false);
    for (Object* renderer : renderers)
        static_cast<SkinnedMeshRenderer*>(renderer)->ReleaseDeviceResources();
}

void SkinnedMeshRenderer::RestoreAllDeviceResources()
{
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_SkinnedMeshRenderer, &renderers, false);
    for (Object* renderer : renderers)
        static_cast<SkinnedMeshRenderer*>(renderer)->RestoreDeviceResources();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void SkinnedMeshRenderer::Render(int32_t subsetIndex, const VertexChannelBindings& bindings)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return;
    // Either bone weights or blend shapes are enough; a mesh with neither is reported and not
    // drawn.
    if (mesh->GetBoneWeights().empty() && m_MeshChannelCount == 0)
    {
        ErrorStringObject("SkinnedMeshRenderer requires a mesh with skinning or blendshape information.",
                          GetInstanceID());
        return;
    }
    uint32_t wanted = bindings.sourceMask;
    if (m_SkinnedCloth != nullptr)
        wanted |= VertexChannelBit(kVertexChannelNormal);
    // Skins on the spot when the stored result is outdated or gone. If that yields no buffer, this
    // draw is skipped.
    if (m_SkinPending || m_BufferDirty || m_VertexBuffer == nullptr || m_VertexBuffer->VertexDataLost())
    {
        if (!SkinImmediately(wanted) || m_VertexBuffer == nullptr)
            return;
    }
    const uint32_t count = mesh->GetSubMeshCount();
    if (count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    ApplyCustomProperties(device);
    // Extra material slots draw the last sub-mesh: with 3 sub-meshes, index 5 becomes 2. A
    // negative index turns into a huge unsigned value and is clamped the same way.
    const uint32_t index = (uint32_t)subsetIndex < count ? (uint32_t)subsetIndex : count - 1;
    DrawVBOSubMesh(*m_VertexBuffer, *mesh, bindings, (int32_t)index);
}

// ---------------------------------------------------------------------------------------------
// Baking

void SkinnedMeshRenderer::BakeMesh(Mesh& out)
{
    Mesh* mesh = m_CachedMesh;
    // The target is resized and overwritten while the source is still read, so they cannot be the
    // same mesh.
    if (mesh == nullptr || &out == mesh)
        return;
    const PPtr<Transform> savedRoot = m_RootBone;
    // With the root bone unset, GetActualRootBone falls back to the renderer's own transform. The
    // exits below this line must put the saved bone back.
    m_RootBone = PPtr<Transform>();
    SkinningJob job;
    if (!PrepareSkin(mesh->GetAvailableChannels(), kSkinBake, job, nullptr))
    {
        m_RootBone = savedRoot;
        return;
    }
    // The device may still be reading the target's former vertices, so this comes before they are
    // resized.
    out.WaitForDeviceReads();
    out.SetBoneWeights(nullptr, 0);
    out.ResizeVertices((uint32_t)job.vertexCount, m_ChannelsInBuffer, mesh->GetStreamsLayout(),
                       mesh->GetChannelsLayout());
    const VertexData& target = out.GetVertexData();
    // The job writes vertices with the source's stride, so the deformation runs only if the
    // resized target really has that layout and size.
    if (target.GetVertexCount() == (uint32_t)job.vertexCount && target.GetStream(0).stride == (uint32_t)job.sourceStride &&
        target.GetDataPtr() != nullptr)
    {
        job.destination = const_cast<uint8_t*>(target.GetDataPtr()) + target.GetStream(0).offset;
        DeformSkinnedMesh(job);
        const VertexData& source = mesh->GetVertexData();
        // The job covers the first stream; channels kept in other streams are not deformed and are
        // copied over as they are.
        const uint32_t others = m_ChannelsInBuffer & ~source.GetStream(0).channelMask;
        CopyVertexChannels((uint32_t)job.vertexCount, others, source.GetChannels(), source.GetStreams(),
                           source.GetDataPtr(), target.GetChannels(), target.GetStreams(),
                           const_cast<uint8_t*>(target.GetDataPtr()));
    }
    job.Release();
    const dynamic_array<uint8_t>& indices = mesh->GetIndexBuffer();
    dynamic_array<SubMesh> subMeshes(kMemTempAlloc);
    for (uint32_t i = 0; i < mesh->GetSubMeshCount(); ++i)
        subMeshes.push_back(mesh->GetSubMeshFast(i));
    out.SetIndexBufferAndSubMeshes(indices.data(), (uint32_t)indices.size(), subMeshes.data(),
                                   (uint32_t)subMeshes.size());
    out.SetColorsSwizzled(mesh->GetColorsSwizzled());
    out.SetChannelsDirty(out.GetAvailableChannels(), true);
    if (Transform* transform = GetRenderTransform())
    {
        const int32_t count = GetBindPoseCount();
        MatrixScratch scratch(count);
        MinMaxAABB bounds;
        // The bounds are taken from the posed bones, relative to the renderer's transform without
        // its scale. If the bones cannot be evaluated, the target's bounds are not set here.
        if (CalculateRootRelativeBoneMatrices(transform->GetWorldToLocalMatrixNoScale(), scratch.Get(), count) &&
            CalculateBoundsFromBones(scratch.Get(), count, bounds))
            out.SetBounds(FromMinMax(bounds));
    }
    m_RootBone = savedRoot;
}
