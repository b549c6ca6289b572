/*
 * Advances a state machine by one time step and lists the clips to play, with their weights and
 * times. EvaluateStateMachine samples the current state, looks for a goto or a transition, samples
 * the destination while one runs and moves there when the transition time reaches 1. Memory
 * carries state times and the running transition from update to update. ValidateStateMachine has
 * to accept a machine before memory and workspace are created, since creation and evaluation
 * dereference its records unchecked. StepSteadyStateMachine stands in for a full update when the
 * last one found that time alone can change the result.
 */
#include "Runtime/Animation/Core/StateMachine.h"

#include "Runtime/Foundation/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Far beyond any controller's synchronised layers; every output and workspace is sized by it.
constexpr uint32_t kMaxMotionSets = 1024;

// An array of self-relative references to the given records; null for a count of 0.
template<typename T>
OffsetPtr<T>* NewReferenceArray(T* const* targets, uint32_t count, AnimationAllocator& allocator)
{
    OffsetPtr<T>* array = AllocateAnimationArray<OffsetPtr<T>>(allocator, count);
    for (uint32_t i = 0; array != nullptr && i < count; ++i)
    {
        // Each element is constructed in place before it is assigned, since an OffsetPtr measures
        // from its own address. Null targets give an array of null references, which a caller can
        // fill step by step and still free after a failure halfway.
        new (&array[i]) OffsetPtr<T>();
        array[i] = targets != nullptr ? targets[i] : nullptr;
    }
    return array;
}

const TransitionConstant* StateTransition(const StateConstant& state, uint32_t k)
{
    // An index out of range reads as no transition, so callers need only test for null.
    return k < state.m_TransitionConstantCount ? state.m_TransitionConstantArray[k].Get() : nullptr;
}

const TransitionConstant* AnyStateTransition(const StateMachineConstant& machine, uint32_t k)
{
    return k < machine.m_AnyStateTransitionConstantCount ? machine.m_AnyStateTransitionConstantArray[k].Get() : nullptr;
}

// The parameter's entry, or null when the controller has none of that id.
const ValueConstant* FindParameter(const ValueArrayConstant* constant, uint32_t id)
{
    const int32_t index = FindValueIndex(constant, id);
    return index >= 0 ? &constant->m_ValueArray[index] : nullptr;
}

bool ConditionHolds(const ConditionConstant& c, const ValueArrayConstant* constant, const ValueArray& parameters)
{
    const ValueConstant* p = FindParameter(constant, c.m_EventID);
    // A condition on a parameter the controller lacks does not hold in either polarity:
    // kConditionIfNot gives false here too.
    if (p == nullptr)
        return false;
    // m_Index is the slot within the value array of the parameter's own type, not its position in
    // the list of constants.
    const uint32_t slot = p->m_Index;
    switch (c.m_ConditionMode)
    {
        case kConditionIf:
        case kConditionIfNot:
        {
            if (slot >= parameters.m_BoolCount)
                return false;
            const bool value = parameters.m_BoolValues[slot];
            return c.m_ConditionMode == kConditionIf ? value : !value;
        }
        case kConditionGreater:
        case kConditionLess:
        {
            // Integers are compared as floats, which is exact for magnitudes up to 16,777,216.
            float value;
            if (p->m_Type == kFloatType && slot < parameters.m_FloatCount)
                value = parameters.m_FloatValues[slot];
            else if (p->m_Type == kIntType && slot < parameters.m_IntCount)
                value = static_cast<float>(parameters.m_IntValues[slot]);
            else
                return false;
            return c.m_ConditionMode == kConditionGreater ? value > c.m_EventThreshold : value < c.m_EventThreshold;
        }
        case kConditionEquals:
        case kConditionNotEqual:
        {
            if (slot >= parameters.m_IntCount)
                return false;
            const float value = static_cast<float>(parameters.m_IntValues[slot]);
            return c.m_ConditionMode == kConditionEquals ? value == c.m_EventThreshold : !(value == c.m_EventThreshold);
        }
        // Modes without a parameter test end here. EvaluateTransition handles exit times itself
        // and does not pass them on.
        default: return false;
    }
}

void ClearStateOutput(StateOutput& block, uint32_t motionSetCount)
{
    // Resetting the counts is enough: entries at or beyond leafCount are unused, whatever they
    // still hold.
    MotionSetOutput* sets = block.motionSets.Get();
    for (uint32_t m = 0; sets != nullptr && m < motionSetCount; ++m)
        sets[m].leafCount = 0;
}

