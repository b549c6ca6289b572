// Controller evaluation over a generic avatar: clips straight into the output with defaults elsewhere,
// layer 0 at full weight, override layers from the default, weight 0 changing nothing, transitions and
// interrupted transitions (the frozen result taken from where the values really are and kept under the
// layer mask), parameters written back from curves, no layers at all. The state machines' outputs are
// set here as EvaluateStateMachines would leave them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/Core/ClipMuscleSetup.h"
#include "Runtime/Animation/Core/ControllerEvaluation.h"
#include "Support/AnimationCoreTestSupport.h"

namespace
{
// Animated values: float A (entry 0), float B (entry 1), position P (entry 2).
constexpr float kDefaultA = -1.0f, kDefaultB = -2.0f;

// A clip with its muscle constant and the tables that lead from an animated value to a curve:
// floats[0] for A, floats[1] for B, positions[0] for the first of P's three curves.
struct TestClip
{
    Clip* clip;
    ClipMuscleConstant* muscle;
    // Build stores pointers to these vectors' elements in the clip slots, so they must keep their
    // storage while the clip set is in use.
    std::vector<uint16_t> floats, positions;
};

// A test adds its clips, calls Build once, describes each machine's state with SetMachine, calls
// Evaluate and reads Out. Build refers to clips by their place in the list, so they have to be
// there first. Evaluate can be repeated, and the controller's memory lasts from one call to the
// next, which the interrupted transitions depend on.
class ControllerEvaluationTest : public ::testing::Test
{
protected:
    // Counts what is still allocated, which TearDown expects to be nothing.
    AnimTestCountingAllocator heap;
    std::vector<TestClip> clips;
    std::vector<BlendTreeConstant*> trees;
    std::vector<StateConstant*> states;
    std::vector<StateMachineConstant*> machines;
    std::vector<LayerConstant*> layers;
    ValueArrayConstant* parameters = nullptr;
    ValueArray* parameterDefaults = nullptr;
    ControllerConstant* controller = nullptr;
    LayerClipSet* clipSet = nullptr;
    ValueArray* defaults = nullptr;
    ControllerBindings bindings;
    AnimatorEvaluationSet set;

    // A clip of constant curves: A (or none), B (or none), P (or none).
    TestClip MakeClip(const float* a, const float* b, const float4* p)
    {
        TestClip c;
        c.clip = CreateClip(heap);
        std::vector<float> values;
        // Both floats and the position start out as not animated, and only the values passed in
        // get a curve.
        c.floats = {kNoClipCurve, kNoClipCurve};
        c.positions = {kNoClipCurve};
        if (a != nullptr)
        {
            // The index is the number of values stored so far. With A and P but no B, A gets curve
            // 0, P gets curves 1 to 3, and B stays without one.
            c.floats[0] = uint16_t(values.size());
            values.push_back(*a);
        }
        if (b != nullptr)
        {
            c.floats[1] = uint16_t(values.size());
            values.push_back(*b);
        }
        if (p != nullptr)
        {
            // Only the first index is kept; y and z follow x directly.
            c.positions[0] = uint16_t(values.size());
            values.insert(values.end(), {p->x(), p->y(), p->z()});
        }
        AllocateConstantClipData(c.clip->m_ConstantClip, uint32_t(values.size()), heap);
        for (size_t i = 0; i < values.size(); ++i)
            c.clip->m_ConstantClip.data[i] = values[i];
        c.muscle = CreateClipMuscleConstantForClip(*c.clip, heap);
        // The constants are already filled in at this point, so the start and stop values can be
        // computed from them.
        ComputeClipMotionStartStop(*c.muscle);
        return c;
    }

