// The Animator's steering surface: parameters, layer weights, state and clip queries, state jumps,
// IK goals, look-at, target setup and avatar values. Everything reads or writes the main evaluation
// set; the next evaluation picks the changes up.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBindingSets.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/Core/AnimationMath.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/Transform.h"

// Parameter calls look an id up in the controller's value list, then read or write one slot of the
// typed arrays in the controller memory, and report the outcome as a code. State, transition and
// clip queries go through GetLayerMachine, which fills this record with a layer's constants, its
// state machine and that machine's live memory. GotoState leaves a request in the input record
// instead of changing the state itself, while the IK and look-at calls edit the human pose held in
// the output record. Calls made before initialization, or without the data they need, fall back to
// a neutral value or do nothing.
struct Animator::LayerMachine
{
    // The three pointers are borrowed from the evaluation set, so a LayerMachine is meant to live
    // only as long as the query that filled it.
    const LayerConstant* layer = nullptr;
    const StateMachineConstant* machine = nullptr;
    StateMachineMemory* memory = nullptr;
};

namespace
{
Vector3f ControlToVector3(const float4& v) { return Vector3f(v.x(), v.y(), v.z()); }
Quaternionf ControlToQuaternion(const float4& q) { return Quaternionf(q.x(), q.y(), q.z(), q.w()); }
float4 ControlToFloat4(const Quaternionf& q) { return float4(q.x, q.y, q.z, q.w); }

// Goals index a fixed array in the pose, so the range has to be checked before the array is
// touched. A bad index is logged here and the caller just sees false.
bool ValidGoal(int32_t goal)
{
    if (goal >= 0 && goal < kHumanGoalCount)
        return true;
    ErrorString("Invalid Goal Index");
    return false;
}
} // namespace

// --- Parameters ---

bool Animator::InPlaybackForParameters() const
{
    // Recording at a negative speed counts as playback too, while recording at speed 0 or above
    // still accepts writes. Only WriteParameter asks this; reads go through in either mode.
    return m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecord && m_Speed < 0.0f);
}

// Gives two different positions: index is the place in the controller's list of all values, slot
// the place within the array of that value's type. With a float, a bool and a second float, the
// last could have index 2 but float slot 1. The type and slot are set only when the result is
// kParameterDone.
int32_t Animator::FindParameter(int32_t id, uint32_t& type, uint32_t& slot, int32_t& index) const
{
    if (!IsInitialized() || m_Set.m_ControllerConstant == nullptr)
        return kParameterNotInitialized;
    const ValueArrayConstant* values = m_Set.m_ControllerConstant->m_Values.Get();
    index = FindValueIndex(values, uint32_t(id));
    if (index < 0)
        return kParameterDoesNotExist;
    type = values->m_ValueArray[index].m_Type;
    slot = values->m_ValueArray[index].m_Index;
    return kParameterDone;
}

namespace
{
// A parameter that a clip's curve writes every update cannot be set from outside.
bool DrivenByCurve(const AnimatorEvaluationSet& set, int32_t index)
{
    // The chain is followed link by link because a set may have no bindings, no clip set or no
    // parameter map; with a link missing, nothing is driven.
    const ControllerBindings* bindings = set.m_ValueBindings != nullptr ? set.m_ValueBindings->controllerBindings : nullptr;
    const LayerClipSet* clipSet = bindings != nullptr ? bindings->m_ClipSet : nullptr;
    // The map is indexed by the position in the value list, not by the typed slot, and -1 marks a
    // parameter without a curve. The caller must pass an index that FindParameter accepted, since
    // the cast would turn a negative one into a huge number.
    return clipSet != nullptr && clipSet->m_ParameterValueIndex != nullptr && uint32_t(index) < clipSet->m_ParameterCount &&
           clipSet->m_ParameterValueIndex[index] != -1;
}
} // namespace

