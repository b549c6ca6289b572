// Foot goal stabilisation (spacing, speed limits, a paused Animator) and the entry points: the IK
// pass without requests, avatar X integration, motion-set weights of synchronised layers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Runtime/Animation/Core/EvaluationEntryPoints.h"
#include "Support/AnimationCoreTestSupport.h"

namespace
{
// The avatar and the output point at members of this same object, so a copied fixture would still
// read and write the original's human and pose. Build a new one for each scenario.
struct FootFixture
{
    Human human;
    AvatarConstant avatar;
    AnimatorFrameInput input;
    AvatarRuntimeMemory memory;
    AvatarScratch scratch;
    HumanPose pose;
    AnimatorFrameOutput output;
    FootFixture(float spacing)
    {
        human.m_Scale = 1.0f;
        human.m_FeetSpacing = spacing;
        avatar.m_Human = &human;
        output.m_HumanPose = &pose;
        input.m_DeltaTime = 0.1f;
        // With the first-evaluation flag off, the speed limits can take part; tests of the first
        // evaluation switch it back on after construction.
        memory.m_FirstEval = false;
    }
    // Returns a reference into the live pose, so a call made after StabilizeFootGoal sees the goal
    // that was written in place.
    const xform& Goal(bool left) const { return pose.m_GoalArray[left ? kLeftFootGoal : kRightFootGoal].m_X; }
};
} // namespace

TEST(FootStabilisation, FeetSpacingMovesTheGoalsSideways)
{
    FootFixture f(0.1f);
    // Both goals start at z = 1 with the same spacing of 0.1. The offset runs along the goal's own
    // z axis, negative for the left foot and positive for the right, which gives 0.9 and 1.1,
    // while x stays as it was.
    f.pose.m_GoalArray[kLeftFootGoal].m_X.t = float4(-0.2f, 0, 1, 0);
    f.pose.m_GoalArray[kRightFootGoal].m_X.t = float4(0.2f, 0, 1, 0);
    StabilizeFootGoal(true, f.avatar, f.input, f.memory, f.scratch, f.output);
    StabilizeFootGoal(false, f.avatar, f.input, f.memory, f.scratch, f.output);
    EXPECT_TRUE(AnimTestNear(f.Goal(true).t, float4(-0.2f, 0, 0.9f, 0), 1e-6f));
    EXPECT_TRUE(AnimTestNear(f.Goal(false).t, float4(0.2f, 0, 1.1f, 0), 1e-6f));
    // Both feet get full weight although this test does not switch m_StabilizeFeet on: weighting
    // and spacing do not depend on a request for the speed limits.
    for (const HumanGoal& g : {f.pose.m_GoalArray[0], f.pose.m_GoalArray[1]})
    {
        EXPECT_EQ(g.m_WeightT, 1.0f);
        EXPECT_EQ(g.m_WeightR, 1.0f);
    }
    // Turned a quarter about y, the spacing follows the foot: along x.
    FootFixture turned(0.1f);
    // Half of 90 degrees has sine and cosine sqrt(0.5), so this quaternion turns z onto x. An
    // offset of 0.1 along the goal's z therefore lands at x = 0.1.
    turned.pose.m_GoalArray[kRightFootGoal].m_X.q = float4(0, std::sqrt(0.5f), 0, std::sqrt(0.5f));
    StabilizeFootGoal(false, turned.avatar, turned.input, turned.memory, turned.scratch, turned.output);
    EXPECT_TRUE(AnimTestNear(turned.Goal(false).t, float4(0.1f, 0, 0, 0), 1e-6f));
}

