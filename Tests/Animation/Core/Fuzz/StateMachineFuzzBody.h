/*
 * Builds a parameter array and a state machine from a flat run of words, runs the machine only
 * once its check has passed, and can write a built machine back as the same words. RunInput drives
 * the nested readers, which share one cursor and one block allocator, so fields must be read in
 * exactly the order Encode and AppendTransition push them. A reader that runs out of bytes returns
 * null or false, and that ends the whole read. Words left over after the machine feed the updates.
 */
#pragma once
// Arbitrary bytes read as a state machine with its controller's parameters the way a reader fills
// them, checked with ValidateStateMachine, and, when it passes, run for a few updates with
// parameter values, time steps and goto requests from the input. Nothing may crash, hang or touch
// memory outside a block.
//
// Input, little-endian 32-bit words: parameter count and per parameter (id, type code); machine
// (state count, any-state transition count, default state, motion-set count); the any-state
// transitions; per state: transition count and transitions, name, path and tag ids, speed, cycle
// offset, flags, motion-set count, per motion set a tree index and a leaf list (count, ids, index
// offset), tree count and trees (as the blend tree input). A transition: condition count and per
// condition (mode, id, threshold, exit time), destination, id, user id, duration, offset, atomic.
// The rest: per update a time step, a goto state id and the parameters' values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Animation/Core/Fuzz/BlendTreeFuzzBody.h"
#include "Runtime/Animation/Core/StateMachine.h"