// Shared body of the setters. The value pointer is untyped, so the kinds passed in must agree with
// what it points at: kFloatType with a float, kIntType with an int32_t, the bool and trigger kinds
// with a bool. The result code tells the first check that failed, and nothing is written unless it
// is kParameterDone.
int32_t Animator::WriteParameter(int32_t id, uint32_t kindA, uint32_t kindB, const void* value)
{
    if (InPlaybackForParameters())
        return kParameterInPlayback;
    uint32_t type = 0, slot = 0;
    int32_t index = -1;
    const int32_t found = FindParameter(id, type, slot, index);
    if (found != kParameterDone)
        return found;
    // Tested before the type, so a curve-driven parameter set with the wrong type reports the
    // curve, not the mismatch.
    if (DrivenByCurve(m_Set, index))
        return kParameterControlledByCurve;
    if (type != kindA && type != kindB)
        return kParameterTypeMismatch;
    ValueArray* memory = m_Set.m_ControllerMemory->m_Values.Get();
    if (memory == nullptr)
        return kParameterNotInitialized;
    // Slots come from data: one outside the memory's array is a missing parameter, never a write past it.
    if (type == kFloatType && slot < memory->m_FloatCount)
        memory->m_FloatValues[slot] = *static_cast<const float*>(value);
    else if (type == kIntType && slot < memory->m_IntCount)
        memory->m_IntValues[slot] = *static_cast<const int32_t*>(value);
    else if ((type == kBoolType || type == kTriggerType) && slot < memory->m_BoolCount)
        memory->m_BoolValues[slot] = *static_cast<const bool*>(value);
    else
        return kParameterDoesNotExist;
    return kParameterDone;
}

// Mirror of WriteParameter without the playback and curve checks, so a value can be read while it
// cannot be set. The output is written on every path: the stored value on success, zero or false
// on failure.
int32_t Animator::ReadParameter(int32_t id, uint32_t kindA, uint32_t kindB, void* value)
{
    uint32_t type = 0, slot = 0;
    int32_t index = -1;
    int32_t code = FindParameter(id, type, slot, index);
    // The type is meaningful only after a successful lookup, so the code is tested first;
    // otherwise a missing parameter would be reported as a mismatch.
    if (code == kParameterDone && type != kindA && type != kindB)
        code = kParameterTypeMismatch;
    const ValueArray* memory = code == kParameterDone ? m_Set.m_ControllerMemory->m_Values.Get() : nullptr;
    if (code == kParameterDone && memory == nullptr)
        code = kParameterNotInitialized;
    if (code == kParameterDone)
    {
        if (type == kFloatType && slot < memory->m_FloatCount)
            *static_cast<float*>(value) = memory->m_FloatValues[slot];
        else if (type == kIntType && slot < memory->m_IntCount)
            *static_cast<int32_t*>(value) = memory->m_IntValues[slot];
        else if ((type == kBoolType || type == kTriggerType) && slot < memory->m_BoolCount)
            *static_cast<bool*>(value) = memory->m_BoolValues[slot];
        else
            code = kParameterDoesNotExist;
    }
    // The stored type may be unknown or wrong here, so the kind the caller asked for decides how
    // many bytes are cleared. Clearing by the stored type could write four bytes into a caller's
    // bool.
    if (code != kParameterDone)
    {
        if (kindA == kFloatType)
            *static_cast<float*>(value) = 0.0f;
        else if (kindA == kIntType)
            *static_cast<int32_t*>(value) = 0;
        else
            *static_cast<bool*>(value) = false;
    }
    return code;
}

int32_t Animator::SetFloat(int32_t id, float value) { return WriteParameter(id, kFloatType, kFloatType, &value); }
int32_t Animator::GetFloat(int32_t id, float& value) { return ReadParameter(id, kFloatType, kFloatType, &value); }
int32_t Animator::SetInteger(int32_t id, int32_t value) { return WriteParameter(id, kIntType, kIntType, &value); }
int32_t Animator::GetInteger(int32_t id, int32_t& value) { return ReadParameter(id, kIntType, kIntType, &value); }
// Bools and triggers share the bool array, so the second kind lets this pair of calls set, reset
// and read triggers as well.
int32_t Animator::SetBool(int32_t id, bool value) { return WriteParameter(id, kBoolType, kTriggerType, &value); }
int32_t Animator::GetBool(int32_t id, bool& value) { return ReadParameter(id, kBoolType, kTriggerType, &value); }

// The codes read differently here: kParameterDone means the parameter exists and is free to be
// set, kParameterControlledByCurve that a curve owns it, and other codes that the lookup failed.
int32_t Animator::IsParameterControlledByCurve(int32_t id)
{
    uint32_t type = 0, slot = 0;
    int32_t index = -1;
    const int32_t code = FindParameter(id, type, slot, index);
    if (code != kParameterDone)
        return code;
    if (DrivenByCurve(m_Set, index))
        return kParameterControlledByCurve;
    return kParameterDone;
}

