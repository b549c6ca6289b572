/*
 * Evaluates an animator controller for one frame, layer by layer. Each playing leaf clip is
 * evaluated into a numbered slot with a weight, the slots of a layer are blended, and the layer is
 * blended over those before it; values that no layer drove get their defaults. Root motion and
 * human poses take the same path beside the values, and for a humanoid they give the avatar's next
 * transform. A controller that plays one plain clip can go through a prepared frame instead: make
 * it after a full evaluation, step it, then flush its values to the output.
 */
#include "Runtime/Animation/Core/ControllerEvaluation.h"

#include "Runtime/Animation/Core/ClipMotion.h"
#include "Runtime/Animation/Core/EvaluationHelpers.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/ValueArrayBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const StateMachineConstant* LayerMachine(const ControllerConstant& controller, const LayerConstant& layer)
{
    if (layer.m_StateMachineIndex == kNoStateMachine || layer.m_StateMachineIndex >= controller.m_StateMachineCount)
        return nullptr;
    return controller.m_StateMachineArray[layer.m_StateMachineIndex].Get();
}

// Null means the state has nothing to play in this set, either because it has no sets at all or
// because the index is past the count. Callers must test for it before reading leaves.
const MotionSetOutput* StateMotionSet(const StateOutput& state, uint32_t motionSet, uint32_t motionSetCount)
{
    if (motionSet >= motionSetCount || state.motionSets.IsNull())
        return nullptr;
    return &state.motionSets[motionSet];
}

// The size of a rotation in radians, as the length of the vector 2 * atan(component / w). For a
// quarter turn about Y, y and w are both 0.7071, which gives 2 * atan(1) = 1.5708.
float AngleLength(const float4& q)
{
    const float4 n = NormalizeQuat(q);
    const float w = n.w() == 0.0f ? 0.000001f : n.w();
    const float x = 2.0f * std::atan(n.x() / w), y = 2.0f * std::atan(n.y() / w), z = 2.0f * std::atan(n.z() / w);
    return std::sqrt(x * x + y * y + z * z);
}

void FootSpeed(const xform& dx, const xform& previousFoot, const xform& goal, float deltaTime, float& speed, float& angularSpeed)
{
    const xform now = ComposeXform(dx, goal);
    const xform rel = RelativeXform(previousFoot, now);
    const float length = std::sqrt(Dot3(rel.t, rel.t));
    speed = std::max(speed, length / deltaTime);
    angularSpeed = std::max(angularSpeed, AngleLength(rel.q) / deltaTime);
}

// One switch for the whole process. StepLoneClipFrame reads it as well, so turning it off also
// stops prepared frames from stepping.
bool s_SingleClipLayerShortcut = true;

// Layer 0 of a one-layer controller that plays one found clip at full weight, outside any transition,
// with no layer mask (or one that passes every value), not additive, for a generic avatar without root
// motion: the clip's values go straight into the output, and every output value is then written (the
// clip's or its default), so the layer and untouched masks, the leaf blend and the defaults pass would
// change nothing.
bool PlaysOneClipAlone(const ControllerBindings& bindings, const ControllerConstant& controller, const LayerConstant& L,
                       const StateMachineMemory& SM, const ControllerScratch& scratch, const LayerClipMemories& clipMemories)
{
    if (!s_SingleClipLayerShortcut || controller.m_LayerCount != 1 || L.m_LayerBlendingMode == kLayerBlendingAdditive ||
        AvatarHasRootMotion(*bindings.m_Avatar) ||
        (bindings.m_ClipSet->m_LayerMasks[0] != nullptr && !bindings.m_ClipSet->m_FirstLayerMaskPassesAll) ||
        SM.m_InTransition || SM.m_InInterruptedTransition || LayerMachine(controller, L) == nullptr ||
        scratch.m_MotionSlots == nullptr || scratch.m_MotionSlots->m_Count == 0)
        return false;
    // The machine index may be used directly here, because LayerMachine returned a machine for it
    // above.
    const StateMachineOutput& O = *scratch.m_StateMachineOutputs[L.m_StateMachineIndex];
    const MotionSetOutput* current = StateMotionSet(O.current, L.m_StateMachineMotionSetIndex, O.motionSetCount);
    const MotionSetOutput* next = StateMotionSet(O.next, L.m_StateMachineMotionSetIndex, O.motionSetCount);
    // A leaf in the next state would take a second slot and need blending, even if its weight were
    // 0.
    if (current == nullptr || current->leafCount != 1 || (next != nullptr && next->leafCount != 0))
        return false;
    const int32_t c = current->clipIndices[0];
    const LayerClipSet& clipSet = *bindings.m_ClipSet;
    // EvaluateStateMotions skips a leaf that fails these tests. Accepting one here would leave the
    // output values unwritten while the caller marks them all as written.
    if (c < 0 || static_cast<uint32_t>(c) >= clipSet.m_ClipCounts[0] || clipSet.m_Clips[0][c].m_Clip == nullptr ||
        clipMemories.m_Memories[0][c] == nullptr)
        return false;
    // The slot's weight as EvaluateStateMotions computes it.
    return IsFullWeight((1.0f - O.blendWeight) * current->weights[0]);
}
} // namespace

void SetSingleClipLayerShortcut(bool enabled) { s_SingleClipLayerShortcut = enabled; }
bool GetSingleClipLayerShortcut() { return s_SingleClipLayerShortcut; }