// The clips of every motion set of the state into the block; the result is the state's raw length
// in seconds, later motion sets overriding earlier ones by their weight.
float EvaluateStateLeaves(const StateConstant& state, const StateMemory& stateMemory, StateWorkspace& stateWorkspace,
                          const StateMachineWorkspace& workspace, const StateMachineInput& input, StateOutput& block,
                          uint32_t motionSetCount, uint32_t leafCapacity, bool& readsParameters)
{
    // The smallest of the three counts keeps the state's index array, the output block and the
    // workspace all in range.
    const uint32_t sets = std::min(std::min(state.m_MotionSetCount, motionSetCount), stateWorkspace.m_MotionSetCount);
    const int32_t* treeIndex = state.m_BlendTreeConstantIndexArray.Get();
    float duration = 0.0f;
    for (uint32_t m = 0; m < sets; ++m)
    {
        // An index of -1 means this state has no tree for the motion set, which then adds neither
        // leaves nor length.
        if (treeIndex[m] < 0 || uint32_t(treeIndex[m]) >= state.m_BlendTreeCount)
            continue;
        const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[treeIndex[m]];
        MotionSetWorkspace& setWorkspace = stateWorkspace.m_MotionSets[m];
        BlendParameterValues* parameters = setWorkspace.m_Parameters.Get();
        BlendTreeOutput* treeOutput = setWorkspace.m_Output.Get();
        BlendTreeWorkspace* treeWorkspace = setWorkspace.m_Workspace.Get();
        // Memory is kept per blend tree and the workspace per motion set, hence the two different
        // indices.
        const BlendTreeMemory* treeMemory = stateMemory.m_BlendTreeMemoryArray[treeIndex[m]].Get();
        if (parameters == nullptr || treeOutput == nullptr || treeWorkspace == nullptr || treeMemory == nullptr)
            continue;
        MotionSetOutput& out = block.motionSets[m];
        const LeafInfoConstant& info = state.m_LeafInfoArray[m];
        const BlendTreeNodeConstant* single = tree.m_NodeCount == 1 ? tree.m_NodeArray[0].Get() : nullptr;
        if (single != nullptr && single->m_ClipID != kBlendTreeNoID && treeWorkspace->m_NodeCount != 0)
        {
            // A one-clip state: its one leaf at full weight, as the tree would give it, without the
            // tree's parameters, weights and leaf list (nothing reads them but the tree's own walk).
            const float length = (treeMemory->m_NodeCount != 0 ? treeMemory->m_NodeDurationArray[0] : 0.0f) * single->m_Duration;
            float treeDuration = 1.0f;
            if (treeOutput->m_Capacity != 0)
            {
                // The product may be negative, which marks backward playback. Its sign goes into
                // the reverse flag and only its size counts as length.
                treeDuration = std::fabs(length);
                if (out.leafCount < leafCapacity)
                {
                    const uint32_t k = out.leafCount;
                    out.weights[k] = 1.0f;
                    // Two reversals cancel: a negative length in a state of negative speed plays
                    // forwards. The mirror flags combine in the same way.
                    out.reverse[k] = (length < 0.0f) != (state.m_Speed < 0.0f);
                    out.mirror[k] = single->m_Mirror != state.m_Mirror;
                    out.cycleOffsets[k] = single->m_CycleOffset + state.m_CycleOffset;
                    // The result is a position in the clip list that all states of the machine
                    // share for this motion set: the state's offset plus the place in its own
                    // list. The count rises only on a match, so a clip that is not listed leaves
                    // the slot unused.
                    for (uint32_t position = 0; position < info.m_Count; ++position)
                        if (info.m_IDArray[position] == single->m_ClipID)
                        {
                            out.clipIndices[k] = static_cast<int32_t>(info.m_IndexOffset + position);
                            ++out.leafCount;
                            break;
                        }
                }
            }
            // Later sets take their share first. Lengths of 2 and 4 seconds at weights 1 and 0.25
            // give 2 * 1 * 0.75 + 4 * 0.25 = 2.5 seconds. A later set without a tree takes nothing
            // away.
            float laterWeight = 1.0f;
            for (uint32_t k = m + 1; k < sets; ++k)
                if (treeIndex[k] != -1)
                    laterWeight *= 1.0f - input.motionSetWeights[k];
            duration += treeDuration * input.motionSetWeights[m] * laterWeight;
            continue;
        }
        // The tree's parameters from the controller's.
        readsParameters = true;
        if (const ValueArrayConstant* treeConstant = tree.m_BlendEventArrayConstant.Get())
        {
            ValueArray* values = parameters->m_Values.Get();
            for (uint32_t e = 0; values != nullptr && e < treeConstant->m_Count; ++e)
            {
                const ValueConstant& entry = treeConstant->m_ValueArray[e];
                const ValueConstant* p = FindParameter(workspace.m_ValuesConstant, entry.m_ID);
                // A parameter that is missing or not a float feeds 0 to the tree, so no value of
                // an earlier update lingers in the workspace.
                float value = 0.0f;
                if (p != nullptr && p->m_Type == kFloatType && p->m_Index < input.parameters->m_FloatCount)
                    value = input.parameters->m_FloatValues[p->m_Index];
                if (entry.m_Index < values->m_FloatCount)
                    values->m_FloatValues[entry.m_Index] = value;
            }
        }
        // Reads the parameters just written, so it has to follow the loop above; its leaves and
        // duration are picked up from treeOutput below.
        EvaluateBlendTree(tree, *parameters, *treeMemory, *treeOutput, *treeWorkspace);

        // A clip can occur several times in one state, so each search resumes behind the last
        // match: with ids {7, 9, 7} at offset 10, the leaves 7, 9, 7 become 10, 11 and 12. This
        // relies on the leaves arriving in the order of the id list.
        uint32_t searchFrom = 0;
        for (uint32_t l = 0; l < treeOutput->m_Capacity && out.leafCount < leafCapacity; ++l)
        {
            const BlendTreeLeaf& leaf = treeOutput->m_Leaves[l];
            // The first leaf with id -1 ends the used part of the list.
            if (leaf.m_ClipID == -1)
                break;
            const uint32_t k = out.leafCount;
            out.weights[k] = leaf.m_Weight;
            out.reverse[k] = leaf.m_Reverse != (state.m_Speed < 0.0f);
            out.mirror[k] = leaf.m_Mirror != state.m_Mirror;
            out.cycleOffsets[k] = leaf.m_CycleOffset + state.m_CycleOffset;
            for (uint32_t position = searchFrom; position < info.m_Count; ++position)
                if (info.m_IDArray[position] == uint32_t(leaf.m_ClipID))
                {
                    out.clipIndices[k] = static_cast<int32_t>(info.m_IndexOffset + position);
                    ++out.leafCount;
                    searchFrom = position + 1;
                    break;
                }
        }
        float later = 1.0f;
        for (uint32_t k = m + 1; k < sets; ++k)
            if (treeIndex[k] != -1)
                later *= 1.0f - input.motionSetWeights[k];
        duration += treeOutput->m_Duration * input.motionSetWeights[m] * later;
    }
    return duration;
}

// One state's clips and time into the block; returns the state's duration in seconds.
float EvaluateState(const StateMachineConstant& machine, uint32_t stateIndex, const StateMachineInput& input,
                    StateOutput& block, const StateMachineOutput& output, StateMachineMemory& memory,
                    StateMachineWorkspace& workspace, bool& readsParameters)
{
    const StateConstant& state = *machine.m_StateConstantArray[stateIndex];
    StateMemory& stateMemory = *memory.m_StateMemoryArray[stateIndex];
    ClearStateOutput(block, output.motionSetCount);
    block.ikOnFeet = state.m_IKOnFeet;
    const float raw = EvaluateStateLeaves(state, stateMemory, workspace.m_States[stateIndex], workspace, input, block,
                                          output.motionSetCount, output.leafCapacity, readsParameters);
    // The sign of the speed has already gone into the reverse flags, so only its size matters: 2
    // seconds of clips at speed -2 last 1 second. A speed of 0 turns a positive length into an
    // infinite duration, and the state's time then stands still.
    const float duration = raw / std::fabs(state.m_Speed);
    // State times are fractions of the duration, so the step is divided by it. For a duration of 0
    // the divisor of 1 avoids a division by zero, and the time moves by the plain step.
    const float divisor = duration == 0.0f ? 1.0f : duration;
    const float dt = input.deltaTime;
    StateGotoRequest& request = *input.gotoRequest;
    // The active flag together with a stateID of 0 is the mark EvaluateStateMachine sets for a
    // destination it is about to sample. With a non-zero stateID the flag stands for a goto still
    // to be resolved, and this state simply advances.
    if (!memory.m_ActiveGotoState || request.stateID != 0)
    {
        block.time = dt / divisor + stateMemory.m_PreviousTime;
        block.previousTime = stateMemory.m_PreviousTime;
    }
    else
    {
        // The destination of a transition taken this update starts where the transition puts it,
        // with the overshoot carried in.
        block.time = request.carriedTime / divisor + request.normalizedTime;
        // The carried time is in seconds and becomes a fraction of this state: 0.1 s carried into
        // a 0.5 s state entered at 0.25 gives a time of 0.45. The previous time is placed one full
        // step before the entry point.
        block.previousTime = request.normalizedTime - dt / divisor;
        // The mark and the carried time are good for one use. Left set, they would put the state
        // back at its entry point on the next update.
        memory.m_ActiveGotoState = false;
        request.carriedTime = 0.0f;
    }
    // The next sample continues from m_PreviousTime, and m_Duration later converts an exit
    // overshoot into seconds.
    stateMemory.m_PreviousTime = block.time;
    stateMemory.m_Duration = duration;
    return duration;
}