// Also false while the Animator is not initialized or has no controller constants, so false alone
// does not prove that the controller lacks the parameter.
bool Animator::HasParameter(int32_t id)
{
    uint32_t type = 0, slot = 0;
    int32_t index = -1;
    return FindParameter(id, type, slot, index) == kParameterDone;
}

// Moves the parameter part of the way to the target and stores it, so it has to be called
// repeatedly to arrive. The share covered is dt / (dampTime + dt): from 0 towards 10 with dampTime
// 0.1 and dt 0.1 it stores 5, with dt 0.3 it stores 7.5. The share stays below 1 for a finite dt,
// so the step does not overshoot.
int32_t Animator::SetFloatDamped(int32_t id, float target, float dampTime, float deltaTime)
{
    // Without damping the target is stored at once; this also keeps the divisor below above zero
    // when deltaTime is 0.
    if (dampTime <= 0.0f)
        return SetFloat(id, target);
    float current = 0.0f;
    GetFloat(id, current);
    // The absolute value makes a negative time step approach the target as well, instead of moving
    // away from it or dividing by zero when dt equals -dampTime.
    const float dt = std::fabs(deltaTime);
    return SetFloat(id, current + dt * (target - current) / (dampTime + dt));
}

void Animator::ReportParameterResult(int32_t code, const char* name) const
{
    // A null name silences the report altogether, even for the message that does not print the
    // name.
    if (!m_LogWarnings || name == nullptr)
        return;
    char message[512];
    switch (code)
    {
    case kParameterTypeMismatch: std::snprintf(message, sizeof(message), "Parameter type '%s' does not match.", name); break;
    case kParameterDoesNotExist: std::snprintf(message, sizeof(message), "Parameter '%s' does not exist.", name); break;
    case kParameterNotInitialized: std::snprintf(message, sizeof(message), "Animator has not been initialized."); break;
    case kParameterControlledByCurve: std::snprintf(message, sizeof(message), "Parameter '%s' is controlled by a curve.", name); break;
    // Success, and a write refused during playback, produce no message.
    default: return;
    }
    // Names too long for the buffer are cut by snprintf, which still terminates the text.
    LogWarning(message);
}

// --- Layers and states ---

bool Animator::GetLayerMachine(int32_t layer, LayerMachine& out) const
{
    // Being uninitialized is a quiet failure, unlike a bad layer index below, which logs an error.
    // Callers that probe layer 0 of an empty controller should check GetLayerCount first.
    if (!IsInitialized() || m_Set.m_ControllerConstant == nullptr)
        return false;
    const ControllerConstant& controller = *m_Set.m_ControllerConstant;
    if (layer < 0 || uint32_t(layer) >= controller.m_LayerCount)
    {
        ErrorString("Invalid Layer Index");
        return false;
    }
    const LayerConstant* constant = controller.m_LayerArray[layer].Get();
    const ControllerMemory& memory = *m_Set.m_ControllerMemory;
    // The machine index comes from data and is used on two arrays, the constants and the memory,
    // so it must fit both. A layer without a state machine ends here too, without an error.
    if (constant == nullptr || constant->m_StateMachineIndex == kNoStateMachine ||
        constant->m_StateMachineIndex >= controller.m_StateMachineCount || constant->m_StateMachineIndex >= memory.m_StateMachineCount)
        return false;
    out.layer = constant;
    out.machine = controller.m_StateMachineArray[constant->m_StateMachineIndex].Get();
    out.memory = memory.m_StateMachineMemory[constant->m_StateMachineIndex].Get();
    // The record may already be partly filled when this is false, so callers must not use it
    // unless the call succeeded.
    return out.machine != nullptr && out.memory != nullptr;
}

int32_t Animator::GetLayerCount() const
{
    return IsInitialized() && m_Set.m_ControllerConstant != nullptr ? int32_t(m_Set.m_ControllerConstant->m_LayerCount) : 0;
}

// The layer constant holds only an id; the text comes from the controller asset, which is why both
// the asset and the constants must be present.
std::string Animator::GetLayerName(int32_t layer)
{
    RuntimeAnimatorController* controller = m_Controller;
    if (!IsInitialized() || controller == nullptr || m_Set.m_ControllerConstant == nullptr)
        return std::string();
    if (layer < 0 || uint32_t(layer) >= m_Set.m_ControllerConstant->m_LayerCount)
    {
        ErrorString("Invalid Layer Index");
        return std::string();
    }
    const LayerConstant* constant = m_Set.m_ControllerConstant->m_LayerArray[layer].Get();
    return constant != nullptr ? controller->StringFromID(constant->m_Binding) : std::string();
}