// Fills one slot for each playable leaf of the current or the next state. slotCount runs on
// between the two calls of a layer, so the next state's leaves follow those of the current state:
// two leaves and then one use slots 0, 1 and 2. A leaf without a clip or clip memory takes no
// slot, and the weights of the others are not raised to make up for it.
void EvaluateStateMotions(const ControllerBindings& bindings, const AnimatorFrameInput& input, uint32_t layer, bool additive,
                          bool currentState, uint32_t& slotCount, AvatarScratch& avatarScratch, AnimatorFrameOutput* baseOutput,
                          LayerClipMemories& clipMemories, float* slotWeights, bool intoLayerMask)
{
    const ControllerConstant& controller = *bindings.m_Controller;
    const LayerConstant& L = *controller.m_LayerArray[layer];
    if (LayerMachine(controller, L) == nullptr)
        return;
    ControllerScratch& scratch = *avatarScratch.m_ControllerScratch;
    const StateMachineOutput& O = *scratch.m_StateMachineOutputs[L.m_StateMachineIndex];
    const StateOutput& state = currentState ? O.current : O.next;
    const StateOutput& other = currentState ? O.next : O.current;
    const MotionSetOutput* motionSet = StateMotionSet(state, L.m_StateMachineMotionSetIndex, O.motionSetCount);
    if (motionSet == nullptr || motionSet->leafCount == 0)
        return;

    const AvatarConstant& avatar = *bindings.m_Avatar;
    const bool isHuman = AvatarIsHuman(avatar);
    const bool bone = AvatarHasRootMotionBone(avatar);
    const LayerClipSet& clipSet = *bindings.m_ClipSet;
    MotionBlendScratch& B = *scratch.m_MotionSlots;
    const ValueArray& defaults = *bindings.m_DefaultValues;

    // The two states share a weight of 1: a blendWeight of 0.25 gives the current state 0.75 and
    // the next state 0.25.
    float f = currentState ? 1.0f - O.blendWeight : O.blendWeight;
    if (layer != 0)
    {
        const MotionSetOutput* otherFirst = StateMotionSet(other, 0, O.motionSetCount);
        // Above the base layer, a state whose partner has no leaves in set 0 is not faded, as
        // there is nothing to fade against. The layer's own weight, applied in EvaluateController,
        // still scales the result.
        if (otherFirst != nullptr && otherFirst->leafCount == 0)
            f = 1.0f;
    }

    const uint32_t clipCount = clipSet.m_ClipCounts[layer];
    // Once the slots are used up the remaining leaves are dropped, which keeps all the per-slot
    // arrays in bounds.
    for (uint32_t j = 0; j < motionSet->leafCount && slotCount < B.m_Count; ++j)
    {
        const int32_t c = motionSet->clipIndices[j];
        if (c < 0 || static_cast<uint32_t>(c) >= clipCount)
            continue;
        const LayerClipSlot& slotBinding = clipSet.m_Clips[layer][c];
        const ClipMuscleConstant* clipPtr = slotBinding.m_Clip;
        ClipMemory* mem = clipMemories.m_Memories[layer][c];
        if (clipPtr == nullptr || mem == nullptr)
            continue;
        const ClipMuscleConstant& clip = *clipPtr;
        const uint32_t slot = slotCount;
        const bool reverse = motionSet->reverse[j];
        const float leafCycleOffset = motionSet->cycleOffsets[j];

        ClipMotionArgs args;
        args.m_StateTime = state.time;
        args.m_PreviousStateTime = state.previousTime;
        args.m_TargetIndex = 0;
        args.m_TargetNormalizedTime = 1.0f;
        args.m_Reverse = reverse;
        args.m_Mirror = motionSet->mirror[j];
        args.m_CycleOffset = leafCycleOffset;
        // The motion array may be absent. The human and bone branches dereference the record, so
        // avatars of those kinds must have one for each slot.
        MotionOutput* motion = B.m_Motions != nullptr ? B.m_Motions[slot] : nullptr;
        // This has to come before EvaluateHumanClipMotion further down, which expects the previous
        // body and feet to be in the same motion record already.
        if (isHuman)
            EvaluateHumanPreviousX(clip, args, *motion, *mem);
        else if (bone)
            EvaluateGenericClipMotion(clip, args, *motion, *mem);

        // The first slot of the base layer is written straight into the frame's output, which
        // saves a copy when it is the only one. BlendLeafValues must then be told that slot 0
        // lives there.
        ValueArray& V = (baseOutput != nullptr && slot == 0) ? *baseOutput->m_Values : *B.m_Values[slot];
        float n = 0.0f, cycles = 0.0f;
        const float clipTime = ClipLocalTime(state.time, clip.m_StartTime, clip.m_StopTime, clip.m_CycleOffset + leafCycleOffset,
                                             clip.m_LoopTime, reverse, n, cycles);
        // All leaves share this one clip output, so everything needed from it must be read before
        // the loop moves on to the next leaf.
        EvaluateClip(*clip.m_Clip, clipTime, *mem, *clipMemories.m_Output);
        // Reads reach exactly as far as this evaluation wrote: the slot's curve count, or every curve
        // when the memory was made for the whole clip (constant values that differ from their defaults).
        LayerClipSlot readable = slotBinding;
        readable.m_CurveCount = EvaluatedCurveCount(*clip.m_Clip, *mem);
        ValuesFromClipOutput(defaults, clip, *clipMemories.m_Output, readable, clipSet.m_IntegerTableStride, V,
                             *scratch.m_BlendMask0);
        // m_BlendMask0 describes the current leaf alone, while m_BlendMask1 gathers what any leaf
        // of the layer drives. The path for a single clip passes false because it uses no layer
        // mask.
        if (intoLayerMask)
            ValueArrayMaskOr(*scratch.m_BlendMask1, *scratch.m_BlendMask0);
        const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;
        if (additive || loopBlend)
            ValuesFromClipDeltas(clip, readable, *scratch.m_BlendMask0, *scratch.m_BlendValues0, *scratch.m_BlendValues1);

        if (isHuman)
        {
            ClipMotionArgs targetArgs = args;
            // The target index comes from outside and is forced into 0 to 5: -1 becomes 0 and 9
            // becomes 5.
            targetArgs.m_TargetIndex = std::clamp(input.m_TargetIndex, 0, 5);
            targetArgs.m_TargetNormalizedTime = input.m_TargetNormalizedTime;
            HumanPose& pose = *B.m_HumanPoses[slot];
            EvaluateHumanClipMotion(clip, targetArgs, *clipMemories.m_Output, *motion, pose, *mem);
            if (additive)
            {
                // The goals must be made relative to the body before the next statement changes
                // m_RootX, or they would be measured from the wrong frame.
                for (HumanGoal& goal : pose.m_GoalArray)
                    goal.m_X = RelativeXform(pose.m_RootX, goal.m_X);
                // Puts the motion frame back onto the body. The start pose subtracted below is
                // read directly from the clip's curves, where the body has not been split.
                pose.m_RootX = ComposeXform(motion->m_MotionX, pose.m_RootX);
                ClipStartToHumanPose(clip, clip.m_ValueArrayDelta.Get(), *avatarScratch.m_HumanPose);
                HumanPoseSub(pose, pose, *avatarScratch.m_HumanPose);
            }
        }
        else if (bone && avatarScratch.m_RootMotionLocalPose != nullptr)
        {
            SkeletonPose& local = *avatarScratch.m_RootMotionLocalPose;
            SkeletonPose& global = *avatarScratch.m_RootMotionGlobalPose;
            // The start, stop and current values each lose the motion of their own time, so that
            // differences between them no longer contain root motion.
            RemoveRootMotionFromBone(bindings, motion->m_MotionStartX, *scratch.m_BlendValues0, local, global);
            RemoveRootMotionFromBone(bindings, motion->m_MotionStopX, *scratch.m_BlendValues1, local, global);
            RemoveRootMotionFromBone(bindings, motion->m_MotionX, V, local, global);
        }
        if (motion != nullptr)
        {
            const int32_t gravity = clipSet.m_ValueIndex0;
            // If this leaf animates the gravity float, that value is used as the weight. Otherwise
            // the clip's Y loop-blend option decides between 1 and 0.
            if (gravity != -1 && static_cast<uint32_t>(gravity) < scratch.m_BlendMask0->m_FloatCount &&
                scratch.m_BlendMask0->m_FloatValues[gravity])
                motion->m_GravityWeight = V.m_FloatValues[gravity];
            else
                motion->m_GravityWeight = clip.m_LoopBlendPositionY ? 1.0f : 0.0f;
        }

        if (additive)
        {
            // An additive leaf contributes its change since the start of the clip, not its
            // absolute values.
            ValueArraySubtract(*scratch.m_BlendValues0, V, *scratch.m_BlendMask0);
            if (loopBlend)
                ValueArrayAddDelta(*scratch.m_BlendValues0, *scratch.m_BlendValues1, V, n, *scratch.m_BlendMask0);
        }

        // The state's share times the leaf's weight inside the state: a leaf of weight 0.5 in a
        // state with share 0.75 enters the blend with 0.375.
        slotWeights[slot] = f * motionSet->weights[j];
        // The report list has its own capacity. A leaf that no longer fits goes unreported but is
        // still blended.
        if (scratch.m_ClipInfoCount < scratch.m_ClipInfoCapacity)
        {
            ClipInfo& info = scratch.m_ClipInfos[scratch.m_ClipInfoCount++];
            float pn = 0.0f, pc = 0.0f;
            info.m_ClipID = slotBinding.m_ClipID;
            info.m_LayerIndex = static_cast<int32_t>(layer);
            info.m_Weight = slotWeights[slot];
            info.m_PreviousTime = ClipLocalTime(state.previousTime, clip.m_StartTime, clip.m_StopTime, clip.m_CycleOffset,
                                                clip.m_LoopTime, reverse, pn, pc);
            info.m_Time = clipTime;
            info.m_Reverse = reverse;
        }
        ++slotCount;
    }
}