namespace StateMachineFuzz
{
using BlendTreeFuzz::Reader;

struct Outcome
{
    // The bytes held the whole machine, every nested tree included.
    bool read = false;
    // Set only after a complete read, so it is never true while read is false.
    bool valid = false;
    // Between 0 and 16; it stays 0 for a valid machine when no words follow it.
    int updates = 0;
};

// Constructs every slot in place, so a later assignment meets a live reference. It allocates
// without looking at the input, so callers bound count with Has first.
template<typename T>
OffsetPtr<T>* ReferenceArray(uint32_t count, AnimationAllocator& blob)
{
    OffsetPtr<T>* array = AllocateAnimationArray<OffsetPtr<T>>(blob, count);
    for (uint32_t i = 0; i < count; ++i)
        new (&array[i]) OffsetPtr<T>();
    return array;
}

inline TransitionConstant* ReadTransition(Reader& r, AnimationAllocator& blob)
{
    TransitionConstant* t = AllocateAnimationRecord<TransitionConstant>(blob);
    uint32_t count = 0, atomic = 0;
    // A condition is four words. With 10 words left a count of 3 needs 12 and is refused before
    // anything is allocated.
    if (!r.Word(count) || !r.Has(count, 4))
        return nullptr;
    t->m_ConditionConstantCount = count;
    t->m_ConditionConstantArray = ReferenceArray<ConditionConstant>(count, blob);
    for (uint32_t i = 0; i < count; ++i)
    {
        ConditionConstant* c = AllocateAnimationRecord<ConditionConstant>(blob);
        t->m_ConditionConstantArray[i] = c;
        if (!r.Word(c->m_ConditionMode) || !r.Word(c->m_EventID) || !r.Float(c->m_EventThreshold) || !r.Float(c->m_ExitTime))
            return nullptr;
    }
    if (!r.Word(t->m_DestinationState) || !r.Word(t->m_ID) || !r.Word(t->m_UserID) || !r.Float(t->m_TransitionDuration) ||
        !r.Float(t->m_TransitionOffset) || !r.Word(atomic))
        return nullptr;
    // Only the lowest bit counts: 2 reads as false and 3 as true.
    t->m_Atomic = (atomic & 1) != 0;
    return t;
}

// Seven words is the smallest transition: a condition count of zero and the six fixed fields. This
// only bounds the array; ReadTransition checks the room for each one's conditions itself.
inline bool ReadTransitions(Reader& r, uint32_t count, OffsetPtr<OffsetPtr<TransitionConstant>>& out, AnimationAllocator& blob)
{
    if (!r.Has(count, 7))
        return false;
    OffsetPtr<TransitionConstant>* array = ReferenceArray<TransitionConstant>(count, blob);
    out = array;
    for (uint32_t i = 0; i < count; ++i)
    {
        TransitionConstant* t = ReadTransition(r, blob);
        if (t == nullptr)
            return false;
        array[i] = t;
    }
    return true;
}

inline StateConstant* ReadState(Reader& r, AnimationAllocator& blob)
{
    StateConstant* s = AllocateAnimationRecord<StateConstant>(blob);
    uint32_t count = 0, flags = 0;
    if (!r.Word(count) || !ReadTransitions(r, count, s->m_TransitionConstantArray, blob))
        return nullptr;
    s->m_TransitionConstantCount = count;
    // count is reused here for the motion sets. Each takes at least three words: tree index, leaf
    // count and index offset.
    if (!r.Word(s->m_NameID) || !r.Word(s->m_PathID) || !r.Word(s->m_TagID) || !r.Float(s->m_Speed) ||
        !r.Float(s->m_CycleOffset) || !r.Word(flags) || !r.Word(count) || !r.Has(count, 3))
        return nullptr;
    s->m_IKOnFeet = (flags & 1) != 0;
    s->m_Loop = (flags & 2) != 0;
    s->m_Mirror = (flags & 4) != 0;
    s->m_MotionSetCount = count;
    int32_t* indices = AllocateAnimationArray<int32_t>(blob, count);
    LeafInfoConstant* infos = AllocateAnimationArray<LeafInfoConstant>(blob, count);
    s->m_BlendTreeConstantIndexArray = indices;
    s->m_LeafInfoArray = infos;
    // All leaf lists start out empty before the first is filled, because Array assigns into
    // members that must already be constructed.
    for (uint32_t m = 0; m < count; ++m)
        new (&infos[m]) LeafInfoConstant{0, {}, 0};
    for (uint32_t m = 0; m < count; ++m)
    {
        uint32_t index = 0, ids = 0;
        if (!r.Word(index) || !r.Word(ids) || !r.Array(infos[m].m_IDArray, infos[m].m_Count, ids, blob) ||
            !r.Word(infos[m].m_IndexOffset))
            return nullptr;
        // The bits are kept as they are, so 0xFFFFFFFF becomes -1. No range is checked at this
        // point.
        indices[m] = static_cast<int32_t>(index);
    }
    // The smallest tree is two words, a parameter count and a node count, both zero.
    if (!r.Word(count) || !r.Has(count, 2))
        return nullptr;
    s->m_BlendTreeCount = count;
    OffsetPtr<BlendTreeConstant>* trees = ReferenceArray<BlendTreeConstant>(count, blob);
    s->m_BlendTreeConstantArray = trees;
    for (uint32_t t = 0; t < count; ++t)
    {
        BlendTreeConstant* tree = BlendTreeFuzz::ReadTree(r, blob);
        if (tree == nullptr)
            return nullptr;
        trees[t] = tree;
    }
    return s;
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    Reader r(data, size);
    AnimationBlockAllocator blob(4096);
    uint32_t parameterCount = 0;
    // Two words per parameter, id and type code, so the vectors below are never larger than the
    // input can back.
    bool read = r.Word(parameterCount) && r.Has(parameterCount, 2);
    ValueArrayConstant* parameters = nullptr;
    if (read)
    {
        std::vector<uint32_t> ids(parameterCount), types(parameterCount);
        for (uint32_t i = 0; i < parameterCount; ++i)
            read = read && r.Word(ids[i]) && r.Word(types[i]);
        // Creation takes only the type codes; the ids are filled in afterwards.
        parameters = CreateValueArrayConstant(types.data(), parameterCount, blob);
        for (uint32_t i = 0; i < parameterCount; ++i)
            parameters->m_ValueArray[i].m_ID = ids[i];
    }
    StateMachineConstant* machine = AllocateAnimationRecord<StateMachineConstant>(blob);
    uint32_t stateCount = 0, anyCount = 0;
    // The chain stops at the first failure, so after a failed parameter read none of these words
    // is consumed.
    read = read && r.Word(stateCount) && r.Word(anyCount) && r.Word(machine->m_DefaultState) &&
           r.Word(machine->m_MotionSetCount) && r.Has(stateCount, 10);
    if (read)
    {
        machine->m_AnyStateTransitionConstantCount = anyCount;
        read = ReadTransitions(r, anyCount, machine->m_AnyStateTransitionConstantArray, blob);
    }
    if (read)
    {
        machine->m_StateConstantCount = stateCount;
        OffsetPtr<StateConstant>* states = ReferenceArray<StateConstant>(stateCount, blob);
        machine->m_StateConstantArray = states;
        // A failed state leaves a null in its slot, but read is then false and the machine never
        // reaches the check.
        for (uint32_t s = 0; read && s < stateCount; ++s)
        {
            StateConstant* state = ReadState(r, blob);
            read = state != nullptr;
            states[s] = state;
        }
    }
    outcome.read = read;
    if (read && ValidateStateMachine(*machine, "fuzz", 0))
    {
        outcome.valid = true;
        // Output and workspace are sized for the biggest tree of any state: trees with 3 and 7
        // active leaves give 7. Starting at 1 keeps the size above zero for a machine without
        // trees.
        uint32_t largest = 1;
        for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine->m_StateConstantArray[s];
            for (uint32_t t = 0; t < state.m_BlendTreeCount; ++t)
                largest = std::max(largest, MaxActiveLeafCount(*state.m_BlendTreeConstantArray[t]));
        }
        AnimationHeapAllocator heap(kMemAnimation);
        ValueArray* values = CreateValueArray(*parameters, heap);
        StateMachineMemory* memory = CreateStateMachineMemory(*machine, heap);
        StateMachineWorkspace* workspace = CreateStateMachineWorkspace(*machine, largest, heap);
        StateMachineOutput* output = CreateStateMachineOutput(*machine, largest, heap);
        std::vector<float> weights(machine->m_MotionSetCount, 1.0f);
        // Lives outside the loop because the input refers to it by address on every update, and a
        // goto may still be active after the update that set it.
        StateGotoRequest request{};
        if (memory != nullptr && workspace != nullptr && output != nullptr)
        {
            workspace->m_ValuesConstant = parameters;
            // Only one word is sure to remain, so the last update can be partial. A failed read
            // leaves its target alone: time step and goto word fall back to 0, while float and int
            // parameters keep the previous update's values.
            for (int update = 0; update < 16 && r.Remaining() != 0; ++update)
            {
                float dt = 0.0f;
                uint32_t gotoState = 0;
                r.Float(dt);
                r.Word(gotoState);
                for (uint32_t i = 0; i < values->m_FloatCount; ++i)
                    r.Float(values->m_FloatValues[i]);
                // Read through a word reference so that any bit pattern, negative numbers
                // included, arrives unchanged.
                for (uint32_t i = 0; i < values->m_IntCount; ++i)
                    r.Word(reinterpret_cast<uint32_t&>(values->m_IntValues[i]));
                // Bools use no words of their own but take bits of the goto word, repeating after
                // 32: bool 33 reads bit 1.
                for (uint32_t i = 0; i < values->m_BoolCount; ++i)
                    values->m_BoolValues[i] = ((gotoState >> (i % 32)) & 1) != 0;
                // The low byte marks a goto and the upper 24 bits are the state id, so 0x0000035A
                // asks for state 3. The same bits have already set the bools, so bool 0 is false
                // and bool 1 true in any such update.
                if ((gotoState & 0xFF) == 0x5A)
                {
                    request = StateGotoRequest{gotoState >> 8, 0.25f, 0.1f, 0.0f, 0.0f};
                    memory->m_ActiveGotoState = true;
                }
                const StateMachineInput input{dt, values, weights.data(), &request};
                EvaluateStateMachine(*machine, input, *output, *memory, *workspace);
                ++outcome.updates;
            }
        }
        // Only the heap objects are destroyed one by one. The machine and its parameters belong to
        // blob, which outlives these calls.
        DestroyStateMachineOutput(output, heap);
        DestroyStateMachineWorkspace(workspace, heap);
        DestroyStateMachineMemory(memory, heap);
        DestroyValueArray(values, heap);
    }
    if (out != nullptr)
        *out = outcome;
    return 0;
}

