/*
 * Plays controller-driven animation on characters: an evaluation set is built from an avatar and a
 * controller, stepped by the frame's time, and its results are written to transforms and other
 * bound values. The manager keeps one list for frame updates and one for physics updates, and the
 * player loop's hooks run a first pass (evaluation, events, root motion) and later a second one
 * (human pose, IK, pose write, notices) over a copy of a list. Evaluation and pose writes may go
 * to workers, while scripts run on the calling thread. Scripts may clear an animator, so
 * IsInitialized is asked again after them. Results kept against the scene's structure stamp and a
 * few change counters let a quiet frame take shorter paths.
 */
#include "Runtime/Animation/Animator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorBindingSets.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/Core/EvaluationEntryPoints.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/EvaluationHelpers.h"
#include "Runtime/Animation/Core/HumanIK.h"
#include "Runtime/Animation/Core/Retarget.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/SceneWriteStamp.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Renderer.h"

KAVRA_IMPLEMENT_SERIALIZE(Animator)

namespace
{
// Supported-message bits a script sets for the two messages.
constexpr uint32_t kAnimatorScriptOnMove = 0x40;
constexpr uint32_t kAnimatorScriptOnIK = 0x80;
// The event an Animator sends its own listeners before its set goes.
constexpr int32_t kAnimatorEventSetCleared = 3;

// The caller picks the fourth lane: positions pass 0 and scales pass 1. UpdateTargetMatching
// divides all four lanes by a product with the avatar's scale, and a scale stored with w 0 would
// make that divisor zero.
float4 AnimatorToFloat4(const Vector3f& v, float w) { return float4(v.x, v.y, v.z, w); }
float4 AnimatorToFloat4(const Quaternionf& q) { return float4(q.x, q.y, q.z, q.w); }
Vector3f AnimatorToVector3(const float4& v) { return Vector3f(v.x(), v.y(), v.z()); }
Quaternionf AnimatorToQuaternion(const float4& q) { return Quaternionf(q.x(), q.y(), q.z(), q.w()); }
// For rotations that leave the evaluation records. SetRootRotation and SetBodyRotation store their
// argument as it comes, so the stored length need not be 1.
Quaternionf AnimatorNormalizedQuaternion(const float4& q) { return AnimatorToQuaternion(NormalizeQuat(q)); }

// Asks for a component of exactly the Transform class and accepts a null object, so callers can
// pass GetGameObjectPtr() straight in and test one result.
Transform* AnimatorTransformOf(GameObject* gameObject)
{
    return gameObject != nullptr ? AsTransform(gameObject->QueryComponentExactType(ClassID_Transform)) : nullptr;
}

xform AnimatorWorldXform(Transform& transform)
{
    // Position, rotation and scale are the world values that OnTransformChanged later refreshes
    // one at a time in m_AvatarX, with the same w lanes.
    const Vector3f s = transform.GetWorldScaleLossy();
    return xform(AnimatorToFloat4(transform.GetPosition(), 0.0f), AnimatorToFloat4(transform.GetRotation()), AnimatorToFloat4(s, 1.0f));
}

// Whether sending the message to the object's components would call anyone but `skip`: the same
// test the dispatch makes.
bool AnyOtherComponentReceives(GameObject& gameObject, const MessageDescriptor& descriptor, const Component* skip)
{
    MessageHandler* handler = GetMessageHandlerPtr();
    const int32_t messageID = descriptor.messageID;
    // The table sizes are checked before the loop, so GetDispatchFunction is not asked about a
    // message ID outside them; without a handler nobody can receive anything.
    if (handler == nullptr || messageID < 0 || messageID >= handler->messageCount)
        return false;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const int32_t classID = gameObject.GetComponentClassIDAtIndex(i);
        // The unsigned comparison also turns away negative class IDs: -1 becomes 4294967295, which
        // is not below any class count.
        if ((uint32_t)classID >= (uint32_t)handler->classCount || handler->GetDispatchFunction(classID, messageID) == nullptr)
            continue;
        const Component* component = gameObject.GetComponentPtrAtIndex(i);
        // The pointer is compared and not the class, so a second component of the same class as
        // `skip` still counts as a receiver.
        if (component != nullptr && component != skip)
            return true;
    }
    return false;
}

// A change notice below the root reaches nobody when no transform there asks for one.
bool SubtreeWantsChangeMessages(Transform& transform)
{
    // Goes depth first and stops at the first transform that asks. The transform passed in is not
    // tested itself; the callers test it where it matters.
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChildPtr(i);
        if (child != nullptr && (child->WantsChangeMessage() || SubtreeWantsChangeMessages(*child)))
            return true;
    }
    return false;
}

// Null before InitializeAnimatorManager and after CleanupAnimatorManager, so an animator that
// outlives the manager must test it before registering or unregistering.
AnimatorManager* s_AnimatorManager = nullptr;

float AnimatorFrameDelta()
{
    TimeManager* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    // Without a time manager the step is 0, and both AnimatorRunPass and SetVisible do nothing for
    // a step of 0.
    return time != nullptr ? time->GetFrameClock().delta : 0.0f;
}

float AnimatorFixedDelta()
{
    TimeManager* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    return time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
}

// The loop's hooks: one manager pass each (through its virtual slot).
template<void (AnimatorManager::*Pass)()>
void AnimatorHook()
{
    // The pass is a template argument, which makes every instance a plain function without
    // parameters that a hook pointer can hold.
    if (s_AnimatorManager != nullptr)
        (s_AnimatorManager->*Pass)();
}

void AnimatorHandleTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt());
}
void AnimatorHandleModified(Object* receiver, int32_t, MessageData&)
{
    // Nothing is rebuilt here: the next pass finds the animator without a set and
    // IsInitializedPrepared calls Prepare. Several notices before that pass therefore cost one
    // rebuild.
    static_cast<Animator*>(receiver)->ClearEvaluationData();
}
void AnimatorHandleAddComponent(Object* receiver, int32_t, MessageData& data)
{
    Object* added = data.GetPointer<Object>();
    // Any class derived from Renderer counts. The list of contained renderers is collected once
    // and not looked up per frame, so a new one has to be brought in by a rebuild.
    if (added != nullptr && Object::IsDerivedFromClassID(added->GetClassID(), ClassID_Renderer))
        static_cast<Animator*>(receiver)->RebuildCullingState();
}
} // namespace

// The first required body bone that a human avatar has no node for, or -1 (not human, or complete).
int32_t MissingRequiredHumanBone(const AvatarConstant& avatar)
{
    if (!AvatarIsHuman(avatar))
        return -1;
    const Human& human = *avatar.m_Human;
    const uint32_t nodes = human.m_Skeleton->m_Count;
    // An index fails when it is negative or not below the node count: with 20 nodes, -1 and 20
    // fail and 19 passes. The sign is tested before the cast to unsigned. Bones that are not
    // required may be missing.
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        if (HumanTrait::RequiredBone(bone) && (human.m_HumanBoneIndex[bone] < 0 || uint32_t(human.m_HumanBoneIndex[bone]) >= nodes))
            return bone;
    return -1;
}

namespace
{
// Below this much work (the animators' work units summed) a pass runs on the calling thread.
int64_t s_AnimatorWorkOnWorkersFrom = kAnimatorDefaultWorkOnWorkersFrom;
// These switches choose between a shortcut and the longer way to the same result. Their setters go
// through SetFrameSetting, because a quiet frame recorded under other settings must not be trusted
// for a split.
bool s_AnimatorFusedPasses = true;
bool s_AnimatorRootChecksKept = true;
bool s_AnimatorPackedFrames = true;
bool s_AnimatorFramesSplit = true;
// Its setter does not count as a frame setting change: the value only decides how a list is cut,
// and the cut is worked out anew in every hook.
int s_AnimatorSplitBatchMin = kAnimatorDefaultSplitBatchMin;
// A plain statistic: the increments must not get lost, but no other data is ordered by it, so
// relaxed access is enough.
std::atomic<uint64_t> s_AnimatorGroupsOnWorkers{0};
// The quiet frame's counters of its own: packed frames dropped (also by a batch on a worker), the
// settings it cannot see otherwise, the manager's list changes, hooks run split.
std::atomic<uint64_t> s_AnimatorPackedDrops{0};
uint64_t s_AnimatorFrameSettings = 0;
uint64_t s_AnimatorListChanges = 0;
uint64_t s_AnimatorHooksSplit = 0;
// The structure stamp a split hook read once before its batches (0 outside them): the batches
// use it instead of each reading, and so marking, the stamp.
uint64_t s_AnimatorSplitStamp = 0;

uint64_t AnimatorStructureStamp()
{
    return s_AnimatorSplitStamp != 0 ? s_AnimatorSplitStamp : ReadSceneStructureStamp();
}
} // namespace

// The per-animator steps of one job group, in the group's order.

struct AnimatorJobs
{
    // The steps share the job signature: the argument is an Animator passed as void*, and RunRange
    // ignores the returned value.
    static int32_t EvaluateController(void* animator)
    {
        static_cast<Animator*>(animator)->EvaluateController();
        return 0;
    }
    static int32_t EvaluateHumanPose(void* data)
    {
        AnimatorEvaluationSet& set = static_cast<Animator*>(data)->m_Set;
        EvaluateHumanPoseOutput(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch,
                                set.m_ControllerConstant);
        return 0;
    }
    static int32_t RetargetAndSolveIK(void* data)
    {
        AnimatorEvaluationSet& set = static_cast<Animator*>(data)->m_Set;
        ControllerScratch* scratch = set.m_AvatarScratch->m_ControllerScratch;
        // A group may hold humans whose current layer asks for no IK. Their flag is false, so
        // their pose stays as the previous solve left it.
        if (scratch == nullptr || !scratch->m_IKPassPending)
            return 0;
        EvaluateIKPass(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch,
                       set.m_ControllerConstant);
        // Follows the solve, because the skeleton pose is derived from what the solve left in the
        // output and the scratch.
        WriteHumanSkeletonPose(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch);
        return 0;
    }
    static int32_t WriteSkeletonPose(void* animator)
    {
        static_cast<Animator*>(animator)->WriteSkeletonPose();
        return 0;
    }

    // A run of consecutive animators is one job: a hand-off (submit, claim, run, wake) costs a few
    // microseconds, one animator's evaluation well under one and the final write of a generic pose
    // (a few transform fields) a tenth of that.
    static constexpr int kAnimatorsPerJobMin = 128;
    static constexpr int kAnimatorWritesPerJobMin = 256;
    // Lives on RunGroup's stack. The jobs hold a pointer to it, which is why RunGroup may not
    // return before the group has been waited for.
    struct Range
    {
        Animator* const* animators;
        JobFunction function;
    };
    // Each animator's records are blocks of their own: ask for the component a few members ahead
    // and for the records of the one after next, whose component has arrived by then, so the
    // current member's evaluation hides the misses of the next ones.
    static constexpr int32_t kComponentLookAhead = 4;
    static constexpr int32_t kRecordLookAhead = 2;
    static void PrefetchComponent(const Animator& animator)
    {
        __builtin_prefetch(&animator);
        // The set sits inside the component but may begin on another cache line, so it is asked
        // for separately.
        __builtin_prefetch(&animator.m_Set);
    }
    static void PrefetchRecords(const Animator& animator)
    {
        // Reads pointers out of the component itself, so calling it before the component has
        // arrived would stall on the very miss it is meant to hide.
        const AnimatorEvaluationSet& set = animator.m_Set;
        for (const void* record : {(const void*)set.m_Input, (const void*)set.m_Output, (const void*)set.m_AvatarMemory,
                                   (const void*)set.m_AvatarScratch, (const void*)set.m_ControllerMemory,
                                   (const void*)set.m_ClipMemories, (const void*)set.m_ValueBindings})
            if (record != nullptr)
                __builtin_prefetch(record);
    }
    // step(i, animator) for each animator of [begin, end), with the prefetches above.
    template<typename Step>
    static void WalkPrefetched(Animator* const* animators, size_t begin, size_t end, Step&& step)
    {
        // With 10 members from 0, this loop asks for components 0 to 3; step 0 then asks for
        // component 4 and the records of 2, and step 5 for component 9. The records of members 0
        // and 1 are not asked for ahead.
        for (size_t i = begin; i < end && i < begin + kComponentLookAhead; ++i)
            PrefetchComponent(*animators[i]);
        for (size_t i = begin; i < end; ++i)
        {
            if (i + kComponentLookAhead < end)
                PrefetchComponent(*animators[i + kComponentLookAhead]);
            if (i + kRecordLookAhead < end)
                PrefetchRecords(*animators[i + kRecordLookAhead]);
            // Runs after the prefetches of this turn, so that they are under way while it works.
            // The index goes along for callers that count or flag members by position.
            step(i, animators[i]);
        }
    }
    // A split hook: the list in `batches` contiguous batches, batch b on the b-th named worker
    // (the calling thread runs batch 0). A member whose step or notice leaves the quiet path is
    // flagged; the calling thread finishes those after the batches, in list order.
    struct alignas(64) SplitBatchResult
    {
        // Members left over in this batch. The 64-byte alignment gives each batch its own cache
        // line, so workers writing their counts do not slow one another down.
        int32_t deferred;
    };
    // Shared by all batches and not changed while they run. The arrays behind `deferred` and
    // `results` are written, but a batch touches only the bytes of its own members and its own
    // result, so no lock is needed.
    struct SplitHook
    {
        Animator* const* animators;
        size_t count;
        int32_t batches;
        float deltaTime;
        bool firstPass;
        uint8_t* deferred;
        SplitBatchResult* results;
    };
    // The first member of batch b of count members cut in `batches` (count for b == batches).
    static size_t BatchStart(size_t count, int32_t batches, int32_t b) { return count * size_t(b) / size_t(batches); }
    static void RunSplitBatch(void* data, int32_t batch)
    {
        const SplitHook& hook = *static_cast<const SplitHook*>(data);
        // Neighbouring batches meet exactly, because the end of one is computed as the start of
        // the next: 10 members in 3 batches start at 0, 3 and 6 and end at 10.
        const size_t begin = BatchStart(hook.count, hook.batches, batch);
        const size_t end = BatchStart(hook.count, hook.batches, batch + 1);
        int32_t deferred = 0;
        // Every member was ready at the quiet frame, and leaving its set would have dropped its
        // packed frame since: the ready and visible walks' tests here need no preparation.
        if (hook.firstPass)
        {
            WalkPrefetched(hook.animators, begin, end, [&](size_t i, Animator* animator) {
                // Leaves this member alone and not the batch: the return belongs to the step
                // called for one animator.
                if (!animator->IsInitialized())
                    return;
                animator->m_Set.m_Input->m_DeltaTime = animator->m_Speed * hook.deltaTime;
                animator->EvaluateController();
                // A refusal leaves the events and the root step undone, and the evaluation is
                // already finished. The calling thread can therefore run both in full later
                // without evaluating the member twice.
                if (!animator->ApplyRootMotionQuietly())
                {
                    hook.deferred[i] = 1;
                    ++deferred;
                }
            });
        }
        else
        {
            WalkPrefetched(hook.animators, begin, end, [&](size_t i, Animator* animator) {
                if (!animator->IsInitialized() || !animator->m_Visible)
                    return;
                // The second pass of UpdateAnimators raises this flag in its walk over the list;
                // here no such walk comes first, and without the flag WriteSkeletonPose would
                // return at once.
                animator->m_WritePassPending = true;
                animator->WriteSkeletonPose();
                // The transforms are already written at this point; a refusal means only that the
                // notices and the remaining bound values are still owed, which FinishWrite
                // delivers.
                if (!animator->FinishWriteQuietly(hook.deltaTime))
                {
                    hook.deferred[i] = 1;
                    ++deferred;
                }
            });
        }
        // Counted in a local and stored once at the end, so the shared array is touched a single
        // time per batch.
        hook.results[batch].deferred = deferred;
    }