// Evaluates and blends one layer, and returns how many slots it used. The values end up either in
// the layer scratch or directly in the frame's output, and valuesInOutput tells the caller which;
// motion and human pose go to the layer scratch. During a transition the result is also saved as
// the frozen state that an interruption would fade from. The layer's machine index is not checked
// here, so the caller must have done that.
int32_t EvaluateLayer(const ControllerBindings& bindings, const AnimatorFrameInput& input, uint32_t layer,
                      AvatarRuntimeMemory& memory, AvatarScratch& avatarScratch, AnimatorFrameOutput* baseOutput,
                      LayerClipMemories& clipMemories, bool& valuesInOutput)
{
    const ControllerConstant& controller = *bindings.m_Controller;
    const LayerConstant& L = *controller.m_LayerArray[layer];
    const AvatarConstant& avatar = *bindings.m_Avatar;
    const bool isHuman = AvatarIsHuman(avatar);
    const bool rootMotion = AvatarHasRootMotion(avatar);
    const bool bone = AvatarHasRootMotionBone(avatar);
    const bool additive = L.m_LayerBlendingMode == kLayerBlendingAdditive;
    ControllerScratch& scratch = *avatarScratch.m_ControllerScratch;
    ControllerMemory& controllerMemory = *memory.m_ControllerMemory;
    const StateMachineMemory& SM = *controllerMemory.m_StateMachineMemory[L.m_StateMachineIndex];
    const StateMachineOutput& O = *scratch.m_StateMachineOutputs[L.m_StateMachineIndex];
    BlendingState& S = controllerMemory.m_InteruptedTransitionsBlendingStateArray[layer];
    MotionBlendScratch& B = *scratch.m_MotionSlots;
    // The leaves only add flags to this mask, so it has to start empty for each layer.
    ValueArrayMaskSet(*scratch.m_BlendMask1, false);
    uint32_t k = 0;

    const bool interrupted = SM.m_InInterruptedTransition;
    if (!interrupted)
        EvaluateStateMotions(bindings, input, layer, additive, true, k, avatarScratch, baseOutput, clipMemories, B.m_Weights);
    else
    {
        // The frozen result of the interrupted transition fades out as slot 0; what it drives stays in
        // the layer mask so it fades rather than dropping to the lower layers at once.
        B.m_Weights[0] = 1.0f - O.blendWeight;
        ValueArrayCopy(*S.m_DynamicValuesBlending, *B.m_Values[0]);
        ValueArrayMaskOr(*scratch.m_BlendMask1, *S.m_DynamicValuesBlendingMask);
        if (rootMotion)
            MotionOutputCopy(*B.m_Motions[0], *S.m_MotionBlending, bone, isHuman, L.m_BodyMask);
        if (isHuman)
            HumanPoseCopy(*B.m_HumanPoses[0], *S.m_HumanPoseBlending, false);
        // The next state's leaves then start at slot 1, next to the frozen result. With a
        // blendWeight of 0.3 the frozen slot has weight 0.7 and the new leaves share 0.3.
        k = 1;
    }
    // Slot 0 of layer 0 is evaluated straight into the output values, unless it holds the frozen result.
    EvaluateStateMotions(bindings, input, layer, additive, false, k, avatarScratch, interrupted ? nullptr : baseOutput,
                         clipMemories, B.m_Weights);
    // The output holds slot 0 only if a leaf was really evaluated into it. With no playable leaf,
    // or with the frozen result in slot 0, the blend must not read it from there.
    const bool firstInOutput = baseOutput != nullptr && !interrupted && k > 0;

    const bool inTransition = SM.m_InTransition;
    ValueArray& R = *scratch.m_LayerValues;
    valuesInOutput = BlendLeafValues(*bindings.m_DefaultValues, *scratch.m_BlendMask1, B.m_Values, B.m_Weights, k, R, nullptr,
                                     nullptr, firstInOutput ? baseOutput->m_Values : nullptr, additive);
    if (inTransition)
    {
        // The frozen copy comes from wherever this evaluation left the layer's values.
        const ValueArray& result = valuesInOutput ? *baseOutput->m_Values : R;
        // Overwriting the frozen values is possible only now: if this evaluation faded from them,
        // they were copied into slot 0 earlier and are already part of the result.
        ValueArrayCopyMasked(result, *S.m_DynamicValuesBlending, *scratch.m_BlendMask1);
        ValueArrayMaskCopy(*S.m_DynamicValuesBlendingMask, *scratch.m_BlendMask1);
    }

    if (rootMotion)
    {
        MotionOutput& layerMotion = *scratch.m_LayerMotion;
        // A single slot of full weight is copied, which gives its motion exactly and skips the
        // weighted sum.
        if (k == 1 && IsFullWeight(B.m_Weights[0]))
            MotionOutputCopy(layerMotion, *B.m_Motions[0], bone, isHuman, L.m_BodyMask);
        else if (k > 0)
            MotionOutputWeightedSum(layerMotion, B.m_Motions, B.m_Weights, k, bone, isHuman, L.m_BodyMask);
        if (inTransition)
            MotionOutputCopy(*S.m_MotionBlending, layerMotion, bone, isHuman, L.m_BodyMask);
    }
    if (isHuman)
    {
        HumanPose& layerPose = *scratch.m_LayerHumanPose;
        BlendLeafHumanPoses(B.m_HumanPoses, B.m_Weights, k, layerPose, inTransition ? S.m_HumanPoseBlending.Get() : nullptr);
        // FootSpeed divides by the time step, so a step of 0 leaves the speeds as they are. Each
        // leaf counts in full whatever its weight, and the largest speed over all leaves and
        // layers remains.
        if (input.m_DeltaTime != 0.0f)
            for (uint32_t j = 0; j < k; ++j)
            {
                const MotionOutput& m = *B.m_Motions[j];
                const HumanPose& p = *B.m_HumanPoses[j];
                FootSpeed(m.m_DX, m.m_PrevLeftFootX, p.m_GoalArray[kLeftFootGoal].m_X, input.m_DeltaTime,
                          avatarScratch.m_LeftFootSpeed, avatarScratch.m_LeftFootAngularSpeed);
                FootSpeed(m.m_DX, m.m_PrevRightFootX, p.m_GoalArray[kRightFootGoal].m_X, input.m_DeltaTime,
                          avatarScratch.m_RightFootSpeed, avatarScratch.m_RightFootAngularSpeed);
            }
    }
    return static_cast<int32_t>(k);
}

