#pragma once
// The component that plays a controller on its game object, optionally through an avatar: it borrows
// the controller's and the avatar's constants, keeps its own state, scratch and bindings in one
// evaluation set, and is driven by the AnimatorManager from the player loop in two passes (state
// machines, events and root motion first; poses, IK and writing second), the heavy work on the job
// scheduler's workers.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimatorBindingSets.h"
#include "Runtime/Animation/AnimatorRecorder.h"
#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/ControllerEvaluation.h"
#include "Runtime/Animation/Core/ControllerRecords.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"

class AnimationClip;
class Avatar;
class Motion;
class Renderer;
class RuntimeAnimatorController;
class Transform;
struct AnimationSetBindings;

// What the state and clip queries report; zero-filled when a query fails.
struct AnimatorStateInfo
{
    int32_t nameHash = 0;
    int32_t pathHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    int32_t tagHash = 0;
    int32_t loop = 0;
};
struct AnimatorTransitionInfo
{
    int32_t nameHash = 0;
    int32_t userNameHash = 0;
    float normalizedTime = 0.0f;
};
struct AnimatorClipInfo
{
    int32_t clipInstanceID = 0;
    float weight = 0.0f;
};

// The counters a frame hook was wholly quiet at (every animator ready, on its packed frame, its
// events absent, its root step and final notice its own alone): while none has moved, the next
// hook over the same list takes the same quiet path for every animator.
struct AnimatorQuietFrame
{
    bool valid = false;
    size_t count = 0;
    uint64_t structureStamp = 0;
    uint64_t eventsGeneration = 0;
    uint64_t unregistered = 0;
    uint64_t listChanges = 0;
    uint64_t packedDrops = 0;
    uint64_t settings = 0;
};

class Animator : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(Animator, Behaviour)
    KAVRA_DECLARE_SERIALIZE(Animator)