    static void RunRange(void* data, int32_t begin, int32_t end)
    {
        const Range& range = *static_cast<const Range*>(data);
        WalkPrefetched(range.animators, size_t(begin), size_t(end), [&](size_t, Animator* animator) { range.function(animator); });
    }

    // One group: the animators in runs on the workers, then the wait; inline when one run holds them
    // all, no group is free, or the frame's work is too light to pay for the hand-off: a worker then
    // spends more on waking and on fetching each character's records from the calling thread's cache
    // than on the evaluation (1,000 characters of 7 curves cost twice the CPU on three workers).
    // `work` is the animators' units summed when the caller has them (its walk over them built the
    // list), or negative to sum them here.
    // Whether RunGroup would run the animators here, in order, for the summed work it is given.
    static bool RunsInline(int count, int perJobMin, int64_t work)
    {
        JobScheduler* scheduler = GetJobScheduler();
        // Must give the same answer as the choice in RunGroup: UpdateAnimators relies on it to
        // walk the list itself, taking each animator's next step right after its evaluation.
        return scheduler == nullptr || work < s_AnimatorWorkOnWorkersFrom || scheduler->GetRangeJobCount(count, perJobMin) <= 1;
    }
    static void RunGroup(const std::vector<Animator*>& animators, JobFunction function, int perJobMin = kAnimatorsPerJobMin,
                         int64_t work = -1)
    {
        if (animators.empty())
            return;
        JobScheduler* scheduler = GetJobScheduler();
        const int count = (int)animators.size();
        // Read once, so the summing loop and the decision below use the same threshold.
        const int64_t threshold = s_AnimatorWorkOnWorkersFrom;
        if (work < 0)
        {
            work = 0;
            // Stops as soon as the threshold is reached, since the exact sum does not matter then:
            // with a threshold of 1000 and members of 300 units, the loop reads four of them and
            // leaves with 1200.
            for (int i = 0; i < count && work < threshold; ++i)
                work += animators[size_t(i)]->m_WorkUnits;
        }
        // Zero jobs stands for running here. It covers a missing scheduler and work below the
        // threshold; a count too small to fill more than one run gives at most one job and ends
        // the same way.
        const int jobs = scheduler != nullptr && work >= threshold ? scheduler->GetRangeJobCount(count, perJobMin) : 0;
        const JobGroupID group = jobs > 1 ? scheduler->BeginGroup(jobs) : -1;
        Range range{animators.data(), function};
        // Negative both when no group was asked for and when the scheduler had none to give; the
        // two cases need the same handling.
        if (group < 0)
        {
            RunRange(&range, 0, count);
            return;
        }
        s_AnimatorGroupsOnWorkers.fetch_add(1, std::memory_order_relaxed);
        // When the range is not accepted, the calling thread runs all of it, so no animator misses
        // its step. The wait below follows in either case, as the group has been begun.
        if (!scheduler->SubmitJobRange(group, &RunRange, &range, count, perJobMin))
            RunRange(&range, 0, count);
        // `range` is a local and the caller reads the results right away, so this must not return
        // before every run has finished.
        scheduler->WaitForGroup(group);
    }
};

// The two nodes carry this animator into the user lists of its avatar and controller. Prepare adds
// them and ClearEvaluationData takes them out.
Animator::Animator(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_AvatarUserNode(this), m_ControllerUserNode(this)
{
}

Animator::~Animator()
{
    // The renderers hold this object's address as the user data of their events, so they must be
    // told before the object goes.
    ClearRenderers();
    m_AvatarUserNode.Clear();
    m_ControllerUserNode.Clear();
    ClearSamplingContext();
    ReleaseMemoryBlob();
    // Deactivation normally released the set; an animator destroyed without it still frees its records.
    if (m_Set.m_AvatarMemory != nullptr || m_Set.m_AvatarConstant != nullptr)
    {
        // The bindings were registered with their targets, so the set is not simply freed: the
        // callback lets ReleaseBindings take those registrations back.
        DestroyAnimatorEvaluationSet(m_Set, [](AnimatorEvaluationSet&, void* self) { static_cast<Animator*>(self)->ReleaseBindings(); },
                                     this, m_Allocator);
    }
    // The manager's lists hold plain pointers. An animator left in one would be used by the next
    // pass after it is gone.
    if (s_AnimatorManager != nullptr && IsInManagerList())
        s_AnimatorManager->RemoveAnimator(*this);
}

void Animator::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_Animator, kOnTransformChanged, &AnimatorHandleTransformChanged, ParamInt);
    // A changed controller, motion or avatar ends the same way: the set was built from its data,
    // so all three notices drop the set.
    GameObject::RegisterMessageHandler(ClassID_Animator, kOnDidModifyAnimatorController, &AnimatorHandleModified, ParamNone);
    GameObject::RegisterMessageHandler(ClassID_Animator, kOnDidModifyMotion, &AnimatorHandleModified, ParamNone);
    GameObject::RegisterMessageHandler(ClassID_Animator, kOnDidModifyAvatar, &AnimatorHandleModified, ParamNone);
    GameObject::RegisterMessageHandler(ClassID_Animator, kOnDidAddComponent, &AnimatorHandleAddComponent, ClassID_Component);
    InitializeAnimatorManager();
    InitializeAnimationInterface();
    RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
    RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
}

void Animator::CleanupClass()
{
    CleanupAnimatorManager();
    CleanupAnimationInterface();
}

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullAlwaysAnimate;
    m_ApplyRootMotion = true;
    m_AnimatePhysics = false;
    m_HasTransformHierarchy = true;
}

void Animator::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // Does nothing on an inactive object, whose set is then built by the first pass that meets the
    // animator. Registration comes last and decides on its own whether the manager should run this
    // animator.
    Prepare();
    RebuildCullingState();
    UpdateManagerRegistration();
}

void Animator::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    // An inactive animator keeps neither records nor renderer events. Both come back when PostLoad
    // or a later pass prepares it again.
    ClearEvaluationData();
    ClearRenderers();
}

void Animator::AddToManager()
{
    // A request rather than a guarantee: AddAnimator turns away an animator that is disabled,
    // inactive or without a controller object.
    if (s_AnimatorManager != nullptr)
        s_AnimatorManager->AddAnimator(*this);
}

void Animator::RemoveFromManager()
{
    if (s_AnimatorManager != nullptr)
        s_AnimatorManager->RemoveAnimator(*this);
}

void Animator::UpdateManagerRegistration()
{
    // The controller counts by its instance ID, so the reference is not resolved to an object
    // here. With an ID of 0 the animator has nothing to play and leaves the list.
    const bool wanted = m_Controller.GetInstanceID() != 0 && IsAddedToManager();
    if (wanted && !IsInManagerList())
        AddToManager();
    else if (!wanted && IsInManagerList())
        RemoveFromManager();
}

Avatar* Animator::GetAvatar() const
{
    return m_Avatar;
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return m_Controller;
}

void Animator::SetAvatar(Avatar* avatar)
{
    // Compares instance IDs, with null standing for 0. Setting the same avatar again therefore
    // keeps the set and the state the controller is in, which Prepare would throw away.
    if (m_Avatar.GetInstanceID() == (avatar != nullptr ? avatar->GetInstanceID() : 0))
        return;
    m_Avatar = avatar;
    UpdateManagerRegistration();
    Prepare();
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    // Setting the same controller again must not restart its state machines, and clearing a
    // reference that is already empty has nothing to do.
    if (m_Controller.GetInstanceID() == (controller != nullptr ? controller->GetInstanceID() : 0))
        return;
    m_Controller = controller;
    // With a null controller the animator leaves the manager's list here, and Prepare then drops
    // the old set and builds the avatar part alone.
    UpdateManagerRegistration();
    Prepare();
}

void Animator::SetCullingMode(int32_t mode)
{
    if (mode == m_CullingMode)
        return;
    m_CullingMode = mode;
    // The renderers and their events are needed in one mode only, so a mode change collects them
    // or lets them go.
    RebuildCullingState();
}

void Animator::SetAnimatePhysics(bool animatePhysics)
{
    if (animatePhysics == m_AnimatePhysics)
        return;
    // Stored before the move below, because AddAnimator reads it to choose the list.
    // RemoveAnimator goes by the stored list indices and so still finds the old place.
    m_AnimatePhysics = animatePhysics;
    if (IsInManagerList())
    {
        RemoveFromManager();
        AddToManager();
    }
}

// --- The evaluation set ---

bool Animator::IsHumanAvatar() const
{
    // False as well while there is no set, so callers need no separate test for that.
    return m_Set.m_AvatarConstant != nullptr && AvatarIsHuman(*m_Set.m_AvatarConstant);
}

bool Animator::DrivesRoot() const
{
    // The same condition as `ownRoot` in WriteSkeletonPose and `drivesRoot` in WriteBoundValues; a
    // change to one belongs in all three.
    return m_Set.m_AvatarConstant != nullptr &&
           (AvatarIsHuman(*m_Set.m_AvatarConstant) || AvatarHasRootMotionBone(*m_Set.m_AvatarConstant));
}

bool Animator::IsInitializedPrepared()
{
    if (!IsInitialized())
        Prepare();
    // Asked again instead of using Prepare's result, so the answer describes the set as it now
    // stands.
    return IsInitialized();
}

Transform* Animator::GetAvatarRoot()
{
    return GetAvatarRoot(m_Set.m_AvatarConstant);
}

// AnimatorTransformOf for this animator's own object. The root step's kept checks were made for
// that transform: while no structure write has moved the stamp since, the component list is the
// same and so is the answer.
Transform* Animator::OwnTransform(GameObject* gameObject) const
{
    // The address must be known and the stamp unchanged. The stamp is loaded directly and not read
    // through AnimatorStructureStamp, because nothing new is kept against it here and so it need
    // not be marked as read.
    if (s_AnimatorRootChecksKept && m_RootAloneOf != nullptr &&
        m_RootAloneAt == scenestamp::g_StructureStamp.load(std::memory_order_relaxed))
        return const_cast<Transform*>(m_RootAloneOf);
    return AnimatorTransformOf(gameObject);
}

Transform* Animator::GetAvatarRoot(const AvatarConstant* constant)
{
    Transform* own = OwnTransform(GetGameObjectPtr());
    // Only an avatar with a human, a root motion skeleton and a skeleton is searched for by its
    // node names. Every other avatar is rooted at the animator's own transform.
    if (own == nullptr || constant == nullptr || constant->m_Human.IsNull() || constant->m_RootMotionSkeleton.IsNull() ||
        constant->m_AvatarSkeleton.IsNull())
        return own;
    Transform* found = FindAvatarRoot(*constant->m_AvatarSkeleton, constant->m_SkeletonNameIDArray.Get(),
                                      constant->m_SkeletonNameIDCount, *own, m_HasTransformHierarchy);
    // When no transform matches the skeleton's names, the animation is bound from the animator's
    // own transform instead of not at all.
    return found != nullptr ? found : own;
}

void Animator::PrepareAvatarData(AnimatorEvaluationSet& set, AnimationAllocator& allocator, AvatarConstant* constant)
{
    // Looked up afresh and not through OwnTransform: the set is being built, and the start
    // position must come from the transform the object has now.
    Transform* own = AnimatorTransformOf(GetGameObjectPtr());
    const xform world = own != nullptr ? AnimatorWorldXform(*own) : XformIdentity();
    CreateAvatarEvaluationSet(set, constant, m_HasTransformHierarchy, world, allocator);
    // Uses the constant stored in the set and not the argument, which is null for an animator
    // without an avatar.
    Transform* root = GetAvatarRoot(set.m_AvatarConstant);
    // SampleMotion builds a second set through this same method. That set must not disturb the
    // root and the pending flag of the animator that is playing.
    if (&set == &m_Set)
    {
        m_AvatarRoot = root;
        m_WritePassPending = false;
    }
    // Without a transform there is nothing to bind; the skeleton bindings stay null, and the write
    // steps test for that.
    if (root == nullptr)
        return;
    // The two kinds of binding belong to the two ways of writing: onto transforms of the
    // hierarchy, or into a skeleton pose from which only the exposed transforms are written.
    set.m_SkeletonBindings = m_HasTransformHierarchy ? CreateTransformBindingSet(*root, *set.m_AvatarConstant, allocator)
                                                     : CreateTransformBindingSetOptimized(*root, *set.m_AvatarConstant, allocator);
    // The avatar starts where the object stands in the world, so the first root step adds its
    // motion to that place and not to the origin.
    set.m_AvatarMemory->m_AvatarX = world;
}

