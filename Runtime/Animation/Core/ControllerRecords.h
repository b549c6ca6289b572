#pragma once
// A controller and an avatar as the evaluation reads them, and every record one Animator keeps
// from update to update: its frame input and output, avatar memory and scratch, controller memory
// and scratch, clip slots and clip memories. Each record has a create routine taking the allocator
// last and a destroy routine that accepts null and frees sub-arrays before the record.
#include "Runtime/Animation/Core/AnimationAllocator.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/ClipMuscleConstant.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/HumanPoseMask.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Animation/Core/OffsetPtr.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/ValueArray.h"

#include <cstdint>

constexpr uint32_t kNoStateMachine = 0xFFFFFFFFu;

enum LayerBlendingMode : int32_t
{
    kLayerBlendingOverride = 0,
    kLayerBlendingAdditive = 1,
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = kNoStateMachine;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask = {0u, 0u};
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = kLayerBlendingOverride;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
};

struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;
};

// Humanoid: a human with a skeleton. Bone root motion: a root-motion bone index.
bool AvatarIsHuman(const AvatarConstant& avatar);
bool AvatarHasRootMotionBone(const AvatarConstant& avatar);
// Either of the two: the avatar produces a MotionOutput.
bool AvatarHasRootMotion(const AvatarConstant& avatar);

struct AnimatorFrameInput
{
    StateGotoRequest* m_GotoStateArray = nullptr;
    float m_DeltaTime = 0.0f;
    int32_t m_TargetIndex = -1;
    float m_TargetNormalizedTime = 1.0f;
    float m_FeetPivotActive = 1.0f;
    bool m_StabilizeFeet = false;
    bool m_LayersAffectMassCenter = false;
};

struct AnimatorFrameOutput
{
    ValueArray* m_Values = nullptr;
    SkeletonPose* m_SkeletonPose = nullptr;
    MotionOutput* m_Motion = nullptr;
    HumanPose* m_MassCenterHumanPose = nullptr;
    HumanPose* m_HumanPose = nullptr;
};

struct ControllerMemory;
struct ControllerScratch;

struct alignas(16) AvatarRuntimeMemory
{
    OffsetPtr<ControllerMemory> m_ControllerMemory;
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
};

struct alignas(16) AvatarScratch
{
    SkeletonPose* m_HumanLocalPose = nullptr;
    SkeletonPose* m_HumanGlobalPose = nullptr;
    SkeletonPose* m_HumanWorkPose = nullptr;
    SkeletonPose* m_RootMotionLocalPose = nullptr;
    SkeletonPose* m_RootMotionGlobalPose = nullptr;
    HumanPose* m_HumanPose = nullptr;
    ControllerScratch* m_ControllerScratch = nullptr;
    xform m_NextAvatarX;
    float m_LeftFootSpeed = 0.0f;
    float m_LeftFootAngularSpeed = 0.0f;
    float m_RightFootSpeed = 0.0f;
    float m_RightFootAngularSpeed = 0.0f;
    bool m_AnyIKOnFeet = false;
};

// A frozen copy of a layer's result, faded out while an interrupted transition runs.
struct BlendingState
{
    OffsetPtr<ValueArray> m_DynamicValuesBlending;
    OffsetPtr<ValueArrayMask> m_DynamicValuesBlendingMask;
    OffsetPtr<MotionOutput> m_MotionBlending;
    OffsetPtr<HumanPose> m_HumanPoseBlending;
    float m_BlendFactor = 0.0f;
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<BlendingState> m_InteruptedTransitionsBlendingStateArray;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
};

struct ClipInfo
{
    int32_t m_ClipID = -1;
    int32_t m_LayerIndex = -1;
    float m_Weight = 0.0f;
    float m_PreviousTime = 0.0f; // seconds, at the state's previous normalized time
    float m_Time = 0.0f;         // seconds, at its current normalized time
    bool m_Reverse = false;
};