float Animator::GetLayerWeight(int32_t layer)
{
    // Without data the base layer reports full weight and the others none.
    const float fallback = layer == 0 ? 1.0f : 0.0f;
    if (!IsInitialized() || m_Set.m_ControllerConstant == nullptr)
        return fallback;
    // The layer must exist in the constants and also have a weight in the memory, as the two
    // counts are held separately.
    if (layer < 0 || uint32_t(layer) >= m_Set.m_ControllerConstant->m_LayerCount ||
        uint32_t(layer) >= m_Set.m_ControllerMemory->m_LayerCount)
    {
        ErrorString("Invalid Layer Index");
        return fallback;
    }
    return m_Set.m_ControllerMemory->m_LayerWeights[layer];
}

void Animator::SetLayerWeight(int32_t layer, float weight)
{
    if (!IsInitialized() || m_Set.m_ControllerConstant == nullptr)
        return;
    if (layer < 0 || uint32_t(layer) >= m_Set.m_ControllerConstant->m_LayerCount ||
        uint32_t(layer) >= m_Set.m_ControllerMemory->m_LayerCount)
    {
        ErrorString("Invalid Layer Index");
        return;
    }
    // Stored exactly as given, with no clamping to 0..1.
    m_Set.m_ControllerMemory->m_LayerWeights[layer] = weight;
}

bool Animator::IsInTransition(int32_t layer)
{
    LayerMachine lm;
    return GetLayerMachine(layer, lm) && lm.memory->m_InTransition;
}

// Reads the current state or, with current false, the one being entered. The record is reset
// first, so a caller that ignores a false result sees defaults and not the values of an earlier
// query.
bool Animator::GetAnimatorStateInfo(int32_t layer, bool current, AnimatorStateInfo& info)
{
    info = AnimatorStateInfo();
    LayerMachine lm;
    if (!GetLayerMachine(layer, lm))
        return false;
    const uint32_t count = lm.machine->m_StateConstantCount;
    // Outside a transition there is no next state, and the state count stands in as an index that
    // the check below must reject. With 4 states the index becomes 4, and 4 >= 4 returns false.
    const uint32_t index = current ? lm.memory->m_CurrentStateIndex : (lm.memory->m_InTransition ? lm.memory->m_NextStateIndex : count);
    if (index >= count || index >= lm.memory->m_StateMemoryCount)
        return false;
    const StateConstant* state = lm.machine->m_StateConstantArray[index].Get();
    const StateMemory* stateMemory = lm.memory->m_StateMemoryArray[index].Get();
    if (state == nullptr || stateMemory == nullptr)
        return false;
    info.nameHash = int32_t(state->m_NameID);
    info.pathHash = int32_t(state->m_PathID);
    // The time comes from the state's memory, so it is the one the last evaluation left there, not
    // one advanced to the present moment.
    info.normalizedTime = stateMemory->m_PreviousTime;
    info.length = stateMemory->m_Duration;
    info.tagHash = int32_t(state->m_TagID);
    info.loop = state->m_Loop ? 1 : 0;
    return true;
}

bool Animator::GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfo& info)
{
    info = AnimatorTransitionInfo();
    LayerMachine lm;
    if (!GetLayerMachine(layer, lm) || !lm.memory->m_InTransition)
        return false;
    // The transition is looked up through the state being left, which remains the current state
    // while the transition runs.
    const uint32_t index = lm.memory->m_CurrentStateIndex;
    if (index < lm.machine->m_StateConstantCount)
        if (const StateConstant* state = lm.machine->m_StateConstantArray[index].Get())
            if (const TransitionConstant* transition = GetTransitionConstant(*lm.machine, *state, lm.memory->m_TransitionId))
            {
                info.nameHash = int32_t(transition->m_ID);
                info.userNameHash = int32_t(transition->m_UserID);
            }
    // Filled even if the transition's constants were not found: the call then still succeeds, with
    // the name hashes at their defaults.
    info.normalizedTime = lm.memory->m_TransitionTime;
    return true;
}

