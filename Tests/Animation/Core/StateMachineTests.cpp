// State machines: exit times across the loop seam, transitions by condition and priority,
// interruptions, atomic transitions, triggers used up, goto requests, reversed states; the frame by
// frame run of a two-state machine against the times computed here; the steady machine's short
// step against the full update.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Foundation/MemoryLabels.h"
#include "Support/LogCapture.h"

namespace
{
// Conditions name parameters by these ids, not by their position in the set, so the values differ
// on purpose from any index.
constexpr uint32_t kSmSpeed = 11, kSmJump = 22, kSmFlag = 33, kSmCount = 44;

// A controller parameter set (speed float, jump trigger, flag bool, count integer), states of one
// single-clip tree each (clip i for state i, 1 s long), and the records one update needs.
class StateMachineTest : public ::testing::Test
{
protected:
    // Values are stored by type, each type counted from zero: speed is float 0, count is integer
    // 0, and the trigger shares the bool array with the flag, so jump is bool 0 and flag is bool
    // 1. The tests write to those slots directly, so reordering the types here would move them.
    void SetUp() override
    {
        const uint32_t types[] = {kFloatType, kTriggerType, kBoolType, kIntType};
        parameters = CreateValueArrayConstant(types, 4, heap);
        parameters->m_ValueArray[0].m_ID = kSmSpeed;
        parameters->m_ValueArray[1].m_ID = kSmJump;
        parameters->m_ValueArray[2].m_ID = kSmFlag;
        parameters->m_ValueArray[3].m_ID = kSmCount;
        values = CreateValueArray(*parameters, heap);
    }
    // Frees the machine's records first, then the machine, then the parts it was built from. Tests
    // that never call Build arrive with the four machine pointers still null. The pointers and
    // lists are left as they are, so a caller that wants to set up again must clear them itself.
    void TearDown() override
    {
        DestroyStateMachineOutput(output, heap);
        DestroyStateMachineWorkspace(workspace, heap);
        DestroyStateMachineMemory(memory, heap);
        DestroyStateMachineConstant(machine, heap);
        for (StateConstant* s : states)
            DestroyStateConstant(s, heap);
        for (BlendTreeConstant* t : trees)
            DestroyBlendTree(t, heap);
        for (TransitionConstant* t : transitions)
            DestroyTransitionConstant(t, heap);
        for (ConditionConstant* c : conditions)
            DestroyConditionConstant(c, heap);
        DestroyValueArray(values, heap);
        DestroyValueArrayConstant(parameters, heap);
    }
    // The fixture keeps the condition until TearDown, so one condition can be given to several
    // transitions and is still destroyed once.
    ConditionConstant* Condition(uint32_t mode, uint32_t id = 0, float threshold = 0.0f, float exitTime = 0.0f)
    {
        conditions.push_back(CreateConditionConstant(mode, id, threshold, exitTime, heap));
        return conditions.back();
    }
    // The destination is a state's position in the order of the State calls, and may name a state
    // that has not been made yet. An empty list gives a transition without conditions.
    TransitionConstant* Transition(std::vector<ConditionConstant*> c, uint32_t destination, float duration,
                                   float offset = 0.0f, bool atomic = false)
    {
        transitions.push_back(CreateTransitionConstant(c.data(), static_cast<uint32_t>(c.size()), destination, duration,
                                                       offset, atomic, 0, 0, heap));
        return transitions.back();
    }
    // Call order decides the state index: the first call makes state 0, the default state in
    // Build. The state can be found by its name or by its path id, 1000 plus the clip number, so
    // clip 1 gives 1001. Every state gets a tree of its own.
    StateConstant* State(uint32_t clip, std::vector<TransitionConstant*> t, float speed = 1.0f, uint32_t name = 0)
    {
        trees.push_back(CreateSingleClipBlendTree(clip, heap));
        BlendTreeConstant* tree = trees.back();
        states.push_back(CreateStateConstant(t.data(), static_cast<uint32_t>(t.size()), speed, false, false, 0.0f, &tree, 1,
                                             name, 1000 + clip, 0, true, heap));
        return states.back();
    }
    // Call after the last State, because the machine takes its states and their count here. The
    // any-state transitions are passed in order of priority, the first being the highest.
    void Build(std::vector<TransitionConstant*> any = {})
    {
        machine = CreateStateMachineConstant(states.data(), static_cast<uint32_t>(states.size()), 0, any.data(),
                                             static_cast<uint32_t>(any.size()), 1, heap);
        memory = CreateStateMachineMemory(*machine, heap);
        workspace = CreateStateMachineWorkspace(*machine, 1, heap);
        // The update's input carries parameter values but not their ids and types, so those
        // descriptions reach it through the workspace.
        workspace->m_ValuesConstant = parameters;
        output = CreateStateMachineOutput(*machine, 1, heap);
        // A fatal failure here leaves Build only; the calling test would carry on.
        ASSERT_TRUE(memory != nullptr && workspace != nullptr && output != nullptr);
        // Gives each clip its length of one second. At speed 1 a state's time then equals elapsed
        // seconds, which the expected times in the tests rely on.
        for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
            GetStateBlendTreeMemory(*states[s], *memory->m_StateMemoryArray[s], 0)->m_NodeDurationArray[0] = 1.0f;
        EXPECT_TRUE(ValidateStateMachine(*machine, "Machine", 0));
    }
    // Runs one full update with a single motion set at weight 1. The goto request is passed every
    // time, but takes effect when the flag in the memory is set as well.
    void Step(float dt = 1.0f / 60.0f)
    {
        const float weights[] = {1.0f};
        StateMachineInput input{dt, values, weights, &request};
        EvaluateStateMachine(*machine, input, *output, *memory, *workspace);
    }