bool Animator::PrepareControllerData(AnimatorEvaluationSet& set, AnimationAllocator& allocator, const ControllerConstant& controller,
                                     const AnimationSetBindings& bindings)
{
    Transform* root = GetAvatarRoot(set.m_AvatarConstant);
    if (root == nullptr || bindings.clipSet == nullptr)
        return false;
    GenericBindingSet* values =
        m_HasTransformHierarchy ? CreateGenericBindingSet(bindings, *root, *set.m_AvatarConstant, controller, allocator)
                                : CreateGenericBindingSetOptimized(bindings, *root, *set.m_AvatarConstant, controller, allocator);
    // Values without controller bindings cannot be evaluated. They are destroyed here, before the
    // set has seen them, so the set is left with no half-made bindings.
    if (values == nullptr || values->controllerBindings == nullptr)
    {
        if (values != nullptr)
            DestroyGenericBindingSet(values, allocator);
        return false;
    }
    // Stored before the controller records are made: if that fails, the next ClearEvaluationData
    // still finds the bindings and releases them.
    set.m_ValueBindings = values;
    CreateControllerEvaluationSet(set, controller, *bindings.clipSet, *values->controllerBindings->m_Values,
                                  values->skipConstantCurves, allocator);
    if (&set == &m_Set)
        m_WritePassPending = false;
    // The controller's memory is the sign of success; without it the set cannot be stepped.
    return set.m_ControllerMemory != nullptr;
}

// True only when both the avatar part and the controller part were built. After a false result the
// avatar part may still exist, for example for an animator with an avatar and no controller.
bool Animator::Prepare()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Leaves before the clear below, so a call on an inactive object does not touch whatever set
    // is there.
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    ClearEvaluationData();

    AvatarConstant* avatarConstant = nullptr;
    if (Avatar* avatar = m_Avatar)
    {
        // Joined before the asset is checked, so that a later change to a faulty avatar still
        // reaches this animator.
        avatar->GetObjectUsers().AddUser(m_AvatarUserNode);
        avatarConstant = const_cast<AvatarConstant*>(avatar->GetAsset());
        // The human evaluation stands on the required bones: a human from data without one plays as
        // if there were no avatar.
        const int32_t missing = avatarConstant != nullptr ? MissingRequiredHumanBone(*avatarConstant) : -1;
        if (missing != -1)
        {
            KAVRA_LOG_FORMAT_AT(LogMode::Error, avatar->GetInstanceID(),
                                "Avatar '%s' is human but lacks the required bone %s: Animator '%s' plays without it",
                                avatar->GetName(), HumanTrait::GetBodyBoneName(missing).c_str(), GetName());
            avatarConstant = nullptr;
        }
    }
    PrepareAvatarData(m_Set, m_Allocator, avatarConstant);

    RuntimeAnimatorController* controller = m_Controller;
    // The avatar records made above stay: root position and avatar constant can be read without a
    // controller.
    if (controller == nullptr)
        return false;
    controller->GetObjectUsers().AddUser(m_ControllerUserNode);
    const ControllerConstant* constant = controller->GetAsset();
    AnimationSetBindings* bindings = controller->GetClipBindings();
    if (constant == nullptr || bindings == nullptr)
        return false;
    m_ClipBindings = bindings;
    // Kept as instance IDs. The clips themselves are looked up when events are due, so a clip
    // destroyed in the meantime turns into null and not into a stale pointer.
    m_SlotClipIDs = CollectSlotClipIDs(*constant, controller->GetAnimationClips());
    m_SlotClips.clear();
    // All bits set stands for "not looked up yet". The first event pass then finds the counters
    // different and searches the clips.
    m_SlotClipsFoundAt = ~uint64_t(0);
    m_SlotClipsEventFreeAt = m_SlotClipsEventFreeFoundAt = ~uint64_t(0);
    if (!PrepareControllerData(m_Set, m_Allocator, *constant, *bindings))
        return false;
    // Comes last because the estimate reads the output's value counts, which exist only once the
    // controller part is built.
    m_WorkUnits = EstimateWorkUnits();
    return true;
}

int32_t Animator::EstimateWorkUnits() const
{
    // One unit per animated float and 2 for a character's fixed set-up, about 55 ns each on one
    // thread (1,000 characters of 7 floats: 0.5 ms a frame); a human's pose, retargeting and IK are
    // worth some 500 more.
    int64_t units = 2;
    // Without an output the estimate is the fixed 2. With 10 positions, 10 rotations, no scales
    // and 2 floats it is 2 + 30 + 40 + 2 = 74, and 586 for a human.
    if (const AnimatorFrameOutput* output = m_Set.m_Output; output != nullptr && output->m_Values != nullptr)
    {
        const ValueArray& v = *output->m_Values;
        units += int64_t(v.m_PositionCount) * 3 + int64_t(v.m_QuaternionCount) * 4 + int64_t(v.m_ScaleCount) * 3 +
                 v.m_FloatCount + v.m_IntCount;
    }
    if (IsHumanAvatar())
        units += 512;
    // The sum is made in 64 bits and capped at 16777216, so it fits the 32-bit field whatever the
    // counts are.
    return (int32_t)std::min<int64_t>(units, 1 << 24);
}

void Animator::ReleaseBindings()
{
    // The packed frame's write list is collected from these bindings, so it has to go before they
    // do.
    DropPackedFrame();
    if (m_Set.m_ValueBindings != nullptr)
    {
        // The targets are told first: a callback left behind would lead into bindings that the
        // next line destroys.
        GenericBindingSet::RemoveTargetCallbacks(*m_Set.m_ValueBindings);
        DestroyGenericBindingSet(m_Set.m_ValueBindings, m_Allocator);
    }
    if (m_Set.m_SkeletonBindings != nullptr)
    {
        TransformBindingSet::RemoveTargetCallbacks(*m_Set.m_SkeletonBindings);
        DestroyTransformBindingSet(m_Set.m_SkeletonBindings, m_Allocator);
    }
    // Set to null so that a second call does nothing; ClearEvaluationData can reach this method
    // twice in one run.
    m_Set.m_ValueBindings = nullptr;
    m_Set.m_SkeletonBindings = nullptr;
}

void Animator::ClearEvaluationData()
{
    DropPackedFrame();
    // Sent while the records still exist, so a listener can let go of what it holds of the set.
    InvokeEvent(kAnimatorEventSetCleared);
    // Snapshots are blobs of this set's layout: a new controller or avatar gives another layout, so
    // none of them may be played back over the set built next.
    m_Recorder.Clear();
    ReleaseMemoryBlob();
    DestroyAnimatorEvaluationSet(m_Set, [](AnimatorEvaluationSet&, void* self) { static_cast<Animator*>(self)->ReleaseBindings(); },
                                 this, m_Allocator);
    m_WritePassPending = false;
    // Covers bindings that the destroy call above did not pass to its callback. When the callback
    // has run, both pointers are null and nothing is left to do.
    ReleaseBindings();
    m_ClipBindings = nullptr;
    m_SlotClipIDs.clear();
    m_SlotClips.clear();
    m_SlotClipsFoundAt = ~uint64_t(0);
    m_SlotClipsEventFreeAt = m_SlotClipsEventFreeFoundAt = ~uint64_t(0);
    m_WorkUnits = 0;
    m_AvatarRoot = nullptr;
    // Out of both user lists until Prepare joins them again: with no set there is nothing a change
    // of the assets could make stale.
    m_AvatarUserNode.Clear();
    m_ControllerUserNode.Clear();
    ClearSamplingContext();
}

void Animator::ClearSamplingContext()
{
    if (m_SamplingSet.m_ValueBindings != nullptr)
        GenericBindingSet::RemoveTargetCallbacks(*m_SamplingSet.m_ValueBindings);
    if (m_SamplingSet.m_SkeletonBindings != nullptr)
        TransformBindingSet::RemoveTargetCallbacks(*m_SamplingSet.m_SkeletonBindings);
    // The records are not destroyed one by one: their blocks all belong to the sampling allocator,
    // which gives them back together. That is why the callbacks above must be taken off their
    // targets first.
    m_SamplingSet = AnimatorEvaluationSet();
    m_SamplingAllocator.Release();
}

void Animator::OnTransformChanged(int32_t mask)
{
    if (!IsInitialized())
        return;
    // A notice can arrive for every move of the object, so the kept answer is used where it still
    // holds.
    Transform* own = OwnTransform(GetGameObjectPtr());
    if (own == nullptr)
        return;
    xform& x = m_Set.m_AvatarMemory->m_AvatarX;
    // The bits can come together: 0x3 refreshes position and rotation and leaves the scale. Values
    // are read from the world transform and not from the message, which carries just the mask.
    if (mask & 0x1)
        x.t = AnimatorToFloat4(own->GetPosition(), 0.0f);
    if (mask & 0x2)
        x.q = AnimatorToFloat4(own->GetRotation());
    if (mask & 0x8)
        x.s = AnimatorToFloat4(own->GetWorldScaleLossy(), 1.0f);
}

// --- Culling ---

void Animator::RebuildCullingState()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Before anything is collected again, or a renderer found twice would hold two event entries
    // for this animator.
    ClearRenderers();
    if (m_CullingMode != kCullBasedOnRenderers)
    {
        // Assigned directly, so turning culling off does not evaluate anything here; the next
        // second pass picks the animator up.
        m_Visible = true;
        return;
    }
    if (Transform* own = AnimatorTransformOf(gameObject))
        CollectRenderers(*own);
    // With no renderer below it nothing of the animator can be seen, so in this mode its second
    // pass is skipped altogether.
    if (m_ContainedRenderers.empty())
        m_Visible = false;
    else
        SetVisible(AnyRendererVisible());
}

void Animator::CollectRenderers(Transform& transform)
{
    // Takes one renderer per object and then goes through the children. The activity of the
    // objects is not tested: what counts is what the renderer reports about itself.
    if (GameObject* owner = transform.GetGameObjectPtr())
        if (Renderer* renderer = static_cast<Renderer*>(owner->QueryComponent(ClassID_Renderer)))
        {
            m_ContainedRenderers.push_back(renderer);
            // The pair of function and user data is the key under which ClearRenderers takes the
            // entry back, so both places must use the same pair.
            renderer->AddEvent(&Animator::OnRendererEvent, this);
        }
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChildPtr(i))
            CollectRenderers(*child);
}

bool Animator::AnyRendererVisible() const
{
    for (Renderer* renderer : m_ContainedRenderers)
        if (renderer->IsVisibleInScene())
            return true;
    return false;
}

void Animator::OnRendererEvent(void* userData, Object* sender, int32_t kind)
{
    Animator& animator = *static_cast<Animator*>(userData);
    // Kind 2 takes the sender out of the list for good, so ClearRenderers will not call it again.
    // Kind 1 makes the animator ask the remaining renderers, since another one may still be
    // visible, and for kind 0 one visible renderer is enough.
    if (kind == 2)
    {
        std::vector<Renderer*>& list = animator.m_ContainedRenderers;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == sender)
            {
                // The last entry fills the gap, so removing B from A, B, C leaves A, C. Nothing
                // here depends on the order of the list.
                list[i] = list.back();
                list.pop_back();
                break;
            }
        // Asked after the removal, so the departing renderer no longer counts. With an empty list
        // the answer is false.
        animator.SetVisible(animator.AnyRendererVisible());
    }
    else if (kind == 1)
        animator.SetVisible(animator.AnyRendererVisible());
    else if (kind == 0)
        animator.SetVisible(true);
}

void Animator::ClearRenderers()
{
    // Must run while the listed renderers still exist; one that announces its end through
    // OnRendererEvent has already left the list.
    for (Renderer* renderer : m_ContainedRenderers)
        renderer->RemoveEvent(&Animator::OnRendererEvent, this);
    m_ContainedRenderers.clear();
    m_ContainedRenderers.shrink_to_fit();
}

void Animator::SetVisible(bool visible)
{
    // Only the step from hidden to visible calls for a fresh pose. The flag itself is stored
    // before any early return.
    const bool cameIntoView = visible && !m_Visible;
    m_Visible = visible;
    const float delta = AnimatorFrameDelta();
    // An animator outside the manager's lists is not updated by the loop, so it is not updated by
    // coming into view either. A step of 0 would leave the first-evaluation flag raised.
    if (!cameIntoView || !IsWorldPlaying() || !IsInManagerList() || delta == 0.0f)
        return;
    if (!IsInitializedPrepared())
        return;
    // Shows a current pose in the frame it comes into view.
    AvatarRuntimeMemory& memory = *m_Set.m_AvatarMemory;
    // The old flag decides whether the first pass runs. Hidden animators still take that pass,
    // because culling is tested in the second one, so an animator evaluated before only needs its
    // pose written. FinishWrite lowers the raised flag again, as the step is not 0 here.
    const bool firstEval = memory.m_FirstEval;
    memory.m_FirstEval = true;
    memory.m_SkeletonPoseOutputReady = false;
    Animator* self = this;
    UpdateAnimators(&self, 1, delta, firstEval, true);
}

// --- Properties ---