// Runs the layers in order, completes the output with defaults, passes driven values back to the
// controller's memory, and works out the humanoid's step. The untouched mask links the layers: a
// flag that is still set at the end marks a value that no layer drove. The next avatar transform
// is only left in the scratch; m_AvatarX itself is not changed here.
void EvaluateController(const ControllerBindings& bindings, const AnimatorFrameInput& input, AnimatorFrameOutput& output,
                        AvatarRuntimeMemory& memory, AvatarScratch& avatarScratch, LayerClipMemories& clipMemories)
{
    const AvatarConstant& avatar = *bindings.m_Avatar;
    const bool isHuman = AvatarIsHuman(avatar);
    const bool rootMotion = AvatarHasRootMotion(avatar);
    ControllerScratch* scratch = avatarScratch.m_ControllerScratch;
    // The untouched mask starts all set; a first layer that leaves its values in the output replaces
    // it whole, so it is only filled when something reads it first.
    bool untouchedSet = false;
    bool allWritten = false;
    // Fills the mask at most once per frame, on first use. Any code that reads the mask before a
    // layer has replaced it must go through this call, or it would see the flags of an earlier
    // frame.
    auto untouched = [&]() -> ValueArrayMask& {
        if (!untouchedSet)
        {
            ValueArrayMaskSet(*scratch->m_UntouchedMask, true);
            untouchedSet = true;
        }
        return *scratch->m_UntouchedMask;
    };
    // EvaluateStateMotions only appends to the report list, so it is emptied once per frame,
    // before the first layer.
    if (scratch != nullptr)
        scratch->m_ClipInfoCount = 0;
    if (rootMotion && output.m_Motion != nullptr)
        ResetMotionOutput(*output.m_Motion);
    // FootSpeed can only raise these, so without the reset the largest speed of an earlier frame
    // would stick.
    if (isHuman)
        avatarScratch.m_LeftFootSpeed = avatarScratch.m_LeftFootAngularSpeed = avatarScratch.m_RightFootSpeed =
            avatarScratch.m_RightFootAngularSpeed = 0.0f;

    const ControllerConstant* controller = bindings.m_Controller;
    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    if (controller != nullptr && scratch != nullptr && controllerMemory != nullptr && !controllerMemory->m_StateMachineMemory.IsNull())
    {
        const ValueArray& defaults = *bindings.m_DefaultValues;
        for (uint32_t i = 0; i < controller->m_LayerCount; ++i)
        {
            const LayerConstant& L = *controller->m_LayerArray[i];
            // EvaluateLayer and the lookup below index by this number unchecked. A layer without a
            // machine leaves the output and the untouched mask as they are.
            if (L.m_StateMachineIndex == kNoStateMachine || L.m_StateMachineIndex >= controller->m_StateMachineCount)
                continue;
            const StateMachineMemory& SM = *controllerMemory->m_StateMachineMemory[L.m_StateMachineIndex];
            float w = 1.0f;
            if (i != 0)
            {
                const float autoWeight = L.m_StateMachineMotionSetIndex < SM.m_MotionSetCount
                                             ? SM.m_MotionSetAutoWeightArray[L.m_StateMachineMotionSetIndex]
                                             : 0.0f;
                // The base layer has a fixed weight of 1. For the others, a set weight of 0.5 with
                // an automatic weight of 0.8 gives 0.4, and a motion set index past the machine's
                // count gives 0.
                w = controllerMemory->m_LayerWeights[i] * autoWeight;
            }
            if (i == 0 && PlaysOneClipAlone(bindings, *controller, L, SM, *scratch, clipMemories))
            {
                uint32_t k = 0;
                EvaluateStateMotions(bindings, input, 0, false, true, k, avatarScratch, &output, clipMemories,
                                     scratch->m_MotionSlots->m_Weights, false);
                // The masks are left as they were: nothing reads them before the next frame sets them again.
                untouchedSet = allWritten = true;
                // Skipping the motion and pose blending below loses nothing, because
                // PlaysOneClipAlone turns down avatars with root motion.
                continue;
            }
            const bool additive = L.m_LayerBlendingMode == kLayerBlendingAdditive;
            bool valuesInOutput = false;
            const int32_t n = EvaluateLayer(bindings, input, i, memory, avatarScratch, i == 0 ? &output : nullptr, clipMemories,
                                            valuesInOutput);
            // Applied before the untouched mask is updated, so a value that the layer mask blocks
            // counts as untouched and gets its default back at the end, even if the layer wrote it
            // into the output.
            if (const ValueArrayMask* layerMask = bindings.m_ClipSet->m_LayerMasks[i])
                ValueArrayMaskAnd(*scratch->m_BlendMask1, *layerMask);
            if (valuesInOutput)
            {
                ValueArrayMask& to = *scratch->m_UntouchedMask;
                const ValueArrayMask& from = *scratch->m_BlendMask1;
                if (!untouchedSet && !(to.m_IntCount == from.m_IntCount && to.m_FloatCount == from.m_FloatCount &&
                                       to.m_PositionCount == from.m_PositionCount &&
                                       to.m_QuaternionCount == from.m_QuaternionCount && to.m_ScaleCount == from.m_ScaleCount))
                    untouched();
                untouchedSet = true;
                // The copied flags say what the layer drives, and inverting them gives what it
                // left alone: driven flags 1, 0, 1 become untouched flags 0, 1, 0.
                ValueArrayMaskCopy(to, from);
                ValueArrayMaskInvert(to);
            }
            else
                ValueArrayBlendLayer(defaults, *scratch->m_LayerValues, *scratch->m_BlendMask1, w, additive, *output.m_Values,
                                     untouched());

            if (rootMotion && output.m_Motion != nullptr)
            {
                // With no slots, EvaluateLayer did not write the layer motion, which may still
                // hold an earlier result. The base layer therefore resets the output instead of
                // blending that in.
                if (n == 0 && i == 0)
                    ResetMotionOutput(*output.m_Motion);
                else
                {
                    const bool boneFlag = avatar.m_RootMotionBoneIndex != -1 && bindings.m_LayerRootMotionBone != nullptr &&
                                          bindings.m_LayerRootMotionBone[i];
                    BlendLayerMotion(*scratch->m_LayerMotion, i, w, additive, *output.m_Motion, boneFlag, isHuman, L.m_BodyMask);
                }
            }
            if (isHuman && output.m_HumanPose != nullptr)
            {
                // As with the motion, an empty base layer has no pose of its own to blend, so both
                // output poses are cleared.
                if (n == 0 && i == 0)
                {
                    HumanPoseClear(*output.m_HumanPose);
                    HumanPoseClear(*output.m_MassCenterHumanPose);
                }
                else
                    BlendLayerHumanPose(*avatar.m_Human, *scratch->m_LayerHumanPose, L.m_BodyMask, i, w, additive,
                                        *output.m_HumanPose, *output.m_MassCenterHumanPose);
            }
        }
        // Values whose flag is still set receive their defaults here. The path for a single clip
        // has already written every value, so it skips this pass.
        if (!allWritten)
            ValueArrayCopyMasked(defaults, *output.m_Values, untouched());
        // This comes after the defaults pass, so that the output values handed over are complete.
        if (controller->m_Values.Get() != nullptr && controllerMemory->m_Values.Get() != nullptr &&
            bindings.m_ClipSet->m_ParameterValueIndex != nullptr)
            ValueArrayGather(*bindings.m_Values, *output.m_Values, *controller->m_Values, *controllerMemory->m_Values,
                             bindings.m_ClipSet->m_ParameterValueIndex);
    }
    // Covers a call in which no layer touched the mask, for example without a controller: the mask
    // then says that everything is untouched, instead of keeping old flags.
    if (scratch != nullptr)
        untouched();

    if (isHuman && output.m_Motion != nullptr && output.m_HumanPose != nullptr)
    {
        MotionOutput& M = *output.m_Motion;
        const HumanPose& P = *output.m_HumanPose;
        // On the first evaluation there is no stored pivot to hold on to, so the step is left
        // uncorrected.
        if (!memory.m_FirstEval)
        {
            // The pivot lies on the line between the feet, at the left foot for weight 0 and at
            // the right foot for weight 1. The weight must still be the stored one here, since the
            // stored pivot was made with it.
            const float4 prevPivot = M.m_PrevLeftFootX.t + (M.m_PrevRightFootX.t - M.m_PrevLeftFootX.t) * memory.m_PivotWeight;
            float4 d = memory.m_Pivot - prevPivot;
            // Only the horizontal difference is corrected. If the stored pivot is at x = 1.0 and
            // the previous feet of this evaluation put it at 0.9, d is 0.1 before scaling by
            // m_FeetPivotActive, and the step is shifted by that much to keep the pivot in place.
            d = float4(d.x(), 0.0f, d.z(), d.w()) * input.m_FeetPivotActive * M.m_DX.s;
            M.m_DX.t = M.m_DX.t + RotateVector(M.m_DX.q, d);
        }
        const float Ls = avatarScratch.m_LeftFootSpeed, Rs = avatarScratch.m_RightFootSpeed;
        // The weight leans towards the slower foot. Equal speeds give 0.5; a left speed of 1.5
        // with a still right foot gives (3.5 * 0.5) / 2 = 0.875, close to the right foot. The
        // added 0.5 keeps the divisor above 0 when both feet stand still.
        memory.m_PivotWeight = std::clamp(((2.0f * Ls + 0.5f) * 0.5f) / (Ls + 0.5f + Rs), 0.0f, 1.0f);
        const float4& g0 = P.m_GoalArray[kLeftFootGoal].m_X.t;
        const float4& g1 = P.m_GoalArray[kRightFootGoal].m_X.t;
        // Stored for the next evaluation, so it must come after the correction above, which needs
        // the old pivot.
        memory.m_Pivot = g0 + (g1 - g0) * memory.m_PivotWeight;
        const float scale = avatar.m_Human->m_Scale;
        const xform& A = memory.m_AvatarX;
        // The step is scaled by the human's size and then by the avatar's scale, and turned into
        // the avatar's direction. A step of 0.1 with sizes 0.9 and 2 moves the avatar by 0.18. It
        // uses the step after the pivot correction.
        avatarScratch.m_NextAvatarX = xform(A.t + RotateVector(A.q, A.s * (M.m_DX.t * scale)),
                                            NormalizeQuat(QuatProduct(A.q, M.m_DX.q)), A.s * M.m_DX.s);
    }
}