// Lists the clips of one state with their weights, taken from the state machine output in the
// scratch memory, so it shows what was last evaluated there. An empty list means no data, no such
// state, or no transition when the next state was asked for.
void Animator::GetAnimationClipState(int32_t layer, bool current, std::vector<AnimatorClipInfo>& clips)
{
    clips.clear();
    LayerMachine lm;
    if (!GetLayerMachine(layer, lm) || m_Set.m_AvatarScratch == nullptr || m_Set.m_AvatarScratch->m_ControllerScratch == nullptr)
        return;
    const ControllerScratch& scratch = *m_Set.m_AvatarScratch->m_ControllerScratch;
    const uint32_t machineIndex = lm.layer->m_StateMachineIndex;
    if (machineIndex >= scratch.m_StateMachineCount || scratch.m_StateMachineOutputs == nullptr ||
        scratch.m_StateMachineOutputs[machineIndex] == nullptr)
        return;
    const StateMachineOutput& output = *scratch.m_StateMachineOutputs[machineIndex];
    const float f = output.blendWeight;
    if (!current && !lm.memory->m_InTransition)
        return;
    const StateOutput& block = current ? output.current : output.next;
    // The blend weight belongs to the next state and the rest to the current one. At 0.25, a clip
    // weighing 0.5 within its state is reported as 0.375 for the current state and 0.125 for the
    // next.
    const float scale = current ? 1.0f - f : f;
    // Layers can share one state machine and differ in their motion set, so the layer's own set
    // picks the clips that belong to it.
    const uint32_t motionSet = lm.layer->m_StateMachineMotionSetIndex;
    if (motionSet >= output.motionSetCount || block.motionSets.IsNull())
        return;
    const MotionSetOutput& blend = block.motionSets[motionSet];

    // The slots of the earlier layers come first in the controller's slot list.
    const ControllerBindings* bindings = m_Set.m_ValueBindings != nullptr ? m_Set.m_ValueBindings->controllerBindings : nullptr;
    const LayerClipSet* clipSet = bindings != nullptr ? bindings->m_ClipSet : nullptr;
    uint64_t offset = 0;
    // Clip indices count from the start of their layer, while m_SlotClipIDs runs over all layers.
    // If layers 0 and 1 have 3 and 2 clips, clip 1 of layer 2 is slot 3 + 2 + 1 = 6.
    if (clipSet != nullptr && clipSet->m_ClipCounts != nullptr)
        for (int32_t l = 0; l < layer && uint32_t(l) < clipSet->m_LayerCount; ++l)
            offset += clipSet->m_ClipCounts[l];
    for (uint32_t k = 0; k < blend.leafCount && k < output.leafCapacity; ++k)
    {
        AnimatorClipInfo entry;
        const int32_t clipIndex = blend.clipIndices[k];
        // A negative index wraps to a huge slot here, which is harmless as the next statement
        // tests clipIndex itself before using the slot. The entry is kept with id 0, so its weight
        // still appears in the list.
        const uint64_t slot = uint64_t(offset) + uint64_t(int64_t(clipIndex));
        // An index past the list names no clip (not the first one).
        entry.clipInstanceID = clipIndex >= 0 && slot < m_SlotClipIDs.size() ? m_SlotClipIDs[size_t(slot)] : 0;
        entry.weight = blend.weights[k] * scale;
        clips.push_back(entry);
    }
}

std::string Animator::GetStatePathName(int32_t layer, bool current)
{
    AnimatorStateInfo info;
    RuntimeAnimatorController* controller = m_Controller;
    if (controller == nullptr || !GetAnimatorStateInfo(layer, current, info))
        return std::string();
    // The hash was stored as a signed number; the cast back restores the same 32 bits the
    // controller uses as its id.
    return controller->StringFromID(uint32_t(info.pathHash));
}