    // Layer j plays machine j; machine j's states each play one clip (slot k = state k's clip).
    void Build(std::vector<std::vector<uint32_t>> machineClips, std::vector<int32_t> layerModes = {0})
    {
        const uint32_t types[] = {kFloatType};
        parameters = CreateValueArrayConstant(types, 1, heap);
        parameters->m_ValueArray[0].m_ID = 1234;
        parameterDefaults = CreateValueArray(*parameters, heap);
        for (const std::vector<uint32_t>& stateClips : machineClips)
        {
            // Holds this machine's states alone, while the fixture's list gathers those of all
            // machines for TearDown.
            std::vector<StateConstant*> own;
            for (uint32_t clip : stateClips)
            {
                trees.push_back(CreateSingleClipBlendTree(clip, heap));
                // A local copy of the pointer, so that its address can be passed as an array of
                // one tree.
                BlendTreeConstant* tree = trees.back();
                states.push_back(CreateStateConstant(nullptr, 0, 1.0f, false, false, 0.0f, &tree, 1, clip + 1, 0, 0, true, heap));
                own.push_back(states.back());
            }
            machines.push_back(CreateStateMachineConstant(own.data(), uint32_t(own.size()), 0, nullptr, 0, 1, heap));
        }
        // The number of layers comes from layerModes and not from the machines, so an empty list
        // gives a controller that has a machine but no layers. There must not be more layers than
        // machines.
        for (size_t j = 0; j < layerModes.size(); ++j)
        {
            layers.push_back(CreateLayerConstant(uint32_t(j), 0, heap));
            layers.back()->m_LayerBlendingMode = layerModes[j];
            // Layers start at full weight; tests that need another weight change it in the
            // controller's memory after Build.
            layers.back()->m_DefaultWeight = 1.0f;
        }
        controller = CreateControllerConstant(uint32_t(layers.size()), layers.data(), uint32_t(machines.size()), machines.data(),
                                              parameters, parameterDefaults, heap);
        clipSet = CreateLayerClipSet(*controller, heap);
        const uint32_t valueTypes[] = {kFloatType, kFloatType, kPositionType};
        clipSet->m_AnimatedValues = CreateValueArrayConstant(valueTypes, 3, heap);
        clipSet->m_IntegerTableStride = 4;
        for (uint32_t j = 0; j < clipSet->m_LayerCount; ++j)
        {
            // Slot k takes the clip of state k. This works because each state has a tree with one
            // clip, so the slots follow the order of the states.
            for (uint32_t k = 0; k < clipSet->m_ClipCounts[j]; ++k)
            {
                // A reference, since the slot keeps pointers into this object's tables and a copy
                // would be gone after the loop step.
                TestClip& c = clips[machineClips[j][k]];
                LayerClipSlot& slot = clipSet->m_Clips[j][k];
                slot.m_Clip = c.muscle;
                slot.m_ClipID = int32_t(machineClips[j][k]);
                slot.m_CurveCount = GetClipCurveCount(*c.clip);
                slot.m_CurveIndices[kSlotFloats] = c.floats.data();
                slot.m_CurveIndices[kSlotPositions] = c.positions.data();
            }
            clipSet->m_LayerMasks[j] = CreateValueArrayMask(*clipSet->m_AnimatedValues, heap);
            // The masks let every value through; a test that wants one left out clears it
            // afterwards.
            ValueArrayMaskSet(*clipSet->m_LayerMasks[j], true);
        }
        // The defaults differ from every value the clips hold, so a result shows whether it came
        // from a clip or from a default.
        defaults = CreateValueArray(*clipSet->m_AnimatedValues, heap);
        defaults->m_FloatValues[0] = kDefaultA;
        defaults->m_FloatValues[1] = kDefaultB;
        defaults->m_PositionValues[0] = float4(9, 9, 9, 0);

        bindings.m_Values = clipSet->m_AnimatedValues;
        bindings.m_DefaultValues = defaults;
        bindings.m_Controller = controller;
        bindings.m_ClipSet = clipSet;
        // The avatar's part of the set comes first, as the bindings take its avatar constant and
        // the controller's part is then added to the same set.
        CreateAvatarEvaluationSet(set, nullptr, true, XformIdentity(), heap);
        bindings.m_Avatar = set.m_AvatarConstant;
        CreateControllerEvaluationSet(set, *controller, *clipSet, heap);
        // The state machines do not run in these tests, so the automatic weights are set by hand.
        // They scale the later layers, and full weight leaves the layer weights as the tests set
        // them.
        for (uint32_t i = 0; i < set.m_ControllerMemory->m_StateMachineCount; ++i)
            set.m_ControllerMemory->m_StateMachineMemory[i]->m_MotionSetAutoWeightArray[0] = 1.0f;
    }