// Captures what the last full evaluation did, so that following frames can repeat it with only the
// time changed. It reads that evaluation's outputs, report and values, so it must be called after
// one. It returns false for any setup whose result depends on more than the time of one clip. The
// frame keeps plain pointers into the memories, scratch and output, so it must not be used once
// any of them is freed or moved.
bool MakeLoneClipFrame(const ControllerBindings& bindings, const AnimatorFrameInput&, AnimatorFrameOutput& output,
                       AvatarRuntimeMemory& memory, AvatarScratch& avatarScratch, LayerClipMemories& clipMemories, LoneClipFrame& frame)
{
    // Done before any test, so that a refusal does not leave the previous frame in use.
    frame.Drop();
    const ControllerConstant* controller = bindings.m_Controller;
    ControllerScratch* scratch = avatarScratch.m_ControllerScratch;
    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    const AvatarConstant& avatar = *bindings.m_Avatar;
    if (!GetSteadyStateMachineStep() || controller == nullptr || scratch == nullptr || controllerMemory == nullptr ||
        controllerMemory->m_StateMachineMemory.IsNull() || controller->m_StateMachineCount != 1 || controller->m_LayerCount != 1 ||
        AvatarIsHuman(avatar) || AvatarHasRootMotionBone(avatar) || avatarScratch.m_AnyIKOnFeet || output.m_Values == nullptr ||
        scratch->m_StateMachineOutputs == nullptr || scratch->m_ClipInfoCount != 1 || scratch->m_ClipInfos == nullptr)
        return false;
    const LayerConstant& L = *controller->m_LayerArray[0];
    if (L.m_StateMachineIndex != 0 || L.m_StateMachineMotionSetIndex != 0)
        return false;
    StateMachineMemory& SM = *controllerMemory->m_StateMachineMemory[0];
    if (!PlaysOneClipAlone(bindings, *controller, L, SM, *scratch, clipMemories))
        return false;
    // The machine's next update is the short step, with the weight layer 0's set always gets.
    StateMachineOutput& O = *scratch->m_StateMachineOutputs[0];
    const float fullWeight = 1.0f;
    const StateMachineConstant& machine = *controller->m_StateMachineArray[0];
    // steadyState holds a state index plus one, with 0 for none: 3 matches current state 2. A
    // transition or a requested state change would need the machine's full update, so neither may
    // be pending.
    if (O.steadyState == 0 || O.steadyState - 1 != SM.m_CurrentStateIndex || SM.m_CurrentStateIndex >= machine.m_StateConstantCount ||
        SM.m_InTransition || SM.m_ActiveGotoState || SM.m_MotionSetCount != 1 || O.motionSetCount != 1 ||
        std::memcmp(&O.steadyWeight, &fullWeight, sizeof(float)) != 0 || O.current.ikOnFeet || O.next.ikOnFeet ||
        O.blendWeight != 0.0f)
        return false;
    // PlaysOneClipAlone has already checked the leaf count, the clip index, the clip and its
    // memory, so these lookups need no tests of their own.
    const MotionSetOutput& leaf = O.current.motionSets[0];
    const int32_t c = leaf.clipIndices[0];
    const LayerClipSet& clipSet = *bindings.m_ClipSet;
    const LayerClipSlot& slotBinding = clipSet.m_Clips[0][c];
    const ClipMuscleConstant& clip = *slotBinding.m_Clip;
    ClipMemory* clipMemory = clipMemories.m_Memories[0][c];
    // Loop blending and the slot's gravity value read the values' deltas and masks every frame.
    if (clip.m_Clip.IsNull() || (clip.m_LoopTime && clip.m_LoopBlend))
        return false;
    MotionBlendScratch& B = *scratch->m_MotionSlots;
    const int32_t gravity = clipSet.m_ValueIndex0;
    if (B.m_Motions != nullptr && B.m_Motions[0] != nullptr && gravity != -1 &&
        static_cast<uint32_t>(gravity) < scratch->m_BlendMask0->m_FloatCount && scratch->m_BlendMask0->m_FloatValues[gravity])
        return false;
    const Clip& curves = *clip.m_Clip;
    // The sum is made in 64 bits so that it cannot wrap and pass the limit test. The limit matters
    // because steps evaluate the clip into the frame's own curve buffer.
    const uint64_t written = uint64_t(curves.m_StreamedClip.curveCount) + curves.m_DenseClip.m_CurveCount + clipMemory->m_ConstantCount;
    if (written > LoneClipFrame::kMaxCurves)
        return false;
    LayerClipSlot readable = slotBinding;
    readable.m_CurveCount = EvaluatedCurveCount(curves, *clipMemory);
    ValueArray& V = *output.m_Values;
    uint32_t count = 0;
    struct Kind
    {
        uint32_t kind, width, size;
        float4* values;
    };
    // Positions and scales take three consecutive curves for each value and quaternions take four.
    // StepLoneClipFrame reads them back with the same widths.
    const Kind kinds[] = {{kSlotPositions, 3, V.m_PositionCount, V.m_PositionValues.Get()},
                          {kSlotQuaternions, 4, V.m_QuaternionCount, V.m_QuaternionValues.Get()},
                          {kSlotScales, 3, V.m_ScaleCount, V.m_ScaleValues.Get()}};
    for (const Kind& kind : kinds)
        for (uint32_t i = 0; i < kind.size; ++i)
        {
            const int32_t curve = SlotCurve(readable, kind.kind, i, kind.width);
            // A value without a curve already has its default in the output from the last full
            // evaluation, so the frame does not need to track it.
            if (curve < 0)
                continue;
            // Too many values means refusal; cutting the list short would leave some animated
            // values standing still.
            if (count == LoneClipFrame::kMaxValues)
                return false;
            LoneClipValue& value = frame.values[count++];
            // The target points into the output array itself. The current value is stored with it,
            // so a flush before the first step writes back what is already there.
            value.target = &kind.values[i];
            value.value = kind.values[i];
            value.curve = static_cast<uint16_t>(curve);
            value.kind = static_cast<uint8_t>(kind.kind);
        }
    // Floats and integers (tables, parameters, the gravity weight) stay with the general path.
    for (uint32_t i = 0; i < V.m_FloatCount; ++i)
        if (SlotCurve(readable, kSlotFloats, i, 1) >= 0)
            return false;
    for (uint32_t i = 0; i < V.m_IntCount; ++i)
        if (SlotCurve(readable, kSlotIntegers, i, 1) >= 0)
            return false;
    const ClipInfo& info = scratch->m_ClipInfos[0];
    // The report entry is updated in place on each step, so it has to be the entry of this very
    // clip.
    if (info.m_ClipID != slotBinding.m_ClipID || info.m_LayerIndex != 0)
        return false;
    frame.valueCount = count;
    frame.clipMemory = clipMemory;
    frame.stateMemory = SM.m_StateMemoryArray[SM.m_CurrentStateIndex].Get();
    frame.machineOutput = &O;
    frame.clipInfo = &scratch->m_ClipInfos[0];
    frame.duration = O.steadyDuration;
    frame.leafCycleOffset = leaf.cycleOffsets[0];
    frame.reverse = leaf.reverse[0];
    frame.output.m_Values = frame.curves;
    // Null tells the step that there is nothing to pass back to the controller. The other gather
    // fields are set only together with this one.
    frame.gatherFrom = nullptr;
    if (controller->m_Values.Get() != nullptr && controllerMemory->m_Values.Get() != nullptr && clipSet.m_ParameterValueIndex != nullptr)
    {
        frame.gatherFrom = bindings.m_Values;
        frame.gatherValues = output.m_Values;
        frame.gatherToConstant = controller->m_Values.Get();
        frame.gatherTo = controllerMemory->m_Values.Get();
        frame.gatherMap = clipSet.m_ParameterValueIndex;
    }
    // Assigned after the last test that can refuse, when all the other fields are complete.
    frame.clip = &clip;
    return true;
}