Vector3f Animator::GetRootPosition() const
{
    return m_Set.m_AvatarMemory != nullptr ? AnimatorToVector3(m_Set.m_AvatarMemory->m_AvatarX.t) : Vector3f::zero;
}
void Animator::SetRootPosition(const Vector3f& position)
{
    // Changes the evaluation's copy and not the transform. The next root step either carries it
    // over or, where it moves nothing, reads the object's position back over it.
    if (m_Set.m_AvatarMemory != nullptr)
        m_Set.m_AvatarMemory->m_AvatarX.t = AnimatorToFloat4(position, 0.0f);
}
Quaternionf Animator::GetRootRotation() const
{
    return m_Set.m_AvatarMemory != nullptr ? AnimatorNormalizedQuaternion(m_Set.m_AvatarMemory->m_AvatarX.q) : Quaternionf::identity();
}
void Animator::SetRootRotation(const Quaternionf& rotation)
{
    if (m_Set.m_AvatarMemory != nullptr)
        m_Set.m_AvatarMemory->m_AvatarX.q = AnimatorToFloat4(rotation);
}
Vector3f Animator::GetAvatarScale() const
{
    return m_Set.m_AvatarMemory != nullptr ? AnimatorToVector3(m_Set.m_AvatarMemory->m_AvatarX.s) : Vector3f(1.0f, 1.0f, 1.0f);
}
void Animator::SetAvatarScale(const Vector3f& scale)
{
    if (m_Set.m_AvatarMemory != nullptr)
        m_Set.m_AvatarMemory->m_AvatarX.s = AnimatorToFloat4(scale, 1.0f);
}
Vector3f Animator::GetBodyPosition() const
{
    // The avatar memory is tested first: it stands for the whole set, so the output may be
    // followed only after it.
    if (m_Set.m_AvatarMemory == nullptr || !IsHumanAvatar() || m_Set.m_Output->m_HumanPose == nullptr)
        return Vector3f::zero;
    return AnimatorToVector3(m_Set.m_Output->m_HumanPose->m_RootX.t);
}
void Animator::SetBodyPosition(const Vector3f& position)
{
    // Silently ignored for a generic avatar or without a set; a human's body is stored in the
    // human pose and not in the avatar's own transform.
    if (m_Set.m_AvatarMemory != nullptr && IsHumanAvatar() && m_Set.m_Output->m_HumanPose != nullptr)
        m_Set.m_Output->m_HumanPose->m_RootX.t = AnimatorToFloat4(position, 0.0f);
}
Quaternionf Animator::GetBodyRotation() const
{
    if (m_Set.m_AvatarMemory == nullptr || !IsHumanAvatar() || m_Set.m_Output->m_HumanPose == nullptr)
        return Quaternionf::identity();
    return AnimatorNormalizedQuaternion(m_Set.m_Output->m_HumanPose->m_RootX.q);
}
void Animator::SetBodyRotation(const Quaternionf& rotation)
{
    if (m_Set.m_AvatarMemory != nullptr && IsHumanAvatar() && m_Set.m_Output->m_HumanPose != nullptr)
        m_Set.m_Output->m_HumanPose->m_RootX.q = AnimatorToFloat4(rotation);
}
float Animator::GetGravityWeight() const
{
    return m_Set.m_Output != nullptr && m_Set.m_Output->m_Motion != nullptr ? m_Set.m_Output->m_Motion->m_GravityWeight : 0.0f;
}
float Animator::GetPivotWeight() const
{
    return m_Set.m_AvatarMemory != nullptr ? m_Set.m_AvatarMemory->m_PivotWeight : 0.0f;
}
float Animator::GetFeetPivotActive() const
{
    // A set with avatar memory is taken to have an input as well; the accessors below rest on the
    // same rule.
    return m_Set.m_AvatarMemory != nullptr ? m_Set.m_Input->m_FeetPivotActive : 0.0f;
}
void Animator::SetFeetPivotActive(float value)
{
    if (m_Set.m_AvatarMemory != nullptr)
        m_Set.m_Input->m_FeetPivotActive = value;
}
bool Animator::GetStabilizeFeet() const
{
    return m_Set.m_AvatarMemory != nullptr && m_Set.m_Input->m_StabilizeFeet;
}
void Animator::SetStabilizeFeet(bool stabilize)
{
    if (m_Set.m_AvatarMemory != nullptr)
        m_Set.m_Input->m_StabilizeFeet = stabilize;
}
bool Animator::GetLayersAffectMassCenter() const
{
    return m_Set.m_AvatarMemory != nullptr && m_Set.m_Input->m_LayersAffectMassCenter;
}
void Animator::SetLayersAffectMassCenter(bool affect)
{
    if (m_Set.m_AvatarMemory != nullptr)
        m_Set.m_Input->m_LayersAffectMassCenter = affect;
}

const AvatarConstant* Animator::GetAvatarConstant()
{
    // Builds the set on demand, so the constant can be read before the first pass. The result may
    // still be null, for example on an inactive object.
    if (m_Set.m_AvatarMemory == nullptr)
        Prepare();
    return m_Set.m_AvatarConstant;
}

void Animator::SetHasTransformHierarchy(bool keep)
{
    if (m_HasTransformHierarchy == keep)
        return;
    // The set's bindings depend on it: rebuilt at the next use.
    ClearEvaluationData();
    // Changed after the clear, so the old set is taken down under the setting it was built with.
    m_HasTransformHierarchy = keep;
}

const SkeletonPose* Animator::GetSkeletonPoseOutput() const
{
    // The pose is ready only after a write without the transform hierarchy. Before that, and with
    // the hierarchy kept, callers get null instead of an outdated pose.
    if (m_Set.m_AvatarConstant == nullptr || m_Set.m_AvatarMemory == nullptr || !m_Set.m_AvatarMemory->m_SkeletonPoseOutputReady)
        return nullptr;
    return m_Set.m_Output->m_SkeletonPose;
}

void Animator::LogWarning(const char* message) const
{
    if (m_LogWarnings)
        KAVRA_LOG_FORMAT_AT(LogMode::Warning | LogMode::ScriptOrigin, GetInstanceID(), "%s", message);
}

std::string Animator::GetMemoryInfoString() const
{
    if (m_Set.m_AvatarMemory == nullptr)
        return "Not initialized";
    return "Instance memory: " + std::to_string(GetRuntimeMemorySize()) + " B";
}

// --- Target matching ---

void Animator::MatchTarget(const Vector3f& position, const Quaternionf& rotation, int32_t targetIndex,
                           const Vector3f& positionWeight, float rotationWeight, float startNormalizedTime,
                           float targetNormalizedTime)
{
    // 0 is the root, 1 the body, and 2 to 5 are the four goals of the human pose, as
    // UpdateTargetMatching reads them.
    if (targetIndex < 0 || targetIndex > 5)
    {
        ErrorString("Invalid Target Index");
        return;
    }
    // A running match is not replaced: it has to finish or be interrupted before a new one is
    // taken.
    if (IsMatchingTarget() || !IsInitialized() || m_Set.m_Input == nullptr)
        return;
    if (IsInTransition(0))
    {
        LogWarning("Calling Animator.MatchTarget while in transition does not have any effect");
        return;
    }
    // The match window lies in the current loop when it is still ahead, else in the next one.
    AnimatorStateInfo info;
    GetAnimatorStateInfo(0, true, info);
    const float n = info.normalizedTime;
    const float m = std::floor(n);
    // The whole part of the normalized time counts loops and f is the place in the current one. At
    // 2.4, a window of 0.5 to 0.8 becomes 2.5 to 2.8, a window of 0.2 to 0.8 has begun and becomes
    // 2.4 to 2.8, and a window of 0.1 to 0.3 is over and becomes 3.1 to 3.3.
    const float f = n - m;
    float start = 0.0f, end = 0.0f;
    if (startNormalizedTime >= f)
    {
        start = m + startNormalizedTime;
        end = m + targetNormalizedTime;
    }
    else if (targetNormalizedTime > f)
    {
        start = n;
        end = m + targetNormalizedTime;
    }
    else
    {
        start = m + 1.0f + startNormalizedTime;
        end = m + 1.0f + targetNormalizedTime;
    }
    // A state that does not loop has no next round. At 0.6 a window of 0.1 to 0.3 was moved to
    // 1.1, which is past 0.3, so the match is dropped.
    if (info.loop == 0 && start > targetNormalizedTime)
        return;
    m_MatchPositionWeight = positionWeight;
    m_MatchRotationWeight = rotationWeight;
    m_MatchStartTime = start;
    m_MatchedState = info.nameHash;
    m_MatchPosition = position;
    const float length = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
    // A quaternion of length 0 cannot be normalized later, so it is replaced by no rotation.
    m_MatchRotation = length > 0.0f ? rotation : Quaternionf::identity();
    m_Set.m_Input->m_TargetIndex = targetIndex;
    // A window may run over the loop's end: from 0.5, a start of 0.9 and a target of 0.1 give an
    // end of 0.1, which is raised to 1.1.
    m_Set.m_Input->m_TargetNormalizedTime = start > end ? end + 1.0f : end;
    m_CompleteMatch = false;
}

void Animator::InterruptMatchTarget(bool completeMatch)
{
    // Completing is only asked for here. The next evaluation passes the flag to
    // UpdateTargetMatching, which applies the whole correction in that one frame.
    if (completeMatch && IsMatchingTarget())
        m_CompleteMatch = true;
    else
    {
        // The same values UpdateTargetMatching stores when a match has run to its end.
        m_MatchStartTime = -1.0f;
        m_MatchedState = -1;
    }
}

namespace
{
// Layer 0's current state: its normalized time and duration (0 and 1 without a state machine).
void AnimatorCurrentStateTime(const AnimatorEvaluationSet& set, float& normalized, float& duration)
{
    // Set before the checks, so that every early return leaves usable values; the caller divides
    // by the duration.
    normalized = 0.0f;
    duration = 1.0f;
    const ControllerConstant* controller = set.m_ControllerConstant;
    const ControllerMemory* memory = set.m_ControllerMemory;
    if (controller == nullptr || memory == nullptr || controller->m_LayerCount == 0)
        return;
    const LayerConstant* layer = controller->m_LayerArray[0].Get();
    if (layer == nullptr || layer->m_StateMachineIndex >= memory->m_StateMachineCount)
        return;
    const StateMachineMemory* machine = memory->m_StateMachineMemory[layer->m_StateMachineIndex].Get();
    if (machine == nullptr || machine->m_CurrentStateIndex >= machine->m_StateMemoryCount)
        return;
    const StateMemory* state = machine->m_StateMemoryArray[machine->m_CurrentStateIndex].Get();
    if (state == nullptr)
        return;
    normalized = state->m_PreviousTime;
    // A state without length counts as one second long, which keeps the caller's division away
    // from zero.
    duration = state->m_Duration > 0.0f ? state->m_Duration : 1.0f;
}

float4 AnimatorRotateByQuat(const float4& q, const float4& v) { return RotateVector(q, v); }
} // namespace

void Animator::UpdateTargetMatching(bool complete)
{
    if (!IsMatchingTarget() || !IsInitialized() || m_Set.m_Output->m_Motion == nullptr)
        return;
    float n = 0.0f, d = 1.0f;
    AnimatorCurrentStateTime(m_Set, n, d);
    // The state has not reached the window yet; the match stays pending for a later frame.
    if (m_MatchStartTime > n)
        return;
    MotionOutput& motion = *m_Set.m_Output->m_Motion;
    const AnimatorFrameInput& input = *m_Set.m_Input;
    const int32_t target = input.m_TargetIndex;
    // Normalized time left until the target time, never below 0 even when the state has already
    // passed it.
    const float r = std::max(input.m_TargetNormalizedTime - n, 0.0f);
    // The share of the remaining error to take away in this frame. With a state of 2 seconds, a
    // step of 0.02 is 0.01 of it; with 0.1 left, w is 0.1. The share grows as the rest shrinks and
    // reaches 1 at the target time, where r is 0.
    float w = r == 0.0f ? 1.0f : (input.m_DeltaTime / d) / r;
    xform point = motion.m_TargetX;
    // A step backwards gives no correction, and a step longer than the rest gives exactly the
    // whole one.
    if (!complete)
        w = std::min(std::max(w, 0.0f), 1.0f);
    else
    {
        // To finish at once, the error is measured from the pose of this very frame and not from
        // the pose predicted for the target time.
        w = 1.0f;
        const HumanPose* body = m_Set.m_Output->m_HumanPose;
        if (target == 0)
            point = XformIdentity();
        else if (target == 1 && body != nullptr)
            point = body->m_RootX;
        else if (target >= 2 && target <= 5 && body != nullptr)
            point = body->m_GoalArray[target - 2].m_X;
    }
    // The goals are stored with a rotation of their own, which has to be added before they can be
    // compared with the rotation asked for.
    if (target >= 2 && target <= 5)
        point.q = NormalizeQuat(QuatProduct(point.q, HumanGoalRotationOffset(target - 2)));

    const xform& avatarX = m_Set.m_AvatarMemory->m_AvatarX;
    const float humanScale = m_Set.m_AvatarConstant->m_Human.IsNull() ? 1.0f : m_Set.m_AvatarConstant->m_Human->m_Scale;
    // A scale of 0 gives an inverse of 0, so the position is left uncorrected instead of becoming
    // infinite. The refinement in the next line keeps that 0.
    float inverseScale = humanScale != 0.0f ? 1.0f / humanScale : 0.0f;
    inverseScale = inverseScale * (2.0f - humanScale * inverseScale); // one Newton step
    // The root after this frame's delta, and the match position in its frame.
    const float4 q = NormalizeQuat(avatarX.q);
    // The frame's delta is in the avatar's own space: it takes the avatar's scale and the human's,
    // and is then turned by the root's rotation.
    const float4 predictedT = avatarX.t + AnimatorRotateByQuat(q, avatarX.s * motion.m_DX.t * float4(humanScale));
    const float4 predictedQ = NormalizeQuat(QuatProduct(q, motion.m_DX.q));
    // Taking away the predicted root and undoing its rotation puts the match position into the
    // same space as `point`, so the two can be subtracted.
    float4 local = AnimatorRotateByQuat(QuatConjugate(predictedQ), AnimatorToFloat4(m_MatchPosition, 0.0f) - predictedT);
    local = local / (avatarX.s * motion.m_DX.s);
    // The error, weighted per axis and by this frame's share. Dividing by the human scale makes up
    // for the integration, which multiplies m_DX.t by that scale.
    const float4 offset = (local - point.t) * AnimatorToFloat4(m_MatchPositionWeight, 0.0f) * float4(w * inverseScale);
    // The offset was measured in the frame after this step's rotation, while m_DX.t is in the
    // frame before it, so it is turned by m_DX.q first. The rotation is therefore corrected only
    // after the translation.
    motion.m_DX.t = motion.m_DX.t + AnimatorRotateByQuat(motion.m_DX.q, offset);

    const float4 matchInRoot = NormalizeQuat(QuatProduct(QuatConjugate(predictedQ), AnimatorToFloat4(m_MatchRotation)));
    // What is left to turn from the point's rotation to the one asked for, in the frame of the
    // predicted root.
    float4 delta = NormalizeQuat(QuatProduct(matchInRoot, QuatConjugate(point.q)));
    const float t = m_MatchRotationWeight * w;
    // A quaternion and its negative are the same rotation. Flipping one with a negative w makes
    // the blend below take the shorter way round.
    const float sign = delta.w() < 0.0f ? -1.0f : 1.0f;
    // A straight blend from no rotation to the whole correction, normalized afterwards: t = 0
    // changes nothing and t = 1 applies all of it.
    delta = NormalizeQuat(QuatIdentity() * float4(1.0f - t) + delta * float4(sign * t));
    motion.m_DX.q = NormalizeQuat(QuatProduct(motion.m_DX.q, delta));
    // The full correction has been applied, so the match is over and a new one may be asked for.
    if (w >= 1.0f)
    {
        m_MatchStartTime = -1.0f;
        m_MatchedState = -1;
    }
}