    // Takes things down roughly in reverse: the evaluation set before the controller and clip set
    // it was made from, and those before the layers, machines, states, trees and clips.
    void TearDown() override
    {
        DestroyAnimatorEvaluationSet(set, nullptr, nullptr, heap);
        DestroyValueArray(defaults, heap);
        DestroyLayerClipSet(clipSet, heap);
        DestroyControllerConstant(controller, heap);
        for (LayerConstant* l : layers)
            DestroyLayerConstant(l, heap);
        for (StateMachineConstant* m : machines)
            DestroyStateMachineConstant(m, heap);
        for (StateConstant* s : states)
            DestroyStateConstant(s, heap);
        for (BlendTreeConstant* t : trees)
            DestroyBlendTree(t, heap);
        for (TestClip& c : clips)
        {
            DestroyClipMuscleConstantDeltas(c.muscle, heap);
            DestroyClip(c.clip, heap);
        }
        DestroyValueArray(parameterDefaults, heap);
        DestroyValueArrayConstant(parameters, heap);
        // Every test thus also checks that what was created, during evaluation as well, has been
        // given back.
        EXPECT_EQ(heap.live, 0);
    }

    // What the machine of a layer reports: the current state's clip slot (-1: none), the next one's and the blend weight.
    void SetMachine(uint32_t machine, int32_t current, int32_t next, float blendWeight, bool inTransition = false,
                    bool interrupted = false)
    {
        StateMachineOutput& o = *set.m_AvatarScratch->m_ControllerScratch->m_StateMachineOutputs[machine];
        o.blendWeight = blendWeight;
        // Both states are filled the same way. A slot of -1 gives a leaf count of 0, which makes
        // the state empty.
        for (auto [state, slot] : {std::pair<StateOutput*, int32_t>{&o.current, current}, {&o.next, next}})
        {
            MotionSetOutput& m = state->motionSets[0];
            m.leafCount = slot >= 0 ? 1 : 0;
            m.clipIndices[0] = slot;
            m.weights[0] = 1.0f;
            m.reverse[0] = false;
            m.mirror[0] = false;
            m.cycleOffsets[0] = 0.0f;
            // The same times for each state; the clip records are checked against them.
            state->time = 0.5f;
            state->previousTime = 0.4f;
        }
        StateMachineMemory& memory = *set.m_ControllerMemory->m_StateMachineMemory[machine];
        // These flags are in the machine's memory, not in its output, so both have to be set to
        // describe one situation. Leaving the arguments out clears them again.
        memory.m_InTransition = inTransition;
        memory.m_InInterruptedTransition = interrupted;
    }

    // Uses the outputs as SetMachine left them, so each machine that a layer plays has to be
    // described first.
    void Evaluate()
    {
        EvaluateController(bindings, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch, *set.m_ClipMemories);
    }
    const ValueArray& Out() const { return *set.m_Output->m_Values; }
};

// Named constants rather than literals, because MakeClip takes pointers, with null for a value the
// clip does not animate.
const float kA1 = 1.0f, kA3 = 3.0f, kA10 = 10.0f, kB5 = 5.0f;
const float4 kP(1, 2, 3, 0);
} // namespace