// Files a request that the next evaluation carries out; the state does not change during this
// call. Each layer has one request slot, so a second call before that evaluation replaces the
// first. Layer -1 means the layer is to be found from the state.
void Animator::GotoState(int32_t layer, int32_t stateHash, float normalizedTime, float transitionDuration, float transitionTime)
{
    if (!IsInitialized() || m_Set.m_ControllerConstant == nullptr || m_Set.m_Input == nullptr)
        return;
    const ControllerConstant& controller = *m_Set.m_ControllerConstant;
    if (layer == -1)
    {
        // Hash 0 names no particular state, so the search is skipped and the base layer is taken.
        if (stateHash == 0)
            layer = 0;
        // The first layer that holds the state wins, as the loop stops once layer is set. Layers
        // with a nonzero motion set are passed over, because a jump on them is refused further
        // down.
        for (uint32_t l = 0; layer == -1 && l < controller.m_LayerCount; ++l)
        {
            const LayerConstant* candidate = controller.m_LayerArray[l].Get();
            if (candidate == nullptr || candidate->m_StateMachineIndex == kNoStateMachine ||
                candidate->m_StateMachineMotionSetIndex != 0 || candidate->m_StateMachineIndex >= controller.m_StateMachineCount)
                continue;
            const StateMachineConstant* machine = controller.m_StateMachineArray[candidate->m_StateMachineIndex].Get();
            if (machine != nullptr && FindStateIndex(*machine, uint32_t(stateHash)) != -1)
                layer = int32_t(l);
        }
        if (layer == -1)
            ErrorString("Animator.GotoState: State could not be found");
    }
    // A failed search leaves layer at -1 and is stopped here as well, before the index is used.
    if (layer < 0 || uint32_t(layer) >= controller.m_LayerCount)
    {
        ErrorString("Invalid Layer Index");
        return;
    }
    const LayerConstant* constant = controller.m_LayerArray[layer].Get();
    if (constant == nullptr || constant->m_StateMachineIndex == kNoStateMachine)
        return;
    if (constant->m_StateMachineIndex >= controller.m_StateMachineCount ||
        constant->m_StateMachineIndex >= m_Set.m_ControllerMemory->m_StateMachineCount)
    {
        ErrorString("Animator.GotoState: Cannot find statemachine");
        return;
    }
    // Such a layer follows a state machine through another motion set, so the jump has to be made
    // on the layer that uses set 0.
    if (constant->m_StateMachineMotionSetIndex != 0)
    {
        ErrorString("Calling Animator.GotoState on Synchronize layer");
        return;
    }
    StateMachineMemory* memory = m_Set.m_ControllerMemory->m_StateMachineMemory[constant->m_StateMachineIndex].Get();
    if (memory == nullptr || m_Set.m_Input->m_GotoStateArray == nullptr)
        return;
    // Negative infinity stands for "no time given". If the layer is already in the wanted state,
    // by name or path hash, the call leaves it running; otherwise the state starts at 0. An
    // explicit time of 0 does not take this branch, so it files a request even for the state
    // already playing.
    if (normalizedTime == -std::numeric_limits<float>::infinity())
    {
        AnimatorStateInfo info;
        if (GetAnimatorStateInfo(layer, true, info) && (info.nameHash == stateHash || info.pathHash == stateHash))
            return;
        normalizedTime = 0.0f;
    }
    // The flag sits on the state machine and the request on the layer; both must be set together,
    // so all early returns come before this line.
    memory->m_ActiveGotoState = true;
    LeavePackedFrame();
    StateGotoRequest& request = m_Set.m_Input->m_GotoStateArray[layer];
    request.stateID = uint32_t(stateHash);
    request.normalizedTime = normalizedTime;
    request.transitionDuration = transitionDuration;
    request.transitionTime = transitionTime;
}

// --- IK and look-at ---

namespace
{
// The human pose the goals and look-at values are kept in, or null when there is no avatar memory,
// no output or no human pose. The getters then return neutral values and the setters do nothing.
HumanPose* BodyPose(const AnimatorEvaluationSet& set)
{
    return set.m_AvatarMemory != nullptr && set.m_Output != nullptr ? set.m_Output->m_HumanPose : nullptr;
}

// The goal's record in the body pose; null without one, or (with the error) for a bad index.
HumanGoal* BodyGoal(const AnimatorEvaluationSet& set, int32_t goal)
{
    HumanPose* pose = BodyPose(set);
    // The pose is tested first, so without one a bad goal index is not logged.
    return pose != nullptr && ValidGoal(goal) ? &pose->m_GoalArray[goal] : nullptr;
}
} // namespace

Vector3f Animator::GetIKPosition(int32_t goal) const
{
    const HumanGoal* g = BodyGoal(m_Set, goal);
    return g != nullptr ? ControlToVector3(g->m_X.t) : Vector3f::zero;
}

void Animator::SetIKPosition(int32_t goal, const Vector3f& position)
{
    // Positions use three components; the fourth is cleared so that no stray value enters the
    // vector math.
    if (HumanGoal* g = BodyGoal(m_Set, goal))
        g->m_X.t = float4(position.x, position.y, position.z, 0.0f);
}

