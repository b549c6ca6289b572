#pragma once
// The state machine of a controller layer: states that play a blend tree per motion set,
// transitions tested in priority order against the parameters and the exit time, at most one
// transition at a time (interruptible unless atomic), forced transitions from goto requests. Each
// update reports the clips of the current and the next state and the blend weight between them.
// Machines from files are checked once by ValidateStateMachine.
#include "Runtime/Animation/Core/AnimationAllocator.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/OffsetPtr.h"
#include "Runtime/Animation/Core/ValueArray.h"

#include <cstdint>

enum ConditionMode : uint32_t
{
    kConditionIf = 1,
    kConditionIfNot = 2,
    kConditionGreater = 3,
    kConditionLess = 4,
    kConditionExitTime = 5,
    kConditionEquals = 6,
    kConditionNotEqual = 7,
};

// Transition ids: below 20000 an index into the source state's transitions, 20000 + k any-state
// transition k, 30000 a forced transition from a goto request.
constexpr uint32_t kAnyStateTransitionBase = 20000;
constexpr uint32_t kGotoTransitionId = 30000;

struct ConditionConstant
{
    uint32_t m_ConditionMode;
    uint32_t m_EventID;
    float m_EventThreshold;
    float m_ExitTime;
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState;
    uint32_t m_ID;
    uint32_t m_UserID;
    float m_TransitionDuration; // in normalized time of the source state
    float m_TransitionOffset;   // normalized time at which the destination starts
    bool m_Atomic;
};

struct LeafInfoConstant
{
    uint32_t m_Count;
    OffsetPtr<uint32_t> m_IDArray; // clip ids of the tree's leaves, node order
    uint32_t m_IndexOffset;        // leaves of the states before this one, same motion set
};

struct StateConstant
{
    uint32_t m_TransitionConstantCount;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray; // priority order
    uint32_t m_MotionSetCount;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray; // per motion set; -1 no tree
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;      // per motion set
    uint32_t m_BlendTreeCount;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID;
    uint32_t m_PathID;
    uint32_t m_TagID;
    float m_Speed;
    float m_CycleOffset;
    bool m_IKOnFeet;
    bool m_Loop;
    bool m_Mirror;
};

struct StateMachineConstant
{
    uint32_t m_StateConstantCount;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_DefaultState;
    uint32_t m_MotionSetCount;
};

// Per animator.
struct StateMemory
{
    uint32_t m_BlendTreeCount;
    OffsetPtr<OffsetPtr<BlendTreeMemory>> m_BlendTreeMemoryArray;
    float m_PreviousTime; // normalized time after the last update
    float m_Duration;     // seconds, from the last update
};

struct StateMachineMemory
{
    uint32_t m_MotionSetCount;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_StateMemoryCount;
    OffsetPtr<OffsetPtr<StateMemory>> m_StateMemoryArray;
    uint32_t m_CurrentStateIndex;
    uint32_t m_NextStateIndex;
    uint32_t m_TransitionId;
    float m_TransitionTime;
    float m_TransitionDuration;
    float m_TransitionOffset;
    bool m_InInterruptedTransition;
    bool m_InTransition;
    bool m_ActiveGotoState;
};

// One per layer: a state to go to, served at the next update (stateID 0: none).
struct StateGotoRequest
{
    uint32_t stateID;
    float normalizedTime;
    float transitionDuration;
    float transitionTime;
    float carriedTime; // seconds carried into the next state
};

struct StateMachineInput
{
    float deltaTime;
    ValueArray* parameters;        // read, and triggers written
    const float* motionSetWeights; // per motion set
    StateGotoRequest* gotoRequest;
};

struct MotionSetOutput
{
    uint32_t leafCount;
    OffsetPtr<int32_t> clipIndices; // leaf numbers unique within the motion set
    OffsetPtr<float> weights;
    OffsetPtr<bool> reverse;
    OffsetPtr<bool> mirror;
    OffsetPtr<float> cycleOffsets;
};

struct StateOutput
{
    OffsetPtr<MotionSetOutput> motionSets;
    float time;         // normalized, after this update
    float previousTime; // before it
    bool ikOnFeet;
};