struct ClipMotionArgs
{
    float m_StateTime = 0.0f;
    float m_PreviousStateTime = 0.0f;
    int32_t m_TargetIndex = 0;
    float m_TargetNormalizedTime = 1.0f;
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

struct MotionBlendScratch
{
    ValueArray** m_Values = nullptr;
    MotionOutput** m_Motions = nullptr;
    HumanPose** m_HumanPoses = nullptr;
    float* m_Weights = nullptr;
    uint32_t m_Count = 0;
};

struct ControllerScratch
{
    StateMachineWorkspace** m_StateMachineWorkspaces = nullptr;
    StateMachineOutput** m_StateMachineOutputs = nullptr;
    uint32_t m_StateMachineCount = 0;
    float* m_MotionSetWeights = nullptr;
    MotionBlendScratch* m_MotionSlots = nullptr;
    OffsetPtr<ValueArray> m_LayerValues;
    OffsetPtr<MotionOutput> m_LayerMotion;
    OffsetPtr<HumanPose> m_LayerHumanPose;
    uint32_t m_ClipInfoCount = 0;
    ClipInfo* m_ClipInfos = nullptr;
    uint32_t m_ClipInfoCapacity = 0; // layers x motion slots
    ValueArray* m_BlendValues0 = nullptr;
    ValueArray* m_BlendValues1 = nullptr;
    ValueArrayMask* m_BlendMask0 = nullptr;
    ValueArrayMask* m_BlendMask1 = nullptr;
    ValueArrayMask* m_UntouchedMask = nullptr;
    bool m_IKPassPending = false;
    bool m_WritePassPending = false;
};

// Value kinds of a slot's curve-index arrays, in their order.
enum LayerClipSlotKind : uint32_t
{
    kSlotPositions = 0,
    kSlotQuaternions = 1,
    kSlotScales = 2,
    kSlotFloats = 3,
    kSlotIntegers = 4,
    kSlotKindCount = 5,
};
constexpr uint16_t kNoClipCurve = 0xFFFFu;

// One leaf clip of a layer, and which of its curves drives each animated value.
struct LayerClipSlot
{
    const ClipMuscleConstant* m_Clip = nullptr;
    int32_t m_ClipID = -1;
    uint32_t m_CurveCount = 0;
    uint16_t* m_CurveIndices[kSlotKindCount] = {};
    int32_t* m_IntegerTable = nullptr;
    uint32_t m_IntegerTableCount = 0; // entries of the table; curve values at or past it change nothing
};

// The curve index of entry i of a kind (width floats), or -1 when the clip has none or it would
// read past the clip's curves.
inline int32_t SlotCurve(const LayerClipSlot& slot, uint32_t kind, uint32_t i, uint32_t width)
{
    const uint16_t* indices = slot.m_CurveIndices[kind];
    if (indices == nullptr || indices[i] == kNoClipCurve)
        return -1;
    const uint32_t c = indices[i];
    return c + width <= slot.m_CurveCount ? static_cast<int32_t>(c) : -1;
}

struct LayerClipSet
{
    uint32_t m_MotionSlotCount = 0;
    uint32_t m_LayerCount = 0;
    uint32_t* m_ClipCounts = nullptr;
    LayerClipSlot** m_Clips = nullptr;
    uint32_t m_ParameterCount = 0;
    int32_t* m_ParameterValueIndex = nullptr;
    ValueArrayConstant* m_AnimatedValues = nullptr;
    ValueArrayMask** m_LayerMasks = nullptr;
    // Layer 0's mask passes every int, float, position, quaternion and scale value (or there is none).
    bool m_FirstLayerMaskPassesAll = false;
    int32_t m_ValueIndex0 = -1;
    int32_t m_IntegerTableStride = -1;
};

struct LayerClipMemories
{
    uint32_t m_LayerCount = 0;
    uint32_t* m_ClipCounts = nullptr;
    ClipMemory*** m_Memories = nullptr;
    ClipOutput* m_Output = nullptr;
};

// Per avatar-skeleton node, its position, rotation and scale value slots (-1: none).
struct SkeletonValueTriple
{
    int32_t m_PositionIndex = -1;
    int32_t m_RotationIndex = -1;
    int32_t m_ScaleIndex = -1;
};

// What the evaluation reads of an Animator's value bindings; the binding set above fills it.
struct ControllerBindings
{
    const ValueArrayConstant* m_Values = nullptr; // the animated values
    const ValueArray* m_DefaultValues = nullptr;
    const SkeletonValueTriple* m_SkeletonTQSMap = nullptr; // one per avatar-skeleton node, or null
    const bool* m_LayerRootMotionBone = nullptr;           // per layer: it drives the root-motion bone
    const AvatarConstant* m_Avatar = nullptr;
    const ControllerConstant* m_Controller = nullptr;
    const LayerClipSet* m_ClipSet = nullptr;
};

// The value and skeleton binding sets live with the animation library above.
struct GenericBindingSet;
struct TransformBindingSet;

struct AnimatorEvaluationSet
{
    AvatarConstant* m_AvatarConstant = nullptr;
    AnimatorFrameInput* m_Input = nullptr;
    AnimatorFrameOutput* m_Output = nullptr;
    AvatarRuntimeMemory* m_AvatarMemory = nullptr;
    AvatarScratch* m_AvatarScratch = nullptr;
    const ControllerConstant* m_ControllerConstant = nullptr;
    ControllerMemory* m_ControllerMemory = nullptr;
    LayerClipMemories* m_ClipMemories = nullptr;
    GenericBindingSet* m_ValueBindings = nullptr;
    TransformBindingSet* m_SkeletonBindings = nullptr;
    bool m_OwnsAvatarConstant = false;
};

ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant* const* layers, uint32_t stateMachineCount,
                                             StateMachineConstant* const* stateMachines, ValueArrayConstant* values,
                                             ValueArray* defaultValues, AnimationAllocator& allocator);