// Rotations are kept in the goal's own axes.
Quaternionf Animator::GetIKRotation(int32_t goal) const
{
    const HumanGoal* g = BodyGoal(m_Set, goal);
    // Undoes the conversion made by SetIKRotation: that stores rotation * conjugate(offset), and
    // multiplying by the offset again gives the caller's rotation back. The order of the factors
    // matters, as quaternion products do not commute.
    return g != nullptr ? ControlToQuaternion(NormalizeQuat(QuatProduct(g->m_X.q, HumanGoalRotationOffset(goal))))
                        : Quaternionf::identity();
}

void Animator::SetIKRotation(int32_t goal, const Quaternionf& rotation)
{
    // The result is normalized so that a caller's quaternion of slightly wrong length does not put
    // a scale into the goal.
    if (HumanGoal* g = BodyGoal(m_Set, goal))
        g->m_X.q = NormalizeQuat(QuatProduct(ControlToFloat4(rotation), QuatConjugate(HumanGoalRotationOffset(goal))));
}

float Animator::GetIKPositionWeight(int32_t goal) const
{
    const HumanGoal* g = BodyGoal(m_Set, goal);
    return g != nullptr ? g->m_WeightT : 0.0f;
}

void Animator::SetIKPositionWeight(int32_t goal, float weight)
{
    if (HumanGoal* g = BodyGoal(m_Set, goal))
        g->m_WeightT = weight;
}

float Animator::GetIKRotationWeight(int32_t goal) const
{
    const HumanGoal* g = BodyGoal(m_Set, goal);
    return g != nullptr ? g->m_WeightR : 0.0f;
}

void Animator::SetIKRotationWeight(int32_t goal, float weight)
{
    if (HumanGoal* g = BodyGoal(m_Set, goal))
        g->m_WeightR = weight;
}

void Animator::SetLookAtPosition(const Vector3f& position)
{
    if (HumanPose* pose = BodyPose(m_Set))
        pose->m_LookAtPosition = float4(position.x, position.y, position.z, 0.0f);
}

void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight)
{
    // The order is clamp, body, head, eyes. The overall weight is multiplied into the last three
    // but not into the clamp: weight 0.5 with body 0.4, head 1, eyes 0 and clamp 0.6 is stored as
    // (0.6, 0.2, 0.5, 0).
    if (HumanPose* pose = BodyPose(m_Set))
        pose->m_LookAtWeight = float4(clampWeight, weight * bodyWeight, weight * headWeight, weight * eyesWeight);
}

Vector3f Animator::GetLookAtPosition() const
{
    const HumanPose* pose = BodyPose(m_Set);
    return pose != nullptr ? ControlToVector3(pose->m_LookAtPosition) : Vector3f::zero;
}

// Returns the stored products in the order SetLookAtWeight packs them, so the overall weight
// cannot be read back separately. The caller must provide room for four floats.
void Animator::GetLookAtWeight(float out[4]) const
{
    const HumanPose* pose = BodyPose(m_Set);
    const float4 w = pose != nullptr ? pose->m_LookAtWeight : float4(0.0f, 0.0f, 0.0f, 0.0f);
    out[0] = w.x();
    out[1] = w.y();
    out[2] = w.z();
    out[3] = w.w();
}

// --- Targets ---

void Animator::SetTarget(int32_t targetIndex, float targetNormalizedTime)
{
    // Indices 0 to 5 are accepted; GetTargetRotationForScript treats 2 to 5 as the human goals 0
    // to 3.
    if (targetIndex > 5 || targetIndex < 0)
    {
        ErrorString("Invalid Target Index");
        return;
    }
    if (!IsInitialized() || m_Set.m_Input == nullptr)
        return;
    if (IsMatchingTarget())
        ErrorString("Calling Animator::SetTarget while already Matching Target does not have any effect");
    m_Set.m_Input->m_TargetIndex = targetIndex;
    m_Set.m_Input->m_TargetNormalizedTime = targetNormalizedTime;
}

bool Animator::IsMatchingTargetOfCurrentState()
{
    // A negative start time means no match is under way. The layer count is tested here because
    // asking for layer 0 of a controller without layers would log an invalid index.
    if (!IsInitialized() || m_MatchStartTime < 0.0f || GetLayerCount() == 0)
        return false;
    AnimatorStateInfo info;
    if (!GetAnimatorStateInfo(0, true, info))
        return false;
    // The matched state may have been recorded by path or by name hash, so either one counts.
    return m_MatchedState == info.pathHash || m_MatchedState == info.nameHash;
}