struct StateMachineOutput
{
    float blendWeight; // of the next state
    StateOutput current;
    StateOutput next;
    uint32_t motionSetCount;
    uint32_t leafCapacity;
    // 1 + the current state when the last update left a lone state whose blocks only its time
    // changes from update to update (no transition can start, its leaves read no parameter), else 0;
    // with the duration, motion-set weight and auto weight that update gave.
    uint32_t steadyState;
    float steadyDuration;
    float steadyWeight;
    float steadyAutoWeight;
};

struct MotionSetWorkspace
{
    OffsetPtr<BlendParameterValues> m_Parameters;
    OffsetPtr<BlendTreeOutput> m_Output;
    OffsetPtr<BlendTreeWorkspace> m_Workspace;
};

struct StateWorkspace
{
    uint32_t m_MotionSetCount;
    OffsetPtr<MotionSetWorkspace> m_MotionSets;
};

struct StateMachineWorkspace
{
    uint32_t m_StateCount;
    OffsetPtr<StateWorkspace> m_States;
    const ValueArrayConstant* m_ValuesConstant; // the controller's parameters; set by the caller
};

ConditionConstant* CreateConditionConstant(uint32_t mode, uint32_t eventID, float threshold, float exitTime,
                                           AnimationAllocator& allocator);
void DestroyConditionConstant(ConditionConstant* condition, AnimationAllocator& allocator);
TransitionConstant* CreateTransitionConstant(ConditionConstant* const* conditions, uint32_t count, uint32_t destination,
                                             float duration, float offset, bool atomic, uint32_t id, uint32_t userID,
                                             AnimationAllocator& allocator);
void DestroyTransitionConstant(TransitionConstant* transition, AnimationAllocator& allocator);
// blendTrees: one tree or null per motion set.
StateConstant* CreateStateConstant(TransitionConstant* const* transitions, uint32_t count, float speed, bool ikOnFeet,
                                   bool mirror, float cycleOffset, BlendTreeConstant* const* blendTrees,
                                   uint32_t motionSetCount, uint32_t nameID, uint32_t pathID, uint32_t tagID, bool loop,
                                   AnimationAllocator& allocator);
void DestroyStateConstant(StateConstant* state, AnimationAllocator& allocator);
StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t count, uint32_t defaultState,
                                                 TransitionConstant* const* anyStateTransitions, uint32_t anyCount,
                                                 uint32_t motionSetCount, AnimationAllocator& allocator);
void DestroyStateMachineConstant(StateMachineConstant* machine, AnimationAllocator& allocator);

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& machine, AnimationAllocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, AnimationAllocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, uint32_t largestLeafCount,
                                                   AnimationAllocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, AnimationAllocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& machine, uint32_t largestLeafCount,
                                             AnimationAllocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, AnimationAllocator& allocator);

int32_t FindStateIndex(const StateMachineConstant& machine, uint32_t id);
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& machine, const StateConstant& state,
                                                uint32_t transitionId);
BlendTreeMemory* GetStateBlendTreeMemory(const StateConstant& state, const StateMemory& memory, uint32_t motionSet);

// Checks a machine read from a file: states, transitions, conditions and trees present, every state
// and tree index inside its array, each state with the machine's motion-set count, every tree valid.
bool ValidateStateMachine(const StateMachineConstant& machine, const char* objectName, int32_t instanceID);

// One update.
void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace);

// The update of a machine that the last update left steady (see StateMachineOutput::steadyState),
// when nothing it depends on has changed since: the state's time moves on, the blocks stay. Gives
// what EvaluateStateMachine gives, bit for bit, without its workspaces; false (nothing done) when
// the machine is not steady, and the caller runs EvaluateStateMachine.
bool StepSteadyStateMachine(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                            StateMachineMemory& memory);
// Whether steady machines take the short step (on by default; the tests compare both ways).
void SetSteadyStateMachineStep(bool enabled);
bool GetSteadyStateMachineStep();
// After the machine's memory was replaced from outside (a recorded frame played back).
inline void ForgetSteadyStateMachine(StateMachineOutput& output) { output.steadyState = 0; }

// What a transition's conditions give for a source state at time t after previous time p.
struct TransitionResult
{
    bool fired;
    float transitionTime;
    float nextStateTime;
    float overshoot;
    float duration;
    float offset;
};
TransitionResult EvaluateTransition(const TransitionConstant& transition, const ValueArrayConstant* valuesConstant,
                                    const ValueArray& parameters, float time, float previousTime);