// --- One animator's passes ---

void Animator::EvaluateController()
{
    // Reset before anything can return: an animator without root motion must report no movement
    // and not the movement of an earlier frame.
    m_DeltaPosition = Vector3f::zero;
    m_DeltaRotation = Quaternionf::identity();
    AnimatorEvaluationSet& set = m_Set;
    if (m_Packed.Active())
    {
        // A generic avatar without root motion: nothing follows the evaluation below either.
        m_PackedFresh = s_AnimatorPackedFrames && StepLoneClipFrame(m_Packed, set.m_Input->m_DeltaTime);
        // The output values are not updated on this way; WritePackedFrame reads the results from
        // the packed frame itself.
        if (m_PackedFresh)
            return;
        // Reached when the frame could not be stepped or packed frames were switched off. It is
        // left before the full evaluation, which takes over within the same step.
        LeavePackedFrame();
    }
    m_PackedFresh = false;
    // Runs before the controller's evaluation, which is given the same memory and scratch that
    // this call works on.
    EvaluateStateMachines(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch,
                          set.m_ControllerConstant);
    ::EvaluateController(*set.m_ValueBindings->controllerBindings, *set.m_Input, *set.m_Output, *set.m_AvatarMemory,
                         *set.m_AvatarScratch, *set.m_ClipMemories);
    // Without the transform hierarchy the write reads the output values into a pose: not packed.
    if (s_AnimatorPackedFrames && m_HasTransformHierarchy)
        MakeLoneClipFrame(*set.m_ValueBindings->controllerBindings, *set.m_Input, *set.m_Output, *set.m_AvatarMemory,
                          *set.m_AvatarScratch, *set.m_ClipMemories, m_Packed);
    const bool human = IsHumanAvatar();
    // A generic avatar without a root motion bone ends here with the zero deltas from the top;
    // what follows is only about moving the root.
    if ((!human && set.m_AvatarConstant->m_RootMotionBoneIndex == -1) || set.m_Output->m_Motion == nullptr)
        return;
    MotionOutput& motion = *set.m_Output->m_Motion;
    const float humanScale = human ? set.m_AvatarConstant->m_Human->m_Scale : 1.0f;
    if (human)
    {
        // Brought to this avatar's size before the matching, which measures its error against this
        // value.
        motion.m_TargetX.t = motion.m_TargetX.t * float4(humanScale);
        UpdateTargetMatching(m_CompleteMatch);
        // The request to complete holds for one evaluation only.
        m_CompleteMatch = false;
    }
    // A reference and not a copy: the deltas below have to be computed before IntegrateAvatarX
    // moves the very transform it refers to.
    const xform& before = set.m_AvatarMemory->m_AvatarX;
    const float4 q = NormalizeQuat(before.q);
    m_DeltaPosition = AnimatorToVector3(RotateVector(q, float4(humanScale) * before.s * motion.m_DX.t));
    m_DeltaRotation = AnimatorNormalizedQuaternion(motion.m_DX.q);
    // Applies the motion, including any correction made by the target matching, to m_AvatarX. The
    // scene transform is not touched; the root step does that.
    IntegrateAvatarX(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch);
    if (human)
    {
        const xform& x = set.m_AvatarMemory->m_AvatarX;
        const float4 nq = NormalizeQuat(x.q);
        // Uses the integrated root, so target and pivot are world positions that match where the
        // avatar will stand after this step.
        m_TargetPosition = AnimatorToVector3(x.t + RotateVector(nq, x.s * motion.m_TargetX.t));
        m_TargetRotation = AnimatorNormalizedQuaternion(NormalizeQuat(QuatProduct(nq, motion.m_TargetX.q)));
        m_PivotPosition = AnimatorToVector3(x.t + RotateVector(nq, x.s * set.m_AvatarMemory->m_Pivot));
    }
}

// Whether the event pass would stop at once: no events wanted, or every slot's clip found before
// and without events, with no clip's events nor the set of live objects changed since.
bool Animator::EventsKnownAbsent() const
{
    if (!m_FireEvents)
        return true;
    const uint64_t unregistered = Object::GetUnregisterCount();
    // The unregister count stands for destroyed objects: while it has not moved, the kept clip
    // pointers still refer to live clips. A slot whose clip could not be found keeps the set from
    // being marked free of events.
    return m_SlotClipsEventFreeAt == AnimationClip::GetEventsGeneration() && m_SlotClipsEventFreeFoundAt == unregistered &&
           m_SlotClipsFoundAt == unregistered && m_SlotClips.size() == m_SlotClipIDs.size();
}

void Animator::FireAnimationEvents()
{
    if (EventsKnownAbsent())
        return;
    const uint64_t unregistered = Object::GetUnregisterCount();
    const uint64_t eventsGeneration = AnimationClip::GetEventsGeneration();
    if (m_Set.m_AvatarScratch == nullptr || m_Set.m_AvatarScratch->m_ControllerScratch == nullptr)
        return;
    const ControllerScratch& scratch = *m_Set.m_AvatarScratch->m_ControllerScratch;
    // Most clips have no events: nothing is copied unless one of this frame's clips has some.
    if (m_SlotClipsFoundAt != unregistered || m_SlotClips.size() != m_SlotClipIDs.size())
    {
        // An object has gone since the pointers were found, and it may have been one of these
        // clips, so all of them are looked up again.
        m_SlotClips.assign(m_SlotClipIDs.size(), nullptr);
        m_SlotClipsFoundAt = unregistered;
    }
    // Once every slot's clip is found and none has events, later frames stop at the test above
    // until a clip's events or the set of live objects change.
    bool eventFree = true;
    for (size_t i = 0; i < m_SlotClipIDs.size() && eventFree; ++i)
    {
        AnimationClip*& clip = m_SlotClips[i];
        if (clip == nullptr)
            clip = CastInstanceIDToObject<AnimationClip>(m_SlotClipIDs[i]);
        // A slot without a clip also ends the shortcut: the clip may appear later and bring
        // events.
        eventFree = clip != nullptr && !clip->HasEvents();
    }
    if (eventFree)
    {
        // Stores the counters read at the top of the method, so a change made after that reading
        // is noticed by the next frame.
        m_SlotClipsEventFreeAt = eventsGeneration;
        m_SlotClipsEventFreeFoundAt = unregistered;
        return;
    }
    bool any = false;
    for (uint32_t i = 0; i < scratch.m_ClipInfoCount && !any; ++i)
    {
        // The record names a slot and not a clip. One outside the table has no clip to ask.
        const int32_t id = scratch.m_ClipInfos[i].m_ClipID;
        if (id < 0 || size_t(id) >= m_SlotClipIDs.size())
            continue;
        AnimationClip*& clip = m_SlotClips[size_t(id)];
        if (clip == nullptr)
            clip = CastInstanceIDToObject<AnimationClip>(m_SlotClipIDs[size_t(id)]);
        any = clip != nullptr && clip->HasEvents();
    }
    // Some clip of the controller has events, but none of those that played in this frame.
    if (!any)
        return;
    // The receiver may change the animator: the records are copied first.
    std::vector<ClipInfo> infos(scratch.m_ClipInfos, scratch.m_ClipInfos + scratch.m_ClipInfoCount);
    // A copy for the same reason: a handler that swaps the controller empties m_SlotClipIDs in the
    // middle of this loop.
    const std::vector<int32_t> slots = m_SlotClipIDs;
    for (const ClipInfo& info : infos)
    {
        if (info.m_ClipID < 0 || size_t(info.m_ClipID) >= slots.size())
            continue;
        // Looked up by ID again and not taken from m_SlotClips, since an earlier handler may have
        // destroyed the clip or cleared the table.
        AnimationClip* clip = CastInstanceIDToObject<AnimationClip>(slots[size_t(info.m_ClipID)]);
        if (clip == nullptr)
            continue;
        // For reversed play the two ends change places: a step from 0.5 back to 0.4 is passed as
        // 0.4 and 0.5.
        if (info.m_Reverse)
            clip->FireAnimationEvents(info.m_Time, info.m_PreviousTime, *this);
        else
            clip->FireAnimationEvents(info.m_PreviousTime, info.m_Time, *this);
    }
}

void Animator::ApplyRootMotion()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* own = AnimatorTransformOf(gameObject);
    if (own == nullptr)
        return;
    AvatarRuntimeMemory* memory = m_Set.m_AvatarMemory;
    // A recorded frame already holds the final root, so it is put in place as it is and no motion
    // message is sent. Recording at negative speed is treated as playback.
    if (m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecord && m_Speed < 0.0f))
    {
        own->SetPositionAndRotation(memory != nullptr ? AnimatorToVector3(memory->m_AvatarX.t) : Vector3f::zero,
                                    memory != nullptr ? AnimatorNormalizedQuaternion(memory->m_AvatarX.q) : Quaternionf::identity());
        return;
    }
    // A script that handles the message decides about the movement alone; neither the built-in
    // message nor the root's own move follows.
    if ((gameObject->GetSupportedMessages() & kAnimatorScriptOnMove) != 0)
    {
        MessageData data;
        gameObject->SendMessageToComponents(kOnAnimatorMove, data);
    }
    else if (m_ApplyRootMotion && memory != nullptr && RootMotionLeavesRootInPlace(*gameObject, *own, *memory))
    {
        // The set would store what is already there and its notice would reach only this animator,
        // which reads the same values back below: what is left of it is the subtree's invalidation.
        own->InvalidateWorldMatrixRecursive();
    }
    else if (m_ApplyRootMotion)
    {
        RootMotionData motion;
        motion.deltaPosition = m_DeltaPosition;
        motion.targetRotation = memory != nullptr ? AnimatorNormalizedQuaternion(memory->m_AvatarX.q) : Quaternionf::identity();
        motion.gravityWeight = GetGravityWeight();
        motion.didApply = 0;
        MessageData data;
        data.SetPointer(ParamRootMotion, &motion);
        // Another component of the object, such as one with its own way of moving, may take the
        // motion over and says so in didApply.
        gameObject->SendMessageToComponents(kOnAnimatorMoveBuiltin, data);
        // Nobody took the motion, so the integrated root goes to the transform directly.
        if (!motion.didApply && memory != nullptr)
            own->SetPositionAndRotation(AnimatorToVector3(memory->m_AvatarX.t), motion.targetRotation);
    }
    // The object may have moved otherwise (a script, physics): the next frame starts from there.
    memory = m_Set.m_AvatarMemory;
    // The pointer was read again after the messages: a handler may have cleared the set, and the
    // one from the top would then refer to freed records.
    if (memory != nullptr)
    {
        memory->m_AvatarX.t = AnimatorToFloat4(own->GetPosition(), 0.0f);
        memory->m_AvatarX.q = AnimatorToFloat4(own->GetRotation());
    }
}

// The events and root step of an animator outside recording and playback, done only when they run
// no script and send no message (the step then touches this animator's own root and records
// alone): what FireAnimationEvents and ApplyRootMotion would do. False, with nothing done, otherwise.
bool Animator::ApplyRootMotionQuietly()
{
    // The tests that can refuse come before the first write, because the caller repeats the full
    // step after a refusal.
    if (!EventsKnownAbsent())
        return false;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* own = OwnTransform(gameObject);
    // The full step does nothing either without a transform, so the step counts as done.
    if (own == nullptr)
        return true;
    if ((gameObject->GetSupportedMessages() & kAnimatorScriptOnMove) != 0)
        return false;
    AvatarRuntimeMemory* memory = m_Set.m_AvatarMemory;
    if (m_ApplyRootMotion)
    {
        // Any real movement is refused: storing it would send notices, which may reach other
        // components.
        if (memory == nullptr || !RootMotionLeavesRootInPlace(*gameObject, *own, *memory))
            return false;
        own->InvalidateWorldMatrixRecursive();
    }
    if (memory != nullptr)
    {
        // Same ending as the full step. It also matters with root motion switched off, where it
        // throws the integrated movement away and puts the object's place back.
        memory->m_AvatarX.t = AnimatorToFloat4(own->GetPosition(), 0.0f);
        memory->m_AvatarX.q = AnimatorToFloat4(own->GetRotation());
    }
    return true;
}

bool Animator::RootMotionLeavesRootInPlace(GameObject& gameObject, Transform& own, const AvatarRuntimeMemory& memory) const
{
    bool alone;
    if (s_AnimatorRootChecksKept)
    {
        const uint64_t stamp = AnimatorStructureStamp();
        // Looking through components and children is the dear part, so its answer is kept per
        // stamp and transform. The position is compared anew each time, as it may change without
        // any change of structure.
        if (stamp != m_RootAloneAt || &own != m_RootAloneOf)
        {
            m_RootAlone = RootHeardByNoOneElse(gameObject, own);
            m_RootAloneAt = stamp;
            m_RootAloneOf = &own;
        }
        alone = m_RootAlone;
    }
    else
        alone = RootHeardByNoOneElse(gameObject, own);
    if (!alone)
        return false;
    const Vector3f position = AnimatorToVector3(memory.m_AvatarX.t);
    const Quaternionf rotation = AnimatorNormalizedQuaternion(memory.m_AvatarX.q);
    // Compared bit by bit and without a tolerance, because the store may be left out only when it
    // would change nothing: even 0 and -0 count as different. Local values may stand for world
    // ones since the checks above require a root without a parent.
    return std::memcmp(&position, &own.GetLocalPosition(), sizeof(Vector3f)) == 0 &&
           std::memcmp(&rotation, &own.GetLocalRotation(), sizeof(Quaternionf)) == 0;
}