// Mirrors ReadTransition field by field; a change to one needs the same change in the other.
// Floats go out as their bits, so they come back exactly.
inline void AppendTransition(std::vector<uint32_t>& w, const TransitionConstant& t)
{
    using BlendTreeFuzz::FloatWord;
    w.push_back(t.m_ConditionConstantCount);
    for (uint32_t c = 0; c < t.m_ConditionConstantCount; ++c)
    {
        const ConditionConstant& k = *t.m_ConditionConstantArray[c];
        w.insert(w.end(), {k.m_ConditionMode, k.m_EventID, FloatWord(k.m_EventThreshold), FloatWord(k.m_ExitTime)});
    }
    w.insert(w.end(), {t.m_DestinationState, t.m_ID, t.m_UserID, FloatWord(t.m_TransitionDuration),
                       FloatWord(t.m_TransitionOffset), uint32_t(t.m_Atomic)});
}

// The input of a machine built by the engine's own constructors, its parameters, and per update a
// time step, a goto word and parameter values.
inline std::vector<uint8_t> Encode(const ValueArrayConstant& parameters, const StateMachineConstant& machine,
                                   const std::vector<uint32_t>& updates)
{
    using BlendTreeFuzz::FloatWord;
    std::vector<uint32_t> w;
    w.push_back(parameters.m_Count);
    for (uint32_t i = 0; i < parameters.m_Count; ++i)
        w.insert(w.end(), {parameters.m_ValueArray[i].m_ID, parameters.m_ValueArray[i].m_Type});
    w.insert(w.end(), {machine.m_StateConstantCount, machine.m_AnyStateTransitionConstantCount, machine.m_DefaultState,
                       machine.m_MotionSetCount});
    for (uint32_t k = 0; k < machine.m_AnyStateTransitionConstantCount; ++k)
        AppendTransition(w, *machine.m_AnyStateTransitionConstantArray[k]);
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *machine.m_StateConstantArray[s];
        w.push_back(state.m_TransitionConstantCount);
        for (uint32_t k = 0; k < state.m_TransitionConstantCount; ++k)
            AppendTransition(w, *state.m_TransitionConstantArray[k]);
        // Same bits as ReadState takes apart: loop and mirror without feet IK give 2 + 4 = 6.
        w.insert(w.end(), {state.m_NameID, state.m_PathID, state.m_TagID, FloatWord(state.m_Speed), FloatWord(state.m_CycleOffset),
                           uint32_t(state.m_IKOnFeet) | uint32_t(state.m_Loop) << 1 | uint32_t(state.m_Mirror) << 2,
                           state.m_MotionSetCount});
        for (uint32_t m = 0; m < state.m_MotionSetCount; ++m)
        {
            const LeafInfoConstant& info = state.m_LeafInfoArray[m];
            w.push_back(uint32_t(state.m_BlendTreeConstantIndexArray[m]));
            w.push_back(info.m_Count);
            for (uint32_t i = 0; i < info.m_Count; ++i)
                w.push_back(info.m_IDArray[i]);
            w.push_back(info.m_IndexOffset);
        }
        w.push_back(state.m_BlendTreeCount);
        for (uint32_t t = 0; t < state.m_BlendTreeCount; ++t)
            BlendTreeFuzz::AppendTree(w, *state.m_BlendTreeConstantArray[t]);
    }
    // Appended as given, so the caller lays out each update as time step, goto word, float values
    // as bits, then ints. Two floats and one int make 5 words; bools add none.
    w.insert(w.end(), updates.begin(), updates.end());
    return BlendTreeFuzz::WordBytes(w);
}
} // namespace StateMachineFuzz