TEST(FootStabilisation, SpeedLimits)
{
    struct Case
    {
        float footSpeed, deltaTime, expectedZ;
    };
    // Goal 10 units ahead of the previous foot; the foot may move limit * dt.
    const Case cases[] = {
        {0.0f, 0.1f, 0.0f},  // still avatar, still foot: the foot stays planted
        {0.05f, 0.1f, 0.0f}, // under the floor of 0.1: no movement
        {0.5f, 0.1f, 0.05f}, // limit 0.5
        {1.5f, 0.1f, 0.3f},  // above 1: doubled to 3
        {1.5f, 0.0f, 0.0f},  // paused: the foot stays, nothing divides by zero
    };
    for (const Case& c : cases)
    {
        // The loop variable is a reference into the array, so the pointer difference is the row
        // number, and a failure names its row. A loop by value would break this.
        SCOPED_TRACE(&c - cases);
        FootFixture f(0.0f);
        f.input.m_StabilizeFeet = true;
        f.input.m_DeltaTime = c.deltaTime;
        // The foot's own speed sets the limit here, as the avatar is given no movement. In the
        // fourth row 1.5 doubles to 3, and 3 * 0.1 s allows a step of 0.3 towards a goal 10 away.
        f.scratch.m_LeftFootSpeed = c.footSpeed;
        f.memory.m_LeftFootX = xform(float4(1, 0, 0, 0), float4(0, 0, 0, 1), float4(1.0f));
        // Previous foot and goal differ in z and in a turn of about 74 degrees around y (sine of
        // the half angle 0.6). Equal x keeps the permitted step purely along z, so expectedZ
        // describes it completely.
        f.pose.m_GoalArray[kLeftFootGoal].m_X = xform(float4(1, 0, 10, 0), float4(0, 0.6f, 0, 0.8f), float4(1.0f));
        StabilizeFootGoal(true, f.avatar, f.input, f.memory, f.scratch, f.output);
        EXPECT_TRUE(AnimTestNear(f.Goal(true).t, float4(1, 0, c.expectedZ, 0), 1e-5f));
        // The limited foot has to be written back as the next update's starting point. The zero
        // tolerance works because spacing is 0, so the stored foot and the goal coincide.
        EXPECT_TRUE(AnimTestNear(f.memory.m_LeftFootX.t, f.Goal(true).t, 0.0f));
        // The first and last rows enter here. Both allow an angle of zero, so the result must keep
        // the previous identity rotation and ignore the goal's turn.
        if (c.footSpeed == 0.0f || c.deltaTime == 0.0f)
        {
            EXPECT_TRUE(AnimTestSameRotation(f.Goal(true).q, float4(0, 0, 0, 1), 1e-6f)); // no turn allowed either
        }
    }
    // An avatar that moves lets the foot follow at the avatar's speed.
    FootFixture moving(0.0f);
    moving.input.m_StabilizeFeet = true;
    // The foot speed is not set in this case, so the limit can come only from the avatar's
    // displacement: 0.04 / 0.1 s = 0.4, and 0.4 * 0.1 s gives the step of 0.04 expected below.
    moving.scratch.m_NextAvatarX.t = float4(0, 0, 0.04f, 0); // 0.4 units per second
    moving.pose.m_GoalArray[kLeftFootGoal].m_X.t = float4(0, 0, 10, 0);
    StabilizeFootGoal(true, moving.avatar, moving.input, moving.memory, moving.scratch, moving.output);
    EXPECT_TRUE(AnimTestNear(moving.Goal(true).t, float4(0, 0, 0.04f, 0), 1e-5f));
    // The first evaluation only weights and offsets.
    FootFixture first(0.0f);
    first.input.m_StabilizeFeet = true;
    // On the first evaluation there is no earlier foot to limit against, so a goal 10 units away
    // is reached at once. Spacing 0 adds no offset, which is why the check can be exact.
    first.memory.m_FirstEval = true;
    first.pose.m_GoalArray[kLeftFootGoal].m_X.t = float4(0, 0, 10, 0);
    StabilizeFootGoal(true, first.avatar, first.input, first.memory, first.scratch, first.output);
    EXPECT_TRUE(AnimTestNear(first.Goal(true).t, float4(0, 0, 10, 0), 0.0f));
}

// The IK pass stores the spaced goal as the foot's memory; a planted foot must not step sideways by the
// spacing on every update.
TEST(FootStabilisation, PlantedFootWithSpacingStaysPut)
{
    FootFixture f(0.1f);
    f.input.m_StabilizeFeet = true;
    f.memory.m_FirstEval = true;
    // The half angle is 0.3, so the foot is turned by 0.6 radians around y. A turned foot makes
    // the spacing act on both x and z, not along one world axis.
    const xform animated(float4(0.2f, 0, 1, 0), float4(0, std::sin(0.3f), 0, std::cos(0.3f)), float4(1.0f));
    float4 first;
    for (int frame = 0; frame < 4; ++frame)
    {
        // The call changes the goal in place, so the animated goal is put back before each update,
        // as a fresh pose would supply it. Otherwise the spacing would pile up in the input
        // itself.
        f.pose.m_GoalArray[kRightFootGoal].m_X = animated;
        StabilizeFootGoal(false, f.avatar, f.input, f.memory, f.scratch, f.output);
        // This must follow the call, because it replaces the foot memory with the goal that
        // already contains the spacing. The next update has to allow for that; adding 0.1 to it
        // again would shift the foot in every frame.
        f.memory.m_RightFootX = f.Goal(false); // what the IK pass keeps
        f.memory.m_FirstEval = false;
        if (frame == 0)
            first = f.Goal(false).t;
        EXPECT_TRUE(AnimTestNear(f.Goal(false).t, first, 1e-6f)) << "frame " << frame;
    }
    // Guards against a foot that stays put merely because no spacing was applied: the z part of
    // the offset must be 0.1 * cos(0.6), about 0.0825.
    EXPECT_NEAR(first.z() - animated.t.z(), 0.1f * std::cos(0.6f), 1e-6f);
}