TEST_F(ControllerEvaluationTest, OneClipStraightToTheOutputWithDefaultsElsewhere)
{
    clips.push_back(MakeClip(&kA1, nullptr, &kP));
    Build({{0}});
    set.m_ControllerMemory->m_LayerWeights[0] = 0.2f; // layer 0 plays at weight 1 whatever is stored
    SetMachine(0, 0, -1, 0.0f);
    // Nothing animates B here, so the leftover must be replaced by the default and not kept.
    set.m_Output->m_Values->m_FloatValues[1] = 77.0f; // stale
    Evaluate();
    EXPECT_EQ(Out().m_FloatValues[0], 1.0f);
    EXPECT_EQ(Out().m_FloatValues[1], kDefaultB);
    EXPECT_TRUE(AnimTestNear(Out().m_PositionValues[0], kP, 0.0f));
    const ControllerScratch& scratch = *set.m_AvatarScratch->m_ControllerScratch;
    // An ASSERT, since the lines below read the first record.
    ASSERT_EQ(scratch.m_ClipInfoCount, 1u);
    EXPECT_EQ(scratch.m_ClipInfos[0].m_ClipID, 0);
    EXPECT_EQ(scratch.m_ClipInfos[0].m_Weight, 1.0f);
    EXPECT_NEAR(scratch.m_ClipInfos[0].m_Time, 0.5f, 1e-6f);
    EXPECT_NEAR(scratch.m_ClipInfos[0].m_PreviousTime, 0.4f, 1e-6f);
}

TEST_F(ControllerEvaluationTest, OverrideLayerBlendsFromTheDefaultAndWeightZeroChangesNothing)
{
    clips.push_back(MakeClip(&kA1, nullptr, &kP));
    clips.push_back(MakeClip(&kA3, &kB5, nullptr));
    // Clip 0 on the first layer drives A and P; clip 1 on the second drives A and B. So A is
    // shared, B belongs to the second layer alone, and P to the first.
    Build({{0}, {1}}, {kLayerBlendingOverride, kLayerBlendingOverride});
    SetMachine(0, 0, -1, 0.0f);
    SetMachine(1, 0, -1, 0.0f);
    set.m_ControllerMemory->m_LayerWeights[1] = 0.5f;
    set.m_Output->m_Values->m_FloatValues[1] = 77.0f;
    Evaluate();
    // Half of layer 0's 1 and half of layer 1's 3 make 2.
    EXPECT_NEAR(Out().m_FloatValues[0], 0.5f * (1.0f + 3.0f), 1e-6f);
    EXPECT_NEAR(Out().m_FloatValues[1], 0.5f * (kDefaultB + 5.0f), 1e-6f); // from the default, not the stale 77
    // Layer 1 has no curve for P, so it leaves the value alone even at half weight.
    EXPECT_TRUE(AnimTestNear(Out().m_PositionValues[0], kP, 0.0f));
    // With the second layer silent nothing drives B any more, and it returns to its default
    // instead of keeping the blend from the evaluation before.
    set.m_ControllerMemory->m_LayerWeights[1] = 0.0f;
    Evaluate();
    EXPECT_EQ(Out().m_FloatValues[0], 1.0f);
    EXPECT_EQ(Out().m_FloatValues[1], kDefaultB);
    // The motion-set auto weight scales a later layer too.
    set.m_ControllerMemory->m_LayerWeights[1] = 1.0f;
    // The layer's 1.0 times 0.25 gives an effective weight of 0.25, so A becomes 0.75 + 0.75 =
    // 1.5.
    set.m_ControllerMemory->m_StateMachineMemory[1]->m_MotionSetAutoWeightArray[0] = 0.25f;
    Evaluate();
    EXPECT_NEAR(Out().m_FloatValues[0], 0.75f * 1.0f + 0.25f * 3.0f, 1e-6f);
}

TEST_F(ControllerEvaluationTest, AdditiveLayerAddsItsChangeFromTheClipStart)
{
    clips.push_back(MakeClip(&kA1, nullptr, &kP));
    clips.push_back(MakeClip(&kA3, &kB5, nullptr));
    // The same clips as in the override test, with the second layer additive. Its change is 3 - 3
    // = 0, so A stays at 1, where an override at full weight would give 3.
    Build({{0}, {1}}, {kLayerBlendingOverride, kLayerBlendingAdditive});
    SetMachine(0, 0, -1, 0.0f);
    SetMachine(1, 0, -1, 0.0f);
    Evaluate();
    // A constant clip differs from its own start by nothing.
    EXPECT_NEAR(Out().m_FloatValues[0], 1.0f, 1e-6f);
}