// The root step's checks that read only the hierarchy and the component lists.
bool Animator::RootHeardByNoOneElse(GameObject& gameObject, Transform& own) const
{
    // Only a root's world values are its local ones; a parent would turn them round.
    if (own.GetParent() != nullptr || AnyOtherComponentReceives(gameObject, kOnAnimatorMoveBuiltin, nullptr))
        return false;
    // This animator itself is left out as a listener, since the caller reads the transform back
    // anyway.
    if (own.WantsChangeMessage() && AnyOtherComponentReceives(gameObject, kOnTransformChanged, this))
        return false;
    return !SubtreeWantsChangeMessages(own);
}

// The direct notice's checks that read only the hierarchy and the component lists.
bool Animator::SubtreeHeardOnlyByThis(GameObject& gameObject, Transform& root) const
{
    // The root must belong to this animator's own object and must ask for notices. Otherwise a
    // real notice would not reach this animator through it, and calling the handler directly would
    // do more than the notice.
    return root.GetGameObjectPtr() == &gameObject && root.WantsChangeMessage() &&
           !AnyOtherComponentReceives(gameObject, kOnTransformChanged, this) && !SubtreeWantsChangeMessages(root);
}

void Animator::WriteSkeletonPose()
{
    WriteSkeletonPose(m_Set);
}

void Animator::WriteSkeletonPose(AnimatorEvaluationSet& set)
{
    ControllerScratch* scratch = set.m_AvatarScratch->m_ControllerScratch;
    if (scratch == nullptr)
        return;
    // The playing set keeps its flag in the animator and a sampling set in its own scratch, so
    // sampling does not use up a write the running pass still owes.
    bool& pending = &set == &m_Set ? m_WritePassPending : scratch->m_WritePassPending;
    if (!pending)
        return;
    // Makes a second call in the same pass harmless: humans are written in their own group and
    // meet this method again among the live animators.
    pending = false;
    // When the packed write gives up, the ordinary write below goes on from the output values.
    if (&set == &m_Set && m_Packed.Active() && WritePackedFrame())
        return;
    const AvatarConstant& avatar = *set.m_AvatarConstant;
    const bool human = AvatarIsHuman(avatar);
    const bool ownRoot = human || AvatarHasRootMotionBone(avatar);
    const ValueArray& values = *set.m_Output->m_Values;
    if (m_HasTransformHierarchy)
    {
        // A human's bones come from the solved skeleton pose; the value array that follows holds
        // what the controller animates directly.
        if (human && set.m_Output->m_SkeletonPose != nullptr && set.m_SkeletonBindings != nullptr)
            WriteSkeletonPoseToTransforms(*set.m_SkeletonBindings, *set.m_Output->m_SkeletonPose);
        WriteTransformValues(*set.m_ValueBindings, values, ownRoot ? AnimatorTransformOf(GetGameObjectPtr()) : nullptr);
    }
    else if (SkeletonPose* pose = set.m_Output->m_SkeletonPose; pose != nullptr && !avatar.m_AvatarSkeleton.IsNull())
    {
        // Without transforms to write to, the values are gathered into a skeleton pose.
        const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
        SkeletonPoseFromValues(skeleton, *avatar.m_AvatarSkeletonPose, values,
                               set.m_ValueBindings->controllerBindings->m_SkeletonTQSMap, *pose,
                               human ? avatar.m_HumanSkeletonReverseIndexArray.Get() : nullptr, ownRoot);
        // Node 0 takes the avatar's own transform, and the global pose is computed from it. It
        // must therefore be in place before the next step.
        if (!human)
            pose->m_X[0] = set.m_AvatarMemory->m_AvatarX;
        SkeletonPoseComputeGlobal(skeleton, *pose, *pose);
        // Tells WriteBoundValues and GetSkeletonPoseOutput that the pose belongs to a finished
        // write.
        set.m_AvatarMemory->m_SkeletonPoseOutputReady = true;
    }
}

// WriteTransformValues for a packed frame (a generic avatar that does not drive the root, the
// transform hierarchy kept): its values from the frame, the others from the output values. False,
// with the frame left and nothing written, when the write does not fit the list.
bool Animator::WritePackedFrame()
{
    const uint64_t stamp = AnimatorStructureStamp();
    // The list names transforms to write to, so a change in the scene's structure makes it stale
    // and it is collected again.
    if (!m_PackedWritesMade || stamp != m_PackedWritesAt)
    {
        const ValueArray& values = *m_Set.m_Output->m_Values;
        if (!CollectTransformValueWrites(*m_Set.m_ValueBindings, values, nullptr, m_PackedWrites, LoneClipFrame::kMaxValues,
                                         m_PackedWriteCount))
        {
            // Leaving the packed frame first puts the animator back on the ordinary way, which the
            // caller then takes in the same call.
            LeavePackedFrame();
            return false;
        }
        // The collected writes point into the output values, which a packed step does not update.
        // Those the frame computes are pointed at its own values instead; the rest stay constant
        // and keep reading the output.
        for (uint32_t i = 0; i < m_PackedWriteCount; ++i)
            for (uint32_t k = 0; k < m_Packed.valueCount; ++k)
                if (m_PackedWrites[i].value == m_Packed.values[k].target)
                    m_PackedWrites[i].value = &m_Packed.values[k].value;
        m_PackedWritesMade = true;
        m_PackedWritesAt = stamp;
    }
    // Needs no search once the list stands: the sources are fixed addresses whose contents change
    // from frame to frame.
    WriteTransformValueWrites(m_PackedWrites, m_PackedWriteCount);
    return true;
}

void Animator::FinishWrite(float deltaTime)
{
    GameObject* gameObject = GetGameObjectPtr();
    // The object may have been switched off or the set cleared by the notice of an animator that
    // finished earlier in the same loop.
    if (gameObject == nullptr || !gameObject->IsActive() || !IsInitialized())
        return;
    WriteBoundValues(m_Set);
    // m_FirstEval && deltaTime == 0 without reading the flag back (a step of 0 keeps it).
    if (!(deltaTime == 0.0f))
        m_Set.m_AvatarMemory->m_FirstEval = false;
}

// The final write's end for a generic avatar that does not drive the root, when the notice reaches
// this animator alone, nothing else is bound but transforms and the root has no parent (so no
// other animator's write moves it): what FinishWrite would do. False, with nothing done, otherwise.
bool Animator::FinishWriteQuietly(float deltaTime)
{
    GameObject* gameObject = GetGameObjectPtr();
    // FinishWrite would return here as well, so nothing is owed and the answer is true.
    if (gameObject == nullptr || !gameObject->IsActive() || !IsInitialized())
        return true;
    AnimatorEvaluationSet& set = m_Set;
    const GenericBindingSet& values = *set.m_ValueBindings;
    // Floats, object references and a driven root need the longer way, and so does a pose without
    // the hierarchy.
    if (!m_HasTransformHierarchy || set.m_SkeletonBindings == nullptr || values.floatValueCount != 0 ||
        values.pptrValueCount != 0 || AvatarIsHuman(*set.m_AvatarConstant) || AvatarHasRootMotionBone(*set.m_AvatarConstant))
        return false;
    Transform* root = GetAvatarRoot(set.m_AvatarConstant);
    // The notice is the last test because it is the only one with an effect: when it returns true
    // the notices have been given, and every refusal before it has changed nothing.
    if (root == nullptr || root->GetParent() != nullptr || !NotifyOwnSubtreeDirectly(*root, values, *set.m_SkeletonBindings))
        return false;
    if (!(deltaTime == 0.0f))
        set.m_AvatarMemory->m_FirstEval = false;
    return true;
}

void Animator::WriteBoundValues(AnimatorEvaluationSet& set)
{
    if (m_HasTransformHierarchy)
    {
        Transform* root = GetAvatarRoot(set.m_AvatarConstant);
        const bool drivesRoot = AvatarIsHuman(*set.m_AvatarConstant) || AvatarHasRootMotionBone(*set.m_AvatarConstant);
        // The direct notice is tried first and does the work itself when it returns true. The
        // general notice runs for a root that the avatar drives, or when someone else is
        // listening.
        if (root != nullptr && set.m_SkeletonBindings != nullptr &&
            !(!drivesRoot && NotifyOwnSubtreeDirectly(*root, *set.m_ValueBindings, *set.m_SkeletonBindings)))
            NotifyBoundTransformsChanged(*root, *set.m_ValueBindings, *set.m_SkeletonBindings, drivesRoot);
    }
    else if (set.m_AvatarMemory->m_SkeletonPoseOutputReady && set.m_SkeletonBindings != nullptr &&
             set.m_Output->m_SkeletonPose != nullptr)
        WriteExposedTransforms(*set.m_SkeletonBindings, *set.m_Output->m_SkeletonPose);
    // After the transforms in both ways of writing, so whoever is told of a changed value finds
    // the pose in place.
    WriteFloatValues(*set.m_ValueBindings, *set.m_Output->m_Values);
    WritePPtrValues(*set.m_ValueBindings, *set.m_Output->m_Values);
}

// The notice from this animator's own root down, when nobody but this animator hears it: what the
// notices would do, without the dispatch and its look-up of the object after the handler.
bool Animator::NotifyOwnSubtreeDirectly(Transform& root, const GenericBindingSet& values, const TransformBindingSet& skeleton)
{
    // Bits found in both masks are sent once only: with 0x1 from the values and 0x3 from the
    // skeleton, the two notices carry 0x1 and 0x2.
    const uint32_t masks[2] = {values.transformChangeMask, skeleton.transformChangeMask & ~values.transformChangeMask};
    GameObject* gameObject = GetGameObjectPtr();
    // A change of parent is more than a moved transform and is left to the general notice.
    if (((masks[0] | masks[1]) & kParentChanged) != 0 || gameObject == nullptr)
        return false;
    if (s_AnimatorRootChecksKept)
    {
        const uint64_t stamp = AnimatorStructureStamp();
        // Kept like the root step's checks, but apart from them, as this question has different
        // conditions.
        if (stamp != m_NoticeAloneAt || &root != m_NoticeAloneOf)
        {
            m_NoticeAlone = SubtreeHeardOnlyByThis(*gameObject, root);
            m_NoticeAloneAt = stamp;
            m_NoticeAloneOf = &root;
        }
        if (!m_NoticeAlone)
            return false;
    }
    else if (!SubtreeHeardOnlyByThis(*gameObject, root))
        return false;
    // One round per kind of binding, as separate notices would be. An empty mask is passed over,
    // so it does not invalidate the subtree for nothing.
    for (const uint32_t mask : masks)
    {
        if (mask == 0)
            continue;
        root.InvalidateWorldMatrixRecursive();
        OnTransformChanged(int32_t(mask));
    }
    return true;
}

namespace
{
// The frame's animator lists, one set per nesting level (a script run by a pass may update an
// animator by hand): kept from frame to frame, so a frame allocates nothing once they have grown.
struct AnimatorFrameLists
{
    std::vector<Animator*> pass, ready, visible, human, live, ikLive;
};
// Held by pointer, so the lists of an outer level stay where they are when a nested update makes
// this vector grow.
std::vector<std::unique_ptr<AnimatorFrameLists>> s_AnimatorFrameLists;
// The next free level. It is a plain counter, so the scopes must open and close in strict nesting
// on the thread that runs the passes.
size_t s_AnimatorFrameDepth = 0;

class AnimatorFrameListsScope
{
public:
    AnimatorFrameListsScope()
    {
        if (s_AnimatorFrameLists.size() <= s_AnimatorFrameDepth)
            s_AnimatorFrameLists.push_back(std::make_unique<AnimatorFrameLists>());
        // Taking the level and raising the depth go together: an update started from a script in
        // this pass gets other lists.
        m_Lists = s_AnimatorFrameLists[s_AnimatorFrameDepth++].get();
        for (std::vector<Animator*>* list : {&m_Lists->pass, &m_Lists->ready, &m_Lists->visible, &m_Lists->human, &m_Lists->live,
                                             &m_Lists->ikLive})
            list->clear();
    }
    // The lists themselves stay, along with the memory they have grown to.
    ~AnimatorFrameListsScope() { --s_AnimatorFrameDepth; }
    AnimatorFrameListsScope(const AnimatorFrameListsScope&) = delete;
    AnimatorFrameListsScope& operator=(const AnimatorFrameListsScope&) = delete;
    AnimatorFrameLists& operator*() const { return *m_Lists; }

private:
    AnimatorFrameLists* m_Lists;
};
} // namespace