TEST(EvaluationEntryPoints, IKPassWithoutRequestsStoresTheFeet)
{
    AnimTestCountingAllocator heap;
    {
        Skeleton* skeleton = CreateSkeleton(2, 0, heap);
        skeleton->m_Node[0].m_ParentId = -1;
        skeleton->m_Node[1].m_ParentId = 0;
        Human human;
        human.m_Skeleton = skeleton;
        AvatarConstant avatar;
        avatar.m_Human = &human;
        AvatarScratch scratch;
        scratch.m_HumanLocalPose = CreateSkeletonPose(*skeleton, heap);
        scratch.m_HumanGlobalPose = CreateSkeletonPose(*skeleton, heap);
        scratch.m_HumanWorkPose = CreateSkeletonPose(*skeleton, heap);
        // A marker value. If the pass computed global transforms although no goal or look-at
        // weight was requested, node 1 would no longer hold 7, 7, 7.
        scratch.m_HumanGlobalPose->m_X[1].t = float4(7, 7, 7, 0); // untouched without IK
        HumanPose pose;
        pose.m_RootX.t = float4(0, 1, 0, 0);
        pose.m_GoalArray[kLeftFootGoal].m_X.t = float4(-1, 0, 0, 0);
        pose.m_GoalArray[kRightFootGoal].m_X.t = float4(1, 0, 0, 0);
        AnimatorFrameOutput output;
        output.m_HumanPose = &pose;
        AnimatorFrameInput input;
        AvatarRuntimeMemory memory;
        ControllerConstant controller;
        // A default-constructed controller is enough here. Even without requests the pass copies
        // both foot goals into memory and the pose's root into node 0 of the local pose, as the
        // exact checks below show.
        EvaluateIKPass(avatar, input, output, memory, scratch, &controller);
        EXPECT_TRUE(AnimTestNear(memory.m_LeftFootX.t, float4(-1, 0, 0, 0), 0.0f));
        EXPECT_TRUE(AnimTestNear(memory.m_RightFootX.t, float4(1, 0, 0, 0), 0.0f));
        EXPECT_TRUE(AnimTestNear(scratch.m_HumanLocalPose->m_X[0].t, float4(0, 1, 0, 0), 0.0f));
        EXPECT_TRUE(AnimTestNear(scratch.m_HumanGlobalPose->m_X[1].t, float4(7, 7, 7, 0), 0.0f));
        // Requests are cleared after the pass.
        pose.m_GoalArray[kRightFootGoal].m_WeightR = 0.5f;
        pose.m_LookAtWeight = float4(0, 0.2f, 0, 0);
        EvaluateIKPass(avatar, input, output, memory, scratch, nullptr); // no controller: nothing
        // The weight of 0.5 is still there, so a null controller makes the pass leave before it
        // touches the requests in the pose.
        EXPECT_EQ(pose.m_GoalArray[kRightFootGoal].m_WeightR, 0.5f);
        DestroySkeletonPose(scratch.m_HumanWorkPose, heap);
        DestroySkeletonPose(scratch.m_HumanGlobalPose, heap);
        DestroySkeletonPose(scratch.m_HumanLocalPose, heap);
        DestroySkeleton(skeleton, heap);
    }
    EXPECT_EQ(heap.live, 0);
}

