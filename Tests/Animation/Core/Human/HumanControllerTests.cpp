// A humanoid Animator through the entry points in the state job's and the human-pose job's order: a
// muscle clip on the test human, retargeted, feet goals weighted and spaced, the IK pass and the human
// skeleton written into the avatar's pose; finite throughout, the feet spacing moving the foot goals
// by 0.1 to either side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Runtime/Animation/Core/EvaluationEntryPoints.h"
#include "Support/AnimationCoreTestSupport.h"
#include "Support/HumanTestSupport.h"

namespace
{
// Leaves out t.w and s.w, the unused fourth components; the rotation counts with its four.
bool Finite(const xform& x)
{
    const float v[] = {x.t.x(), x.t.y(), x.t.z(), x.q.x(), x.q.y(), x.q.z(), x.q.w(), x.s.x(), x.s.y(), x.s.z()};
    for (float f : v)
        if (!std::isfinite(f))
            return false;
    return true;
}
} // namespace

TEST(HumanController, MuscleClipThroughRetargetIKAndFeet)
{
    TestHuman testHuman;
    testHuman.Setup();
    AnimationHeapAllocator heap(kMemAnimation);

    // A constant humanoid clip: body 1 up, feet 0.9 below it and 0.1 to the sides, one muscle bent.
    Clip* clip = CreateClip(heap);
    // By curve number: 0 and 1 are the root's height and rotation w, 2 to 4 the left foot's x, y
    // and rotation w, 5 to 7 the same for the right foot, and 8 the muscle. With w at 1 and no
    // curve for x, y and z, the rotations are identity.
    const float curves[] = {1.0f, 1.0f, -0.1f, -0.9f, 1.0f, 0.1f, -0.9f, 1.0f, 0.5f};
    AllocateConstantClipData(clip->m_ConstantClip, 9, heap);
    for (uint32_t i = 0; i < 9; ++i)
        clip->m_ConstantClip.data[i] = curves[i];
    ClipMuscleConstant* muscle = CreateClipMuscleConstantForClip(*clip, heap);
    muscle->m_IndexArray[kHumanoidRootCurve + 1] = 0; // RootT.y
    muscle->m_IndexArray[kHumanoidRootCurve + 6] = 1; // RootQ.w
    for (int32_t g = 0; g < 2; ++g)
    {
        muscle->m_IndexArray[kHumanoidGoalCurve + 7 * g + 0] = 2 + 3 * g; // T.x
        muscle->m_IndexArray[kHumanoidGoalCurve + 7 * g + 1] = 3 + 3 * g; // T.y
        muscle->m_IndexArray[kHumanoidGoalCurve + 7 * g + 6] = 4 + 3 * g; // Q.w
    }
    muscle->m_IndexArray[kHumanoidMuscleCurve + 3] = 8;
    // Both measurements read m_IndexArray, so they come after the last curve is assigned.
    ComputeClipDeltaPoseAndStartX(*muscle);
    ComputeClipMotionStartStop(*muscle);

    // One layer, one state and one clip: the tree is made with 0, the same number given to
    // m_ClipID below.
    BlendTreeConstant* tree = CreateSingleClipBlendTree(0, heap);
    StateConstant* state = CreateStateConstant(nullptr, 0, 1.0f, true, false, 0.0f, &tree, 1, 1, 0, 0, true, heap);
    StateMachineConstant* machine = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, 1, heap);
    LayerConstant* layer = CreateLayerConstant(0, 0, heap);
    layer->m_BodyMask = FullHumanPoseMask();
    const uint32_t types[] = {kFloatType};
    ValueArrayConstant* parameters = CreateValueArrayConstant(types, 1, heap);
    ValueArray* parameterDefaults = CreateValueArray(*parameters, heap);
    ControllerConstant* controller = CreateControllerConstant(1, &layer, 1, &machine, parameters, parameterDefaults, heap);
    LayerClipSet* clipSet = CreateLayerClipSet(*controller, heap);
    clipSet->m_AnimatedValues = CreateValueArrayConstant(types, 1, heap);
    clipSet->m_Clips[0][0].m_Clip = muscle;
    clipSet->m_Clips[0][0].m_ClipID = 0;
    // Has to match the clip: nine constant curves, none streamed or dense.
    clipSet->m_Clips[0][0].m_CurveCount = 9;
    clipSet->m_LayerMasks[0] = CreateValueArrayMask(*clipSet->m_AnimatedValues, heap);
    ValueArray* defaults = CreateValueArray(*clipSet->m_AnimatedValues, heap);
    AvatarConstant* avatar = CreateAvatarConstant(testHuman.skeleton, testHuman.local, nullptr, testHuman.human, nullptr, -1,
                                                  XformIdentity(), heap);

    AnimatorEvaluationSet set;
    CreateAvatarEvaluationSet(set, avatar, false, XformIdentity(), heap);
    // The bindings hold plain pointers to objects made above, which have to stay alive through the
    // three frames.
    ControllerBindings bindings;
    bindings.m_Values = clipSet->m_AnimatedValues;
    bindings.m_DefaultValues = defaults;
    bindings.m_Avatar = avatar;
    bindings.m_Controller = controller;
    bindings.m_ClipSet = clipSet;
    CreateControllerEvaluationSet(set, *controller, *clipSet, heap);
    set.m_Input->m_DeltaTime = 1.0f / 60.0f;

    // Three frames cover the first evaluation and the ones after it; the test itself clears
    // m_FirstEval at the end of each.
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        EvaluateStateMachines(*avatar, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch, controller);
        // Checked between the two calls because the state machines raise it before the controller
        // has run.
        ASSERT_TRUE(set.m_AvatarScratch->m_AnyIKOnFeet);
        EvaluateController(bindings, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch, *set.m_ClipMemories);
        IntegrateAvatarX(*avatar, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch);
        // Muscle 3 is fed by curve 8, whose constant is 0.5.
        EXPECT_NEAR(set.m_Output->m_HumanPose->m_DoFArray[3], 0.5f, 1e-6f);
        // A still clip: both foot speeds 0, the pivot weight 0.5 and the pivot midway between the feet;
        // the pivot leaves the (still) step alone, on the first evaluation and after.
        EXPECT_EQ(set.m_AvatarScratch->m_LeftFootSpeed, 0.0f);
        EXPECT_EQ(set.m_AvatarMemory->m_PivotWeight, 0.5f);
        const HumanPose& evaluated = *set.m_Output->m_HumanPose;
        EXPECT_TRUE(AnimTestNear(set.m_AvatarMemory->m_Pivot,
                                 (evaluated.m_GoalArray[0].m_X.t + evaluated.m_GoalArray[1].m_X.t) * 0.5f, 1e-6f));
        EXPECT_TRUE(AnimTestNear(set.m_Output->m_Motion->m_DX.t, float4(0, 0, 0, 0), 1e-6f));

        // The output is computed twice from the same evaluation, with spacing 0 and then 0.1, so
        // the difference is the spacing alone. left and right are copies, since the second call
        // writes into the same goal array.
        testHuman.human->m_FeetSpacing = 0.0f;
        EvaluateHumanPoseOutput(*avatar, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch, controller);
        const xform left = set.m_Output->m_HumanPose->m_GoalArray[kLeftFootGoal].m_X;
        const xform right = set.m_Output->m_HumanPose->m_GoalArray[kRightFootGoal].m_X;
        testHuman.human->m_FeetSpacing = 0.1f;
        EvaluateHumanPoseOutput(*avatar, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch, controller);
        // These are references, so after the IK pass they show the goals as it left them.
        const HumanGoal& spacedLeft = set.m_Output->m_HumanPose->m_GoalArray[kLeftFootGoal];
        const HumanGoal& spacedRight = set.m_Output->m_HumanPose->m_GoalArray[kRightFootGoal];
        EXPECT_EQ(spacedLeft.m_WeightT, 1.0f);
        EXPECT_EQ(spacedRight.m_WeightR, 1.0f);
        ASSERT_TRUE(Finite(spacedLeft.m_X) && Finite(spacedRight.m_X));
        // Spacing along each foot's own z (scale 1, avatar scale 1).
        const float4 leftOffset = RotateVector(spacedLeft.m_X.q, float4(0, 0, -0.1f * testHuman.human->m_Scale, 0));
        // Left goes toward the foot's -z and right toward +z, by 0.1 times the human's scale. For
        // an unturned foot that is a change of 0.1 in z and none in x.
        const float4 rightOffset = RotateVector(spacedRight.m_X.q, float4(0, 0, 0.1f * testHuman.human->m_Scale, 0));
        EXPECT_NEAR(spacedLeft.m_X.t.x() - left.t.x(), leftOffset.x(), 1e-4f);
        EXPECT_NEAR(spacedLeft.m_X.t.z() - left.t.z(), leftOffset.z(), 1e-4f);
        EXPECT_NEAR(spacedRight.m_X.t.z() - right.t.z(), rightOffset.z(), 1e-4f);
        // Height is held to a tighter tolerance than x and z: the spacing may not lift or lower a
        // foot.
        EXPECT_NEAR(spacedLeft.m_X.t.y(), left.t.y(), 1e-6f);

        EvaluateIKPass(*avatar, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch, controller);
        // The pass stores the left foot goal's position exactly, hence tolerance 0, and leaves the
        // goal's weight at 0, so the checks for a weight of 1 have to come before this call.
        EXPECT_TRUE(AnimTestNear(set.m_AvatarMemory->m_LeftFootX.t, spacedLeft.m_X.t, 0.0f));
        EXPECT_EQ(spacedLeft.m_WeightT, 0.0f);
        WriteHumanSkeletonPose(*avatar, *set.m_Input, *set.m_Output, *set.m_AvatarMemory, *set.m_AvatarScratch);
        const SkeletonPose& pose = *set.m_Output->m_SkeletonPose;
        // The avatar's nodes are written only after the IK, so a non-finite value from an earlier
        // step can still surface here.
        for (uint32_t n = 0; n < pose.m_Count; ++n)
            ASSERT_TRUE(Finite(pose.m_X[n])) << "node " << n;
        set.m_AvatarMemory->m_FirstEval = false;
    }

    // The evaluation set goes first, while the avatar, controller and clips it was built from
    // still exist; further down, the muscle clip goes before the clip it points at.
    DestroyAnimatorEvaluationSet(set, nullptr, nullptr, heap);
    DestroyAvatarConstant(avatar, heap);
    DestroyValueArray(defaults, heap);
    DestroyLayerClipSet(clipSet, heap);
    DestroyControllerConstant(controller, heap);
    DestroyValueArray(parameterDefaults, heap);
    DestroyValueArrayConstant(parameters, heap);
    DestroyLayerConstant(layer, heap);
    DestroyStateMachineConstant(machine, heap);
    DestroyStateConstant(state, heap);
    DestroyBlendTree(tree, heap);
    DestroyClipMuscleConstantDeltas(muscle, heap);
    DestroyClip(clip, heap);
}