public:
    enum CullingMode
    {
        kCullAlwaysAnimate = 0,
        kCullBasedOnRenderers = 1,
    };
    enum RecorderMode
    {
        kRecorderNone = 0,
        kRecorderPlayback = 1,
        kRecorderRecord = 2,
    };

    Animator(MemoryLabel label, ObjectCreationMode mode);
    ~Animator() override;

    // Message handlers, renames, the manager and its hooks.
    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int32_t mode) override;
    void Reset() override;
    void Deactivate(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // The root follows the transform when something else moves it (bits 0 position, 1 rotation, 3 scale).
    virtual void OnTransformChanged(int32_t mask);

    // Builds the evaluation set; true when the animator is initialised afterwards.
    bool Prepare();
    int32_t EstimateWorkUnits() const;
    void ClearEvaluationData();
    void UpdateManagerRegistration();
    bool IsInitialized() const { return m_Set.m_AvatarMemory != nullptr && m_Set.m_ControllerMemory != nullptr; }
    bool IsInitializedPrepared();

    // Both passes on this animator alone (a delta of 0 still evaluates).
    using Super::Update;
    void Update(float deltaTime);
    // One motion at one time onto the objects; whether the motion was handled.
    bool SampleMotion(Motion& motion, float time);
    // The manager's passes over a list of animators.
    // wholeQuiet, when given, says whether the hook was wholly quiet (see AnimatorQuietFrame).
    static void UpdateAnimators(Animator* const* animators, size_t count, float deltaTime, bool firstPass, bool secondPass,
                                bool* wholeQuiet = nullptr);
    // One of the manager's frame hooks (the first or the second pass) over its list: split into
    // batches over the named job workers when the counters say the frame is as quiet as the one
    // `quiet` holds, inline through UpdateAnimators otherwise (which then notes whether it was).
    static void UpdateAnimatorsOfFrame(Animator* const* animators, size_t count, float deltaTime, bool firstPass,
                                       AnimatorQuietFrame& quiet);
    // A setting the quiet frame's counters would not see otherwise changed (events, recording,
    // the passes' switches).
    static void NoteFrameSettingChanged();
    static void NotePackedFrameDropped();

    // Culling.
    void RebuildCullingState();
    void ClearRenderers();
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    const std::vector<Renderer*>& GetContainedRenderers() const { return m_ContainedRenderers; }

    // References and plain properties.
    Avatar* GetAvatar() const;
    void SetAvatar(Avatar* avatar);
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode);
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool keep);
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool GetLogWarnings() const { return m_LogWarnings; }
    void SetLogWarnings(bool log) { m_LogWarnings = log; }
    bool GetFireEvents() const { return m_FireEvents; }
    void SetFireEvents(bool fire)
    {
        if (m_FireEvents != fire)
            NoteFrameSettingChanged();
        m_FireEvents = fire;
    }
    bool IsInManagerList() const { return m_NormalListIndex != -1 || m_PhysicsListIndex != -1; }

    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Quaternionf& GetDeltaRotation() const { return m_DeltaRotation; }
    const Vector3f& GetPivotPosition() const { return m_PivotPosition; }
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    Vector3f GetRootPosition() const;
    void SetRootPosition(const Vector3f& position);
    Quaternionf GetRootRotation() const;
    void SetRootRotation(const Quaternionf& rotation);
    Vector3f GetAvatarScale() const;
    void SetAvatarScale(const Vector3f& scale);
    Vector3f GetBodyPosition() const;
    void SetBodyPosition(const Vector3f& position);
    Quaternionf GetBodyRotation() const;
    void SetBodyRotation(const Quaternionf& rotation);
    float GetGravityWeight() const;
    float GetPivotWeight() const;
    float GetFeetPivotActive() const;
    void SetFeetPivotActive(float value);
    bool GetStabilizeFeet() const;
    void SetStabilizeFeet(bool stabilize);
    bool GetLayersAffectMassCenter() const;
    void SetLayersAffectMassCenter(bool affect);

    // Target matching: the body point (targetIndex 0 root, 1 body, 2..5 IK goals) is carried onto
    // the position and rotation between the two normalized times of layer 0's current state.
    void MatchTarget(const Vector3f& position, const Quaternionf& rotation, int32_t targetIndex, const Vector3f& positionWeight,
                     float rotationWeight, float startNormalizedTime, float targetNormalizedTime);
    void InterruptMatchTarget(bool completeMatch);
    // Matching in progress (the start time is set); IsMatchingTargetOfCurrentState also asks for the matched state.
    bool IsMatchingTarget() const { return m_MatchStartTime >= 0.0f; }

    // Parameters by name hash. Each returns a ParameterResult; readers write 0 on failure.
    enum ParameterResult
    {
        kParameterDone = 0,
        kParameterTypeMismatch = 1,
        kParameterDoesNotExist = 2,
        kParameterNotInitialized = 3,
        kParameterControlledByCurve = 4,
        kParameterInPlayback = 5,
    };
    int32_t SetFloat(int32_t id, float value);
    int32_t GetFloat(int32_t id, float& value);
    int32_t SetInteger(int32_t id, int32_t value);
    int32_t GetInteger(int32_t id, int32_t& value);
    int32_t SetBool(int32_t id, bool value);
    int32_t GetBool(int32_t id, bool& value);
    int32_t SetTrigger(int32_t id) { return SetBool(id, true); }
    int32_t ResetTrigger(int32_t id) { return SetBool(id, false); }
    int32_t IsParameterControlledByCurve(int32_t id);
    bool HasParameter(int32_t id);
    int32_t SetFloatDamped(int32_t id, float target, float dampTime, float deltaTime);
    // The warning of a non-zero result (gated by logWarnings); name is the parameter's name or "Hash <id>".
    void ReportParameterResult(int32_t code, const char* name) const;

    // Layers and states; the layer queries log "Invalid Layer Index" for a layer out of range.
    int32_t GetLayerCount() const;
    std::string GetLayerName(int32_t layer);
    float GetLayerWeight(int32_t layer);
    void SetLayerWeight(int32_t layer, float weight);
    bool IsInTransition(int32_t layer);
    bool GetAnimatorStateInfo(int32_t layer, bool current, AnimatorStateInfo& info);
    bool GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfo& info);
    void GetAnimationClipState(int32_t layer, bool current, std::vector<AnimatorClipInfo>& clips);
    std::string GetStatePathName(int32_t layer, bool current);
    // Layer -1 finds the first layer holding the state; a time of minus infinity keeps a state already playing.
    void GotoState(int32_t layer, int32_t stateHash, float normalizedTime, float transitionDuration, float transitionTime);

    // IK goals 0..3 and look-at in the body pose of the evaluation output.
    Vector3f GetIKPosition(int32_t goal) const;
    void SetIKPosition(int32_t goal, const Vector3f& position);
    Quaternionf GetIKRotation(int32_t goal) const;
    void SetIKRotation(int32_t goal, const Quaternionf& rotation);
    float GetIKPositionWeight(int32_t goal) const;
    void SetIKPositionWeight(int32_t goal, float weight);
    float GetIKRotationWeight(int32_t goal) const;
    void SetIKRotationWeight(int32_t goal, float weight);
    void SetLookAtPosition(const Vector3f& position);
    void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight);
    Vector3f GetLookAtPosition() const;
    // (clamp, body, head, eyes) as stored.
    void GetLookAtWeight(float out[4]) const;

    void SetTarget(int32_t targetIndex, float targetNormalizedTime);
    bool IsMatchingTargetOfCurrentState();
    float GetMatchStartTime() const { return m_MatchStartTime; }
    Quaternionf GetTargetRotationForScript() const;

    // Avatar values and bones.
    bool IsHuman() const;
    bool HasRootMotion() const;
    float GetHumanScale() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;
    bool IsOptimizable() const;
    Transform* GetBoneTransform(int32_t humanBoneId);
    bool IsBoneTransform(Transform* transform) const;

    // The evaluation set for the recorder, skinning and the script bindings.
    const AvatarConstant* GetAvatarConstant();
    const SkeletonPose* GetSkeletonPoseOutput() const;
    AnimatorEvaluationSet& GetEvaluationSet() { return m_Set; }
    // Whether this frame's evaluation went through the packed frame.
    bool TookPackedFrame() const { return m_PackedFresh; }
    ControllerMemory* GetControllerMemory() const { return m_Set.m_ControllerMemory; }
    int32_t GetWorkUnits() const { return m_WorkUnits; }
    Transform* GetAvatarRoot();
    void LogWarning(const char* message) const;
    std::string GetMemoryInfoString() const;

    // Recording of the evaluation state frame by frame, and its playback at any time within the
    // record (forwards, or backwards by recording with a negative speed).
    void StartRecording(int32_t frameCount);
    void StopRecording();
    void StartPlayback();
    void StopPlayback();
    float GetPlaybackTime() const;
    void SetPlaybackTime(float time);
    float GetRecorderStartTime() const { return m_Recorder.GetFirstFrameTime(); }
    float GetRecorderStopTime() const { return m_Recorder.GetLastFrameTime(); }
    int32_t GetRecorderMode() const { return m_RecorderMode; }
    bool IsRewinding() const { return m_RecorderMode == kRecorderRecord && m_Speed < 0.0f; }
    bool IsPlayingBack() const { return m_RecorderMode == kRecorderPlayback || IsRewinding(); }
    // Restores the recorded frame for the time; the next evaluation advances from it to the time.
    void PlaybackRecordedFrame(float time);
    // The runtime memory as one blob (once); its size, 0 while it is still separate records.
    bool MakeMemoryBlob();
    size_t GetMemoryBlobSize() const { return m_MemoryBlobSize; }
    const AnimatorRecorder& GetRecorder() const { return m_Recorder; }

    // Manager list positions (the manager keeps them).
    int32_t& NormalListIndex() { return m_NormalListIndex; }
    int32_t& PhysicsListIndex() { return m_PhysicsListIndex; }