Quaternionf Animator::GetTargetRotationForScript() const
{
    const int32_t target = m_Set.m_Input != nullptr ? m_Set.m_Input->m_TargetIndex : -1;
    // Targets 0 and 1, and the -1 used without an input record, have no goal axes to convert, so
    // their rotation is returned unchanged.
    if (target < 2 || target > 5)
        return m_TargetRotation;
    // Target 2 becomes goal 0 and target 5 goal 3. The goal's offset is applied on the right, as
    // in GetIKRotation, so both report rotations in the same axes.
    return ControlToQuaternion(NormalizeQuat(QuatProduct(ControlToFloat4(m_TargetRotation), NormalizeQuat(HumanGoalRotationOffset(target - 2)))));
}

// --- Avatar values and bones ---

bool Animator::IsHuman() const
{
    const Avatar* avatar = m_Avatar;
    return avatar != nullptr && avatar->IsHuman();
}

bool Animator::HasRootMotion() const
{
    const Avatar* avatar = m_Avatar;
    return avatar != nullptr && avatar->HasRootMotion();
}

float Animator::GetHumanScale() const
{
    const Avatar* avatar = m_Avatar;
    // Without an avatar the scale is 1, which leaves lengths multiplied by it unchanged.
    return avatar != nullptr ? avatar->GetHumanScale() : 1.0f;
}

float Animator::GetLeftFeetBottomHeight() const
{
    const Avatar* avatar = m_Avatar;
    return avatar != nullptr ? avatar->GetLeftFeetBottomHeight() : 0.0f;
}

float Animator::GetRightFeetBottomHeight() const
{
    const Avatar* avatar = m_Avatar;
    return avatar != nullptr ? avatar->GetRightFeetBottomHeight() : 0.0f;
}

bool Animator::IsOptimizable() const
{
    const Avatar* avatar = m_Avatar;
    return avatar != nullptr && avatar->GetAsset() != nullptr;
}

// Goes from the human bone id to an index in the human skeleton, then to a node of the avatar
// skeleton, and last to the transform bound to that node. Each step can come up empty and then
// gives null, for example for a bone this avatar does not map.
Transform* Animator::GetBoneTransform(int32_t humanBoneId)
{
    const Avatar* avatar = m_Avatar;
    const AvatarConstant* constant = m_Set.m_AvatarConstant;
    if (m_Set.m_AvatarMemory == nullptr || avatar == nullptr || !avatar->IsHuman() || constant == nullptr)
        return nullptr;
    const int32_t humanIndex = avatar->GetHumanSkeletonIndex(humanBoneId);
    if (humanIndex < 0 || uint32_t(humanIndex) >= constant->m_HumanSkeletonIndexCount)
        return nullptr;
    const int32_t node = constant->m_HumanSkeletonIndexArray[humanIndex];
    const TransformBindingSet* bindings = m_Set.m_SkeletonBindings;
    if (node < 0 || bindings == nullptr)
        return nullptr;
    // With the full hierarchy, transforms are stored by node index. The entry can itself be null,
    // since a destroyed target is cleared from the bindings.
    if (m_HasTransformHierarchy)
        return uint32_t(node) < bindings->skeletonTransformCount ? bindings->skeletonTransforms[node] : nullptr;
    // In optimized form only exposed transforms exist, in a list not indexed by node, so it is
    // searched. A bone that is not exposed gives null although the avatar has it.
    for (uint32_t i = 0; i < bindings->exposedTransformCount; ++i)
        if (bindings->exposedTransforms[i].ownNode == node)
            return bindings->exposedTransforms[i].transform;
    return nullptr;
}

bool Animator::IsBoneTransform(Transform* transform) const
{
    const TransformBindingSet* bindings = m_Set.m_SkeletonBindings;
    // The null test on the argument is needed: a cleared binding holds null and would otherwise
    // match it.
    if (m_Set.m_AvatarMemory == nullptr || bindings == nullptr || transform == nullptr)
        return false;
    if (m_HasTransformHierarchy)
    {
        for (uint32_t i = 0; i < bindings->skeletonTransformCount; ++i)
            if (bindings->skeletonTransforms[i] == transform)
                return true;
        return false;
    }
    // An exposed transform with ownNode -1 stands for no skeleton node of its own, so it is not
    // counted as a bone even though it is in the list.
    for (uint32_t i = 0; i < bindings->exposedTransformCount; ++i)
        if (bindings->exposedTransforms[i].transform == transform && bindings->exposedTransforms[i].ownNode != -1)
            return true;
    return false;
}