TEST_F(ControllerEvaluationTest, TransitionWeightsTheTwoStates)
{
    clips.push_back(MakeClip(&kA1, nullptr, &kP));
    clips.push_back(MakeClip(&kA3, &kB5, nullptr));
    Build({{0, 1}});
    // The blend weight belongs to the next state, so the current one keeps 0.75.
    SetMachine(0, 0, 1, 0.25f, true);
    Evaluate();
    EXPECT_NEAR(Out().m_FloatValues[0], 0.75f * 1.0f + 0.25f * 3.0f, 1e-6f);
    const ControllerScratch& scratch = *set.m_AvatarScratch->m_ControllerScratch;
    // Both states leave a record, the current one first.
    ASSERT_EQ(scratch.m_ClipInfoCount, 2u);
    EXPECT_EQ(scratch.m_ClipInfos[0].m_Weight, 0.75f);
    EXPECT_EQ(scratch.m_ClipInfos[1].m_Weight, 0.25f);
    EXPECT_EQ(scratch.m_ClipInfos[1].m_ClipID, 1);
}

TEST_F(ControllerEvaluationTest, LaterLayerFadingIntoAnEmptyStateKeepsFullWeight)
{
    clips.push_back(MakeClip(&kA1, nullptr, &kP));
    clips.push_back(MakeClip(&kA3, &kB5, nullptr));
    Build({{0}, {1}}, {kLayerBlendingOverride, kLayerBlendingOverride});
    SetMachine(0, 0, -1, 0.0f);
    // There is no next clip, and the blend weight stands at 0.6. Weighting by the transition alone
    // would give the clip 0.4 and A 0.6 * 1 + 0.4 * 3 = 1.8.
    SetMachine(1, 0, -1, 0.6f, true);
    Evaluate();
    // Record 0 belongs to the first layer, so the second layer's clip is record 1.
    EXPECT_EQ(set.m_AvatarScratch->m_ControllerScratch->m_ClipInfos[1].m_Weight, 1.0f);
    EXPECT_NEAR(Out().m_FloatValues[0], 3.0f, 1e-6f);
}

// Layer 0 in a transition whose single full-weight clip went straight into the output: the frozen copy
// is the output's values. Interrupted, it fades out as the new next state fades in, and what only the
// frozen result drove (P) fades with it rather than falling to its default.
TEST_F(ControllerEvaluationTest, InterruptedTransitionFadesTheFrozenResult)
{
    clips.push_back(MakeClip(&kA1, nullptr, &kP));
    clips.push_back(MakeClip(&kA3, &kB5, nullptr));
    clips.push_back(MakeClip(&kA10, nullptr, nullptr));
    // One machine with three states, so slots 0 to 2 are clips 0 to 2.
    Build({{0, 1, 2}});
    // In a transition but not interrupted: this evaluation leaves the result that the next one
    // fades from.
    SetMachine(0, 0, -1, 0.0f, true);
    Evaluate();
    EXPECT_EQ(Out().m_FloatValues[0], 1.0f);
    // Once interrupted, the frozen result takes the current state's share of 0.75 and clip 2 gets
    // 0.25, so A is 0.75 + 2.5 = 3.25.
    SetMachine(0, 0, 2, 0.25f, true, true);
    Evaluate();
    EXPECT_NEAR(Out().m_FloatValues[0], 0.75f * 1.0f + 0.25f * 10.0f, 1e-5f);
    // Clip 2 does not drive P, so the frozen P blends with its default: x is 1 * 0.75 + 9 * 0.25 =
    // 3.
    EXPECT_TRUE(AnimTestNear(Out().m_PositionValues[0], kP * 0.75f + float4(9, 9, 9, 0) * 0.25f, 1e-5f));
    EXPECT_EQ(set.m_AvatarScratch->m_ControllerScratch->m_ClipInfoCount, 1u); // the current state is not evaluated

    // A transition of two clips freezes the blend; interrupted toward clip 2 the blend fades out.
    SetMachine(0, 0, 1, 0.5f, true);
    Evaluate();
    // Half of 1 and half of 3. This blend now replaces the first frozen result.
    EXPECT_NEAR(Out().m_FloatValues[0], 2.0f, 1e-6f);
    SetMachine(0, 0, 2, 0.5f, true, true);
    Evaluate();
    // The frozen 2 and clip 2's 10 at half each make 6. Fading from clip 0 alone would give 5.5.
    EXPECT_NEAR(Out().m_FloatValues[0], 0.5f * 2.0f + 0.5f * 10.0f, 1e-5f);
}