void Animator::UpdateAnimators(Animator* const* animators, size_t count, float deltaTime, bool firstPass, bool secondPass,
                               bool* wholeQuiet)
{
    AnimatorFrameListsScope scope;
    AnimatorFrameLists& lists = *scope;
    // Starts true, so a call that runs only the second pass is judged by that pass alone.
    bool quiet = true;
    if (firstPass)
    {
        std::vector<Animator*>& ready = lists.ready;
        // The frame's time step goes in as each animator is found ready; one playing back or
        // recording takes its step after every animator has been prepared, as before.
        int64_t work = 0;
        bool anyRecorder = false;
        for (size_t i = 0; i < count; ++i)
        {
            Animator* animator = animators[i];
            // May build the set on the spot. An animator that cannot be prepared is left out of
            // this pass, which also keeps the frame from counting as quiet.
            if (!animator->IsInitializedPrepared())
                continue;
            ready.push_back(animator);
            work += animator->m_WorkUnits;
            if (animator->m_RecorderMode == kRecorderPlayback || animator->m_RecorderMode == kRecorderRecord)
                anyRecorder = true;
            else
                animator->m_Set.m_Input->m_DeltaTime = animator->m_Speed * deltaTime;
        }
        // Prepared animators are all known by now. The flag in the condition lets the usual frame,
        // with nobody recording, skip this loop entirely.
        for (size_t i = 0; anyRecorder && i < ready.size(); ++i)
        {
            Animator* animator = ready[i];
            if (animator->m_RecorderMode != kRecorderPlayback && animator->m_RecorderMode != kRecorderRecord)
                continue;
            // Goes to the current recorded time plus this step, which is earlier when the speed is
            // negative.
            if (animator->IsRewinding())
                animator->PlaybackRecordedFrame(animator->m_Recorder.GetCurrentFrameTime() + animator->m_Speed * deltaTime);
            AnimatorFrameInput& input = *animator->m_Set.m_Input;
            input.m_DeltaTime = animator->m_Speed * deltaTime;
            if (animator->m_RecorderMode == kRecorderPlayback ||
                (animator->m_RecorderMode == kRecorderRecord && animator->m_Speed < 0.0f))
            {
                // The step comes from the playback and is used once: a frame in which nothing was
                // played back then moves nothing.
                input.m_DeltaTime = animator->m_PlaybackDelta;
                animator->m_PlaybackDelta = 0.0f;
            }
        }
        // On this thread, the animators from the front whose events and root step run no script
        // take them right after their evaluation; from the first that may run one on, as below:
        // every evaluation before any of their scripts.
        size_t finished = 0;
        bool allPacked = true;
        // Recording and playback need the full root step, which the quiet one does not cover, so a
        // single such animator puts the whole frame on the longer way.
        const bool fused = s_AnimatorFusedPasses && !anyRecorder &&
                           AnimatorJobs::RunsInline(int(ready.size()), AnimatorJobs::kAnimatorsPerJobMin, work);
        if (fused)
        {
            AnimatorJobs::WalkPrefetched(ready.data(), 0, ready.size(), [&](size_t i, Animator* animator) {
                animator->EvaluateController();
                allPacked = allPacked && animator->m_PackedFresh;
                // Grows only along an unbroken row from the front. If member 1 of 3 refuses,
                // finished stays at 1 and member 2 is not tried, so both take their step below, in
                // list order and after all evaluations.
                if (finished == i && animator->ApplyRootMotionQuietly())
                    finished = i + 1;
            });
        }
        else
            AnimatorJobs::RunGroup(ready, &AnimatorJobs::EvaluateController, AnimatorJobs::kAnimatorsPerJobMin, work);
        // Quiet means that nobody was left out, that every evaluation came from a packed frame and
        // that no member needed the longer root step.
        quiet = fused && allPacked && ready.size() == count && finished == ready.size();
        for (size_t i = finished; i < ready.size(); ++i)
        {
            Animator* animator = ready[i];
            // Events and root-motion handlers run scripts, which may clear an animator.
            if (!animator->IsInitialized())
                continue;
            animator->FireAnimationEvents();
            // Asked a second time because an event handler may have cleared this very animator.
            if (animator->IsInitialized())
                animator->ApplyRootMotion();
        }
    }
    if (!secondPass)
    {
        if (wholeQuiet != nullptr)
            *wholeQuiet = quiet;
        return;
    }

    std::vector<Animator*>& visible = lists.visible;
    std::vector<Animator*>& human = lists.human;
    uint32_t largestLayerCount = 0;
    int64_t visibleWork = 0;
    bool anyPrepared = false;
    bool anyRecording = false;
    for (size_t i = 0; i < count; ++i)
    {
        Animator* animator = animators[i];
        // Tested before the next condition, which may build the set and would hide that it was
        // missing.
        anyPrepared = anyPrepared || !animator->IsInitialized();
        anyRecording = anyRecording || animator->m_RecorderMode == kRecorderRecord;
        if (!animator->IsInitializedPrepared() || !animator->m_Visible)
            continue;
        visible.push_back(animator);
        visibleWork += animator->m_WorkUnits;
        if (animator->IsHumanAvatar())
        {
            human.push_back(animator);
            // Raised for every human here, so the first solve below runs whatever the layers ask
            // for.
            if (ControllerScratch* scratch = animator->m_Set.m_AvatarScratch->m_ControllerScratch)
                scratch->m_IKPassPending = true;
        }
        // Without a controller scratch the write does nothing whatever the flag says.
        animator->m_WritePassPending = true;
        largestLayerCount = std::max(largestLayerCount, animator->m_Set.m_ControllerConstant->m_LayerCount);
    }
    // Three groups, each waited for before the next one starts. The bones are on their transforms
    // before any IK message goes out, so a handler can read the pose of this frame.
    AnimatorJobs::RunGroup(human, &AnimatorJobs::EvaluateHumanPose);
    AnimatorJobs::RunGroup(human, &AnimatorJobs::RetargetAndSolveIK);
    AnimatorJobs::RunGroup(human, &AnimatorJobs::WriteSkeletonPose);
    for (uint32_t layer = 0; layer < largestLayerCount; ++layer)
    {
        // Layers go one after another: a layer's messages come first, then its solve and its
        // write, so a later layer's handlers see the pose with the earlier targets applied.
        bool any = false;
        for (Animator* animator : human)
        {
            if (!animator->IsInitialized())
                continue;
            const ControllerConstant& controller = *animator->m_Set.m_ControllerConstant;
            const LayerConstant* layerConstant = layer < controller.m_LayerCount ? controller.m_LayerArray[layer].Get() : nullptr;
            // Humans with fewer layers than the largest count have no constant here; they are not
            // asked for this layer and their flags go down.
            const bool pass = layerConstant != nullptr && layerConstant->m_IKPass;
            GameObject* gameObject = animator->GetGameObjectPtr();
            // The message needs a script that listens, but the solve does not: the flags below
            // follow the layer's setting alone.
            if (pass && gameObject != nullptr && (gameObject->GetSupportedMessages() & kAnimatorScriptOnIK) != 0)
            {
                MessageData data;
                data.SetInt(int32_t(layer));
                gameObject->SendMessageToComponents(kOnAnimatorIK, data);
            }
            // The handler may have cleared the set, and the scratch read next belongs to it.
            if (!animator->IsInitialized())
                continue;
            ControllerScratch* scratch = animator->m_Set.m_AvatarScratch->m_ControllerScratch;
            // Also lowers the flags of an animator whose layer has no IK pass, so the groups below
            // leave its pose alone.
            if (scratch != nullptr)
                scratch->m_IKPassPending = animator->m_WritePassPending = pass;
            any = any || pass;
        }
        if (!any)
            continue;
        // A script may have cleared an animator while handling its message.
        std::vector<Animator*>& live = lists.ikLive;
        // The same list serves every layer, so the members of the layer before must go first.
        live.clear();
        for (Animator* animator : human)
            if (animator->IsInitialized())
                live.push_back(animator);
        AnimatorJobs::RunGroup(live, &AnimatorJobs::RetargetAndSolveIK);
        AnimatorJobs::RunGroup(live, &AnimatorJobs::WriteSkeletonPose);
    }
    // Without humans nothing has run since the walk above (no set was made in it either): every
    // visible animator is still live.
    const bool allLive = human.empty() && !anyPrepared;
    // When all are known to be live, the list of visible animators is used as it is, which saves a
    // copy and the summing of the work.
    std::vector<Animator*>& live = allLive ? visible : lists.live;
    int64_t liveWork = visibleWork;
    if (!allLive)
    {
        liveWork = 0;
        for (Animator* animator : visible)
            if (animator->IsInitialized())
            {
                live.push_back(animator);
                liveWork += animator->m_WorkUnits;
            }
    }
    // As in the first pass: on this thread, the animators from the front whose final notice reaches
    // themselves alone finish right after their write; from the first other one on, every write
    // before any notice.
    size_t finished = 0;
    const bool fused = s_AnimatorFusedPasses && AnimatorJobs::RunsInline(int(live.size()), AnimatorJobs::kAnimatorWritesPerJobMin, liveWork);
    if (fused)
    {
        AnimatorJobs::WalkPrefetched(live.data(), 0, live.size(), [&](size_t i, Animator* animator) {
            animator->WriteSkeletonPose();
            // The same unbroken row from the front as in the first pass: after the first refusal
            // the rest are written only, and finish in the loop below.
            if (finished == i && animator->FinishWriteQuietly(deltaTime))
                finished = i + 1;
        });
    }
    else
        AnimatorJobs::RunGroup(live, &AnimatorJobs::WriteSkeletonPose, AnimatorJobs::kAnimatorWritesPerJobMin, liveWork);
    // Runs on the calling thread, because the notices may reach components of other objects.
    for (size_t i = finished; i < live.size(); ++i)
        live[i]->FinishWrite(deltaTime);
    if (wholeQuiet != nullptr)
        *wholeQuiet = quiet && fused && allLive && !anyRecording && finished == live.size();
    // Nobody recorded at the walk above, and nothing since could have started a recording (no IK
    // message, every notice sent directly to its own animator, every animator already set up).
    if (!anyRecording && !anyPrepared && human.empty() && finished == live.size())
        return;
    // Goes over the whole list and not just the visible animators, as a hidden one records too.
    // Negative speed means going back through the recording, so no frame is added then.
    for (size_t i = 0; i < count; ++i)
    {
        Animator* animator = animators[i];
        if (animator->m_RecorderMode == kRecorderRecord && animator->m_Speed >= 0.0f && animator->IsInitialized())
            animator->RecordFrame(animator->m_Speed * deltaTime);
    }
}

namespace
{
// Taken after a frame that was quiet from end to end. As long as none of these counters moves,
// nothing that could make a member leave the quiet way as a whole has been reported.
AnimatorQuietFrame AnimatorQuietCounters(size_t count)
{
    AnimatorQuietFrame now;
    now.valid = true;
    now.count = count;
    now.structureStamp = SceneStructureStampNow();
    now.eventsGeneration = AnimationClip::GetEventsGeneration();
    now.unregistered = Object::GetUnregisterCount();
    now.listChanges = s_AnimatorListChanges;
    now.packedDrops = s_AnimatorPackedDrops.load(std::memory_order_relaxed);
    now.settings = s_AnimatorFrameSettings;
    return now;
}

bool AnimatorSameQuietCounters(const AnimatorQuietFrame& a, const AnimatorQuietFrame& b)
{
    // An entry that is not valid equals nothing, not even another invalid one, so a list that has
    // not had a quiet frame yet is never split.
    return a.valid && b.valid && a.count == b.count && a.structureStamp == b.structureStamp &&
           a.eventsGeneration == b.eventsGeneration && a.unregistered == b.unregistered && a.listChanges == b.listChanges &&
           a.packedDrops == b.packedDrops && a.settings == b.settings;
}

// The split's per-member flags and per-batch results, kept from frame to frame (flags all 0
// between hooks).
std::vector<uint8_t> s_AnimatorSplitDeferred;
std::vector<AnimatorJobs::SplitBatchResult> s_AnimatorSplitResults;
} // namespace

void Animator::UpdateAnimatorsOfFrame(Animator* const* animators, size_t count, float deltaTime, bool firstPass,
                                      AnimatorQuietFrame& quiet)
{
    JobScheduler* scheduler = GetJobScheduler();
    // Nested inside a script's update or on a worker, the frame stays where it is.
    const bool outermost = s_AnimatorFrameDepth <= 1 && JobScheduler::CurrentWorkerIndex() < 0;
    // AnimatorRunPass has already taken one level of frame lists, so a depth of 1 is still the
    // outermost update. A result of 0 batches means that the list is not split.
    const int batches = s_AnimatorFramesSplit && outermost && scheduler != nullptr && count <= size_t(INT32_MAX)
                            ? scheduler->GetBatchCount(int(count), s_AnimatorSplitBatchMin)
                            : 0;
    // Needs at least two batches and a previous quiet frame of this same pass, with all counters
    // where they were at its end.
    if (batches > 1 && AnimatorSameQuietCounters(quiet, AnimatorQuietCounters(count)))
    {
        // Read on this thread before any batch starts, so all batches compare their kept checks
        // with one and the same value.
        s_AnimatorSplitStamp = ReadSceneStructureStamp();
        // Grows but does not shrink. New flags start at 0, and the loop below returns every flag
        // it uses to 0.
        if (s_AnimatorSplitDeferred.size() < count)
            s_AnimatorSplitDeferred.resize(count, 0);
        if (s_AnimatorSplitResults.size() < size_t(batches))
            s_AnimatorSplitResults.resize(size_t(batches));
        AnimatorJobs::SplitHook hook{animators, count, batches, deltaTime, firstPass, s_AnimatorSplitDeferred.data(),
                                     s_AnimatorSplitResults.data()};
        ++s_AnimatorHooksSplit;
        // The hook lives on this stack and its results are read right below, so the batches have
        // to be finished when this returns.
        scheduler->RunBatchesOnWorkers(&AnimatorJobs::RunSplitBatch, &hook, batches);
        // Back to 0 before the steps left over, which may run scripts: those must see the stamp as
        // it really is.
        s_AnimatorSplitStamp = 0;
        // Off the quiet path only for a reason of the member's own (its root moved by code): what
        // is left of its step or notice reaches its own hierarchy alone, as it would inline.
        for (int32_t b = 0; b < batches; ++b)
        {
            // A batch without leftovers needs no look at its flags, which in a quiet frame spares
            // the whole second walk.
            if (hook.results[b].deferred == 0)
                continue;
            const size_t begin = AnimatorJobs::BatchStart(count, batches, b);
            const size_t end = AnimatorJobs::BatchStart(count, batches, b + 1);
            for (size_t i = begin; i < end; ++i)
            {
                if (hook.deferred[i] == 0)
                    continue;
                hook.deferred[i] = 0;
                Animator* animator = animators[i];
                if (!firstPass)
                {
                    // The pose is already on the transforms; what remains is notices and bound
                    // values, and FinishWrite makes its own test for a cleared set.
                    animator->FinishWrite(deltaTime);
                    continue;
                }
                if (!animator->IsInitialized())
                    continue;
                animator->FireAnimationEvents();
                if (animator->IsInitialized())
                    animator->ApplyRootMotion();
            }
        }
        // Leaves `quiet` as it was. The entry stays good for the next frame while the counters
        // hold, and any change that leftover steps made shows up in them.
        return;
    }
    bool wholeQuiet = false;
    // Runs exactly one of the two passes, as a hook does. Its verdict decides whether the next
    // frame may be split.
    UpdateAnimators(animators, count, deltaTime, firstPass, !firstPass, &wholeQuiet);
    // The counters are taken after the pass, so changes that the pass made itself are already
    // included. A frame that was not quiet leaves an empty entry.
    quiet = wholeQuiet ? AnimatorQuietCounters(count) : AnimatorQuietFrame{};
}