private:
    friend struct AnimatorJobs;
    bool IsHumanAvatar() const;
    bool DrivesRoot() const;
    // Either half into the main set or the sampling set.
    void PrepareAvatarData(AnimatorEvaluationSet& set, AnimationAllocator& allocator, AvatarConstant* constant);
    bool PrepareControllerData(AnimatorEvaluationSet& set, AnimationAllocator& allocator, const ControllerConstant& controller,
                               const AnimationSetBindings& bindings);
    Transform* GetAvatarRoot(const AvatarConstant* constant);
    void WriteSkeletonPose(AnimatorEvaluationSet& set);
    void WriteHumanResetPose(AnimatorEvaluationSet& set);
    void WriteBoundValues(AnimatorEvaluationSet& set);
    void ReleaseBindings();
    void ReleaseMemoryBlob();
    void RecordFrame(float deltaTime);
    void ClearSamplingContext();
    void CollectRenderers(Transform& transform);
    static void OnRendererEvent(void* userData, Object* sender, int32_t kind);
    void EvaluateController();
    // Off the packed path with the set gone or going (nothing is written back).
    void DropPackedFrame()
    {
        if (m_Packed.Active())
            NotePackedFrameDropped();
        m_Packed.Drop();
        m_PackedFresh = false;
        m_PackedWritesMade = false;
    }
    // Off the packed path with the set kept: the output values brought up to date first.
    void LeavePackedFrame()
    {
        if (m_Packed.Active())
            FlushLoneClipFrame(m_Packed);
        DropPackedFrame();
    }
    bool WritePackedFrame();
    void UpdateTargetMatching(bool complete);
    void FireAnimationEvents();
    bool EventsKnownAbsent() const;
    void ApplyRootMotion();
    bool ApplyRootMotionQuietly();
    Transform* OwnTransform(GameObject* gameObject) const;
    bool RootMotionLeavesRootInPlace(GameObject& gameObject, Transform& own, const AvatarRuntimeMemory& memory) const;
    bool RootHeardByNoOneElse(GameObject& gameObject, Transform& own) const;
    bool SubtreeHeardOnlyByThis(GameObject& gameObject, Transform& root) const;
    bool NotifyOwnSubtreeDirectly(Transform& root, const GenericBindingSet& values, const TransformBindingSet& skeleton);
    void WriteSkeletonPose();
    void FinishWrite(float deltaTime);
    bool FinishWriteQuietly(float deltaTime);
    bool AnyRendererVisible() const;
    bool InPlaybackForParameters() const;
    int32_t FindParameter(int32_t id, uint32_t& type, uint32_t& slot, int32_t& index) const;
    int32_t WriteParameter(int32_t id, uint32_t kindA, uint32_t kindB, const void* value);
    int32_t ReadParameter(int32_t id, uint32_t kindA, uint32_t kindB, void* value);
    struct LayerMachine;
    bool GetLayerMachine(int32_t layer, LayerMachine& out) const;

    // What the frame passes' walks read of every animator, next to the game object the base class
    // holds and followed by the set's pointers and the event check's counts: a walk then touches
    // two or three neighbouring lines of each animator instead of five or six spread over it.
    float m_Speed = 1.0f;
    // The evaluation's weight in the frame's work (the passes hand work to the workers only beyond
    // a measured amount), set when the set is built.
    int32_t m_WorkUnits = 0;
    int32_t m_RecorderMode = kRecorderNone;
    bool m_Visible = false;
    bool m_FireEvents = true;
    bool m_ApplyRootMotion = true;
    bool m_HasTransformHierarchy = true;
    // The main set's final write is due (the sampling set keeps its flag in its controller scratch):
    // here the visible walk sets it without a read of the scratch. False whenever the set is made.
    bool m_WritePassPending = false;
    AnimatorEvaluationSet m_Set;
    // Bindings of the set and the controller's clip per slot, taken when the set was built.
    AnimationSetBindings* m_ClipBindings = nullptr;
    std::vector<int32_t> m_SlotClipIDs;
    // The slots' clips as last found, kept while no object has left the instance-ID map since
    // (the event pass asks each frame; an entry not found then is looked up again).
    std::vector<AnimationClip*> m_SlotClips;
    uint64_t m_SlotClipsFoundAt = ~uint64_t(0);
    // Every slot's clip found and none with events, as of these clip-event and unregister counts:
    // the event pass then skips the frame's clip records, which a worker has just written.
    uint64_t m_SlotClipsEventFreeAt = ~uint64_t(0);
    uint64_t m_SlotClipsEventFreeFoundAt = ~uint64_t(0);
    // The root checks that depend only on the hierarchy and the component lists (parent, who else
    // hears the move or the change), as of the structure stamp they were made at (0: never): the
    // root step's for its root and the direct notice's for its root.
    mutable uint64_t m_RootAloneAt = 0;
    mutable const Transform* m_RootAloneOf = nullptr;
    mutable bool m_RootAlone = false;
    mutable uint64_t m_NoticeAloneAt = 0;
    mutable const Transform* m_NoticeAloneOf = nullptr;
    mutable bool m_NoticeAlone = false;
    // The packed frame of a steady one-clip character (see LoneClipFrame), made by a full evaluation
    // and dropped by anything that could leave that case: a goto, a recorded frame played back, the
    // set cleared or its memory moved. Fresh while this frame's evaluation went through it.
    LoneClipFrame m_Packed;
    bool m_PackedFresh = false;
    // The packed frame's final write (its values, or the defaults' slots for values without a
    // curve), as of the structure stamp it was made at: a bound transform destroyed moves it.
    bool m_PackedWritesMade = false;
    uint32_t m_PackedWriteCount = 0;
    uint64_t m_PackedWritesAt = 0;
    TransformValueWrite m_PackedWrites[LoneClipFrame::kMaxValues];
    int32_t m_NormalListIndex = -1;
    int32_t m_PhysicsListIndex = -1;
    int32_t m_CullingMode = kCullAlwaysAnimate;
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    // The set's records in one block of the animator's own (a light character's all fit), so a
    // character's frame touches a few neighbouring lines rather than a block per record.
    AnimationArenaAllocator m_Allocator{kMemAnimation, 16384};
    Transform* m_AvatarRoot = nullptr;
    // Sampling of one motion: its own blocks and set.
    AnimationBlockAllocator m_SamplingAllocator{262144};
    AnimatorEvaluationSet m_SamplingSet;
    Vector3f m_DeltaPosition = Vector3f::zero;
    Quaternionf m_DeltaRotation = Quaternionf::identity();
    Vector3f m_PivotPosition = Vector3f::zero;
    Vector3f m_TargetPosition = Vector3f::zero;
    Quaternionf m_TargetRotation = Quaternionf::identity();
    float m_MatchStartTime = -1.0f;
    int32_t m_MatchedState = -1;
    Vector3f m_MatchPosition = Vector3f::zero;
    Quaternionf m_MatchRotation = Quaternionf::identity();
    Vector3f m_MatchPositionWeight = Vector3f(1.0f, 1.0f, 1.0f);
    float m_MatchRotationWeight = 0.0f;
    bool m_CompleteMatch = false;
    bool m_AnimatePhysics = false;
    bool m_LogWarnings = true;
    std::vector<Renderer*> m_ContainedRenderers;
    UserListNode m_AvatarUserNode;
    UserListNode m_ControllerUserNode;
    float m_PlaybackDelta = 0.0f;
    float m_PlaybackTime = 0.0f;
    size_t m_MemoryBlobSize = 0;
    AnimatorRecorder m_Recorder{kMemAnimation};
};

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", 0x800000);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics", 0x800000);
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", 0x800000);
}

