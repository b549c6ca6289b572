/*
 * Builds skinning matrices straight from an animator's skeleton pose, with no transform per bone.
 * BindMeshBonesToSkeleton turns bone hashes into 16-bit node indices. SkinMatrixJob combines the
 * matrices of indexed nodes with root and bind matrices, while CalculateBoneMatrices returns the
 * node matrices alone and can fall back to the avatar's default pose. Both read nodes through
 * PoseNodeMatrices, so they treat an index outside the pose alike. The interface object is
 * published by InitializeAnimationInterface and withdrawn by CleanupAnimationInterface.
 */
#include "Runtime/Animation/AnimatorSkinning.h"

#include <xmmintrin.h>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/ControllerRecords.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ModuleInterfaces.h"

void XformToSkinMatrix(const xform& x, Matrix4x4f& out)
{
    const float qx = x.q.x(), qy = x.q.y(), qz = x.q.z(), qw = x.q.w();
    const float d = qx * qx + qy * qy + qz * qz + qw * qw;
    const float e = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(d)));
    // Refines the coarse estimate e of 1/sqrt(d). For d = 4 and e = 0.49, k = 0.245 * (3 -
    // 0.9604), about 0.4997, against an exact 0.5.
    const float k = 0.5f * e * (3.0f - d * e * e);
    out.SetTRS(Vector3f(x.t.x(), x.t.y(), x.t.z()), Quaternionf(qx * k, qy * k, qz * k, qw * k),
               Vector3f(x.s.x(), x.s.y(), x.s.z()));
}

namespace
{
// A node index the pose does not have (the avatar changed after the bind) gives identity rather
// than a read past the pose.
void PoseNodeMatrix(const SkeletonPose& pose, uint16_t node, Matrix4x4f& out)
{
    if (node < pose.m_Count)
        XformToSkinMatrix(pose.m_X[node], out);
    else
        out.SetIdentity();
}

// Both nodes and out must hold count entries; a count of zero or less writes nothing.
void PoseNodeMatrices(const SkeletonPose& pose, const uint16_t* nodes, int32_t count, Matrix4x4f* out)
{
    for (int32_t b = 0; b < count; ++b)
        PoseNodeMatrix(pose, nodes[b], out[b]);
}

Animator* AsAnimator(Object& object)
{
    return dynamic_cast<Animator*>(&object);
}

Transform* TransformOf(Animator& animator)
{
    GameObject* go = animator.GetGameObjectPtr();
    return go != nullptr ? AsTransform(go->QueryComponentExactType(ClassID_Transform)) : nullptr;
}

class AnimatorAnimationInterface final : public AnimationInterface
{
public:
    const void* GetGlobalSkeletonPose(Object& object) override
    {
        Animator* animator = AsAnimator(object);
        return animator != nullptr ? animator->GetSkeletonPoseOutput() : nullptr;
    }

    // False leaves out untouched; true means that all count entries were written.
    bool CalculateBoneMatrices(Object& object, const uint16_t* nodes, int32_t count, Matrix4x4f* out) override
    {
        Animator* animator = AsAnimator(object);
        if (animator == nullptr)
            return false;
        if (const SkeletonPose* pose = animator->GetSkeletonPoseOutput())
        {
            PoseNodeMatrices(*pose, nodes, count, out);
            return true;
        }
        // With no pose output, the default pose placed by the object's transform is used. The
        // avatar's asset stands in when the animator has no constant of its own, whereas
        // BindMeshBonesToSkeleton fails in that case.
        const AvatarConstant* constant = animator->GetAvatarConstant();
        if (constant == nullptr)
        {
            Avatar* avatar = animator->GetAvatar();
            constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
        }
        if (constant == nullptr)
            return false;
        if (constant->m_AvatarSkeleton.IsNull())
        {
            // No skeleton, so no node to read: every index is outside.
            for (int32_t b = 0; b < count; ++b)
                out[b].SetIdentity();
            return true;
        }
        const Skeleton& skeleton = *constant->m_AvatarSkeleton;
        AnimationHeapAllocator allocator(kMemTempAlloc);
        SkeletonPose* pose = CreateSkeletonPose(skeleton, allocator);
        if (pose == nullptr)
            return false;
        if (!constant->m_DefaultPose.IsNull())
            SkeletonPoseCopy(*constant->m_DefaultPose, *pose);
        if (Transform* transform = TransformOf(*animator); transform != nullptr && pose->m_Count > 0)
        {
            const Vector3f p = transform->GetPosition();
            const Quaternionf q = transform->GetRotation();
            const Vector3f s = transform->GetWorldScaleLossy();
            // Node 0 takes the object's world placement instead of its default xform. This must
            // come before the global pass, which carries it down to the nodes below while the pose
            // still holds local values.
            pose->m_X[0] = xform(float4(p.x, p.y, p.z, 0.0f), float4(q.x, q.y, q.z, q.w), float4(s.x, s.y, s.z, 1.0f));
        }
        SkeletonPoseComputeGlobal(skeleton, *pose, *pose);
        PoseNodeMatrices(*pose, nodes, count, out);
        DestroySkeletonPose(pose, allocator);
        return true;
    }