bool BlockHasLeaves(const StateOutput& block, uint32_t m) { return block.motionSets[m].leafCount != 0; }

// One switch for all state machines. It governs both the recording of a steady state and its use.
bool s_SteadyStateMachineStep = true;

bool StateMachineFails(const char* objectName, int32_t instanceID, const char* what)
{
    // The result is false in every case, so a check can report and reject in one return statement.
    ErrorStringObjectFormat(instanceID, "The state machine of '%s' is damaged: %s.", objectName != nullptr ? objectName : "",
                            what);
    return false;
}

bool ValidateTransition(const TransitionConstant* t, uint32_t stateCount, const char* objectName, int32_t instanceID)
{
    if (t == nullptr)
        return StateMachineFails(objectName, instanceID, "a transition is missing");
    if (t->m_DestinationState >= stateCount)
        return StateMachineFails(objectName, instanceID, "a transition leads to a state it does not have");
    if (t->m_ConditionConstantCount != 0 && t->m_ConditionConstantArray.IsNull())
        return StateMachineFails(objectName, instanceID, "a transition's conditions are missing");
    // Modes and parameter ids are not judged here, because ConditionHolds answers false for those
    // it cannot resolve.
    for (uint32_t c = 0; c < t->m_ConditionConstantCount; ++c)
        if (t->m_ConditionConstantArray[c].IsNull())
            return StateMachineFails(objectName, instanceID, "a transition's condition is missing");
    return true;
}
}

ConditionConstant* CreateConditionConstant(uint32_t mode, uint32_t eventID, float threshold, float exitTime,
                                           AnimationAllocator& allocator)
{
    ConditionConstant* c = AllocateAnimationRecord<ConditionConstant>(allocator);
    if (c == nullptr)
        return nullptr;
    c->m_ConditionMode = mode;
    // Only the fields that the mode reads are filled in: a threshold given with kConditionIf, or
    // an exit time given with a comparison, is dropped.
    if (mode != kConditionExitTime)
        c->m_EventID = eventID;
    if (mode == kConditionGreater || mode == kConditionLess || mode == kConditionEquals || mode == kConditionNotEqual)
        c->m_EventThreshold = threshold;
    if (mode == kConditionExitTime)
        c->m_ExitTime = exitTime;
    return c;
}

void DestroyConditionConstant(ConditionConstant* condition, AnimationAllocator& allocator)
{
    AnimationAllocator::DeallocateIfNotNull(condition, allocator);
}

TransitionConstant* CreateTransitionConstant(ConditionConstant* const* conditions, uint32_t count, uint32_t destination,
                                             float duration, float offset, bool atomic, uint32_t id, uint32_t userID,
                                             AnimationAllocator& allocator)
{
    TransitionConstant* t = AllocateAnimationRecord<TransitionConstant>(allocator);
    if (t == nullptr)
        return nullptr;
    // The transition refers to its conditions without owning them. They have to outlive it, and
    // DestroyTransitionConstant frees the reference array but not the conditions.
    OffsetPtr<ConditionConstant>* array = NewReferenceArray(conditions, count, allocator);
    // If the array cannot be allocated, the count drops to 0. Such a transition cannot fire, as
    // EvaluateTransition asks for at least one condition.
    t->m_ConditionConstantCount = array != nullptr ? count : 0;
    t->m_ConditionConstantArray = array;
    t->m_DestinationState = destination;
    t->m_ID = id;
    t->m_UserID = userID;
    t->m_TransitionDuration = duration;
    t->m_TransitionOffset = offset;
    t->m_Atomic = atomic;
    return t;
}

void DestroyTransitionConstant(TransitionConstant* transition, AnimationAllocator& allocator)
{
    if (transition == nullptr)
        return;
    AnimationAllocator::DeallocateIfNotNull(transition->m_ConditionConstantArray.Get(), allocator);
    allocator.Deallocate(transition);
}

StateConstant* CreateStateConstant(TransitionConstant* const* transitions, uint32_t count, float speed, bool ikOnFeet,
                                   bool mirror, float cycleOffset, BlendTreeConstant* const* blendTrees,
                                   uint32_t motionSetCount, uint32_t nameID, uint32_t pathID, uint32_t tagID, bool loop,
                                   AnimationAllocator& allocator)
{
    StateConstant* s = AllocateAnimationRecord<StateConstant>(allocator);
    if (s == nullptr)
        return nullptr;
    OffsetPtr<TransitionConstant>* array = NewReferenceArray(transitions, count, allocator);
    s->m_TransitionConstantCount = array != nullptr ? count : 0;
    s->m_TransitionConstantArray = array;
    int32_t* indices = AllocateAnimationArray<int32_t>(allocator, motionSetCount);
    LeafInfoConstant* infos = AllocateAnimationArray<LeafInfoConstant>(allocator, motionSetCount);
    // Indices and leaf lists are used in parallel, so motion sets count only if both arrays exist.
    // When one is missing, the other stays referenced and DestroyStateConstant still frees it.
    s->m_MotionSetCount = indices != nullptr && infos != nullptr ? motionSetCount : 0;
    s->m_BlendTreeConstantIndexArray = indices;
    s->m_LeafInfoArray = infos;
    uint32_t present = 0;
    for (uint32_t m = 0; m < s->m_MotionSetCount; ++m)
    {
        BlendTreeConstant* tree = blendTrees[m];
        // Trees are packed without gaps: a tree, a null and another tree give indices {0, -1, 1}
        // and a tree array of two. The loop that fills the tree array walks the same input in the
        // same order, and the two must stay in step.
        indices[m] = tree != nullptr ? static_cast<int32_t>(present++) : -1;
        // Built before the null test, so that a motion set without a tree has a proper empty list.
        // Evaluation and DestroyStateConstant read these entries.
        new (&infos[m]) LeafInfoConstant{0, {}, 0};
        if (tree == nullptr)
            continue;
        // This list fixes the order in which EvaluateStateLeaves looks for clips. Its
        // m_IndexOffset stays 0 until CreateStateMachineConstant assigns the real one.
        const uint32_t leaves = CountBlendTreeLeaves(*tree);
        uint32_t* ids = AllocateAnimationArray<uint32_t>(allocator, leaves);
        if (ids != nullptr)
            GetBlendTreeLeafClipIDs(*tree, ids);
        infos[m].m_Count = ids != nullptr ? leaves : 0;
        infos[m].m_IDArray = ids;
    }
    OffsetPtr<BlendTreeConstant>* trees = AllocateAnimationArray<OffsetPtr<BlendTreeConstant>>(allocator, present);
    // Should this allocation fail, the count of 0 puts every index stored above out of range, and
    // EvaluateStateLeaves skips those motion sets.
    s->m_BlendTreeCount = trees != nullptr ? present : 0;
    s->m_BlendTreeConstantArray = trees;
    for (uint32_t m = 0, at = 0; trees != nullptr && m < s->m_MotionSetCount; ++m)
        if (blendTrees[m] != nullptr)
        {
            new (&trees[at]) OffsetPtr<BlendTreeConstant>();
            trees[at++] = blendTrees[m];
        }
    s->m_NameID = nameID;
    s->m_PathID = pathID;
    s->m_TagID = tagID;
    s->m_Speed = speed;
    s->m_CycleOffset = cycleOffset;
    s->m_IKOnFeet = ikOnFeet;
    s->m_Loop = loop;
    s->m_Mirror = mirror;
    return s;
}

