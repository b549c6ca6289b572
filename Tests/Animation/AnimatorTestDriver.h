/*
 * Builds an animator evaluation set from a root transform, an avatar and a controller, and steps
 * it on the calling thread without an Animator component. Update stores the time step in the set's
 * input, then runs StateJob, PoseJobs and WritePass, which hand data on through the set's output
 * and avatar memory. A caller may run the three stages singly, but they then use the time step
 * stored last. The hierarchy flag given at construction picks both the kind of binding sets and
 * the write path.
 */
#pragma once
// A stand-in for the Animator's setup, update and clean-up over the evaluation entry points, in the
// Animator's order: binding cache, avatar part, binding sets, controller part; per update the state
// job (state machines, controller evaluation, avatar X), the humanoid pose, IK and skeleton passes,
// then the write pass; clean-up in the reverse order with the binding sets released in between.
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorBindingSets.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/EvaluationEntryPoints.h"
#include "Runtime/Animation/Core/EvaluationHelpers.h"
#include "Runtime/Foundation/MemoryLabels.h"
#include "Runtime/Objects/Transform.h"

namespace animtest
{
class TestAnimatorDriver
{
public:
    TestAnimatorDriver(Transform& root, AvatarConstant& avatar, const ControllerConstant& controller,
                       const std::vector<int32_t>& clipIDs, bool hasTransformHierarchy)
        : m_Root(root), m_Hierarchy(hasTransformHierarchy)
    {
        m_Bindings = CreateAnimationSetBindings(&controller, clipIDs.data(), uint32_t(clipIDs.size()), heap);
        const Vector3f& p = root.GetLocalPosition();
        const Quaternionf& q = root.GetLocalRotation();
        const Vector3f& s = root.GetLocalScale();
        const xform local(float4(p.x, p.y, p.z, 0), float4(q.x, q.y, q.z, q.w), float4(s.x, s.y, s.z, 1));
        CreateAvatarEvaluationSet(set, &avatar, hasTransformHierarchy, local, heap);
        if (hasTransformHierarchy)
        {
            m_Values = CreateGenericBindingSet(*m_Bindings, root, avatar, controller, heap);
            m_Skeleton = CreateTransformBindingSet(root, avatar, heap);
        }
        else
        {
            m_Values = CreateGenericBindingSetOptimized(*m_Bindings, root, avatar, controller, heap);
            m_Skeleton = CreateTransformBindingSetOptimized(root, avatar, heap);
        }
        // The driver keeps its own pointers beside the set's, so ReleaseBindings has to clear both
        // copies.
        set.m_ValueBindings = m_Values;
        set.m_SkeletonBindings = m_Skeleton;
        // Comes last because it reads the clip set, the controller bindings' values and the
        // constant curve flags out of the two binding objects made above.
        CreateControllerEvaluationSet(set, controller, *m_Bindings->clipSet, *m_Values->controllerBindings->m_Values,
                                      m_Values->skipConstantCurves, heap);
    }
    ~TestAnimatorDriver()
    {
        // ReleaseBindings runs inside this call with the driver as its context, so m_Values and
        // m_Skeleton must still be set here. The heap is a member and outlives this body.
        DestroyAnimatorEvaluationSet(set, &ReleaseBindings, this, heap);
        DestroyAnimationSetBindings(m_Bindings, heap);
    }
    // A copy would hold the same raw pointers and destroy them a second time.
    TestAnimatorDriver(const TestAnimatorDriver&) = delete;
    TestAnimatorDriver& operator=(const TestAnimatorDriver&) = delete;

    // A reference into the controller's memory, not a copy: it is valid only while the driver
    // lives.
    ValueArray& Parameters() { return *set.m_ControllerMemory->m_Values; }
    const ControllerBindings& Bindings() const { return *m_Values->controllerBindings; }

    void StateJob()
    {
        EvaluateStateMachines(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch,
                              set.m_ControllerConstant);
        EvaluateController(Bindings(), *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch,
                           *set.m_ClipMemories);
        IntegrateAvatarX(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch);
    }

    void PoseJobs()
    {
        // A generic avatar has no human pose to solve, so WritePass works from StateJob's output
        // alone.
        if (!AvatarIsHuman(*set.m_AvatarConstant))
            return;
        EvaluateHumanPoseOutput(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch,
                                set.m_ControllerConstant);
        EvaluateIKPass(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch,
                       set.m_ControllerConstant);
        WriteHumanSkeletonPose(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch);
    }

    void WritePass()
    {
        const AvatarConstant& avatar = *set.m_AvatarConstant;
        const bool human = AvatarIsHuman(avatar);
        const bool ownRoot = human || AvatarHasRootMotionBone(avatar);
        const ValueArray& values = *set.m_Output->m_Values;
        if (m_Hierarchy)
        {
            // The pose goes out before the curve values, so where both reach the same transform
            // the curve value stands.
            if (human && set.m_Output->m_SkeletonPose != nullptr)
                WriteSkeletonPoseToTransforms(*m_Skeleton, *set.m_Output->m_SkeletonPose);
            WriteTransformValues(*m_Values, values, ownRoot ? &m_Root : nullptr);
            NotifyBoundTransformsChanged(m_Root, *m_Values, *m_Skeleton, ownRoot);
        }
        else if (SkeletonPose* pose = set.m_Output->m_SkeletonPose; pose != nullptr && avatar.m_AvatarSkeleton.Get() != nullptr)
        {
            const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
            SkeletonPoseFromValues(skeleton, *avatar.m_AvatarSkeletonPose, values, Bindings().m_SkeletonTQSMap, *pose,
                                   human ? avatar.m_HumanSkeletonReverseIndexArray.Get() : nullptr, ownRoot);
            // Must precede the global pass, which carries node 0 down to its children. With the
            // avatar at z = 2 and an unrotated, unscaled child at local z = 1, the child ends at z
            // = 3.
            if (!human)
                pose->m_X[0] = set.m_AvatarMemory->m_AvatarX;
            // Works in place: the local pose is overwritten, and the next WritePass builds it anew
            // from the values.
            SkeletonPoseComputeGlobal(skeleton, *pose, *pose);
            WriteExposedTransforms(*m_Skeleton, *pose);
        }
        // Float and object reference curves are written on either path, even when there is no
        // skeleton pose.
        WriteFloatValues(*m_Values, values);
        WritePPtrValues(*m_Values, values);
    }

    void Update(float deltaTime)
    {
        set.m_Input->m_DeltaTime = deltaTime;
        StateJob();
        PoseJobs();
        WritePass();
    }

    // Declared before the set, so it is destroyed after it.
    AnimationHeapAllocator heap{kMemAnimation};
    AnimatorEvaluationSet set;

private:
    static void ReleaseBindings(AnimatorEvaluationSet& evaluation, void* context)
    {
        TestAnimatorDriver& self = *static_cast<TestAnimatorDriver*>(context);
        DestroyGenericBindingSet(self.m_Values, self.heap);
        DestroyTransformBindingSet(self.m_Skeleton, self.heap);
        self.m_Values = nullptr;
        self.m_Skeleton = nullptr;
        evaluation.m_ValueBindings = nullptr;
        evaluation.m_SkeletonBindings = nullptr;
    }

    // Held by reference: the caller must keep the root alive as long as the driver.
    Transform& m_Root;
    bool m_Hierarchy;
    AnimationSetBindings* m_Bindings = nullptr;
    GenericBindingSet* m_Values = nullptr;
    TransformBindingSet* m_Skeleton = nullptr;
};
} // namespace animtest