TEST(EvaluationEntryPoints, IntegrateAvatarX)
{
    AnimTestCountingAllocator heap;
    Skeleton* skeleton = CreateSkeleton(1, 0, heap);
    Human human;
    human.m_Skeleton = skeleton;
    // The scale tells the branches apart: a humanoid multiplies the motion by it, 0.5 * 2 = 1.0,
    // while a root-motion bone takes the plain 0.5. With neither a human nor a bone (index -1) the
    // avatar stays at 0.
    human.m_Scale = 2.0f;
    MotionOutput motion;
    ResetMotionOutput(motion);
    // The motion also turns by 0.5 radians. The expected z values carry no cosine factor, so the
    // translation is applied in the orientation held before the turn.
    motion.m_DX = xform(float4(0, 0, 0.5f, 0), float4(0, std::sin(0.25f), 0, std::cos(0.25f)), float4(1.0f));
    AnimatorFrameOutput output;
    output.m_Motion = &motion;
    AnimatorFrameInput input;
    AvatarScratch scratch;
    struct Case
    {
        bool humanoid;
        int32_t bone;
        float expectedZ;
    };
    for (const Case& c : {Case{true, -1, 1.0f}, Case{false, 0, 0.5f}, Case{false, -1, 0.0f}})
    {
        AvatarConstant avatar;
        if (c.humanoid)
            avatar.m_Human = &human;
        avatar.m_RootMotionBoneIndex = c.bone;
        // Fresh memory starting at the origin keeps the cases independent, so expectedZ is the
        // result of a single step, not a running sum.
        AvatarRuntimeMemory memory;
        memory.m_AvatarX = xform(float4(0, 0, 0, 0), float4(0, 0, 0, 1), float4(1.0f));
        IntegrateAvatarX(avatar, input, output, memory, scratch);
        EXPECT_NEAR(memory.m_AvatarX.t.z(), c.expectedZ, 1e-6f);
    }
    DestroySkeleton(skeleton, heap);
}

// Two layers on one machine with two motion sets: the owner's set weighs 1, the synchronised layer's
// its layer weight only when it affects timing.
TEST(EvaluationEntryPoints, MotionSetWeightsOfSynchronisedLayers)
{
    AnimTestCountingAllocator heap;
    {
        BlendTreeConstant* trees[2] = {CreateSingleClipBlendTree(0, heap), CreateSingleClipBlendTree(1, heap)};
        StateConstant* state = CreateStateConstant(nullptr, 0, 1.0f, true, false, 0.0f, trees, 2, 1, 0, 0, true, heap);
        StateMachineConstant* machine = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, 2, heap);
        // Both layers name machine 0 but different motion sets, 0 and 1, matching the two trees
        // given to the state.
        LayerConstant* layers[2] = {CreateLayerConstant(0, 0, heap), CreateLayerConstant(0, 1, heap)};
        layers[1]->m_DefaultWeight = 0.4f;
        const uint32_t types[] = {kFloatType};
        ValueArrayConstant* parameters = CreateValueArrayConstant(types, 1, heap);
        ValueArray* parameterDefaults = CreateValueArray(*parameters, heap);
        ControllerConstant* controller = CreateControllerConstant(2, layers, 1, &machine, parameters, parameterDefaults, heap);
        LayerClipSet* clipSet = CreateLayerClipSet(*controller, heap);
        // The test has no separate destroy call for this array. The leak check at the end holds
        // because DestroyLayerClipSet releases it along with the set.
        clipSet->m_AnimatedValues = CreateValueArrayConstant(types, 1, heap);
        AnimatorEvaluationSet set;
        CreateAvatarEvaluationSet(set, nullptr, true, XformIdentity(), heap);
        CreateControllerEvaluationSet(set, *controller, *clipSet, heap);
        set.m_Input->m_DeltaTime = 0.1f;
        for (bool affectsTiming : {false, true})
        {
            // The flag is changed on the layer after the controller was built, which works because
            // the controller refers to the layer objects and does not copy them. Reusing one
            // evaluation set also shows that the weight is recomputed per call, going from 0 to
            // 0.4.
            layers[1]->m_SyncedLayerAffectsTiming = affectsTiming;
            EvaluateStateMachines(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch,
                                  controller);
            const float* weights = set.m_AvatarScratch->m_ControllerScratch->m_MotionSetWeights;
            EXPECT_EQ(weights[0], 1.0f);
            EXPECT_EQ(weights[1], affectsTiming ? 0.4f : 0.0f);
            EXPECT_TRUE(set.m_AvatarScratch->m_AnyIKOnFeet); // the state asks for IK on feet
        }
        // Teardown runs from user to used: the evaluation set, the clip set, then the controller.
        // Destroying the controller leaves its layers, machine and parameters alone, so they are
        // released separately below.
        DestroyAnimatorEvaluationSet(set, nullptr, nullptr, heap);
        DestroyLayerClipSet(clipSet, heap);
        DestroyControllerConstant(controller, heap);
        DestroyValueArray(parameterDefaults, heap);
        DestroyValueArrayConstant(parameters, heap);
        for (LayerConstant* l : layers)
            DestroyLayerConstant(l, heap);
        DestroyStateMachineConstant(machine, heap);
        DestroyStateConstant(state, heap);
        for (BlendTreeConstant* t : trees)
            DestroyBlendTree(t, heap);
    }
    EXPECT_EQ(heap.live, 0);
}