void DestroyStateConstant(StateConstant* state, AnimationAllocator& allocator)
{
    if (state == nullptr)
        return;
    if (LeafInfoConstant* infos = state->m_LeafInfoArray.Get())
    {
        // The id lists belong to the state and have to go before the array that refers to them.
        // Blend trees and transitions are only referenced and remain with whoever created them.
        for (uint32_t m = 0; m < state->m_MotionSetCount; ++m)
            AnimationAllocator::DeallocateIfNotNull(infos[m].m_IDArray.Get(), allocator);
        allocator.Deallocate(infos);
    }
    AnimationAllocator::DeallocateIfNotNull(state->m_BlendTreeConstantIndexArray.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(state->m_BlendTreeConstantArray.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(state->m_TransitionConstantArray.Get(), allocator);
    allocator.Deallocate(state);
}

StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t count, uint32_t defaultState,
                                                 TransitionConstant* const* anyStateTransitions, uint32_t anyCount,
                                                 uint32_t motionSetCount, AnimationAllocator& allocator)
{
    StateMachineConstant* machine = AllocateAnimationRecord<StateMachineConstant>(allocator);
    if (machine == nullptr)
        return nullptr;
    OffsetPtr<StateConstant>* stateArray = NewReferenceArray(states, count, allocator);
    machine->m_StateConstantCount = stateArray != nullptr ? count : 0;
    machine->m_StateConstantArray = stateArray;
    OffsetPtr<TransitionConstant>* anyArray = NewReferenceArray(anyStateTransitions, anyCount, allocator);
    machine->m_AnyStateTransitionConstantCount = anyArray != nullptr ? anyCount : 0;
    machine->m_AnyStateTransitionConstantArray = anyArray;
    machine->m_DefaultState = defaultState;
    machine->m_MotionSetCount = motionSetCount;
    // Gives the states consecutive ranges of one clip list per motion set: states with 2, 3 and 1
    // leaves start at 0, 2 and 5. The offsets are stored in the states themselves, so building a
    // second machine from the same states would overwrite those of the first.
    for (uint32_t m = 0; m < motionSetCount; ++m)
    {
        uint32_t offset = 0;
        for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
        {
            StateConstant* state = stateArray[s].Get();
            if (state == nullptr || m >= state->m_MotionSetCount)
                continue;
            state->m_LeafInfoArray[m].m_IndexOffset = offset;
            offset += state->m_LeafInfoArray[m].m_Count;
        }
    }
    return machine;
}

void DestroyStateMachineConstant(StateMachineConstant* machine, AnimationAllocator& allocator)
{
    if (machine == nullptr)
        return;
    // Only the reference arrays are freed. The states and any-state transitions have to be
    // destroyed separately.
    AnimationAllocator::DeallocateIfNotNull(machine->m_StateConstantArray.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(machine->m_AnyStateTransitionConstantArray.Get(), allocator);
    allocator.Deallocate(machine);
}

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& machine, AnimationAllocator& allocator)
{
    StateMachineMemory* memory = AllocateAnimationRecord<StateMachineMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    const uint32_t sets = machine.m_MotionSetCount;
    float* autoWeights = AllocateAnimationArray<float>(allocator, sets);
    if (autoWeights != nullptr)
        std::fill(autoWeights, autoWeights + sets, 0.0f);
    memory->m_MotionSetCount = sets;
    memory->m_MotionSetAutoWeightArray = autoWeights;
    const uint32_t count = machine.m_StateConstantCount;
    // The references start out null so that DestroyStateMachineMemory can walk a memory that was
    // only partly built.
    OffsetPtr<StateMemory>* states = NewReferenceArray<StateMemory>(nullptr, count, allocator);
    memory->m_StateMemoryCount = count;
    memory->m_StateMemoryArray = states;
    memory->m_CurrentStateIndex = machine.m_DefaultState;
    // A null array is a failure only where elements were asked for; a count of 0 yields null as a
    // matter of course.
    bool ok = (autoWeights != nullptr || sets == 0) && (states != nullptr || count == 0);
    for (uint32_t s = 0; ok && s < count; ++s)
    {
        const StateConstant& state = *machine.m_StateConstantArray[s];
        StateMemory* stateMemory = AllocateAnimationRecord<StateMemory>(allocator);
        if (stateMemory == nullptr)
        {
            ok = false;
            break;
        }
        // Linked before its trees are allocated, so the cleanup at the end finds it if one of them
        // fails.
        states[s] = stateMemory;
        OffsetPtr<BlendTreeMemory>* trees = NewReferenceArray<BlendTreeMemory>(nullptr, state.m_BlendTreeCount, allocator);
        stateMemory->m_BlendTreeCount = trees != nullptr ? state.m_BlendTreeCount : 0;
        stateMemory->m_BlendTreeMemoryArray = trees;
        for (uint32_t t = 0; t < stateMemory->m_BlendTreeCount; ++t)
        {
            BlendTreeMemory* treeMemory = CreateBlendTreeMemory(*state.m_BlendTreeConstantArray[t], allocator);
            // Stored even when null: the reason for a failure is kept in ok, and the destroy
            // function receives every entry of the array.
            trees[t] = treeMemory;
            ok = ok && treeMemory != nullptr;
        }
        ok = ok && (trees != nullptr || state.m_BlendTreeCount == 0);
    }
    if (!ok)
    {
        DestroyStateMachineMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, AnimationAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // Missing arrays and states are passed over, because this also cleans up after a creation that
    // failed. Each level is freed before the array that leads to it.
    if (OffsetPtr<StateMemory>* states = memory->m_StateMemoryArray.Get())
    {
        for (uint32_t s = 0; s < memory->m_StateMemoryCount; ++s)
            if (StateMemory* stateMemory = states[s].Get())
            {
                if (OffsetPtr<BlendTreeMemory>* trees = stateMemory->m_BlendTreeMemoryArray.Get())
                {
                    for (uint32_t t = 0; t < stateMemory->m_BlendTreeCount; ++t)
                        DestroyBlendTreeMemory(trees[t].Get(), allocator);
                    allocator.Deallocate(trees);
                }
                allocator.Deallocate(stateMemory);
            }
        allocator.Deallocate(states);
    }
    AnimationAllocator::DeallocateIfNotNull(memory->m_MotionSetAutoWeightArray.Get(), allocator);
    allocator.Deallocate(memory);
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, uint32_t largestLeafCount,
                                                   AnimationAllocator& allocator)
{
    StateMachineWorkspace* workspace = AllocateAnimationRecord<StateMachineWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t count = machine.m_StateConstantCount;
    StateWorkspace* states = AllocateAnimationArray<StateWorkspace>(allocator, count);
    workspace->m_StateCount = states != nullptr ? count : 0;
    workspace->m_States = states;
    // Parameters are looked up by id through this table. It starts empty and has to be set before
    // conditions and blend trees can find their parameters.
    workspace->m_ValuesConstant = nullptr;
    bool ok = states != nullptr || count == 0;
    // All records are constructed before the first allocation that can fail, since the cleanup
    // walks m_StateCount of them.
    for (uint32_t s = 0; s < workspace->m_StateCount; ++s)
        new (&states[s]) StateWorkspace{0, {}};
    for (uint32_t s = 0; ok && s < workspace->m_StateCount; ++s)
    {
        const StateConstant& state = *machine.m_StateConstantArray[s];
        MotionSetWorkspace* sets = AllocateAnimationArray<MotionSetWorkspace>(allocator, state.m_MotionSetCount);
        if (sets == nullptr && state.m_MotionSetCount != 0)
        {
            ok = false;
            break;
        }
        states[s].m_MotionSetCount = state.m_MotionSetCount;
        states[s].m_MotionSets = sets;
        for (uint32_t m = 0; m < state.m_MotionSetCount; ++m)
            new (&sets[m]) MotionSetWorkspace();
        for (uint32_t m = 0; m < state.m_MotionSetCount; ++m)
        {
            // Unlike the tree memories, these parts are made per motion set. A set without a tree
            // keeps three null references, and evaluation skips it by the same index test.
            const int32_t index = state.m_BlendTreeConstantIndexArray[m];
            if (index < 0 || uint32_t(index) >= state.m_BlendTreeCount)
                continue;
            const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[index];
            sets[m].m_Parameters = CreateBlendParameterValues(tree, allocator);
            sets[m].m_Output = CreateBlendTreeOutput(tree, largestLeafCount, allocator);
            sets[m].m_Workspace = CreateBlendTreeWorkspace(tree, allocator);
            ok = ok && sets[m].m_Parameters && sets[m].m_Output && sets[m].m_Workspace;
        }
    }
    if (!ok)
    {
        DestroyStateMachineWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, AnimationAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    if (StateWorkspace* states = workspace->m_States.Get())
    {
        for (uint32_t s = 0; s < workspace->m_StateCount; ++s)
            if (MotionSetWorkspace* sets = states[s].m_MotionSets.Get())
            {
                for (uint32_t m = 0; m < states[s].m_MotionSetCount; ++m)
                {
                    DestroyBlendParameterValues(sets[m].m_Parameters.Get(), allocator);
                    DestroyBlendTreeOutput(sets[m].m_Output.Get(), allocator);
                    DestroyBlendTreeWorkspace(sets[m].m_Workspace.Get(), allocator);
                }
                allocator.Deallocate(sets);
            }
        allocator.Deallocate(states);
    }
    allocator.Deallocate(workspace);
}

namespace
{
bool CreateStateOutputSets(StateOutput& block, uint32_t sets, uint32_t capacity, AnimationAllocator& allocator)
{
    // A leaf is spread over five parallel arrays, entry k of each describing the same leaf. After
    // a failure nothing is freed here; what exists stays attached to the block for
    // DestroyStateOutputSets.
    MotionSetOutput* array = AllocateAnimationArray<MotionSetOutput>(allocator, sets);
    block.motionSets = array;
    bool ok = array != nullptr || sets == 0;
    for (uint32_t m = 0; array != nullptr && m < sets; ++m)
    {
        new (&array[m]) MotionSetOutput();
        array[m].clipIndices = AllocateAnimationArray<int32_t>(allocator, capacity);
        array[m].weights = AllocateAnimationArray<float>(allocator, capacity);
        array[m].reverse = AllocateAnimationArray<bool>(allocator, capacity, 1);
        array[m].mirror = AllocateAnimationArray<bool>(allocator, capacity, 1);
        array[m].cycleOffsets = AllocateAnimationArray<float>(allocator, capacity);
        // With a capacity of 0 the arrays are null without that being a failure.
        ok = ok && (capacity == 0 || (array[m].clipIndices && array[m].weights && array[m].reverse && array[m].mirror &&
                                      array[m].cycleOffsets));
    }
    return ok;
}

void DestroyStateOutputSets(StateOutput& block, uint32_t sets, AnimationAllocator& allocator)
{
    // The block does not store its number of sets, so the caller has to pass the count used at
    // creation.
    MotionSetOutput* array = block.motionSets.Get();
    if (array == nullptr)
        return;
    for (uint32_t m = 0; m < sets; ++m)
    {
        AnimationAllocator::DeallocateIfNotNull(array[m].clipIndices.Get(), allocator);
        AnimationAllocator::DeallocateIfNotNull(array[m].weights.Get(), allocator);
        AnimationAllocator::DeallocateIfNotNull(array[m].reverse.Get(), allocator);
        AnimationAllocator::DeallocateIfNotNull(array[m].mirror.Get(), allocator);
        AnimationAllocator::DeallocateIfNotNull(array[m].cycleOffsets.Get(), allocator);
    }
    allocator.Deallocate(array);
    block.motionSets = nullptr;
}
}

StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& machine, uint32_t largestLeafCount,
                                             AnimationAllocator& allocator)
{
    StateMachineOutput* output = AllocateAnimationRecord<StateMachineOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    output->motionSetCount = machine.m_MotionSetCount;
    output->leafCapacity = largestLeafCount;
    // Both blocks get the same dimensions, which is what allows EvaluateStateMachine to exchange
    // their motion sets when a transition completes.
    const bool ok = CreateStateOutputSets(output->current, machine.m_MotionSetCount, largestLeafCount, allocator) &&
                    CreateStateOutputSets(output->next, machine.m_MotionSetCount, largestLeafCount, allocator);
    if (!ok)
    {
        DestroyStateMachineOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyStateMachineOutput(StateMachineOutput* output, AnimationAllocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyStateOutputSets(output->current, output->motionSetCount, allocator);
    DestroyStateOutputSets(output->next, output->motionSetCount, allocator);
    allocator.Deallocate(output);
}

int32_t FindStateIndex(const StateMachineConstant& machine, uint32_t id)
{
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const StateConstant* state = machine.m_StateConstantArray[s].Get();
        // Either id matches and the lowest index wins, so the name of an earlier state takes
        // precedence over the path of a later one.
        if (state != nullptr && (state->m_PathID == id || state->m_NameID == id))
            return static_cast<int32_t>(s);
    }
    return -1;
}

const TransitionConstant* GetTransitionConstant(const StateMachineConstant& machine, const StateConstant& state,
                                                uint32_t transitionId)
{
    // One number covers three ranges: below kAnyStateTransitionBase it is an index into the
    // state's own list, from there up to kGotoTransitionId an any-state index, and from
    // kGotoTransitionId on a goto, which has no constant. ValidateStateMachine limits both counts
    // so that the ranges do not run into each other.
    if (transitionId < kAnyStateTransitionBase)
        return StateTransition(state, transitionId);
    if (transitionId < kGotoTransitionId)
        return AnyStateTransition(machine, transitionId - kAnyStateTransitionBase);
    return nullptr;
}

BlendTreeMemory* GetStateBlendTreeMemory(const StateConstant& state, const StateMemory& memory, uint32_t motionSet)
{
    if (motionSet >= state.m_MotionSetCount)
        return nullptr;
    // Goes from the motion set to its tree and from there to the tree's memory. The index is
    // checked against the memory's count, as that is the array being read.
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || uint32_t(index) >= memory.m_BlendTreeCount)
        return nullptr;
    return memory.m_BlendTreeMemoryArray[index].Get();
}

TransitionResult EvaluateTransition(const TransitionConstant& transition, const ValueArrayConstant* valuesConstant,
                                    const ValueArray& parameters, float time, float previousTime)
{
    // Without conditions a transition does not fire at all. If only parameter conditions are
    // present, these starting values stand: the transition begins at time 0 and enters the
    // destination at its offset.
    TransitionResult r{transition.m_ConditionConstantCount != 0, 0.0f, transition.m_TransitionOffset, 0.0f,
                       transition.m_TransitionDuration, transition.m_TransitionOffset};
    // All conditions have to hold, and the first that fails ends the loop. Where several exit
    // times hold, the last one supplies the overshoot.
    for (uint32_t i = 0; r.fired && i < transition.m_ConditionConstantCount; ++i)
    {
        const ConditionConstant& c = *transition.m_ConditionConstantArray[i];
        if (c.m_ConditionMode != kConditionExitTime)
        {
            r.fired = ConditionHolds(c, valuesConstant, parameters);
            continue;
        }
        const float e = c.m_ExitTime;
        const float t = time;
        const float p = previousTime;
        bool holds = false;
        float overshoot = 0.0f;
        // Exit times above 1 are compared with the running total, so 2.5 is crossed once, for
        // example between 2.4 and 2.6 with an overshoot of 0.1. Those up to 1 are compared with
        // the fractional part and can be crossed again on each loop.
        if (e > 1.0f)
        {
            holds = p < e && e <= t;
            overshoot = t - e;
        }
        else
        {
            const float a = std::fmod(p, 1.0f);
            const float b = std::fmod(t, 1.0f);
            // A state that wrapped round during the update is tested on both sides of the seam.
            const float a2 = b < a ? a - 1.0f : a;
            // A step from 0.9 to 1.1 gives a = 0.9 and b = 0.1. An exit time of 0.05 is then found
            // between -0.1 and 0.1 with an overshoot of 0.05, and one of 0.95 between 0.9 and 1.1
            // with an overshoot of 0.15.
            const float b2 = b < a ? b + 1.0f : b;
            // The start of the interval is excluded and its end included, so an exit time hit
            // exactly by one update does not fire again in the next.
            if (a2 < e && e <= b)
            {
                holds = true;
                overshoot = b - e;
            }
            else if (a < e && e <= b2)
            {
                holds = true;
                overshoot = b2 - e;
            }
        }
        r.fired = holds;
        if (holds)
        {
            // Overshoot and transition duration are both fractions of the source state's length,
            // so their quotient is the progress already made: 0.05 over with a duration of 0.25
            // starts at 0.2. A duration of 0 starts out complete.
            r.transitionTime = r.duration != 0.0f ? overshoot / r.duration : 1.0f;
            r.nextStateTime = r.offset;
            r.overshoot = overshoot;
        }
    }
    return r;
}

bool ValidateStateMachine(const StateMachineConstant& machine, const char* objectName, int32_t instanceID)
{
    const uint32_t count = machine.m_StateConstantCount;
    if (count != 0 && machine.m_StateConstantArray.IsNull())
        return StateMachineFails(objectName, instanceID, "its states are missing");
    if (machine.m_MotionSetCount > kMaxMotionSets)
        return StateMachineFails(objectName, instanceID, "it has more motion sets than a controller can have layers");
    // An empty machine passes whatever its default state, because EvaluateStateMachine returns
    // before using it.
    if (count != 0 && machine.m_DefaultState >= count)
        return StateMachineFails(objectName, instanceID, "its default state is not one of its states");
    if (machine.m_AnyStateTransitionConstantCount != 0 && machine.m_AnyStateTransitionConstantArray.IsNull())
        return StateMachineFails(objectName, instanceID, "its any-state transitions are missing");
    // Any-state ids are the base plus an index. A larger count would produce ids that read as a
    // goto.
    if (machine.m_AnyStateTransitionConstantCount > kGotoTransitionId - kAnyStateTransitionBase)
        return StateMachineFails(objectName, instanceID, "it has too many any-state transitions");
    for (uint32_t k = 0; k < machine.m_AnyStateTransitionConstantCount; ++k)
        if (!ValidateTransition(machine.m_AnyStateTransitionConstantArray[k].Get(), count, objectName, instanceID))
            return false;
    for (uint32_t s = 0; s < count; ++s)
    {
        const StateConstant* state = machine.m_StateConstantArray[s].Get();
        if (state == nullptr)
            return StateMachineFails(objectName, instanceID, "a state is missing");
        // Outputs are sized by the machine's count and workspaces by the state's, so the two have
        // to agree for every motion set to be evaluated.
        if (state->m_MotionSetCount != machine.m_MotionSetCount)
            return StateMachineFails(objectName, instanceID, "a state has another motion-set count than its machine");
        if (state->m_MotionSetCount != 0 && (state->m_BlendTreeConstantIndexArray.IsNull() || state->m_LeafInfoArray.IsNull()))
            return StateMachineFails(objectName, instanceID, "a state's motion sets are missing");
        // The state's own transitions are numbered from 0, and an index of kAnyStateTransitionBase
        // or more would be taken for an any-state transition.
        if (state->m_TransitionConstantCount > kAnyStateTransitionBase ||
            (state->m_TransitionConstantCount != 0 && state->m_TransitionConstantArray.IsNull()))
            return StateMachineFails(objectName, instanceID, "a state's transitions are missing");
        for (uint32_t k = 0; k < state->m_TransitionConstantCount; ++k)
            if (!ValidateTransition(state->m_TransitionConstantArray[k].Get(), count, objectName, instanceID))
                return false;
        if (state->m_BlendTreeCount != 0 && state->m_BlendTreeConstantArray.IsNull())
            return StateMachineFails(objectName, instanceID, "a state's blend trees are missing");
        for (uint32_t t = 0; t < state->m_BlendTreeCount; ++t)
        {
            const BlendTreeConstant* tree = state->m_BlendTreeConstantArray[t].Get();
            if (tree == nullptr)
                return StateMachineFails(objectName, instanceID, "a state's blend tree is missing");
            if (!ValidateBlendTree(*tree, objectName, instanceID))
                return false;
        }
        for (uint32_t m = 0; m < state->m_MotionSetCount; ++m)
        {
            const int32_t index = state->m_BlendTreeConstantIndexArray[m];
            // -1 is the one negative index with a meaning, a motion set without a tree.
            if (index < -1 || (index >= 0 && uint32_t(index) >= state->m_BlendTreeCount))
                return StateMachineFails(objectName, instanceID, "a motion set names a blend tree its state does not have");
            const LeafInfoConstant& info = state->m_LeafInfoArray[m];
            if (info.m_Count != 0 && info.m_IDArray.IsNull())
                return StateMachineFails(objectName, instanceID, "a motion set's leaf list is missing");
        }
    }
    return true;
}

void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    const uint32_t sets = std::min(output.motionSetCount, memory.m_MotionSetCount);
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    // The outputs are emptied before the first return, so a machine without a usable state reports
    // no clips instead of those of the last update.
    output.blendWeight = 0.0f;
    ClearStateOutput(output.current, output.motionSetCount);
    ClearStateOutput(output.next, output.motionSetCount);
    if (machine.m_StateConstantCount == 0 || memory.m_CurrentStateIndex >= machine.m_StateConstantCount)
    {
        std::fill(autoWeights, autoWeights + sets, 0.0f);
        return;
    }
    StateGotoRequest& request = *input.gotoRequest;
    // Withdrawn at the start, and granted again further down only if the conditions for it hold in
    // this update as well.
    output.steadyState = 0;
    // Kept because the flag may be cleared or raised further down. An update that began with the
    // flag set is not recorded as steady.
    const bool gotoAtStart = memory.m_ActiveGotoState;
    bool readsParameters = false;
    // The current state is sampled before transitions are tested, since exit times need the
    // interval this update covers. Its duration also scales the progress of a running transition.
    const float d =
        EvaluateState(machine, memory.m_CurrentStateIndex, input, output.current, output, memory, workspace, readsParameters);
    // Stays bound to the state the update began in, which is the source of any transition, even
    // after m_CurrentStateIndex has moved on.
    const StateConstant& current = *machine.m_StateConstantArray[memory.m_CurrentStateIndex];

    const bool wasRunning = memory.m_InTransition;
    // A goto has no constant, so running is null for it and the code below recognises it by
    // m_TransitionId.
    const TransitionConstant* running =
        wasRunning && memory.m_TransitionId < kGotoTransitionId ? GetTransitionConstant(machine, current, memory.m_TransitionId) : nullptr;
    // 1 where the current state has clips and 0 where it has none; adjusted further down when a
    // destination is blended in.
    for (uint32_t m = 0; m < sets; ++m)
        autoWeights[m] = BlockHasLeaves(output.current, m) ? 1.0f : 0.0f;

    bool startedNow = false;
    // A goto comes before all transitions and replaces even an atomic one. An id that matches no
    // state gives -1, and the ordinary transitions are considered instead.
    const int32_t gotoState = memory.m_ActiveGotoState ? FindStateIndex(machine, request.stateID) : -1;
    if (gotoState >= 0)
    {
        // With the flag cleared, EvaluateState treats the destination like a state already playing
        // and advances it by a full step from the m_PreviousTime set below.
        memory.m_ActiveGotoState = false;
        memory.m_InTransition = true;
        memory.m_NextStateIndex = static_cast<uint32_t>(gotoState);
        memory.m_TransitionId = kGotoTransitionId;
        memory.m_TransitionDuration = request.transitionDuration;
        memory.m_TransitionOffset = request.normalizedTime;
        memory.m_TransitionTime = request.transitionTime;
        memory.m_StateMemoryArray[gotoState]->m_PreviousTime = request.normalizedTime + memory.m_TransitionTime;
        // A goto during a transition blends from the current state again; the destination faded in
        // so far drops out of the result.
        memory.m_InInterruptedTransition = wasRunning;
        startedNow = true;
    }
    else if (!(wasRunning && memory.m_TransitionId == kGotoTransitionId) && !(running != nullptr && running->m_Atomic))
    {
        // Which transitions may start: all when none runs; while one runs, only those of higher
        // priority than it.
        uint32_t anyLimit = machine.m_AnyStateTransitionConstantCount;
        uint32_t stateLimit = current.m_TransitionConstantCount;
        // A lower index means higher priority. While the state's transition 3 runs, its
        // transitions 0 to 2 and all any-state ones may interrupt it. While any-state transition 2
        // runs, only any-state transitions 0 and 1 may.
        if (wasRunning && memory.m_TransitionId < kAnyStateTransitionBase)
            stateLimit = std::min(stateLimit, memory.m_TransitionId);
        else if (wasRunning && memory.m_TransitionId < kGotoTransitionId)
        {
            anyLimit = std::min(anyLimit, memory.m_TransitionId - kAnyStateTransitionBase);
            stateLimit = 0;
        }
        const float t = output.current.time;
        const float p = output.current.previousTime;
        // Any-state transitions are tried first and the state's own second. Within each list the
        // first one that fires is taken.
        for (uint32_t pass = 0; pass < 2 && !startedNow; ++pass)
        {
            const uint32_t limit = pass == 0 ? anyLimit : stateLimit;
            for (uint32_t k = 0; k < limit; ++k)
            {
                const TransitionConstant* candidate = pass == 0 ? AnyStateTransition(machine, k) : StateTransition(current, k);
                if (candidate == nullptr || candidate->m_DestinationState >= machine.m_StateConstantCount)
                    continue;
                const TransitionResult r = EvaluateTransition(*candidate, workspace.m_ValuesConstant, *input.parameters, t, p);
                if (!r.fired)
                    continue;
                memory.m_InTransition = true;
                memory.m_NextStateIndex = candidate->m_DestinationState;
                // Saved in the combined numbering that GetTransitionConstant takes apart on the
                // next update. The current state's index stays as it is until the transition
                // completes.
                memory.m_TransitionId = pass == 0 ? kAnyStateTransitionBase + k : k;
                memory.m_TransitionDuration = candidate->m_TransitionDuration;
                memory.m_TransitionOffset = candidate->m_TransitionOffset;
                memory.m_TransitionTime = r.transitionTime;
                memory.m_InInterruptedTransition = wasRunning;
                memory.m_ActiveGotoState = true;
                // A stateID of 0 beside the active flag makes EvaluateState enter the destination
                // at normalizedTime, later in this same update.
                request.stateID = 0;
                request.normalizedTime = r.nextStateTime;
                // A fraction of the source state means nothing to the destination, so the
                // overshoot is handed over in seconds: 0.05 of a 2 second state carries 0.1 s. The
                // duration is the one EvaluateState stored above.
                request.carriedTime = r.overshoot * memory.m_StateMemoryArray[memory.m_CurrentStateIndex]->m_Duration;
                startedNow = true;
                break;
            }
        }
    }

    // Anything that could alter the result besides time has to be absent: a transition, a goto, a
    // tree driven by parameters, or a transition that might fire later. A single motion set is
    // required because StepSteadyStateMachine restores only one auto weight.
    if (!memory.m_InTransition && !wasRunning && !gotoAtStart && !memory.m_ActiveGotoState && !readsParameters &&
        s_SteadyStateMachineStep && memory.m_MotionSetCount == 1 && output.motionSetCount == 1 && input.motionSetWeights != nullptr &&
        machine.m_AnyStateTransitionConstantCount == 0 && current.m_TransitionConstantCount == 0)
    {
        // Nothing but time can change this state's blocks until a goto or a new set of records.
        output.steadyState = memory.m_CurrentStateIndex + 1;
        // The state is recorded as its index plus 1, which leaves 0 to mean none. The weight is
        // kept along with the duration because the duration was computed with it.
        output.steadyDuration = memory.m_StateMemoryArray[memory.m_CurrentStateIndex]->m_Duration;
        output.steadyWeight = input.motionSetWeights[0];
        output.steadyAutoWeight = autoWeights[0];
    }
    // Without a destination the current block is the whole result, and blendWeight is still 0.
    if (!memory.m_InTransition || memory.m_NextStateIndex >= machine.m_StateConstantCount)
        return;
    // A transition begun in this update already has its starting time and is not advanced a second
    // time.
    if (wasRunning && !startedNow)
    {
        const float divisor = d == 0.0f ? 1.0f : d;
        // The transition's duration is a fraction of the source state's length: 0.25 of a 2 second
        // state lasts 0.5 s, so a step of 0.1 s adds 0.2. A duration of 0 adds 1 and completes at
        // once.
        memory.m_TransitionTime +=
            memory.m_TransitionDuration != 0.0f ? input.deltaTime / (memory.m_TransitionDuration * divisor) : 1.0f;
    }
    // The last step usually carries the time past 1, so the weight is limited while the stored
    // time is not.
    output.blendWeight = std::min(std::max(memory.m_TransitionTime, 0.0f), 1.0f);
    // Has to follow the block that starts transitions, because for a new one it uses up the entry
    // point, the carried time and the active flag set there.
    EvaluateState(machine, memory.m_NextStateIndex, input, output.next, output, memory, workspace, readsParameters);
    for (uint32_t m = 0; m < sets; ++m)
    {
        const bool inCurrent = BlockHasLeaves(output.current, m);
        const bool inNext = BlockHasLeaves(output.next, m);
        // Motion sets with clips on one side only fade with the transition. At a blend weight of
        // 0.3, a set used by the destination alone gets 0.3 and one used by the source alone 0.7.
        // Sets with clips on both sides keep 1.
        if (inNext && !inCurrent)
            autoWeights[m] = output.blendWeight;
        else if (inCurrent && !inNext)
            autoWeights[m] = 1.0f - output.blendWeight;
    }
    if (memory.m_TransitionTime < 1.0f)
        return;
    // Completed: the triggers that the transition running at the start of this update tested are
    // used up (none when a goto replaced it).
    if (running != nullptr && gotoState < 0)
        for (uint32_t c = 0; c < running->m_ConditionConstantCount; ++c)
        {
            const ConditionConstant& condition = *running->m_ConditionConstantArray[c];
            if (condition.m_ConditionMode != kConditionIf)
                continue;
            const ValueConstant* p = FindParameter(workspace.m_ValuesConstant, condition.m_EventID);
            // The type test matters because triggers share the bool array and kConditionIf with
            // ordinary bools, which must keep their value.
            if (p != nullptr && p->m_Type == kTriggerType && p->m_Index < input.parameters->m_BoolCount)
                input.parameters->m_BoolValues[p->m_Index] = false;
        }
    // The auto weights need no correction here: with the blend weight at 1 they are already 1
    // where the destination has clips and 0 elsewhere.
    memory.m_InTransition = false;
    memory.m_TransitionTime = 0.0f;
    memory.m_TransitionId = 0;
    memory.m_TransitionDuration = 0.0f;
    memory.m_TransitionOffset = 0.0f;
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    memory.m_InInterruptedTransition = false;
    // Exchanging the two arrays moves the destination's leaves into the current block without
    // copying them. Plain addresses are passed across, because each OffsetPtr has to work out its
    // own distance to the target.
    MotionSetOutput* swap = output.current.motionSets.Get();
    output.current.motionSets = output.next.motionSets.Get();
    output.next.motionSets = swap;
    // Times and the foot flag live in the blocks themselves and not behind motionSets, so they are
    // copied one by one.
    output.current.time = output.next.time;
    output.current.previousTime = output.next.previousTime;
    output.current.ikOnFeet = output.next.ikOnFeet;
    // The finished transition is reported as the new current state alone, with nothing left to
    // blend.
    output.blendWeight = 0.0f;
    if (swap != nullptr && output.motionSetCount != 0)
        swap[0].leafCount = 0;
}

bool StepSteadyStateMachine(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                            StateMachineMemory& memory)
{
    const uint32_t index = memory.m_CurrentStateIndex;
    // A false result leaves everything unchanged and tells the caller to run EvaluateStateMachine.
    // The recorded state must still be the current one. The weight is compared bit for bit, since
    // any difference could change the recorded duration.
    if (!s_SteadyStateMachineStep || output.steadyState == 0 || output.steadyState - 1 != index ||
        index >= machine.m_StateConstantCount || memory.m_InTransition || memory.m_ActiveGotoState || memory.m_MotionSetCount != 1 ||
        output.motionSetCount != 1 || input.motionSetWeights == nullptr ||
        std::memcmp(&input.motionSetWeights[0], &output.steadyWeight, sizeof(float)) != 0)
        return false;
    // What the full update does here: the blocks' leaves, the state's duration and the auto weight
    // come out as the last update left them (no goto, no transition, no parameter read), so only
    // the time moves, by the same arithmetic as EvaluateState's.
    output.blendWeight = 0.0f;
    // The leaves in output.current are reused as they stand, so the output has to be the one that
    // the last full update filled for this same memory.
    StateMemory& stateMemory = *memory.m_StateMemoryArray[index];
    const float duration = output.steadyDuration;
    const float divisor = duration == 0.0f ? 1.0f : duration;
    output.current.time = input.deltaTime / divisor + stateMemory.m_PreviousTime;
    output.current.previousTime = stateMemory.m_PreviousTime;
    stateMemory.m_PreviousTime = output.current.time;
    stateMemory.m_Duration = duration;
    memory.m_MotionSetAutoWeightArray[0] = output.steadyAutoWeight;
    return true;
}

// While this is off, StepSteadyStateMachine refuses at once, so a steady state recorded earlier
// has no effect.
void SetSteadyStateMachineStep(bool enabled) { s_SteadyStateMachineStep = enabled; }
bool GetSteadyStateMachineStep() { return s_SteadyStateMachineStep; }