TEST_F(ControllerEvaluationTest, CurveDrivenParameterIsWrittenBack)
{
    clips.push_back(MakeClip(&kA3, &kB5, nullptr));
    Build({{0}});
    // The index counts the animated values, not the floats: 0 is A, 1 is B and 2 is P.
    clipSet->m_ParameterValueIndex[0] = 1; // the parameter follows B
    SetMachine(0, 0, -1, 0.0f);
    Evaluate();
    EXPECT_EQ(set.m_ControllerMemory->m_Values->m_FloatValues[0], 5.0f);
    clipSet->m_ParameterValueIndex[0] = 2; // a position: another type, the parameter keeps its value
    // A marker different from B's 5, so that a write left over from the first mapping would show.
    set.m_ControllerMemory->m_Values->m_FloatValues[0] = 0.5f;
    Evaluate();
    EXPECT_EQ(set.m_ControllerMemory->m_Values->m_FloatValues[0], 0.5f);
}

TEST_F(ControllerEvaluationTest, NoLayersFillsEveryValueWithItsDefault)
{
    clips.push_back(MakeClip(&kA3, &kB5, nullptr));
    // The machine and its clip exist, but with no layers nothing plays them, so no SetMachine is
    // needed.
    Build({{0}}, {});
    // A leftover that the default must replace.
    set.m_Output->m_Values->m_FloatValues[0] = 5.0f;
    Evaluate();
    EXPECT_EQ(Out().m_FloatValues[0], kDefaultA);
    EXPECT_TRUE(AnimTestNear(Out().m_PositionValues[0], float4(9, 9, 9, 0), 0.0f));
}

// The shortcut for a lone full-weight clip on the only layer gives the general passes' values and clip
// records bit for bit, and is taken only then. The layer mask is set whole before each evaluation: the
// general passes clear what no clip drove (B), the shortcut leaves the masks alone.
namespace
{
// One set-up of the first layer's conditions. The last field says whether the shortcut should be
// taken; the values must agree either way.
struct ShortcutCase
{
    const char* name;
    std::vector<int32_t> layerModes;
    bool passesAll;
    float blendWeight;
    bool inTransition;
    bool shortcut;
};

// Adds the parameter through WithParamInterface, because the fixture already derives from Test and
// TestWithParam would bring in a second Test base.
class ControllerShortcutTest : public ControllerEvaluationTest, public ::testing::WithParamInterface<ShortcutCase>
{
};

const ShortcutCase kShortcutCases[] = {
    {"OneClipAlone", {kLayerBlendingOverride}, true, 0.0f, false, true},
    {"ALayerMaskThatLeavesAValueOut", {kLayerBlendingOverride}, false, 0.0f, false, false},
    {"InATransition", {kLayerBlendingOverride}, true, 0.0f, true, false},
    {"BelowFullWeight", {kLayerBlendingOverride}, true, 0.5f, false, false},
    {"Additive", {kLayerBlendingAdditive}, true, 0.0f, false, false},
    {"TwoLayers", {kLayerBlendingOverride, kLayerBlendingOverride}, true, 0.0f, false, false},
};
} // namespace