    // Declared before the pointers made from it, so it is destroyed after them.
    AnimationHeapAllocator heap{kMemAnimation};
    ValueArrayConstant* parameters = nullptr;
    ValueArray* values = nullptr;
    std::vector<ConditionConstant*> conditions;
    std::vector<TransitionConstant*> transitions;
    std::vector<BlendTreeConstant*> trees;
    // The position in this list is the state's index in the machine, and Build and the steady test
    // use it to pair states with their memory.
    std::vector<StateConstant*> states;
    StateMachineConstant* machine = nullptr;
    StateMachineMemory* memory = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    StateMachineOutput* output = nullptr;
    // Kept in the fixture because an unanswered request has to last from one step to the next.
    StateGotoRequest request{};
};

// Exit time 0.75 and a transition of 0.25 over a 1-second clip in steps of 1/60: the frame it starts
// on, its overshoot, and the blend weight of every frame until the second state takes over.
TEST_F(StateMachineTest, ExitTimeTransitionFrameByFrame)
{
    State(0, {Transition({Condition(kConditionExitTime, 0, 0.0f, 0.75f)}, 1, 0.25f)});
    State(1, {});
    Build();
    const float dt = 1.0f / 60.0f;
    float time = 0.0f;
    float transitionTime = 0.0f;
    float nextTime = 0.0f;
    bool inTransition = false;
    int startFrame = -1;
    int endFrame = -1;
    // The run should end near frame 60. If the second state never takes over, endFrame stays -1
    // and the checks after the loop fail.
    for (int frame = 1; frame <= 80 && endFrame == -1; ++frame)
    {
        Step(dt);
        // The expectation, with the same single-precision steps.
        const float previous = time;
        // The divisor is the clip's length. The sum is built up step by step, because frame * dt
        // would round differently from the running time it is compared with.
        time = dt / 1.0f + previous;
        float weight = 0.0f;
        if (!inTransition)
        {
            const float a = std::fmod(previous, 1.0f), b = std::fmod(time, 1.0f);
            // The exit time fires when it lies after the previous time and up to the new one.
            // Landing exactly on 0.75 fires, and starting from 0.75 does not fire a second time.
            if (a < 0.75f && 0.75f <= b)
            {
                inTransition = true;
                startFrame = frame;
                // The part of the step past the exit time is not lost: it goes into both the
                // transition and the next state. Starting at 46/60 gives an overshoot of 0.0167,
                // so the transition begins at 0.067 and the next state at 0.0167.
                const float overshoot = b - 0.75f;
                transitionTime = overshoot / 0.25f;
                nextTime = overshoot * 1.0f / 1.0f + 0.0f;
                // Compares the single-precision sum with the exact frame time, so that a drift
                // shared by the test and the machine would still show.
                EXPECT_NEAR(overshoot, std::fmod(frame / 60.0, 1.0) - 0.75, 1e-5) << frame;
                EXPECT_NEAR(output->next.time, nextTime, 1e-6f) << frame;
            }
        }
        else
        {
            // Each frame adds (1/60) / 0.25, about 0.067, so a whole transition takes 15 frames.
            transitionTime += dt / (0.25f * 1.0f);
            nextTime = dt / 1.0f + nextTime;
            EXPECT_NEAR(output->next.time, nextTime, 1e-6f) << frame;
        }
        if (inTransition)
            weight = std::min(std::max(transitionTime, 0.0f), 1.0f);
        // The handover happens in the very update that reaches 1. That frame already reports the
        // second state as current with weight 0, and never a weight of 1 with the old state still
        // current.
        if (inTransition && transitionTime >= 1.0f)
        {
            endFrame = frame;
            // The second state is current now, at its own time.
            EXPECT_EQ(memory->m_CurrentStateIndex, 1u);
            EXPECT_FALSE(memory->m_InTransition);
            EXPECT_EQ(output->blendWeight, 0.0f);
            EXPECT_NEAR(output->current.time, nextTime, 1e-6f);
            EXPECT_EQ(output->current.motionSets[0].leafCount, 1u);
            EXPECT_EQ(output->current.motionSets[0].clipIndices[0], 1); // the second state's leaf number
            EXPECT_EQ(output->next.motionSets[0].leafCount, 0u);
            break;
        }
        EXPECT_EQ(memory->m_InTransition, inTransition) << frame;
        EXPECT_FLOAT_EQ(output->blendWeight, weight) << frame;
        EXPECT_NEAR(output->current.time, time, 1e-6f) << frame;
    }
    // 45 steps of 1/60 in exact arithmetic; summed in single precision they stay just short of 0.75.
    EXPECT_TRUE(startFrame == 45 || startFrame == 46) << startFrame;
    // Allows 14 to 16 frames: 15 for the length, one less when the start overshoots by a whole
    // step, one more when rounding ends just short of 1.
    EXPECT_GT(endFrame, startFrame + 13);
    EXPECT_LT(endFrame, startFrame + 17);
}

TEST_F(StateMachineTest, ExitTimesAcrossTheLoopSeam)
{
    struct Case
    {
        float exitTime, previous, time;
        bool fires;
        float overshoot;
    };
    // An exit time below 1 is tested on every loop, one above 1 against the total time. From 0.95
    // to 1.05 the step passes 1.02, so 0.02 fires with 0.03 left over, while 1.1 is not reached
    // and 0.1 does not fire. Exit time 2.5 fires between 2.4 and 2.6 but not between 1.4 and 1.6,
    // nor when the step starts at 2.5.
    const Case cases[] = {
        {0.02f, 0.95f, 1.05f, true, 0.03f}, {0.97f, 0.95f, 1.05f, true, 0.08f}, {0.1f, 0.95f, 1.05f, false, 0.0f},
        {0.75f, 0.7f, 0.8f, true, 0.05f},   {2.5f, 2.4f, 2.6f, true, 0.1f},     {2.5f, 2.5f, 2.6f, false, 0.0f},
        {2.5f, 1.4f, 1.6f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        TransitionConstant* t = Transition({Condition(kConditionExitTime, 0, 0.0f, c.exitTime)}, 0, 0.25f, 0.1f);
        // The current time comes before the previous one in this call, the reverse of their order
        // in Case.
        const TransitionResult r = EvaluateTransition(*t, parameters, *values, c.time, c.previous);
        EXPECT_EQ(r.fired, c.fires) << c.exitTime << " " << c.previous;
        if (c.fires)
        {
            EXPECT_NEAR(r.overshoot, c.overshoot, 1e-5f) << c.exitTime;
            // The overshoot is turned into a fraction of the transition's length: 0.03 over 0.25
            // gives 0.12.
            EXPECT_NEAR(r.transitionTime, c.overshoot / 0.25f, 1e-4f);
            // The next state's time is the bare offset here. The overshoot is reported apart from
            // it and is not yet added in.
            EXPECT_EQ(r.nextStateTime, 0.1f);
        }
    }
    // No conditions: never.
    EXPECT_FALSE(EvaluateTransition(*Transition({}, 0, 0.25f), parameters, *values, 1.0f, 0.0f).fired);
}

TEST_F(StateMachineTest, ParameterConditions)
{
    // Jump is left unset, so the case that tests it expects false.
    values->m_FloatValues[0] = 2.0f;
    values->m_IntValues[0] = 3;
    values->m_BoolValues[1] = true; // the flag
    struct Case
    {
        uint32_t mode, id;
        float threshold;
        bool holds;
    };
    // Integers are compared with the threshold as a real number: 3 differs from 3.5, which would
    // not hold if the threshold were cut to 3. The last case uses -1 because a true flag read as
    // the number 1 would pass, so a false result shows that the type itself is refused.
    const Case cases[] = {
        {kConditionGreater, kSmSpeed, 1.5f, true}, {kConditionLess, kSmSpeed, 1.5f, false},
        {kConditionGreater, kSmCount, 2.5f, true}, {kConditionEquals, kSmCount, 3.0f, true},
        {kConditionNotEqual, kSmCount, 3.5f, true}, {kConditionNotEqual, kSmCount, 3.0f, false},
        {kConditionIf, kSmFlag, 0, true},          {kConditionIfNot, kSmFlag, 0, false},
        {kConditionIf, kSmJump, 0, false},         {kConditionIf, 999, 0, false}, // missing parameter
        {kConditionGreater, kSmFlag, -1.0f, false}, // a bool is neither float nor integer
    };
    for (const Case& c : cases)
    {
        TransitionConstant* t = Transition({Condition(c.mode, c.id, c.threshold)}, 0, 0.25f);
        // The two times do not matter here, since none of these conditions is an exit time.
        EXPECT_EQ(EvaluateTransition(*t, parameters, *values, 0.5f, 0.4f).fired, c.holds) << c.mode << " " << c.id;
    }
    // All conditions must hold.
    TransitionConstant* both = Transition({Condition(kConditionIf, kSmFlag), Condition(kConditionLess, kSmSpeed, 1.0f)}, 0, 0.25f);
    // The flag holds but a speed of 2 is not below 1, so one failing condition is enough to stop
    // the transition.
    EXPECT_FALSE(EvaluateTransition(*both, parameters, *values, 0.5f, 0.4f).fired);
}

// Both conditions hold from the first step, and the trigger is read at the start, during and after
// the transition to find the moment it is cleared.
TEST_F(StateMachineTest, ATriggerIsUsedUpWhenItsTransitionCompletesABoolIsNot)
{
    State(0, {Transition({Condition(kConditionIf, kSmJump), Condition(kConditionIf, kSmFlag)}, 1, 0.25f)});
    State(1, {});
    Build();
    values->m_BoolValues[0] = true; // jump (trigger)
    values->m_BoolValues[1] = true; // flag (bool)
    Step();
    ASSERT_TRUE(memory->m_InTransition);
    EXPECT_EQ(memory->m_TransitionTime, 0.0f); // taken on parameters: no overshoot
    // Still set while the transition runs; it is cleared on completion, not when the transition
    // starts.
    EXPECT_TRUE(values->m_BoolValues[0]);
    // A transition of 0.25 s needs 15 steps of 1/60, so 20 leave room for rounding while a stuck
    // transition still ends the loop.
    for (int i = 0; i < 20 && memory->m_InTransition; ++i)
        Step();
    EXPECT_FALSE(memory->m_InTransition);
    EXPECT_EQ(memory->m_CurrentStateIndex, 1u);
    // The trigger is down and the flag is still up, although both sit in the same bool array and
    // both were conditions of the transition. The declared type makes the difference.
    EXPECT_FALSE(values->m_BoolValues[0]);
    EXPECT_TRUE(values->m_BoolValues[1]);
}

// While any-state transition 2 runs, only any-state transitions 0 and 1 may replace it.
TEST_F(StateMachineTest, InterruptionsByHigherPriorityOnly)
{
    values->m_BoolValues[1] = true;
    // Shared by the state's own transition and the last any-state one, so both are ready to fire
    // on the first step and the order of choice is visible.
    ConditionConstant* flag = Condition(kConditionIf, kSmFlag);
    ConditionConstant* speedHigh = Condition(kConditionGreater, kSmSpeed, 5.0f);
    ConditionConstant* countHigh = Condition(kConditionGreater, kSmCount, 5.0f);
    State(0, {Transition({flag}, 1, 0.5f)}); // a state transition that would also fire
    State(1, {});
    State(2, {});
    State(3, {});
    // Position is priority. At first only the last entry can fire; raising count and then speed
    // opens the two above it, one at a time.
    std::vector<TransitionConstant*> any = {Transition({speedHigh}, 1, 0.5f), Transition({countHigh}, 2, 0.5f),
                                            Transition({flag}, 3, 0.5f)};
    Build(any);
    Step();
    ASSERT_TRUE(memory->m_InTransition);
    // An any-state transition is numbered from the base by its position, here 2. It was taken
    // although the state's own transition could fire too, so any-state transitions are tried
    // first.
    EXPECT_EQ(memory->m_TransitionId, kAnyStateTransitionBase + 2);
    EXPECT_EQ(memory->m_NextStateIndex, 3u);
    Step();
    EXPECT_EQ(memory->m_TransitionId, kAnyStateTransitionBase + 2); // the state transition may not interrupt
    // A count of 9 is above 5, so any-state transition 1 can now replace transition 2.
    values->m_IntValues[0] = 9;
    Step();
    EXPECT_EQ(memory->m_TransitionId, kAnyStateTransitionBase + 1);
    EXPECT_EQ(memory->m_NextStateIndex, 2u);
    EXPECT_TRUE(memory->m_InInterruptedTransition);
    EXPECT_EQ(memory->m_CurrentStateIndex, 0u); // the source stays
    // Opens the highest priority, which replaces a transition that was itself an interruption.
    values->m_FloatValues[0] = 9.0f;
    Step();
    EXPECT_EQ(memory->m_TransitionId, kAnyStateTransitionBase + 0);
    EXPECT_EQ(memory->m_NextStateIndex, 1u);
}

TEST_F(StateMachineTest, AnAtomicTransitionIsNeverInterrupted)
{
    values->m_BoolValues[1] = true;
    // The last argument makes the transition atomic, and at 0.5 s it lasts 30 steps, well past the
    // six taken here.
    State(0, {Transition({Condition(kConditionIf, kSmFlag)}, 1, 0.5f, 0.0f, true)});
    State(1, {});
    State(2, {});
    // An any-state transition is used as the rival because it would be tried before the state's
    // own. Its condition is false until speed is raised, so the atomic transition starts first.
    Build({Transition({Condition(kConditionGreater, kSmSpeed, 5.0f)}, 2, 0.5f)});
    Step();
    // A state's own transitions are numbered by their position in the state, without a base.
    ASSERT_EQ(memory->m_TransitionId, 0u);
    values->m_FloatValues[0] = 9.0f;
    // The rival's condition holds in each of these steps, so every one of them is a chance to
    // interrupt.
    for (int i = 0; i < 5; ++i)
    {
        Step();
        EXPECT_EQ(memory->m_NextStateIndex, 1u);
        EXPECT_FALSE(memory->m_InInterruptedTransition);
    }
}

TEST_F(StateMachineTest, AGotoRequestForcesATransition)
{
    State(0, {});
    // Has both a name, 777, and a path id, 1001, so the lookups below can find it either way.
    State(1, {}, 1.0f, 777);
    Build();
    Step();
    // Neither state has a transition, so whatever starts from here on comes from the request. The
    // 0.5 is the time at which the target state starts.
    request = StateGotoRequest{777, 0.5f, 0.25f, 0.0f, 0.0f};
    // The request is armed by this flag in the machine's memory, which the update clears once it
    // has started the transition.
    memory->m_ActiveGotoState = true;
    Step();
    ASSERT_TRUE(memory->m_InTransition);
    EXPECT_EQ(memory->m_TransitionId, kGotoTransitionId);
    EXPECT_EQ(memory->m_NextStateIndex, 1u);
    EXPECT_FALSE(memory->m_ActiveGotoState);
    // The target state starts at 0.5 and is advanced in the same update, so one step is already
    // added.
    EXPECT_NEAR(output->next.time, 0.5f + 1.0f / 60.0f, 1e-6f);
    EXPECT_EQ(FindStateIndex(*machine, 777), 1);
    EXPECT_EQ(FindStateIndex(*machine, 1001), 1); // by path id
    EXPECT_EQ(FindStateIndex(*machine, 5), -1);
    // A request naming no state is ignored and kept.
    for (int i = 0; i < 30 && memory->m_InTransition; ++i)
        Step();
    // The loop above has let the first goto finish, so a transition seen after the next step could
    // only come from this request.
    request = StateGotoRequest{12345, 0.0f, 0.1f, 0.0f, 0.0f};
    memory->m_ActiveGotoState = true;
    Step();
    EXPECT_FALSE(memory->m_InTransition);
    EXPECT_TRUE(memory->m_ActiveGotoState);
}

TEST_F(StateMachineTest, ANegativeSpeedAdvancesTimeAndReversesEveryLeaf)
{
    State(0, {}, -1.0f);
    Build();
    // A quarter of a second at speed -1 moves time to +0.25, not -0.25. The direction is carried
    // by the leaf's reverse flag, so code that reads the time alone cannot tell that the state
    // plays backwards.
    Step(0.25f);
    EXPECT_NEAR(output->current.time, 0.25f, 1e-6f);
    ASSERT_EQ(output->current.motionSets[0].leafCount, 1u);
    EXPECT_TRUE(output->current.motionSets[0].reverse[0]);
    EXPECT_EQ(memory->m_MotionSetAutoWeightArray[0], 1.0f);
}

TEST_F(StateMachineTest, DamagedMachinesAreRefusedByName)
{
    State(0, {Transition({Condition(kConditionIf, kSmFlag)}, 1, 0.5f)});
    State(1, {});
    Build();
    struct Case
    {
        const char* what;
        void (*damage)(StateMachineConstant&);
        void (*repair)(StateMachineConstant&);
    };
    // Each repair must put back exactly what its damage changed, since the same machine serves the
    // next case and is freed in TearDown. With two states of one tree each, default state 2,
    // destination 5 and tree index 3 are all past the end. The last case empties the machine,
    // where a check made state by state would never look at the motion set count.
    const Case cases[] = {
        {"default state", [](StateMachineConstant& m) { m.m_DefaultState = 2; }, [](StateMachineConstant& m) { m.m_DefaultState = 0; }},
        {"destination", [](StateMachineConstant& m) { m.m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 5; },
         [](StateMachineConstant& m) { m.m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 1; }},
        {"tree index", [](StateMachineConstant& m) { m.m_StateConstantArray[1]->m_BlendTreeConstantIndexArray[0] = 3; },
         [](StateMachineConstant& m) { m.m_StateConstantArray[1]->m_BlendTreeConstantIndexArray[0] = 0; }},
        {"motion sets", [](StateMachineConstant& m) { m.m_MotionSetCount = 2; }, [](StateMachineConstant& m) { m.m_MotionSetCount = 1; }},
        {"motion sets without states", [](StateMachineConstant& m) { m.m_StateConstantCount = 0, m.m_MotionSetCount = 0x1000090; },
         [](StateMachineConstant& m) { m.m_StateConstantCount = 2, m.m_MotionSetCount = 1; }},
    };
    for (const Case& c : cases)
    {
        c.damage(*machine);
        // Made anew for every case, so that a message from an earlier case cannot satisfy the
        // check on the name.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(ValidateStateMachine(*machine, "Layer", 4)) << c.what;
        EXPECT_TRUE(log.Contains("'Layer'")) << c.what;
        c.repair(*machine);
        // Passing again after the repair shows that the refusal came from this damage and not from
        // something left over.
        EXPECT_TRUE(ValidateStateMachine(*machine, "Layer", 4)) << c.what;
    }
}

// Bitwise equality of two floats (signed zeros and NaNs told apart).
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

// Compares one state's output between the two runs. Floats are compared by their bits, because the
// short step has to repeat the full update's rounding and not merely come close. Motion set 0 is
// enough, as the fixture builds machines with one.
void ExpectSameBlocks(const StateOutput& a, const StateOutput& b)
{
    EXPECT_TRUE(SameBits(a.time, b.time));
    EXPECT_TRUE(SameBits(a.previousTime, b.previousTime));
    EXPECT_EQ(a.ikOnFeet, b.ikOnFeet);
    const MotionSetOutput& x = a.motionSets[0];
    const MotionSetOutput& y = b.motionSets[0];
    // Fatal, because the loop below reads both arrays up to this count. It ends the helper alone,
    // and the calling test goes on. A block with no leaves passes with only its times and foot
    // flag compared.
    ASSERT_EQ(x.leafCount, y.leafCount);
    for (uint32_t k = 0; k < x.leafCount; ++k)
    {
        EXPECT_EQ(x.clipIndices[k], y.clipIndices[k]);
        EXPECT_TRUE(SameBits(x.weights[k], y.weights[k]));
        EXPECT_EQ(x.reverse[k], y.reverse[k]);
        EXPECT_EQ(x.mirror[k], y.mirror[k]);
        EXPECT_TRUE(SameBits(x.cycleOffsets[k], y.cycleOffsets[k]));
    }
}

// One machine run twice frame by frame, once as the controller runs it (the short step whenever
// the last update left it steady) and once by the full update alone: the blocks, the memory and the
// parameters agree bit for bit every frame, across loop wraps, a transition at exit time, a goto
// that takes the machine off the short step and the way back to it, and parameter changes. The
// short step is taken only where nothing but time can change.
TEST_F(StateMachineTest, TheSteadyStepGivesWhatTheFullUpdateGives)
{
    struct Case
    {
        const char* name;
        int machine;
        bool steadyExpected;
    };
    // A state with no way out but a goto can run on the short step. In the third machine the
    // any-state condition must be looked at every frame, and in the fourth both states wait for a
    // trigger, so neither machine ever becomes steady.
    const Case cases[] = {
        {"a lone looping state", 0, true},
        {"a state that leaves at its exit time for a lone one", 1, true},
        {"a lone state and an any-state transition on a parameter", 2, false},
        {"two states that leave on a trigger", 3, false},
    };
    // Uses the fixture's helpers, so it must run after SetUp and with empty lists. State 0 always
    // has the path id 1000, the target of the goto below.
    auto build = [this](int which) {
        if (which == 0)
        {
            State(0, {}, 1.5f);
            Build();
        }
        else if (which == 1)
        {
            State(0, {Transition({Condition(kConditionExitTime, 0, 0.0f, 0.75f)}, 1, 0.25f)});
            State(1, {}, 1.0f, 777);
            Build();
        }
        else if (which == 2)
        {
            State(0, {});
            State(1, {}, 1.0f, 777);
            Build({Transition({Condition(kConditionGreater, kSmSpeed, 0.5f)}, 1, 0.1f)});
        }
        else
        {
            State(0, {Transition({Condition(kConditionIf, kSmJump)}, 1, 0.2f)});
            State(1, {Transition({Condition(kConditionIf, kSmJump)}, 0, 0.2f)}, 1.0f, 777);
            Build();
        }
    };
    // The switch outlives this test, so its value is kept and put back in every frame, before the
    // comparisons.
    const bool saved = GetSteadyStateMachineStep();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture is already set up on entry, so each case first frees what is there. Clearing
        // the lists and pointers is needed because TearDown leaves them pointing at freed objects,
        // which the next TearDown would free again.
        TearDown();
        conditions.clear();
        transitions.clear();
        trees.clear();
        states.clear();
        machine = nullptr, memory = nullptr, workspace = nullptr, output = nullptr;
        SetUp();
        build(c.machine);
        // The twin records of the full update, and its own parameters.
        StateMachineMemory* fullMemory = CreateStateMachineMemory(*machine, heap);
        StateMachineWorkspace* fullWorkspace = CreateStateMachineWorkspace(*machine, 1, heap);
        StateMachineOutput* fullOutput = CreateStateMachineOutput(*machine, 1, heap);
        // The full update needs values of its own, since a completed transition clears its
        // trigger. With shared values the first run would use the trigger up before the second saw
        // it.
        ValueArray* fullValues = CreateValueArray(*parameters, heap);
        ASSERT_TRUE(fullMemory != nullptr && fullWorkspace != nullptr && fullOutput != nullptr && fullValues != nullptr);
        fullWorkspace->m_ValuesConstant = parameters;
        // The same clip length as Build gives the first memory; without it the two runs would
        // start from different durations.
        for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
            GetStateBlendTreeMemory(*states[s], *fullMemory->m_StateMemoryArray[s], 0)->m_NodeDurationArray[0] = 1.0f;
        StateGotoRequest fullRequest{};
        const float weights[] = {1.0f};
        int steadyFrames = 0, offAgainAt = -1, backAt = -1;
        bool wrapped = false;
        // Every three frames last 1/15 s, so 240 frames cover about 5.3 s, enough for several
        // loops of a one-second clip.
        for (int frame = 1; frame <= 240; ++frame)
        {
            SCOPED_TRACE(frame);
            // A parameter and a trigger changing, and a goto back to the first state half way.
            for (ValueArray* v : {values, fullValues})
            {
                // Before frame 100 the speed stays at or below 0.39, under the any-state threshold
                // of 0.5, though it changes every frame. From frame 100 it is 0.75 and the
                // transition can fire.
                v->m_FloatValues[0] = frame < 100 ? 0.01f * float(frame % 40) : 0.75f;
                // Up for a single frame, at 70, 140 and 210, and written down again in the next.
                v->m_BoolValues[0] = frame % 70 == 0;
            }
            // Both runs receive the same request and the same flag before either is updated, so
            // they leave the short step's path in the same frame.
            if (frame == 130)
                for (auto [r, m] : {std::pair{&request, memory}, std::pair{&fullRequest, fullMemory}})
                {
                    *r = StateGotoRequest{1000, 0.25f, 0.2f, 0.0f, 0.0f};
                    m->m_ActiveGotoState = true;
                }
            // Uneven steps keep the comparison from resting on one step length.
            const float dt = frame % 3 == 0 ? 1.0f / 30.0f : 1.0f / 60.0f;
            SetSteadyStateMachineStep(true);
            StateMachineInput input{dt, values, weights, &request};
            // A false result means that the full update must do this frame instead, with the same
            // input, so time advances exactly once either way. The switch stays on during that
            // update too, as it is the one that can leave the machine steady for the next frame.
            const bool steady = StepSteadyStateMachine(*machine, input, *output, *memory);
            if (!steady)
                EvaluateStateMachine(*machine, input, *output, *memory, *workspace);
            SetSteadyStateMachineStep(false);
            StateMachineInput fullInput{dt, fullValues, weights, &fullRequest};
            // With the switch off the short step must decline every time, which keeps the second
            // run a pure full update.
            EXPECT_FALSE(StepSteadyStateMachine(*machine, fullInput, *fullOutput, *fullMemory));
            EvaluateStateMachine(*machine, fullInput, *fullOutput, *fullMemory, *fullWorkspace);
            SetSteadyStateMachineStep(saved);
            // The full update leaves no steady mark while the switch is off.
            EXPECT_EQ(0u, fullOutput->steadyState);
            steadyFrames += steady ? 1 : 0;
            // Notes the first frame from the goto on that needed the full update, and then the
            // first later frame back on the short step.
            if (frame >= 130 && !steady && offAgainAt < 0)
                offAgainAt = frame;
            if (frame > 130 && steady && backAt < 0)
                backAt = frame;
            // A step from 0.99 to 1.01 changes the whole part and counts as a wrap. Only frames on
            // the short step count, since a wrap handled by the full update would prove nothing
            // about it.
            wrapped = wrapped || (steady && std::floor(output->current.time) != std::floor(output->current.previousTime));

            EXPECT_TRUE(SameBits(output->blendWeight, fullOutput->blendWeight));
            ExpectSameBlocks(output->current, fullOutput->current);
            ExpectSameBlocks(output->next, fullOutput->next);
            EXPECT_EQ(memory->m_CurrentStateIndex, fullMemory->m_CurrentStateIndex);
            EXPECT_EQ(memory->m_NextStateIndex, fullMemory->m_NextStateIndex);
            EXPECT_EQ(memory->m_InTransition, fullMemory->m_InTransition);
            EXPECT_EQ(memory->m_ActiveGotoState, fullMemory->m_ActiveGotoState);
            EXPECT_EQ(memory->m_TransitionId, fullMemory->m_TransitionId);
            EXPECT_TRUE(SameBits(memory->m_TransitionTime, fullMemory->m_TransitionTime));
            EXPECT_TRUE(SameBits(memory->m_MotionSetAutoWeightArray[0], fullMemory->m_MotionSetAutoWeightArray[0]));
            // Goes through every state, not just the current one, so that a stale record in an
            // idle state is found before a later transition uses it.
            for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
            {
                EXPECT_TRUE(SameBits(memory->m_StateMemoryArray[s]->m_PreviousTime, fullMemory->m_StateMemoryArray[s]->m_PreviousTime));
                EXPECT_TRUE(SameBits(memory->m_StateMemoryArray[s]->m_Duration, fullMemory->m_StateMemoryArray[s]->m_Duration));
            }
            // A trigger cleared in one run must be cleared in the other in the same frame.
            EXPECT_EQ(values->m_BoolValues[0], fullValues->m_BoolValues[0]);
            EXPECT_TRUE(SameBits(request.carriedTime, fullRequest.carriedTime));
        }
        if (c.steadyExpected)
        {
            // Guards against passing for the wrong reason: if the short step were never taken,
            // both runs would be full updates and would agree anyway. In the second machine the
            // lone state takes over after about one second, near frame 45, which leaves ample
            // steady frames.
            EXPECT_GT(steadyFrames, 100);
            EXPECT_TRUE(wrapped);
            // Both marks start at -1, so these two lines also fail if the goto never took the
            // machine off the short step or if it never came back.
            EXPECT_LE(130, offAgainAt);
            EXPECT_LT(offAgainAt, backAt);
        }
        else
            EXPECT_EQ(0, steadyFrames);
        // The twins are not known to the fixture, so they are freed here, while the heap and the
        // machine they were made for still exist.
        DestroyValueArray(fullValues, heap);
        DestroyStateMachineOutput(fullOutput, heap);
        DestroyStateMachineWorkspace(fullWorkspace, heap);
        DestroyStateMachineMemory(fullMemory, heap);
    }
}
}