    JobFunction GetSkinMatrixJob() override { return &SkinMatrixJob; }

    bool BindMeshBonesToSkeleton(Object& object, const uint32_t* hashes, int32_t count, uint16_t* nodes) override
    {
        Animator* animator = AsAnimator(object);
        if (animator == nullptr || animator->GetHasTransformHierarchy())
            return false;
        const AvatarConstant* constant = animator->GetAvatarConstant();
        if (constant == nullptr)
            return false;
        if (count <= 0)
            return true;
        Avatar* avatar = animator->GetAvatar();
        const Skeleton* skeleton = constant->m_AvatarSkeleton.IsNull() ? nullptr : constant->m_AvatarSkeleton.Get();
        // With the permitted 65534 nodes the highest index is 65533, which cannot be mistaken for
        // 0xFFFF.
        if (skeleton != nullptr && skeleton->m_Count >= kMaxSkinnedSkeletonNodes)
        {
            ErrorStringObject("The Avatar's skeleton has too many nodes for skinning without a transform hierarchy (65534 at most).",
                              avatar != nullptr ? avatar->GetInstanceID() : 0);
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t node = skeleton != nullptr ? SkeletonFindNode(*skeleton, hashes[i]) : -1;
            // A missing node, -1, is stored as 0xFFFF. Binding stops at the first one, with later
            // entries left as they were, so nodes is complete only when true is returned. Without
            // a skeleton the first bone already fails.
            nodes[i] = (uint16_t)node;
            if (node < 0)
            {
                KAVRA_LOG_FORMAT_AT(LogMode::Error, avatar != nullptr ? avatar->GetInstanceID() : 0,
                                    "The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is "
                                    "generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                                    avatar != nullptr ? avatar->GetName() : "");
                return false;
            }
        }
        return true;
    }
};
} // namespace

int32_t SkinMatrixJob(void* data)
{
    SkinMatrixJobData& job = *static_cast<SkinMatrixJobData*>(data);
    const SkeletonPose& pose = *static_cast<const SkeletonPose*>(job.skeletonPose);
    PoseNodeMatrices(pose, job.skeletonIndices, job.boneCount, job.palette);
    for (int32_t b = 0; b < job.boneCount; ++b)
    {
        // The intermediate product needs its own matrix, because palette[b] is an input of the
        // first multiplication and the target of the second. The order is root matrix, node
        // matrix, bind pose.
        Matrix4x4f world;
        MultiplyMatrices4x4(job.rootMatrix, job.palette[b], world);
        MultiplyMatrices4x4(world, job.bindPoses[b], job.palette[b]);
    }
    return 0;
}

namespace
{
// Only the module's own object is deleted: a stand-in published over it (tests) is not ours.
AnimatorAnimationInterface* s_Interface = nullptr;
} // namespace

void InitializeAnimationInterface()
{
    // Withdraws and deletes the object of an earlier call, so repeated calls keep one instance.
    CleanupAnimationInterface();
    s_Interface = new AnimatorAnimationInterface();
    SetAnimationInterface(s_Interface);
}

void CleanupAnimationInterface()
{
    // Withdrawn before the delete, so that the published pointer does not outlive the object. A
    // second call finds s_Interface null and deletes nothing.
    if (GetAnimationInterface() == s_Interface)
        SetAnimationInterface(nullptr);
    delete s_Interface;
    s_Interface = nullptr;
}