TEST_P(ControllerShortcutTest, TheLoneClipShortcutGivesTheGeneralResultAndOnlyWhenItMay)
{
    const ShortcutCase& c = GetParam();
    clips.push_back(MakeClip(&kA1, nullptr, &kP));
    // One machine for each layer, each with a single state that plays clip 0.
    Build(std::vector<std::vector<uint32_t>>(c.layerModes.size(), std::vector<uint32_t>{0}), c.layerModes);
    // The flag is set by hand here, so when it is false the mask has to be changed to match, by
    // leaving out P.
    clipSet->m_FirstLayerMaskPassesAll = c.passesAll;
    if (!c.passesAll)
        clipSet->m_LayerMasks[0]->m_PositionValues[0] = false;
    for (uint32_t m = 0; m < uint32_t(c.layerModes.size()); ++m)
        SetMachine(m, 0, -1, c.blendWeight, c.inTransition);
    ControllerScratch& scratch = *set.m_AvatarScratch->m_ControllerScratch;
    std::vector<float> values[2];
    std::vector<ClipInfo> infos[2];
    bool maskKept[2] = {};
    // The setting is shared by the whole program, so it is put back after the runs. No ASSERT
    // stands in between, as its return would skip that.
    const bool saved = GetSingleClipLayerShortcut();
    for (int run = 0; run < 2; ++run)
    {
        // Run 0 goes through the general passes; run 1 may take the shortcut.
        SetSingleClipLayerShortcut(run == 1);
        set.m_Output->m_Values->m_FloatValues[1] = 77.0f; // stale
        set.m_Output->m_Values->m_PositionValues[0] = float4(-5, -5, -5, -5);
        // Output and mask are reset the same way before each run, so the second cannot pass on
        // what the first left behind.
        ValueArrayMaskSet(*scratch.m_BlendMask1, true);
        Evaluate();
        // The clip has no curve for B, so the general passes clear this entry. If it is still set,
        // the masks were not touched and the shortcut was taken.
        maskKept[run] = scratch.m_BlendMask1->m_FloatValues[1];
        const float4& p = Out().m_PositionValues[0];
        // The w component is included, though no curve drives it, so both paths must also agree on
        // what they leave there.
        values[run] = {Out().m_FloatValues[0], Out().m_FloatValues[1], p.x(), p.y(), p.z(), p.w()};
        // Copied, since the next evaluation writes its records into the same scratch array.
        infos[run].assign(scratch.m_ClipInfos, scratch.m_ClipInfos + scratch.m_ClipInfoCount);
    }
    SetSingleClipLayerShortcut(saved);
    // With the shortcut switched off the general passes must run in every case, even where it
    // would apply.
    EXPECT_FALSE(maskKept[0]);
    EXPECT_EQ(c.shortcut, maskKept[1]);
    // Compares bytes, so even a 0.0 against a -0.0 counts as a difference.
    EXPECT_EQ(0, std::memcmp(values[0].data(), values[1].data(), values[0].size() * sizeof(float)));
    // The loop below indexes both lists by the first one's size, so the sizes have to match before
    // it starts.
    ASSERT_EQ(infos[0].size(), infos[1].size());
    // Without a record the loop would check nothing and still pass.
    ASSERT_FALSE(infos[0].empty());
    for (size_t i = 0; i < infos[0].size(); ++i)
    {
        EXPECT_EQ(infos[0][i].m_ClipID, infos[1][i].m_ClipID);
        EXPECT_EQ(infos[0][i].m_LayerIndex, infos[1][i].m_LayerIndex);
        EXPECT_EQ(0, std::memcmp(&infos[0][i].m_Weight, &infos[1][i].m_Weight, sizeof(float)));
        EXPECT_EQ(0, std::memcmp(&infos[0][i].m_Time, &infos[1][i].m_Time, sizeof(float)));
        EXPECT_EQ(0, std::memcmp(&infos[0][i].m_PreviousTime, &infos[1][i].m_PreviousTime, sizeof(float)));
        EXPECT_EQ(infos[0][i].m_Reverse, infos[1][i].m_Reverse);
    }
}

// The case's name becomes part of the test's name. The framework wants these names unique and
// without spaces or punctuation, which is why the cases are named in one word.
INSTANTIATE_TEST_SUITE_P(Cases, ControllerShortcutTest, ::testing::ValuesIn(kShortcutCases),
                         [](const ::testing::TestParamInfo<ShortcutCase>& info) { return std::string(info.param.name); });