// Advances the state time, evaluates the clip and updates the report, but keeps the new values
// inside the frame; FlushLoneClipFrame moves them to the output. False means that nothing was
// changed, so the caller can still run the full evaluation for the same frame.
bool StepLoneClipFrame(LoneClipFrame& frame, float deltaTime)
{
    // Both switches are tested on every step, because they can be turned off after the frame was
    // made.
    if (!s_SingleClipLayerShortcut || !GetSteadyStateMachineStep())
        return false;
    // StepSteadyStateMachine's arithmetic (what it leaves as it was is left here too).
    StateMemory& state = *frame.stateMemory;
    StateMachineOutput& machine = *frame.machineOutput;
    const float duration = frame.duration;
    // State time counts in whole durations: 0.02 seconds of a 2 second state adds 0.01, taking 0.5
    // to 0.51. A duration of 0 divides by 1 instead. The time is not wrapped here.
    const float divisor = duration == 0.0f ? 1.0f : duration;
    const float previous = state.m_PreviousTime;
    const float time = deltaTime / divisor + previous;
    machine.blendWeight = 0.0f;
    machine.current.time = time;
    machine.current.previousTime = previous;
    // Despite its name, this field carries the time just reached, which the next step reads as its
    // previous time.
    state.m_PreviousTime = time;
    state.m_Duration = duration;
    // EvaluateStateMotions for the one leaf: the values without a curve keep their defaults and the
    // masks their flags, which the last full evaluation wrote and no frame changes.
    const ClipMuscleConstant& clip = *frame.clip;
    float n = 0.0f, cycles = 0.0f;
    const float clipTime = ClipLocalTime(time, clip.m_StartTime, clip.m_StopTime, clip.m_CycleOffset + frame.leafCycleOffset,
                                         clip.m_LoopTime, frame.reverse, n, cycles);
    EvaluateClip(*clip.m_Clip, clipTime, *frame.clipMemory, frame.output);
    const float* v = frame.curves;
    for (uint32_t i = 0; i < frame.valueCount; ++i)
    {
        LoneClipValue& value = frame.values[i];
        const uint32_t c = value.curve;
        // The fourth component has no curve for positions and scales, so it is set to 0 for a
        // position and 1 for a scale.
        if (value.kind == kSlotPositions)
            value.value = float4(v[c], v[c + 1], v[c + 2], 0.0f);
        else if (value.kind == kSlotQuaternions)
            value.value = float4(v[c], v[c + 1], v[c + 2], v[c + 3]);
        else
            value.value = float4(v[c], v[c + 1], v[c + 2], 1.0f);
    }
    ClipInfo& info = *frame.clipInfo;
    float pn = 0.0f, pc = 0.0f;
    info.m_PreviousTime =
        ClipLocalTime(previous, clip.m_StartTime, clip.m_StopTime, clip.m_CycleOffset, clip.m_LoopTime, frame.reverse, pn, pc);
    info.m_Time = clipTime;
    // Clips with float or integer curves were turned down when the frame was made, so those output
    // values are still the ones from the last full evaluation.
    if (frame.gatherFrom != nullptr)
        ValueArrayGather(*frame.gatherFrom, *frame.gatherValues, *frame.gatherToConstant, *frame.gatherTo, frame.gatherMap);
    return true;
}

// Each step overwrites the values in the frame, so after several steps only the latest result is
// written. The output array must still be the one the frame was made with.
void FlushLoneClipFrame(const LoneClipFrame& frame)
{
    for (uint32_t i = 0; i < frame.valueCount; ++i)
        *frame.values[i].target = frame.values[i].value;
}