bool Animator::SampleMotion(Motion& motion, float time)
{
    if (!motion.IsAnimatorMotion() || !Object::IsDerivedFromClassID(motion.GetClassID(), ClassID_AnimationClip))
        return false;
    AnimationClip& clip = static_cast<AnimationClip&>(motion);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    Avatar* avatar = m_Avatar;
    const AvatarConstant* avatarAsset = avatar != nullptr ? avatar->GetAsset() : nullptr;
    const bool humanAvatar = avatarAsset != nullptr && AvatarIsHuman(*avatarAsset);
    // A clip without muscle data gives a generic avatar nothing to show. A human goes on, because
    // it still gets the reset pose below.
    if (clip.GetMuscleClip() == nullptr && !humanAvatar)
        return false;
    // The previous sample's records are let go only here, in ClearEvaluationData or in the
    // destructor, so its bindings live on between calls.
    ClearSamplingContext();
    AnimatorEvaluationSet& set = m_SamplingSet;
    AnimationBlockAllocator& allocator = m_SamplingAllocator;
    // The asset's own constant is used without the check for required bones that Prepare makes.
    PrepareAvatarData(set, allocator, const_cast<AvatarConstant*>(avatarAsset));
    if (clip.GetMuscleClip() == nullptr)
    {
        // Nothing to sample on a humanoid: it still shows its reset pose, as an empty state would.
        WriteHumanResetPose(set);
        return false;
    }

    // One layer of weight 1, one machine, one state playing the clip, no parameters.
    ValueArrayConstant* parameters = CreateValueArrayConstant(nullptr, 0, allocator);
    ValueArray* defaults = parameters != nullptr ? CreateValueArray(*parameters, allocator) : nullptr;
    // Slot 0 of a controller with a single clip; the list passed to CreateClipBindings below has
    // just that clip at index 0.
    BlendTreeConstant* tree = CreateSingleClipBlendTree(0, allocator);
    const uint32_t nameHash = BindingHash(clip.GetName(), strlen(clip.GetName()));
    StateConstant* state = tree != nullptr ? CreateStateConstant(nullptr, 0, 1.0f, false, false, 0.0f, &tree, 1, nameHash, nameHash, 0,
                                                                 false, allocator)
                                           : nullptr;
    StateMachineConstant* machine = state != nullptr ? CreateStateMachineConstant(&state, 1, 0, nullptr, 0, 1, allocator) : nullptr;
    LayerConstant* layer = CreateLayerConstant(0, 0, allocator);
    // Nothing has to be undone on failure: whatever was made lies in the sampling allocator and
    // goes with the next clear.
    if (machine == nullptr || layer == nullptr || defaults == nullptr)
        return false;
    // Set by hand because the layer would otherwise not be sure to count in full.
    layer->m_DefaultWeight = 1.0f;
    ControllerConstant* controller = CreateControllerConstant(1, &layer, 1, &machine, parameters, defaults, allocator);
    AnimationSetBindings* bindings =
        controller != nullptr ? CreateClipBindings(controller, {PPtr<AnimationClip>(&clip)}, allocator) : nullptr;
    if (bindings == nullptr || !PrepareControllerData(set, allocator, *controller, *bindings))
        return false;

    // The state starts at 0 and moves by time over the clip's length: it lands on the time asked for.
    set.m_Input->m_DeltaTime = time;
    // The same evaluation as in a frame, but on the sampling set: the playing state machines do
    // not move, and neither events nor a root step follow.
    EvaluateStateMachines(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch,
                          set.m_ControllerConstant);
    ::EvaluateController(*set.m_ValueBindings->controllerBindings, *set.m_Input, *set.m_Output, *set.m_AvatarMemory,
                         *set.m_AvatarScratch, *set.m_ClipMemories);
    ControllerScratch* scratch = set.m_AvatarScratch->m_ControllerScratch;
    // The human steps run one after the other here on the calling thread, without the pending
    // flags and without IK messages to scripts.
    if (AvatarIsHuman(*set.m_AvatarConstant))
    {
        EvaluateHumanPoseOutput(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch,
                                set.m_ControllerConstant);
        EvaluateIKPass(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch,
                       set.m_ControllerConstant);
        WriteHumanSkeletonPose(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch);
    }
    // This is the flag that WriteSkeletonPose reads for any set other than the playing one;
    // without it the write would do nothing.
    if (scratch != nullptr)
        scratch->m_WritePassPending = true;
    WriteSkeletonPose(set);
    WriteBoundValues(set);
    return true;
}

void Animator::WriteHumanResetPose(AnimatorEvaluationSet& set)
{
    const AvatarConstant& avatar = *set.m_AvatarConstant;
    AnimatorFrameOutput& output = *set.m_Output;
    AvatarScratch& scratch = *set.m_AvatarScratch;
    // Any missing part makes the retargeting impossible, and then nothing is written at all.
    if (!AvatarIsHuman(avatar) || output.m_HumanPose == nullptr || output.m_SkeletonPose == nullptr ||
        scratch.m_HumanLocalPose == nullptr || scratch.m_HumanGlobalPose == nullptr || scratch.m_HumanWorkPose == nullptr)
        return;
    const Human& human = *avatar.m_Human;
    HumanPose& pose = *output.m_HumanPose;
    // A freshly constructed HumanPose is the reset pose; no clip data goes into it.
    const HumanPose reset;
    pose = reset;
    RetargetTo(human, reset, nullptr, set.m_AvatarMemory->m_AvatarX, pose, *scratch.m_HumanLocalPose, *scratch.m_HumanGlobalPose);
    // The solver works on local and global poses, so the global one is made from the retargeted
    // local one before it runs.
    SkeletonPoseComputeGlobal(*human.m_Skeleton, *scratch.m_HumanLocalPose, *scratch.m_HumanGlobalPose);
    HumanIK(human, pose, *scratch.m_HumanLocalPose, *scratch.m_HumanGlobalPose, *scratch.m_HumanWorkPose);
    WriteHumanSkeletonPose(avatar, *set.m_Input, output, *set.m_AvatarMemory, scratch);
    Transform* root = GetAvatarRoot(set.m_AvatarConstant);
    // The skeleton pose in the output is complete at this point; only the write to transforms
    // needs the hierarchy and the bindings.
    if (!m_HasTransformHierarchy || root == nullptr || set.m_SkeletonBindings == nullptr)
        return;
    WriteSkeletonPoseToTransforms(*set.m_SkeletonBindings, *output.m_SkeletonPose);
    // The transforms were written directly, so their listeners are told afterwards.
    NotifySkeletonTransformsChanged(*root, *set.m_SkeletonBindings, true, 0x7fffffffu);
}

void Animator::Update(float deltaTime)
{
    Animator* self = this;
    // Both passes in one go, for an update by hand. A hidden animator is evaluated but not
    // written, as in the loop.
    UpdateAnimators(&self, 1, deltaTime, true, true);
}

// --- Manager ---

namespace
{
// A setting the quiet frame's counters cannot see: a change ends the split until a frame is quiet again.
template <typename T>
void SetFrameSetting(T& setting, T value)
{
    // Setting the value that already holds must not count as a change, or it would end the
    // splitting for nothing.
    if (setting == value)
        return;
    setting = value;
    Animator::NoteFrameSettingChanged();
}
} // namespace

void SetAnimatorFusedPasses(bool enabled) { SetFrameSetting(s_AnimatorFusedPasses, enabled); }
bool GetAnimatorFusedPasses() { return s_AnimatorFusedPasses; }
void SetAnimatorRootChecksKept(bool enabled) { SetFrameSetting(s_AnimatorRootChecksKept, enabled); }
bool GetAnimatorRootChecksKept() { return s_AnimatorRootChecksKept; }
void SetAnimatorPackedFrames(bool enabled) { SetFrameSetting(s_AnimatorPackedFrames, enabled); }
bool GetAnimatorPackedFrames() { return s_AnimatorPackedFrames; }
// A negative value becomes 0. With 0 the amount of work no longer holds anything back, and only
// the number of animators decides whether a pass goes to workers.
void SetAnimatorWorkOnWorkersFrom(int64_t units) { SetFrameSetting(s_AnimatorWorkOnWorkersFrom, std::max<int64_t>(units, 0)); }
void SetAnimatorFramesSplit(bool enabled) { SetFrameSetting(s_AnimatorFramesSplit, enabled); }
bool GetAnimatorFramesSplit() { return s_AnimatorFramesSplit; }
// At least 1 member per batch, so the scheduler is not asked to cut by zero.
void SetAnimatorSplitBatchMin(int minPerBatch) { s_AnimatorSplitBatchMin = std::max(minPerBatch, 1); }
uint64_t GetAnimatorHooksSplit() { return s_AnimatorHooksSplit; }
void Animator::NoteFrameSettingChanged() { ++s_AnimatorFrameSettings; }
// Atomic because a batch on a worker may drop a packed frame while others do the same.
void Animator::NotePackedFrameDropped() { s_AnimatorPackedDrops.fetch_add(1, std::memory_order_relaxed); }
int64_t GetAnimatorWorkOnWorkersFrom() { return s_AnimatorWorkOnWorkersFrom; }
uint64_t GetAnimatorGroupsOnWorkers() { return s_AnimatorGroupsOnWorkers.load(std::memory_order_relaxed); }

void AnimatorManager::AddAnimator(Animator& animator)
{
    // Counted before the checks: a refused call merely costs the next frame its split, while a
    // missed change would let an outdated quiet frame pass.
    ++s_AnimatorListChanges;
    GameObject* gameObject = animator.GetGameObjectPtr();
    if (!animator.GetEnabled() || gameObject == nullptr || !gameObject->IsActive() || animator.GetRuntimeAnimatorController() == nullptr)
        return;
    // An animator is in one list at most. Adding it again moves it to the end of the list that its
    // physics setting now asks for.
    if (animator.IsInManagerList())
        RemoveAnimator(animator);
    if (animator.GetAnimatePhysics())
    {
        // The animator remembers its own place, so RemoveAnimator needs no search.
        animator.PhysicsListIndex() = int32_t(m_Physics.size());
        m_Physics.push_back(&animator);
    }
    else
    {
        animator.NormalListIndex() = int32_t(m_Normal.size());
        m_Normal.push_back(&animator);
    }
}

void AnimatorManager::RemoveAnimator(Animator& animator)
{
    ++s_AnimatorListChanges;
    auto remove = [](std::vector<Animator*>& list, int32_t& index, bool physics) {
        // An index of -1 means not in this list. RemoveAnimator tries both lists, so one of them
        // usually ends here.
        if (index < 0 || size_t(index) >= list.size())
        {
            index = -1;
            return;
        }
        Animator* moved = list.back();
        // The last entry takes the free place: removing A from A, B, C gives C, B, and C's index
        // becomes 0. The order of the list is not kept.
        list[size_t(index)] = moved;
        (physics ? moved->PhysicsListIndex() : moved->NormalListIndex()) = index;
        // Must come after the moved animator got its index. When the removed animator is itself
        // the last one, both are the same field, and it has to end at -1.
        index = -1;
        list.pop_back();
    };
    remove(m_Normal, animator.NormalListIndex(), false);
    remove(m_Physics, animator.PhysicsListIndex(), true);
}

namespace
{
// The lists may change while scripts run: each pass works on a copy.
void AnimatorRunPass(const std::vector<Animator*>& list, float delta, bool first, bool second, AnimatorQuietFrame* quiet = nullptr)
{
    // With a step of 0, as when the clock stands still or is missing, the pass is skipped as a
    // whole and no root step or notice runs.
    if (list.empty() || delta == 0.0f)
        return;
    AnimatorFrameListsScope scope;
    std::vector<Animator*>& copy = (*scope).pass;
    // Holds plain pointers in a list of this nesting level, which keeps its memory from frame to
    // frame.
    copy.assign(list.begin(), list.end());
    // Only a pass that brings its own quiet entry can be split over workers; the physics passes
    // below bring none.
    if (quiet != nullptr)
        Animator::UpdateAnimatorsOfFrame(copy.data(), copy.size(), delta, first, *quiet);
    else
        Animator::UpdateAnimators(copy.data(), copy.size(), delta, first, second);
}
} // namespace

void AnimatorManager::FixedUpdateFirstPass()
{
    AnimatorRunPass(m_Physics, AnimatorFixedDelta(), true, false);
}
void AnimatorManager::FixedUpdateSecondPass()
{
    AnimatorRunPass(m_Physics, AnimatorFixedDelta(), false, true);
}
void AnimatorManager::UpdateFirstPass()
{
    // Each of the two frame passes has an entry of its own, because they are quiet under different
    // conditions.
    AnimatorRunPass(m_Normal, AnimatorFrameDelta(), true, false, &m_QuietFirst);
}
void AnimatorManager::UpdateSecondPass()
{
    AnimatorRunPass(m_Normal, AnimatorFrameDelta(), false, true, &m_QuietSecond);
}

AnimatorManager* GetAnimatorManagerPtr()
{
    return s_AnimatorManager;
}

void InitializeAnimatorManager()
{
    // A second call keeps the existing manager together with the animators registered in it.
    if (s_AnimatorManager != nullptr)
        return;
    s_AnimatorManager = new AnimatorManager();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // The loop calls the begin hooks for the first pass and the end hooks for the second, so
    // whatever runs between the two already sees the root motion of this frame.
    hooks.animatorFixedBegin = &AnimatorHook<&AnimatorManager::FixedUpdateFirstPass>;
    hooks.animatorFixedEnd = &AnimatorHook<&AnimatorManager::FixedUpdateSecondPass>;
    hooks.animatorFrameBegin = &AnimatorHook<&AnimatorManager::UpdateFirstPass>;
    hooks.animatorFrameEnd = &AnimatorHook<&AnimatorManager::UpdateSecondPass>;
}

void CleanupAnimatorManager()
{
    if (s_AnimatorManager == nullptr)
        return;
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // Taken out before the manager goes, so the loop cannot enter a pass on a manager that is
    // being deleted.
    hooks.animatorFixedBegin = hooks.animatorFixedEnd = hooks.animatorFrameBegin = hooks.animatorFrameEnd = nullptr;
    // The animators may live longer than the manager. With their indices at -1 they count as
    // unlisted and can be added to a new manager later.
    for (Animator* animator : s_AnimatorManager->GetNormalList())
        animator->NormalListIndex() = -1;
    for (Animator* animator : s_AnimatorManager->GetPhysicsList())
        animator->PhysicsListIndex() = -1;
    delete s_AnimatorManager;
    s_AnimatorManager = nullptr;
}