void DestroyControllerConstant(ControllerConstant* controller, AnimationAllocator& allocator);
// Checks a constant read from a file before anything uses it: its layers, masks, parameters and
// state machines (each through ValidateStateMachine) are present, every layer names a machine and
// one of its motion sets, every machine is played by a layer from its first motion set, and every
// motion set's leaves lie inside its layer's clip slots. A failing constant is reported as an
// error naming the object and must not be used.
bool ValidateControllerConstant(const ControllerConstant& controller, const char* objectName, int32_t instanceID);
// The binding slot 0 and default weight 0 are set too, so the memory built from it has a defined weight.
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, AnimationAllocator& allocator);
void DestroyLayerConstant(LayerConstant* layer, AnimationAllocator& allocator);

AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, AnimationAllocator& allocator);
void DestroyAvatarConstant(AvatarConstant* avatar, AnimationAllocator& allocator);

AnimatorFrameInput* CreateAnimatorFrameInput(const AvatarConstant* avatar, AnimationAllocator& allocator);
void DestroyAnimatorFrameInput(AnimatorFrameInput* input, AnimationAllocator& allocator);
AvatarRuntimeMemory* CreateAvatarRuntimeMemory(const AvatarConstant* avatar, AnimationAllocator& allocator);
AnimatorFrameOutput* CreateAnimatorFrameOutput(const AvatarConstant& avatar, bool hasTransformHierarchy,
                                               AnimationAllocator& allocator);
void DestroyAnimatorFrameOutput(AnimatorFrameOutput* output, AnimationAllocator& allocator);
AvatarScratch* CreateAvatarScratch(const AvatarConstant& avatar, AnimationAllocator& allocator);
void DestroyAvatarScratch(AvatarScratch* scratch, AnimationAllocator& allocator);

ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         const ValueArrayConstant& animatedValues, AnimationAllocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, AnimationAllocator& allocator);
ControllerScratch* CreateControllerScratch(const ControllerConstant& controller, const AvatarConstant& avatar,
                                           const LayerClipSet& clipSet, const ValueArrayConstant& animatedValues,
                                           AnimationAllocator& allocator);
void DestroyControllerScratch(ControllerScratch* scratch, AnimationAllocator& allocator);
// Slot arrays only; the caller fills the slots' records.
MotionBlendScratch* CreateMotionBlendScratch(uint32_t slotCount, bool rootMotion, bool humanoid, AnimationAllocator& allocator);
void DestroyMotionBlendScratch(MotionBlendScratch* scratch, AnimationAllocator& allocator);

LayerClipSet* CreateLayerClipSet(const ControllerConstant& controller, AnimationAllocator& allocator);
void DestroyLayerClipSet(LayerClipSet* clipSet, AnimationAllocator& allocator);
LayerClipMemories* CreateLayerClipMemories(const LayerClipSet& clipSet, bool useSlotCurveCount, AnimationAllocator& allocator);
void DestroyLayerClipMemories(LayerClipMemories* memories, AnimationAllocator& allocator);

ClipMotionArgs* CreateClipMotionArgs(const AvatarConstant* avatar, AnimationAllocator& allocator);
// Each leaf's clip length (stop - start, 0 for an empty slot) into its state's blend-tree memory.
void StoreLeafDurations(const ControllerConstant& controller, const LayerClipSet& clipSet, ControllerMemory& memory);

// The whole set in the Animator's order: avatar part (an empty avatar is built and owned when none is
// given), the avatar X from the Animator transform, then the controller part when a controller and
// its clip set are given. Binding records are the caller's: it sets them before the controller part.
void CreateAvatarEvaluationSet(AnimatorEvaluationSet& set, AvatarConstant* avatar, bool hasTransformHierarchy,
                               const xform& animatorLocalX, AnimationAllocator& allocator);
void CreateControllerEvaluationSet(AnimatorEvaluationSet& set, const ControllerConstant& controller,
                                   const LayerClipSet& clipSet, AnimationAllocator& allocator);
// The same over the values the binding set kept (a leading part of the clip set's values when
// constant transform values were dropped); useSlotCurveCount lets the clip memories skip the
// constant curves past each slot's curve count.
void CreateControllerEvaluationSet(AnimatorEvaluationSet& set, const ControllerConstant& controller,
                                   const LayerClipSet& clipSet, const ValueArrayConstant& animatedValues,
                                   bool useSlotCurveCount, AnimationAllocator& allocator);
// Destroys in the Animator's clean-up order; the binding records sit between the controller memory
// and the controller scratch, so the caller's releaseBindings (may be null) runs there. Every member
// ends null and the ownership flag cleared.
using ReleaseBindingsHook = void (*)(AnimatorEvaluationSet& set, void* context);
void DestroyAnimatorEvaluationSet(AnimatorEvaluationSet& set, ReleaseBindingsHook releaseBindings, void* context,
                                  AnimationAllocator& allocator);