// The first required body bone (0..23) a human avatar constant has no node for; -1 when it is not
// human or has them all.
int32_t MissingRequiredHumanBone(const AvatarConstant& avatar);

// The manager of every Animator: the frame list and the animate-physics list.
class AnimatorManager
{
public:
    virtual ~AnimatorManager() = default;
    virtual void FixedUpdateFirstPass();
    virtual void FixedUpdateSecondPass();
    virtual void UpdateFirstPass();
    virtual void UpdateSecondPass();

    void AddAnimator(Animator& animator);
    void RemoveAnimator(Animator& animator);
    const std::vector<Animator*>& GetNormalList() const { return m_Normal; }
    const std::vector<Animator*>& GetPhysicsList() const { return m_Physics; }

private:
    std::vector<Animator*> m_Normal;
    std::vector<Animator*> m_Physics;
    AnimatorQuietFrame m_QuietFirst;
    AnimatorQuietFrame m_QuietSecond;
};

// The frame passes run on the calling thread alone while their animators' work units sum to less
// than this (about 1 ms of work on one thread); the workers take them from there. Measured: 1,000
// characters of 7 animated floats (9,000 units, 0.5 ms) cost twice the CPU on three workers for no
// less wall time.
constexpr int64_t kAnimatorDefaultWorkOnWorkersFrom = 16 * 1024;
void SetAnimatorWorkOnWorkersFrom(int64_t units);
int64_t GetAnimatorWorkOnWorkersFrom();
// How many of the passes' groups have gone to the workers since start.
uint64_t GetAnimatorGroupsOnWorkers();
// Whether a pass run on the calling thread finishes each animator whose events and root step (or
// final notice) run no script right after its evaluation (or write), while its records are still
// in cache, instead of in a second walk over all of them. On by default; off to compare.
void SetAnimatorFusedPasses(bool enabled);
bool GetAnimatorFusedPasses();
// Whether a steady one-clip character's frame goes through its packed record (on by default; tests
// turn it off to compare against the general passes).
void SetAnimatorPackedFrames(bool enabled);
bool GetAnimatorPackedFrames();
// Whether the root checks that depend only on the hierarchy and component lists are kept while the
// structure stamp stands (true by default; false makes them every frame, for comparison).
void SetAnimatorRootChecksKept(bool enabled);
bool GetAnimatorRootChecksKept();
// Whether the manager's frame hooks split a quiet frame's animators over the job workers, a batch
// of at least `minPerBatch` animators for each named worker and one for the calling thread (off
// keeps every frame inline, as the comparison tests' other row does). On by default: 1,000 light
// characters in two batches of 500 cost the calling thread under half the frame and all threads
// less than the inline frame, on four processors or without a pin (the worker awake between the
// hooks), for about half the wall time; below two batches' worth the frame stays inline.
void SetAnimatorFramesSplit(bool enabled);
bool GetAnimatorFramesSplit();
constexpr int kAnimatorDefaultSplitBatchMin = 500;
void SetAnimatorSplitBatchMin(int minPerBatch);
// How many frame hooks have run split since start.
uint64_t GetAnimatorHooksSplit();

// Null outside the Animator class's initialisation and cleanup.
AnimatorManager* GetAnimatorManagerPtr();
void InitializeAnimatorManager();
void CleanupAnimatorManager();
