// Steering a running Animator from engine code: the four parameter kinds with their result codes and
// warnings, layer weights and names, state, transition and clip queries, state jumps, IK goals,
// look-at and target matching, over a controller of three states built by the data writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "Animation/AnimationTestSupport.h"
#include "Animation/AnimatorHumanTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Core/AnimationMath.h"
#include "Runtime/Animation/Core/ControllerEvaluation.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Support/HumanTestSupport.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/AnimatorSteeringControllerWriter.h"

using animtest::AttachAnimator;

namespace
{
const bool s_AnimationModuleAdded = AddBehaviourTestModule(&RegisterModule_Animation);

constexpr float kStep = 0.1f;

int32_t Hash(const char* name) { return int32_t(BindingHash(std::string(name))); }

class AnimatorControl : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        m_Clip = NewAnimatorAsset<AnimationClip>("Turn");
        m_Avatar = NewAnimatorAsset<Avatar>("Walker");
        m_Controller = NewAnimatorAsset<AnimatorController>("Steering");
        // One second per loop, so normalized times count seconds.
        ASSERT_TRUE(BuildBoneTurnClip(*m_Clip, {"Bone"}, 0.0f, 30.0f, 0.0f, true));
        ASSERT_TRUE(BuildGenericAvatar(*m_Avatar, {"", "Bone"}));
        ASSERT_TRUE(BuildSteeringController(*m_Controller, {m_Clip}, LayerCount()));
        m_Controller->PostLoad(kPostLoadDefault);
        m_Walker = NewGameObject("Walker");
        GameObject* bone = NewGameObject("Bone");
        SetParent(*bone, *m_Walker);
        m_Animator = AttachAnimator(*m_Walker, m_Avatar, m_Controller);
        ASSERT_TRUE(m_Animator->IsInitialized());
    }
    void TearDown() override
    {
        DestroyAllGameObjects();
        DeleteObjectInternal(m_Controller);
        DeleteObjectInternal(m_Avatar);
        DeleteObjectInternal(m_Clip);
        BehaviourTest::TearDown();
    }
    virtual uint32_t LayerCount() const { return 1; }
    int32_t CurrentState(int32_t layer = 0)
    {
        AnimatorStateInfo info;
        m_Animator->GetAnimatorStateInfo(layer, true, info);
        return info.nameHash;
    }

    AnimationClip* m_Clip = nullptr;
    Avatar* m_Avatar = nullptr;
    AnimatorController* m_Controller = nullptr;
    GameObject* m_Walker = nullptr;
    Animator* m_Animator = nullptr;
};

class AnimatorControlTwoLayers : public AnimatorControl
{
protected:
    uint32_t LayerCount() const override { return 2; }
};

TEST_F(AnimatorControl, ParametersOfEachKindRoundTrip)
{
    Animator& a = *m_Animator;
    EXPECT_EQ(0, a.SetFloat(Hash("Speed"), 2.5f));
    EXPECT_EQ(0, a.SetInteger(Hash("Count"), -7));
    EXPECT_EQ(0, a.SetBool(Hash("Moving"), true));
    EXPECT_EQ(0, a.SetTrigger(Hash("Jump")));
    float f = 0.0f;
    int32_t i = 0;
    bool b = false, t = false;
    EXPECT_EQ(0, a.GetFloat(Hash("Speed"), f));
    EXPECT_EQ(0, a.GetInteger(Hash("Count"), i));
    EXPECT_EQ(0, a.GetBool(Hash("Moving"), b));
    EXPECT_EQ(0, a.GetBool(Hash("Jump"), t)); // a trigger reads as a bool
    EXPECT_EQ(2.5f, f);
    EXPECT_EQ(-7, i);
    EXPECT_TRUE(b);
    EXPECT_TRUE(t);
    EXPECT_EQ(0, a.ResetTrigger(Hash("Jump")));
    EXPECT_EQ(0, a.GetBool(Hash("Jump"), t));
    EXPECT_FALSE(t);
    EXPECT_EQ(0, a.SetTrigger(Hash("Moving"))); // a trigger call on a bool sets it
    EXPECT_TRUE(a.HasParameter(Hash("Count")));
    EXPECT_FALSE(a.HasParameter(Hash("Nothing")));
}

struct ParameterCase
{
    const char* what;
    int32_t code;
};

TEST_F(AnimatorControl, MismatchesAndMissingParametersGiveTheirCodesAndZero)
{
    Animator& a = *m_Animator;
    a.SetInteger(Hash("Count"), 4);
    float f = 9.0f;
    int32_t i = 9;
    bool b = true;
    const ParameterCase cases[] = {
        {"float on int", a.SetFloat(Hash("Count"), 1.0f)},
        {"int on bool", a.SetInteger(Hash("Moving"), 1)},
        {"bool on float", a.SetBool(Hash("Speed"), true)},
        {"trigger on int", a.SetTrigger(Hash("Count"))},
        {"read float of int", a.GetFloat(Hash("Count"), f)},
        {"read int of trigger", a.GetInteger(Hash("Jump"), i)},
        {"read bool of float", a.GetBool(Hash("Speed"), b)},
    };
    for (const ParameterCase& c : cases)
        EXPECT_EQ(Animator::kParameterTypeMismatch, c.code) << c.what;
    EXPECT_EQ(0.0f, f);
    EXPECT_EQ(0, i);
    EXPECT_FALSE(b);
    EXPECT_EQ(Animator::kParameterDoesNotExist, a.SetFloat(Hash("Nothing"), 1.0f));
    EXPECT_EQ(Animator::kParameterDoesNotExist, a.IsParameterControlledByCurve(Hash("Nothing")));
    EXPECT_EQ(0, a.IsParameterControlledByCurve(Hash("Speed")));
    int32_t count = 0;
    a.GetInteger(Hash("Count"), count);
    EXPECT_EQ(4, count); // failures leave the values alone
}

TEST_F(AnimatorControl, WarningsNameTheParameterAndAreSilentWithLogWarningsOff)
{
    LogCapture capture(LogCapture::kQuietConsole);
    Animator& a = *m_Animator;
    a.ReportParameterResult(a.SetFloat(Hash("Count"), 1.0f), "Count");
    a.ReportParameterResult(Animator::kParameterDoesNotExist, "Hash 12");
    a.ReportParameterResult(Animator::kParameterControlledByCurve, "Speed");
    a.ReportParameterResult(Animator::kParameterNotInitialized, "Speed");
    a.ReportParameterResult(Animator::kParameterInPlayback, "Speed");
    const std::vector<std::string> expected = {"Parameter type 'Count' does not match.", "Parameter 'Hash 12' does not exist.",
                                               "Parameter 'Speed' is controlled by a curve.", "Animator has not been initialized."};
    EXPECT_EQ(expected, capture.Texts(LogType::Warning));
    a.SetLogWarnings(false);
    a.ReportParameterResult(Animator::kParameterDoesNotExist, "Other");
    EXPECT_EQ(expected.size(), capture.Texts().size());
}

TEST_F(AnimatorControl, DampingWithEqualTimesMovesHalfway)
{
    Animator& a = *m_Animator;
    a.SetFloat(Hash("Speed"), 2.0f);
    EXPECT_EQ(0, a.SetFloatDamped(Hash("Speed"), 4.0f, 0.1f, 0.1f));
    float f = 0.0f;
    a.GetFloat(Hash("Speed"), f);
    EXPECT_FLOAT_EQ(3.0f, f);
    EXPECT_EQ(0, a.SetFloatDamped(Hash("Speed"), 10.0f, 0.0f, 0.1f)); // no damping: straight there
    a.GetFloat(Hash("Speed"), f);
    EXPECT_EQ(10.0f, f);
    EXPECT_EQ(Animator::kParameterTypeMismatch, a.SetFloatDamped(Hash("Count"), 1.0f, 0.1f, 0.1f));
}

TEST_F(AnimatorControl, AnAnimatorWithoutControllerIsNotInitialized)
{
    m_Animator->SetRuntimeAnimatorController(nullptr);
    ASSERT_FALSE(m_Animator->IsInitialized());
    float f = 5.0f;
    EXPECT_EQ(Animator::kParameterNotInitialized, m_Animator->SetFloat(Hash("Speed"), 1.0f));
    EXPECT_EQ(Animator::kParameterNotInitialized, m_Animator->GetFloat(Hash("Speed"), f));
    EXPECT_EQ(0.0f, f);
    EXPECT_EQ(0, m_Animator->GetLayerCount());
    EXPECT_EQ(1.0f, m_Animator->GetLayerWeight(0));
    EXPECT_EQ(0.0f, m_Animator->GetLayerWeight(1));
    EXPECT_EQ(std::string(), m_Animator->GetLayerName(0));
}

TEST_F(AnimatorControl, TriggersAndBoolsDriveTheStates)
{
    Animator& a = *m_Animator;
    a.Update(kStep);
    EXPECT_EQ(Hash("Idle"), CurrentState());
    a.SetTrigger(Hash("Jump"));
    a.Update(kStep);
    EXPECT_TRUE(a.IsInTransition(0));
    AnimatorStateInfo next;
    ASSERT_TRUE(a.GetAnimatorStateInfo(0, false, next));
    EXPECT_EQ(Hash("Jump"), next.nameHash);
    EXPECT_EQ(Hash("Base Layer.Jump"), next.pathHash);
    EXPECT_EQ(Hash("tag Jump"), next.tagHash);
    EXPECT_EQ(1, next.loop);
    AnimatorTransitionInfo transition;
    ASSERT_TRUE(a.GetAnimatorTransitionInfo(0, transition));
    EXPECT_EQ(int32_t(steering::TransitionNameHash("Idle", "Jump")), transition.nameHash);
    EXPECT_EQ(int32_t(steering::TransitionUserHash("Idle", "Jump")), transition.userNameHash);
    for (int frame = 0; frame < 4; ++frame)
        a.Update(kStep);
    EXPECT_FALSE(a.IsInTransition(0));
    bool jump = true;
    a.GetBool(Hash("Jump"), jump);
    EXPECT_FALSE(jump); // the finished transition used the trigger up
    EXPECT_EQ(Hash("Jump"), CurrentState());
    EXPECT_EQ("Base Layer.Jump", a.GetStatePathName(0, true));
    // Jump ends at its exit time and returns to Idle; the bool then moves Idle to Walk.
    for (int frame = 0; frame < 12; ++frame)
        a.Update(kStep);
    EXPECT_EQ(Hash("Idle"), CurrentState());
    a.SetBool(Hash("Moving"), true);
    for (int frame = 0; frame < 5; ++frame)
        a.Update(kStep);
    EXPECT_EQ(Hash("Walk"), CurrentState());
    a.SetBool(Hash("Moving"), false);
    for (int frame = 0; frame < 5; ++frame)
        a.Update(kStep);
    EXPECT_EQ(Hash("Idle"), CurrentState());
}

TEST_F(AnimatorControl, OutsideATransitionTheNextStateAndTransitionAreZero)
{
    m_Animator->Update(kStep);
    AnimatorStateInfo next;
    next.nameHash = 5;
    EXPECT_FALSE(m_Animator->GetAnimatorStateInfo(0, false, next));
    EXPECT_EQ(0, next.nameHash);
    EXPECT_EQ(0, next.pathHash);
    EXPECT_EQ(0.0f, next.normalizedTime);
    EXPECT_EQ(0.0f, next.length);
    AnimatorTransitionInfo transition;
    transition.nameHash = 5;
    EXPECT_FALSE(m_Animator->GetAnimatorTransitionInfo(0, transition));
    EXPECT_EQ(0, transition.nameHash);
    std::vector<AnimatorClipInfo> clips;
    m_Animator->GetAnimationClipState(0, false, clips);
    EXPECT_TRUE(clips.empty());
}

TEST_F(AnimatorControl, CrossFadeReportsTheFadeAndTheClipWeights)
{
    Animator& a = *m_Animator;
    a.Update(kStep);
    a.GotoState(0, Hash("Walk"), 0.0f, 0.5f, 0.0f);
    a.Update(kStep); // the fade starts
    a.Update(kStep);
    ASSERT_TRUE(a.IsInTransition(0));
    AnimatorTransitionInfo transition;
    ASSERT_TRUE(a.GetAnimatorTransitionInfo(0, transition));
    EXPECT_GT(transition.normalizedTime, 0.0f);
    EXPECT_LT(transition.normalizedTime, 1.0f);
    std::vector<AnimatorClipInfo> current, next;
    a.GetAnimationClipState(0, true, current);
    a.GetAnimationClipState(0, false, next);
    ASSERT_EQ(1u, current.size());
    ASSERT_EQ(1u, next.size());
    EXPECT_EQ(m_Clip->GetInstanceID(), current[0].clipInstanceID);
    EXPECT_EQ(m_Clip->GetInstanceID(), next[0].clipInstanceID);
    EXPECT_NEAR(1.0f, current[0].weight + next[0].weight, 1e-5f);
    EXPECT_GT(next[0].weight, 0.0f);
}

TEST_F(AnimatorControl, AClipIndexPastTheListNamesNoClip)
{
    Animator& a = *m_Animator;
    a.Update(kStep);
    // The machine reports a leaf number beyond the controller's slots (damaged data).
    ControllerScratch& scratch = *a.GetEvaluationSet().m_AvatarScratch->m_ControllerScratch;
    StateMachineOutput& output = *scratch.m_StateMachineOutputs[0];
    ASSERT_GE(output.current.motionSets[0].leafCount, 1u);
    output.current.motionSets[0].clipIndices[0] = 50;
    std::vector<AnimatorClipInfo> clips;
    a.GetAnimationClipState(0, true, clips);
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ(0, clips[0].clipInstanceID);
    output.current.motionSets[0].clipIndices[0] = -3;
    a.GetAnimationClipState(0, true, clips);
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ(0, clips[0].clipInstanceID);
}

TEST_F(AnimatorControl, PlayWithMinusInfinityKeepsTheStateAlreadyPlaying)
{
    Animator& a = *m_Animator;
    for (int frame = 0; frame < 3; ++frame)
        a.Update(kStep);
    AnimatorStateInfo before;
    a.GetAnimatorStateInfo(0, true, before);
    a.GotoState(-1, Hash("Idle"), -std::numeric_limits<float>::infinity(), 0.0f, 0.0f);
    a.Update(kStep);
    AnimatorStateInfo after;
    a.GetAnimatorStateInfo(0, true, after);
    EXPECT_NEAR(before.normalizedTime + kStep, after.normalizedTime, 1e-4f);
    // Another state starts from 0.
    a.GotoState(-1, Hash("Walk"), -std::numeric_limits<float>::infinity(), 0.0f, 0.0f);
    a.Update(kStep); // a jump is a transition of no length: it starts, then ends on the next update
    a.Update(kStep);
    a.GetAnimatorStateInfo(0, true, after);
    EXPECT_EQ(Hash("Walk"), after.nameHash);
    EXPECT_LT(after.normalizedTime, 0.25f);
}

TEST_F(AnimatorControl, PlayOfAnUnknownStateOnLayerMinusOneLogsBothErrors)
{
    LogCapture capture(LogCapture::kQuietConsole);
    m_Animator->GotoState(-1, Hash("Nowhere"), 0.0f, 0.0f, 0.0f);
    const std::vector<std::string> expected = {"Animator.GotoState: State could not be found", "Invalid Layer Index"};
    EXPECT_EQ(expected, capture.Texts());
}

TEST_F(AnimatorControl, BadIndicesLogTheirErrorsEvenWithLogWarningsOff)
{
    m_Animator->SetLogWarnings(false);
    LogCapture capture(LogCapture::kQuietConsole);
    AnimatorStateInfo info;
    EXPECT_FALSE(m_Animator->GetAnimatorStateInfo(3, true, info));
    m_Animator->SetIKPosition(4, Vector3f(1, 2, 3));
    m_Animator->SetTarget(6, 0.5f);
    m_Animator->MatchTarget(Vector3f::zero, Quaternionf::identity(), 7, Vector3f(1, 1, 1), 0.0f, 0.1f, 0.2f);
    const std::vector<std::string> expected = {"Invalid Layer Index", "Invalid Target Index", "Invalid Target Index"};
    EXPECT_EQ(expected, capture.Texts());
}

TEST_F(AnimatorControlTwoLayers, LayerNamesAndWeights)
{
    Animator& a = *m_Animator;
    EXPECT_EQ(2, a.GetLayerCount());
    EXPECT_EQ("Base Layer", a.GetLayerName(0));
    EXPECT_EQ("Upper", a.GetLayerName(1));
    a.SetLayerWeight(1, 0.25f);
    EXPECT_EQ(0.25f, a.GetLayerWeight(1));
    LogCapture capture(LogCapture::kQuietConsole);
    EXPECT_EQ(0.0f, a.GetLayerWeight(2));
    EXPECT_EQ(1.0f, a.GetLayerWeight(-1) + 1.0f);
    EXPECT_EQ(std::string(), a.GetLayerName(5));
    EXPECT_EQ(3u, capture.Texts().size());
    // Play on layer -1 finds the first layer with the state: layer 0's request record carries it.
    a.Update(kStep);
    a.GotoState(-1, Hash("Walk"), 0.25f, 0.5f, 0.0f);
    const StateGotoRequest* requests = a.GetEvaluationSet().m_Input->m_GotoStateArray;
    EXPECT_EQ(uint32_t(Hash("Walk")), requests[0].stateID);
    EXPECT_EQ(0.25f, requests[0].normalizedTime);
    EXPECT_EQ(0.5f, requests[0].transitionDuration);
    EXPECT_EQ(0u, requests[1].stateID);
}

TEST_F(AnimatorControlTwoLayers, ClipStatesOfLaterLayersStartAfterTheEarlierLayersSlots)
{
    m_Animator->Update(kStep);
    std::vector<AnimatorClipInfo> clips;
    m_Animator->GetAnimationClipState(1, true, clips);
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ(m_Clip->GetInstanceID(), clips[0].clipInstanceID);
    EXPECT_EQ(1.0f, clips[0].weight);
}

TEST_F(AnimatorControl, MatchTargetPlacesItsWindowInTheLoop)
{
    Animator& a = *m_Animator;
    // 1.5 loops into Idle (one-second loops).
    for (int frame = 0; frame < 15; ++frame)
        a.Update(kStep);
    AnimatorStateInfo info;
    a.GetAnimatorStateInfo(0, true, info);
    ASSERT_NEAR(1.5f, info.normalizedTime, 1e-4f);
    struct Case
    {
        float start, target, expectStart, expectEnd;
    };
    const Case cases[] = {
        {0.2f, 0.4f, 2.2f, 2.4f}, // both points passed: the next loop
        {0.6f, 0.9f, 1.6f, 1.9f}, // both ahead: this loop
        {0.2f, 0.8f, 1.5f, 1.8f}, // inside the window: from now
    };
    for (const Case& c : cases)
    {
        a.InterruptMatchTarget(false);
        a.MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 0), 0, Vector3f(1, 1, 1), 0.0f, c.start, c.target);
        EXPECT_TRUE(a.IsMatchingTarget());
        EXPECT_TRUE(a.IsMatchingTargetOfCurrentState());
        EXPECT_NEAR(c.expectStart, a.GetMatchStartTime(), 1e-4f) << c.start;
        EXPECT_NEAR(c.expectEnd, a.GetEvaluationSet().m_Input->m_TargetNormalizedTime, 1e-4f) << c.start;
        EXPECT_EQ(0, a.GetEvaluationSet().m_Input->m_TargetIndex);
    }
    // Already matching: nothing changes.
    a.MatchTarget(Vector3f(1, 0, 0), Quaternionf::identity(), 2, Vector3f(1, 1, 1), 0.0f, 0.6f, 0.9f);
    EXPECT_NEAR(1.5f, a.GetMatchStartTime(), 1e-4f);
    LogCapture capture(LogCapture::kQuietConsole);
    a.SetTarget(3, 0.5f);
    EXPECT_EQ(std::vector<std::string>{"Calling Animator::SetTarget while already Matching Target does not have any effect"},
              capture.Texts());
    EXPECT_EQ(3, a.GetEvaluationSet().m_Input->m_TargetIndex);
    a.InterruptMatchTarget(false);
    EXPECT_FALSE(a.IsMatchingTarget());
    EXPECT_FALSE(a.IsMatchingTargetOfCurrentState());
}

TEST_F(AnimatorControl, MatchTargetDuringATransitionOnlyWarns)
{
    Animator& a = *m_Animator;
    a.Update(kStep);
    a.SetTrigger(Hash("Jump"));
    a.Update(kStep);
    ASSERT_TRUE(a.IsInTransition(0));
    LogCapture capture(LogCapture::kQuietConsole);
    a.MatchTarget(Vector3f::zero, Quaternionf::identity(), 0, Vector3f(1, 1, 1), 0.0f, 0.2f, 0.4f);
    EXPECT_FALSE(a.IsMatchingTarget());
    EXPECT_EQ(std::vector<std::string>{"Calling Animator.MatchTarget while in transition does not have any effect"},
              capture.Texts(LogType::Warning));
    a.SetLogWarnings(false);
    a.MatchTarget(Vector3f::zero, Quaternionf::identity(), 0, Vector3f(1, 1, 1), 0.0f, 0.2f, 0.4f);
    EXPECT_EQ(1u, capture.Texts().size());
}

// A humanoid of the test human's nodes as transforms "n<i>" under the character.
class AnimatorControlHuman : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        const std::vector<std::string> paths = NameTestHumanNodes(m_Human);
        m_Avatar = NewTestHumanAvatar(m_Human, "Hero");
        m_Clip = NewAnimatorAsset<AnimationClip>("Idle");
        m_Controller = NewAnimatorAsset<AnimatorController>("Steering");
        ASSERT_TRUE(BuildBoneTurnClip(*m_Clip, {paths[1]}, 0.0f, 10.0f, 0.0f, true));
        ASSERT_TRUE(BuildSteeringController(*m_Controller, {m_Clip}));
        m_Controller->PostLoad(kPostLoadDefault);
        m_Nodes = NewTestHumanHierarchy(m_Human, "Hero", false);
        m_Root = m_Nodes[0];
        m_Animator = AttachAnimator(*m_Root, m_Avatar, m_Controller);
        ASSERT_TRUE(m_Animator->IsInitialized());
    }
    void TearDown() override
    {
        DestroyAllGameObjects();
        DeleteObjectInternal(m_Controller);
        DeleteObjectInternal(m_Clip);
        DeleteObjectInternal(m_Avatar);
        BehaviourTest::TearDown();
    }

    TestHuman m_Human{std::initializer_list<int32_t>(), false};
    Avatar* m_Avatar = nullptr;
    AnimationClip* m_Clip = nullptr;
    AnimatorController* m_Controller = nullptr;
    GameObject* m_Root = nullptr;
    std::vector<GameObject*> m_Nodes;
    Animator* m_Animator = nullptr;
};

TEST_F(AnimatorControlHuman, IKGoalsRoundTripThroughTheGoalAxes)
{
    Animator& a = *m_Animator;
    const Quaternionf turn = Normalize(Quaternionf(0.2f, 0.4f, -0.1f, 0.9f));
    for (int32_t goal = 0; goal < 4; ++goal)
    {
        a.SetIKPosition(goal, Vector3f(float(goal), 2.0f, 3.0f));
        a.SetIKRotation(goal, turn);
        a.SetIKPositionWeight(goal, 0.25f * float(goal));
        a.SetIKRotationWeight(goal, 0.5f);
    }
    for (int32_t goal = 0; goal < 4; ++goal)
    {
        EXPECT_EQ(Vector3f(float(goal), 2.0f, 3.0f), a.GetIKPosition(goal));
        const Quaternionf back = a.GetIKRotation(goal);
        EXPECT_NEAR(1.0f, std::fabs(back.x * turn.x + back.y * turn.y + back.z * turn.z + back.w * turn.w), 1e-5f) << goal;
        EXPECT_EQ(0.25f * float(goal), a.GetIKPositionWeight(goal));
        EXPECT_EQ(0.5f, a.GetIKRotationWeight(goal));
        // Stored in the goal's own axes: the body pose holds the rotation times the conjugate axis.
        const float4 stored = a.GetEvaluationSet().m_Output->m_HumanPose->m_GoalArray[goal].m_X.q;
        const float4 expected = NormalizeQuat(QuatProduct(float4(turn.x, turn.y, turn.z, turn.w), QuatConjugate(HumanGoalRotationOffset(goal))));
        EXPECT_NEAR(1.0f, std::fabs(Dot4Vector(stored, expected).x()), 1e-5f) << goal;
    }
    LogCapture capture(LogCapture::kQuietConsole);
    EXPECT_EQ(Vector3f::zero, a.GetIKPosition(4));
    EXPECT_EQ(0.0f, a.GetIKRotationWeight(-1));
    EXPECT_EQ((std::vector<std::string>{"Invalid Goal Index", "Invalid Goal Index"}), capture.Texts());
}

TEST_F(AnimatorControlHuman, LookAtWeightsScaleByTheOverallWeight)
{
    m_Animator->SetLookAtPosition(Vector3f(1, 2, 3));
    m_Animator->SetLookAtWeight(0.5f, 1.0f, 0.8f, 0.2f, 0.3f);
    EXPECT_EQ(Vector3f(1, 2, 3), m_Animator->GetLookAtPosition());
    EXPECT_EQ(0.0f, m_Animator->GetEvaluationSet().m_Output->m_HumanPose->m_LookAtPosition.w());
    float w[4];
    m_Animator->GetLookAtWeight(w);
    EXPECT_FLOAT_EQ(0.3f, w[0]);
    EXPECT_FLOAT_EQ(0.5f, w[1]);
    EXPECT_FLOAT_EQ(0.4f, w[2]);
    EXPECT_FLOAT_EQ(0.1f, w[3]);
}

TEST_F(AnimatorControlHuman, HumanValuesAndBones)
{
    EXPECT_TRUE(m_Animator->IsHuman());
    EXPECT_EQ(m_Avatar->GetHumanScale(), m_Animator->GetHumanScale());
    Transform* hips = m_Animator->GetBoneTransform(kHips);
    ASSERT_NE(nullptr, hips);
    EXPECT_EQ(GetTransform(*m_Nodes[1]), hips);
    EXPECT_TRUE(m_Animator->IsBoneTransform(hips));
    EXPECT_EQ(nullptr, m_Animator->GetBoneTransform(-1));
    EXPECT_EQ(nullptr, m_Animator->GetBoneTransform(100000));
}

// A motion with nothing to sample still puts a humanoid into its reset pose, the one an empty
// state gives; the sampling reports it unhandled so other samplers may run.
TEST_F(AnimatorControlHuman, SamplingAClipWithoutMusclesShowsTheResetPose)
{
    AnimationClip* empty = NewAnimatorAsset<AnimationClip>("Empty");
    empty->SetAnimationType(AnimationClip::kGeneric);
    ASSERT_EQ(nullptr, empty->GetMuscleClip());
    AnimatorController* resting = NewAnimatorAsset<AnimatorController>("Resting");
    ASSERT_TRUE(BuildSteeringController(*resting, {empty}));
    resting->PostLoad(kPostLoadDefault);
    std::vector<GameObject*> twin = NewTestHumanHierarchy(m_Human, "Twin", false);
    Animator* reference = AttachAnimator(*twin[0], m_Avatar, resting);
    ASSERT_TRUE(reference->IsInitialized());
    reference->Update(0.0f);

    const Quaternionf scrambled = Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.8f));
    for (size_t n = 1; n < m_Nodes.size(); ++n)
        GetTransform(*m_Nodes[n])->SetLocalRotation(scrambled);
    EXPECT_FALSE(m_Animator->SampleMotion(*empty, 0.5f));
    size_t moved = 0;
    for (size_t n = 1; n < m_Nodes.size(); ++n)
    {
        const Quaternionf q = GetTransform(*m_Nodes[n])->GetLocalRotation();
        const Quaternionf e = GetTransform(*twin[n])->GetLocalRotation();
        EXPECT_NEAR(1.0f, std::fabs(q.x * e.x + q.y * e.y + q.z * e.z + q.w * e.w), 1e-5f) << "node " << n;
        moved += std::fabs(q.x * scrambled.x + q.y * scrambled.y + q.z * scrambled.z + q.w * scrambled.w) < 0.9999f;
    }
    EXPECT_GT(moved, m_Nodes.size() / 2);
    EXPECT_TRUE(m_Animator->IsInitialized()); // the sampling used its own set
    DeleteGameObjectTree(twin[0]);
    DeleteObjectInternal(resting);
    DeleteObjectInternal(empty);
}

TEST_F(AnimatorControl, AGenericAvatarHasNoHumanValues)
{
    EXPECT_FALSE(m_Animator->IsHuman());
    EXPECT_FALSE(m_Animator->HasRootMotion());
    EXPECT_EQ(1.0f, m_Animator->GetHumanScale());
    EXPECT_EQ(0.0f, m_Animator->GetLeftFeetBottomHeight());
    EXPECT_TRUE(m_Animator->IsOptimizable());
    EXPECT_EQ(nullptr, m_Animator->GetBoneTransform(0));
    // Only human bones (and their parents) are skeleton transforms.
    Transform* bone = &GetTransform(*m_Walker)->GetChild(0);
    EXPECT_FALSE(m_Animator->IsBoneTransform(bone));
    EXPECT_FALSE(m_Animator->IsBoneTransform(nullptr));
}
// An avatar without root motion puts the root back where the last frame left it and reports the
// root and its children changed, whether or not anything moved it in between.
TEST_F(AnimatorControl, AnAvatarWithoutRootMotionPutsTheRootBackAndMarksTheSubtreeChanged)
{
    Transform& root = *GetTransform(*m_Walker);
    Transform& bone = root.GetChild(0);
    root.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    m_Animator->Update(kStep);
    struct Case
    {
        const char* name;
        void (*move)(Transform&);
        Vector3f expected;
    };
    const Case cases[] = {
        {"left alone", [](Transform&) {}, Vector3f(1.0f, 2.0f, 3.0f)},
        {"moved with a notice", [](Transform& t) { t.SetPosition(Vector3f(4.0f, 5.0f, 6.0f)); }, Vector3f(4.0f, 5.0f, 6.0f)},
        {"moved without one", [](Transform& t) { t.SetPositionWithoutNotification(Vector3f(7.0f, 8.0f, 9.0f)); },
         Vector3f(4.0f, 5.0f, 6.0f)},
        {"left alone again", [](Transform&) {}, Vector3f(4.0f, 5.0f, 6.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.move(root);
        root.SetHasChanged(false);
        bone.SetHasChanged(false);
        m_Animator->Update(kStep);
        EXPECT_EQ(c.expected, root.GetPosition());
        EXPECT_EQ(c.expected, m_Animator->GetRootPosition());
        EXPECT_TRUE(root.GetHasChanged());
        EXPECT_TRUE(bone.GetHasChanged());
    }
}

// One looping single-clip state, no transitions: an Animator through the lone-clip shortcut and one
// through the general passes give the same bone, state and clip records frame by frame, over a loop
// wrap and with a parameter set from code each frame. The untouched mask, set whole before each
// frame, shows which way each went (the general passes clear it: the clip drives every value).
class AnimatorLoneClip : public BehaviourTest
{
protected:
    // A start state of a 40-degree turn whose exit leads into a loop of a 10-170 degree turn, on a
    // generic avatar of a root and one bone.
    bool BuildStartAndLoop()
    {
        clips[0] = NewAnimatorAsset<AnimationClip>("Start");
        clips[1] = NewAnimatorAsset<AnimationClip>("Turn");
        avatar = NewAnimatorAsset<Avatar>("Walker");
        controller = NewAnimatorAsset<AnimatorController>("Start and loop");
        if (!BuildBoneTurnClip(*clips[0], {"Bone"}, 0.0f, 40.0f) ||
            !BuildBoneTurnClip(*clips[1], {"Bone"}, 10.0f, 170.0f, 0.0f, true) ||
            !BuildGenericAvatar(*avatar, {"", "Bone"}) ||
            !BuildStateRowController(*controller, {clips[0], clips[1]}, {"Start", "Loop"}))
            return false;
        controller->PostLoad(kPostLoadDefault);
        return true;
    }

    void DestroyStartAndLoop()
    {
        DestroyAllGameObjects();
        DeleteObjectInternal(controller);
        DeleteObjectInternal(avatar);
        DeleteObjectInternal(clips[0]);
        DeleteObjectInternal(clips[1]);
    }

    // Two rows of walkers (a root with one bone, an Animator on the root) and a holder per row
    // that the tests put roots under.
    template <int kRow>
    void BuildRows(Animator* (&animators)[2][kRow], GameObject* (&walkers)[2][kRow], Transform* (&bones)[2][kRow],
                   GameObject* (&holders)[2])
    {
        for (int r = 0; r < 2; ++r)
        {
            holders[r] = NewGameObject("Holder");
            GetTransform(*holders[r])->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
            for (int i = 0; i < kRow; ++i)
            {
                walkers[r][i] = NewGameObject("Walker");
                GetTransform(*walkers[r][i])->SetLocalPosition(Vector3f(float(i + 1), 0.0f, 0.5f));
                GameObject* bone = NewGameObject("Bone");
                SetParent(*bone, *walkers[r][i]);
                bones[r][i] = GetTransform(*bone);
                animators[r][i] = AttachAnimator(*walkers[r][i], avatar, controller);
                ASSERT_TRUE(animators[r][i]->IsInitialized());
            }
        }
    }

    // The changes both three-animator rows see: root motion off and on for the first, the second's
    // root put under the row's holder and taken out again, the third disabled and enabled.
    template <int kRow>
    static void ChangeRow(int frame, int r, Animator* (&animators)[2][kRow], GameObject* (&walkers)[2][kRow],
                          GameObject* (&holders)[2])
    {
        if (frame == 50)
            animators[r][0]->SetApplyRootMotion(false);
        if (frame == 60)
            animators[r][0]->SetApplyRootMotion(true);
        if (frame == 80)
            GetTransform(*walkers[r][1])->SetParent(GetTransform(*holders[r]));
        if (frame == 95)
            GetTransform(*walkers[r][1])->SetParent(nullptr);
        if (frame == 110)
            animators[r][2]->SetEnabled(false);
        if (frame == 118)
            animators[r][2]->SetEnabled(true);
    }

    // The transition and the current and next clip records of two animators, bit for bit.
    static void ExpectSameTransitionAndClips(const AnimatorTransitionInfo& t0, const AnimatorTransitionInfo& t1,
                                             const std::vector<AnimatorClipInfo> (&c0)[2],
                                             const std::vector<AnimatorClipInfo> (&c1)[2])
    {
        EXPECT_EQ(0, std::memcmp(&t0, &t1, sizeof t0));
        for (int current = 0; current < 2; ++current)
        {
            ASSERT_EQ(c0[current].size(), c1[current].size());
            for (size_t k = 0; k < c0[current].size(); ++k)
                EXPECT_EQ(0, std::memcmp(&c0[current][k], &c1[current][k], sizeof(AnimatorClipInfo)));
        }
    }

    void ComparePackedRows(bool split);

    AnimationClip* clips[2] = {};
    Avatar* avatar = nullptr;
    AnimatorController* controller = nullptr;
};

TEST_F(AnimatorLoneClip, TheShortcutGivesWhatTheGeneralPassesGiveOverALoopWrap)
{
    AnimationClip* clip = NewAnimatorAsset<AnimationClip>("Turn");
    Avatar* avatar = NewAnimatorAsset<Avatar>("Walker");
    AnimatorController* controller = NewAnimatorAsset<AnimatorController>("Loop");
    ASSERT_TRUE(BuildBoneTurnClip(*clip, {"Bone"}, 10.0f, 170.0f, 0.0f, true));
    ASSERT_TRUE(BuildGenericAvatar(*avatar, {"", "Bone"}));
    ASSERT_TRUE(BuildStateRowController(*controller, {clip}, {"Loop"}));
    controller->PostLoad(kPostLoadDefault);
    Animator* animators[2] = {};
    Transform* bones[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        GameObject* walker = NewGameObject("Walker");
        GameObject* bone = NewGameObject("Bone");
        SetParent(*bone, *walker);
        bones[i] = GetTransform(*bone);
        animators[i] = AttachAnimator(*walker, avatar, controller);
        ASSERT_TRUE(animators[i]->IsInitialized());
    }
    const bool saved = GetSingleClipLayerShortcut();
    const float dt = 1.0f / 24.0f;
    float lastTime = 0.0f;
    bool wrapped = false;
    for (int frame = 1; frame <= 36; ++frame)
    {
        SCOPED_TRACE(frame);
        AnimatorStateInfo states[2];
        std::vector<AnimatorClipInfo> clipInfos[2];
        bool maskKept[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(Animator::kParameterDone, animators[i]->SetFloat(Hash("Speed"), 0.1f * float(frame)));
            ValueArrayMask& untouched = *animators[i]->GetEvaluationSet().m_AvatarScratch->m_ControllerScratch->m_UntouchedMask;
            ValueArrayMaskSet(untouched, true);
            SetSingleClipLayerShortcut(i == 0);
            animators[i]->Update(dt);
            SetSingleClipLayerShortcut(saved);
            maskKept[i] = untouched.m_QuaternionValues[0];
            ASSERT_TRUE(animators[i]->GetAnimatorStateInfo(0, true, states[i]));
            animators[i]->GetAnimationClipState(0, true, clipInfos[i]);
        }
        EXPECT_TRUE(maskKept[0]);
        EXPECT_FALSE(maskKept[1]);
        const Quaternionf q0 = bones[0]->GetLocalRotation(), q1 = bones[1]->GetLocalRotation();
        const Vector3f p0 = bones[0]->GetLocalPosition(), p1 = bones[1]->GetLocalPosition();
        EXPECT_EQ(0, std::memcmp(&q0, &q1, sizeof q0));
        EXPECT_EQ(0, std::memcmp(&p0, &p1, sizeof p0));
        EXPECT_EQ(states[0].nameHash, states[1].nameHash);
        EXPECT_EQ(states[0].pathHash, states[1].pathHash);
        EXPECT_EQ(0, std::memcmp(&states[0].normalizedTime, &states[1].normalizedTime, sizeof(float)));
        EXPECT_EQ(states[0].length, states[1].length);
        EXPECT_EQ(states[0].loop, states[1].loop);
        ASSERT_EQ(1u, clipInfos[0].size());
        ASSERT_EQ(clipInfos[0].size(), clipInfos[1].size());
        EXPECT_EQ(clipInfos[0][0].clipInstanceID, clipInfos[1][0].clipInstanceID);
        EXPECT_EQ(clipInfos[0][0].weight, clipInfos[1][0].weight);
        const float inLoop = states[0].normalizedTime - std::floor(states[0].normalizedTime);
        wrapped = wrapped || inLoop < lastTime;
        lastTime = inLoop;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_GT(lastTime, 0.0f);
    DestroyAllGameObjects();
    DeleteObjectInternal(controller);
    DeleteObjectInternal(avatar);
    DeleteObjectInternal(clip);
}

// A state that leaves at its exit time for a looping one, the loop left again by a jump back from
// code and reached again: an Animator whose machine takes the steady step in the loop and one
// updated in full give the same bones, state, transition and clip records every frame, with a
// parameter set each frame, and the first one is on the step exactly while the loop plays alone
// (from the update after the one that ends a transition).
TEST_F(AnimatorLoneClip, TheSteadyMachineStepGivesWhatTheFullUpdateGives)
{
    ASSERT_TRUE(BuildStartAndLoop());
    Animator* animators[2] = {};
    Transform* bones[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        GameObject* walker = NewGameObject("Walker");
        GameObject* bone = NewGameObject("Bone");
        SetParent(*bone, *walker);
        bones[i] = GetTransform(*bone);
        animators[i] = AttachAnimator(*walker, avatar, controller);
        ASSERT_TRUE(animators[i]->IsInitialized());
    }
    const bool saved = GetSteadyStateMachineStep();
    const float dt = 1.0f / 24.0f;
    int firstSteady = -1, offAt = -1, backAt = -1, wraps = 0;
    float lastTime = 0.0f;
    bool wasInLoopAlone = false;
    for (int frame = 1; frame <= 140; ++frame)
    {
        SCOPED_TRACE(frame);
        AnimatorStateInfo states[2][2];
        AnimatorTransitionInfo transitions[2];
        std::vector<AnimatorClipInfo> clipInfos[2][2];
        bool steady[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(Animator::kParameterDone, animators[i]->SetFloat(Hash("Speed"), 0.1f * float(frame)));
            if (frame == 70)
                animators[i]->GotoState(0, Hash("Start"), 0.0f, 0.1f, 0.0f);
            SetSteadyStateMachineStep(i == 0);
            animators[i]->Update(dt);
            SetSteadyStateMachineStep(saved);
            steady[i] = animators[i]->GetEvaluationSet().m_AvatarScratch->m_ControllerScratch->m_StateMachineOutputs[0]->steadyState != 0;
            for (int current = 0; current < 2; ++current)
            {
                animators[i]->GetAnimatorStateInfo(0, current == 0, states[i][current]);
                animators[i]->GetAnimationClipState(0, current == 0, clipInfos[i][current]);
            }
            animators[i]->GetAnimatorTransitionInfo(0, transitions[i]);
        }
        EXPECT_FALSE(steady[1]);
        // Marked from the update after the one that ends the transition.
        const bool inLoopAlone = states[0][0].nameHash == Hash("Loop") && !animators[0]->IsInTransition(0);
        EXPECT_EQ(inLoopAlone && wasInLoopAlone, steady[0]);
        wasInLoopAlone = inLoopAlone;
        if (steady[0] && firstSteady < 0)
            firstSteady = frame;
        if (frame >= 70 && !steady[0] && offAt < 0)
            offAt = frame;
        if (offAt > 0 && steady[0] && backAt < 0)
            backAt = frame;
        const Quaternionf q0 = bones[0]->GetLocalRotation(), q1 = bones[1]->GetLocalRotation();
        const Vector3f p0 = bones[0]->GetLocalPosition(), p1 = bones[1]->GetLocalPosition();
        EXPECT_EQ(0, std::memcmp(&q0, &q1, sizeof q0));
        EXPECT_EQ(0, std::memcmp(&p0, &p1, sizeof p0));
        EXPECT_EQ(0, std::memcmp(states[0], states[1], sizeof states[0]));
        EXPECT_EQ(0, std::memcmp(&transitions[0], &transitions[1], sizeof transitions[0]));
        for (int current = 0; current < 2; ++current)
        {
            ASSERT_EQ(clipInfos[0][current].size(), clipInfos[1][current].size());
            for (size_t k = 0; k < clipInfos[0][current].size(); ++k)
                EXPECT_EQ(0, std::memcmp(&clipInfos[0][current][k], &clipInfos[1][current][k], sizeof(AnimatorClipInfo)));
        }
        if (steady[0])
        {
            const float inLoop = states[0][0].normalizedTime - std::floor(states[0][0].normalizedTime);
            wraps += inLoop < lastTime ? 1 : 0;
            lastTime = inLoop;
        }
    }
    // On the step once the first transition is over, off it from the jump until the second one ends.
    EXPECT_GT(firstSteady, 24);
    EXPECT_LT(firstSteady, 70);
    EXPECT_EQ(70, offAt);
    EXPECT_GT(backAt, 94);
    EXPECT_GE(wraps, 2);
    DestroyStartAndLoop();
}

// Two rows of three Animators updated together, one row with the passes that finish each quiet
// animator right after its evaluation and write, the other with the two walks: the same bones,
// roots, state, transition and clip records every frame, over a start state's exit into a loop
// (a transition starting and ending, loop wraps), a parameter set from code each frame, a jump
// back, root motion switched off and on, a root put under a moved parent and back (its root step
// and final notice leave the quiet path, and so do the animators after it in the row), and an
// animator disabled and enabled again.
TEST_F(AnimatorLoneClip, TheFusedPassesGiveWhatTheTwoWalksGive)
{
    ASSERT_TRUE(BuildStartAndLoop());
    constexpr int kRow = 3;
    Animator* animators[2][kRow] = {};
    GameObject* walkers[2][kRow] = {};
    Transform* bones[2][kRow] = {};
    GameObject* holders[2] = {};
    ASSERT_NO_FATAL_FAILURE(BuildRows(animators, walkers, bones, holders));
    const bool saved = GetAnimatorFusedPasses();
    const float dt = 1.0f / 24.0f;
    int wraps = 0;
    float lastTime = 0.0f;
    bool sawTransition = false;
    for (int frame = 1; frame <= 160; ++frame)
    {
        SCOPED_TRACE(frame);
        AnimatorStateInfo states[2][kRow][2];
        AnimatorTransitionInfo transitions[2][kRow];
        std::vector<AnimatorClipInfo> clipInfos[2][kRow][2];
        for (int r = 0; r < 2; ++r)
        {
            std::vector<Animator*> row;
            ChangeRow(frame, r, animators, walkers, holders);
            for (int i = 0; i < kRow; ++i)
            {
                Animator* animator = animators[r][i];
                if (frame == 70)
                    animator->GotoState(0, Hash("Start"), 0.0f, 0.1f, 0.0f);
                if (animator->IsInManagerList())
                {
                    EXPECT_EQ(Animator::kParameterDone, animator->SetFloat(Hash("Speed"), 0.1f * float(frame + i)));
                    row.push_back(animator);
                }
            }
            SetAnimatorFusedPasses(r == 0);
            Animator::UpdateAnimators(row.data(), row.size(), dt, true, true);
            SetAnimatorFusedPasses(saved);
            for (int i = 0; i < kRow; ++i)
            {
                for (int current = 0; current < 2; ++current)
                {
                    animators[r][i]->GetAnimatorStateInfo(0, current == 0, states[r][i][current]);
                    animators[r][i]->GetAnimationClipState(0, current == 0, clipInfos[r][i][current]);
                }
                animators[r][i]->GetAnimatorTransitionInfo(0, transitions[r][i]);
            }
        }
        sawTransition = sawTransition || animators[0][0]->IsInTransition(0);
        for (int i = 0; i < kRow; ++i)
        {
            SCOPED_TRACE(i);
            const Quaternionf q0 = bones[0][i]->GetLocalRotation(), q1 = bones[1][i]->GetLocalRotation();
            const Vector3f p0 = bones[0][i]->GetLocalPosition(), p1 = bones[1][i]->GetLocalPosition();
            const Vector3f w0 = GetTransform(*walkers[0][i])->GetPosition(), w1 = GetTransform(*walkers[1][i])->GetPosition();
            const Vector3f b0 = bones[0][i]->GetPosition(), b1 = bones[1][i]->GetPosition();
            const Vector3f r0 = animators[0][i]->GetRootPosition(), r1 = animators[1][i]->GetRootPosition();
            EXPECT_EQ(0, std::memcmp(&q0, &q1, sizeof q0));
            EXPECT_EQ(0, std::memcmp(&p0, &p1, sizeof p0));
            EXPECT_EQ(0, std::memcmp(&w0, &w1, sizeof w0));
            EXPECT_EQ(0, std::memcmp(&b0, &b1, sizeof b0));
            EXPECT_EQ(0, std::memcmp(&r0, &r1, sizeof r0));
            EXPECT_EQ(0, std::memcmp(states[0][i], states[1][i], sizeof states[0][i]));
            ExpectSameTransitionAndClips(transitions[0][i], transitions[1][i], clipInfos[0][i], clipInfos[1][i]);
        }
        const float inLoop = states[0][0][0].normalizedTime - std::floor(states[0][0][0].normalizedTime);
        if (states[0][0][0].nameHash == Hash("Loop"))
        {
            wraps += inLoop < lastTime ? 1 : 0;
            lastTime = inLoop;
        }
    }
    EXPECT_TRUE(sawTransition);
    EXPECT_GE(wraps, 2);
    DestroyStartAndLoop();
}

// Two rows of three Animators updated together, one row with the packed frames of steady one-clip
// characters, the other through the general passes: the same bones, roots, state, transition and
// clip records every frame, with the state records read between the two passes (as a script's
// Update would), over a start state's exit into a loop (a transition starting and ending, loop
// wraps), a parameter set from code each frame, a jump back with a fade, another between the two
// passes, root motion switched off and on, a root put under a moved parent and back, a recorded
// frame played back, an animator disabled and enabled again and a bound bone destroyed; the first row is on the packed
// path exactly while its loop plays alone, falls off it at each of these and comes back.
// With `split`, the first row goes through the manager's frame hooks with the frame split over
// the job workers (a batch per animator) and the second through the packed frames inline, which
// the comparison without it holds to the general passes; two roots are also moved without a
// notice (as physics moves them), which no counter sees, so those frames split with the moved
// roots' general steps finished after the batches.
void AnimatorLoneClip::ComparePackedRows(bool split)
{
    ASSERT_TRUE(BuildStartAndLoop());
    AnimatorQuietFrame quiet[2];
    const uint64_t splitBefore = GetAnimatorHooksSplit();
    // Set once: a switch changed moves the quiet frame's counters.
    const bool savedSplit = GetAnimatorFramesSplit();
    SetAnimatorFramesSplit(split);
    constexpr int kRow = 3;
    Animator* animators[2][kRow] = {};
    GameObject* walkers[2][kRow] = {};
    Transform* bones[2][kRow] = {};
    GameObject* holders[2] = {};
    ASSERT_NO_FATAL_FAILURE(BuildRows(animators, walkers, bones, holders));
    const bool saved = GetAnimatorPackedFrames();
    const float dt = 1.0f / 24.0f;
    int wraps = 0, packedFrames = 0, offAfterJump = 0, backAfterJump = 0, offAtPlayback = 0, firstPacked = -1;
    float lastTime = 0.0f;
    bool sawTransition = false;
    for (int frame = 1; frame <= 170; ++frame)
    {
        SCOPED_TRACE(frame);
        AnimatorStateInfo states[2][kRow][2];
        AnimatorStateInfo between[2][kRow];
        AnimatorTransitionInfo transitions[2][kRow];
        std::vector<AnimatorClipInfo> clipInfos[2][kRow][2];
        bool packed[2][kRow] = {};
        for (int r = 0; r < 2; ++r)
        {
            std::vector<Animator*> row;
            ChangeRow(frame, r, animators, walkers, holders);
            for (int i = 0; i < kRow; ++i)
            {
                Animator* animator = animators[r][i];
                if (frame == 70 && i == 0)
                    animator->GotoState(0, Hash("Start"), 0.0f, 0.1f, 0.0f);
                if (animator->IsInManagerList())
                {
                    // Parameters are the recorded ones while playing back.
                    if (!animator->IsPlayingBack())
                        EXPECT_EQ(Animator::kParameterDone, animator->SetFloat(Hash("Speed"), 0.1f * float(frame + i)));
                    row.push_back(animator);
                }
            }
            // The third records from frame 130 and plays back a frame of it at 150.
            if (frame == 130)
                animators[r][2]->StartRecording(0);
            if (frame == 150)
            {
                animators[r][2]->StopRecording();
                animators[r][2]->StartPlayback();
                animators[r][2]->SetPlaybackTime(animators[r][2]->GetRecorderStartTime() + 4.0f * dt);
            }
            if (frame == 152)
                animators[r][2]->StopPlayback();
            // A bound bone destroyed: the write lists made before it must not reach it.
            if (frame == 160)
            {
                DestroyObjectHighLevel(bones[r][1]->GetGameObjectPtr());
                bones[r][1] = nullptr;
            }
            if (split && (frame == 105 || frame == 106 || frame == 165))
                GetTransform(*walkers[r][frame == 165 ? 1 : 0])
                    ->SetPositionWithoutNotification(Vector3f(4.0f, float(frame) * 0.01f, 0.5f));
            SetAnimatorPackedFrames(split || r == 0);
            if (split && r == 0)
                Animator::UpdateAnimatorsOfFrame(row.data(), row.size(), dt, true, quiet[0]);
            else
                Animator::UpdateAnimators(row.data(), row.size(), dt, true, false);
            for (int i = 0; i < kRow; ++i)
            {
                packed[r][i] = animators[r][i]->TookPackedFrame();
                animators[r][i]->GetAnimatorStateInfo(0, true, between[r][i]);
            }
            // A jump between the passes: the write that follows reads the values the packed frame left.
            if (frame == 45)
                animators[r][2]->GotoState(0, Hash("Start"), 0.0f, 0.0f, 0.0f);
            if (split && r == 0)
                Animator::UpdateAnimatorsOfFrame(row.data(), row.size(), dt, false, quiet[1]);
            else
                Animator::UpdateAnimators(row.data(), row.size(), dt, false, true);
            SetAnimatorPackedFrames(saved);
            for (int i = 0; i < kRow; ++i)
            {
                for (int current = 0; current < 2; ++current)
                {
                    animators[r][i]->GetAnimatorStateInfo(0, current == 0, states[r][i][current]);
                    animators[r][i]->GetAnimationClipState(0, current == 0, clipInfos[r][i][current]);
                }
                animators[r][i]->GetAnimatorTransitionInfo(0, transitions[r][i]);
            }
        }
        sawTransition = sawTransition || animators[0][0]->IsInTransition(0);
        for (int i = 0; i < kRow; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(split && packed[0][i], packed[1][i]);
            packedFrames += packed[0][i] ? 1 : 0;
            ASSERT_EQ(bones[0][i] != nullptr, bones[1][i] != nullptr);
            if (bones[0][i] != nullptr)
            {
                const Quaternionf q0 = bones[0][i]->GetLocalRotation(), q1 = bones[1][i]->GetLocalRotation();
                const Vector3f p0 = bones[0][i]->GetLocalPosition(), p1 = bones[1][i]->GetLocalPosition();
                const Vector3f b0 = bones[0][i]->GetPosition(), b1 = bones[1][i]->GetPosition();
                EXPECT_EQ(0, std::memcmp(&q0, &q1, sizeof q0));
                EXPECT_EQ(0, std::memcmp(&p0, &p1, sizeof p0));
                EXPECT_EQ(0, std::memcmp(&b0, &b1, sizeof b0));
            }
            const Vector3f w0 = GetTransform(*walkers[0][i])->GetPosition(), w1 = GetTransform(*walkers[1][i])->GetPosition();
            const Vector3f r0 = animators[0][i]->GetRootPosition(), r1 = animators[1][i]->GetRootPosition();
            EXPECT_EQ(0, std::memcmp(&w0, &w1, sizeof w0));
            EXPECT_EQ(0, std::memcmp(&r0, &r1, sizeof r0));
            EXPECT_EQ(0, std::memcmp(&between[0][i], &between[1][i], sizeof between[0][i]));
            EXPECT_EQ(0, std::memcmp(states[0][i], states[1][i], sizeof states[0][i]));
            // The records the event pass and the machine's next update read.
            const ControllerScratch& s0 = *animators[0][i]->GetEvaluationSet().m_AvatarScratch->m_ControllerScratch;
            const ControllerScratch& s1 = *animators[1][i]->GetEvaluationSet().m_AvatarScratch->m_ControllerScratch;
            ASSERT_EQ(s0.m_ClipInfoCount, s1.m_ClipInfoCount);
            for (uint32_t k = 0; k < s0.m_ClipInfoCount; ++k)
                EXPECT_EQ(0, std::memcmp(&s0.m_ClipInfos[k], &s1.m_ClipInfos[k], sizeof(ClipInfo)));
            const StateMachineOutput& o0 = *s0.m_StateMachineOutputs[0];
            const StateMachineOutput& o1 = *s1.m_StateMachineOutputs[0];
            for (const auto& [a, b] : {std::pair{&o0.blendWeight, &o1.blendWeight}, std::pair{&o0.current.time, &o1.current.time},
                                       std::pair{&o0.current.previousTime, &o1.current.previousTime}})
                EXPECT_EQ(0, std::memcmp(a, b, sizeof(float)));
            const StateMachineMemory& m0 = *animators[0][i]->GetEvaluationSet().m_ControllerMemory->m_StateMachineMemory[0];
            const StateMachineMemory& m1 = *animators[1][i]->GetEvaluationSet().m_ControllerMemory->m_StateMachineMemory[0];
            ASSERT_EQ(m0.m_StateMemoryCount, m1.m_StateMemoryCount);
            for (uint32_t k = 0; k < m0.m_StateMemoryCount; ++k)
            {
                EXPECT_EQ(0, std::memcmp(&m0.m_StateMemoryArray[k]->m_PreviousTime, &m1.m_StateMemoryArray[k]->m_PreviousTime, sizeof(float)));
                EXPECT_EQ(0, std::memcmp(&m0.m_StateMemoryArray[k]->m_Duration, &m1.m_StateMemoryArray[k]->m_Duration, sizeof(float)));
            }
            ExpectSameTransitionAndClips(transitions[0][i], transitions[1][i], clipInfos[0][i], clipInfos[1][i]);
        }
        // Packed only while the loop plays alone.
        if (packed[0][0])
        {
            EXPECT_EQ(Hash("Loop"), between[0][0].nameHash);
            EXPECT_FALSE(animators[0][0]->IsInTransition(0));
        }
        if (firstPacked < 0 && packed[0][0])
            firstPacked = frame;
        if (frame >= 71 && frame <= 75)
            offAfterJump += packed[0][0] ? 0 : 1;
        if (frame >= 120 && frame <= 129)
            backAfterJump += packed[0][0] ? 1 : 0;
        if (frame == 150)
            offAtPlayback += packed[0][2] ? 0 : 1;
        if (frame == 45)
            EXPECT_TRUE(packed[0][2]);
        if (frame == 46)
            EXPECT_FALSE(packed[0][2]);
        const float inLoop = states[0][0][0].normalizedTime - std::floor(states[0][0][0].normalizedTime);
        if (states[0][0][0].nameHash == Hash("Loop"))
        {
            wraps += inLoop < lastTime ? 1 : 0;
            lastTime = inLoop;
        }
    }
    EXPECT_TRUE(sawTransition);
    EXPECT_GE(wraps, 2);
    EXPECT_GT(firstPacked, 24);
    EXPECT_LT(firstPacked, 70);
    EXPECT_EQ(5, offAfterJump);
    EXPECT_EQ(10, backAfterJump);
    EXPECT_EQ(1, offAtPlayback);
    EXPECT_GT(packedFrames, 250);
    // Still on it after the bone went.
    EXPECT_TRUE(animators[0][1]->TookPackedFrame());
    SetAnimatorFramesSplit(savedSplit);
    // Most of the packed frames' hooks (two a frame) split.
    if (split)
        EXPECT_GT(GetAnimatorHooksSplit() - splitBefore, 150u);
    else
        EXPECT_EQ(GetAnimatorHooksSplit(), splitBefore);
    DestroyStartAndLoop();
}

TEST_F(AnimatorLoneClip, ThePackedFramesGiveWhatTheGeneralPassesGive)
{
    ComparePackedRows(false);
}

// The hooks need the scheduler's workers to split; a batch per animator.
TEST_F(AnimatorLoneClip, TheSplitFramesGiveWhatTheInlineFramesGive)
{
    CreateJobScheduler();
    ASSERT_NE(GetJobScheduler(), nullptr);
    if (GetJobScheduler()->GetWorkerCount() < 1)
        GTEST_SKIP() << "no job workers on one processor";
    SetAnimatorSplitBatchMin(1);
    ComparePackedRows(true);
    SetAnimatorSplitBatchMin(kAnimatorDefaultSplitBatchMin);
    DestroyJobScheduler();
}



// Two rows of two Animators, one row keeping the root checks that read only the hierarchy and the
// component lists while the structure stamp stands, the other making them every frame: the same
// bones, roots, records and the same notices heard by listeners, every frame, over a listening
// Animator added under a root and destroyed, a child added, a root put under a moved parent and
// back, a root moved by code, and a second listening Animator on a root's own object and gone.
TEST_F(AnimatorLoneClip, KeptRootChecksGiveWhatTheChecksEveryFrameGive)
{
    ASSERT_TRUE(BuildStartAndLoop());
    constexpr int kRow = 2;
    Animator* animators[2][kRow] = {};
    GameObject* walkers[2][kRow] = {};
    Transform* bones[2][kRow] = {};
    GameObject* holders[2] = {};
    Animator* listeners[2][2] = {};
    ASSERT_NO_FATAL_FAILURE(BuildRows(animators, walkers, bones, holders));
    const bool saved = GetAnimatorRootChecksKept();
    const float dt = 1.0f / 24.0f;
    for (int frame = 1; frame <= 140; ++frame)
    {
        SCOPED_TRACE(frame);
        AnimatorStateInfo states[2][kRow];
        for (int r = 0; r < 2; ++r)
        {
            // Listeners not in the row: their root records change only through the notices.
            if (frame == 20)
                listeners[r][0] = AttachAnimator(*bones[r][0]->GetGameObjectPtr(), avatar, controller);
            if (frame == 35)
            {
                DestroyObjectHighLevel(listeners[r][0]);
                listeners[r][0] = nullptr;
            }
            if (frame == 45)
                SetParent(*NewGameObject("Extra"), *walkers[r][1]);
            if (frame == 55)
                GetTransform(*walkers[r][0])->SetParent(GetTransform(*holders[r]));
            if (frame == 60)
                GetTransform(*holders[r])->SetLocalPosition(Vector3f(1.0f, 2.5f, 3.0f));
            if (frame == 70)
                GetTransform(*walkers[r][0])->SetParent(nullptr);
            if (frame == 80 || frame == 81)
                GetTransform(*walkers[r][1])->SetLocalPosition(Vector3f(4.0f, float(frame) * 0.01f, 0.5f));
            if (frame == 90)
                listeners[r][1] = AttachAnimator(*walkers[r][1], avatar, controller);
            if (frame == 110)
            {
                DestroyObjectHighLevel(listeners[r][1]);
                listeners[r][1] = nullptr;
            }
            std::vector<Animator*> row;
            for (int i = 0; i < kRow; ++i)
            {
                EXPECT_EQ(Animator::kParameterDone, animators[r][i]->SetFloat(Hash("Speed"), 0.1f * float(frame + i)));
                row.push_back(animators[r][i]);
            }
            SetAnimatorRootChecksKept(r == 0);
            Animator::UpdateAnimators(row.data(), row.size(), dt, true, true);
            SetAnimatorRootChecksKept(saved);
            for (int i = 0; i < kRow; ++i)
                animators[r][i]->GetAnimatorStateInfo(0, true, states[r][i]);
        }
        for (int i = 0; i < kRow; ++i)
        {
            SCOPED_TRACE(i);
            const Quaternionf q0 = bones[0][i]->GetLocalRotation(), q1 = bones[1][i]->GetLocalRotation();
            const Vector3f w0 = GetTransform(*walkers[0][i])->GetPosition(), w1 = GetTransform(*walkers[1][i])->GetPosition();
            const Vector3f b0 = bones[0][i]->GetPosition(), b1 = bones[1][i]->GetPosition();
            const Vector3f r0 = animators[0][i]->GetRootPosition(), r1 = animators[1][i]->GetRootPosition();
            const Quaternionf o0 = animators[0][i]->GetRootRotation(), o1 = animators[1][i]->GetRootRotation();
            EXPECT_EQ(0, std::memcmp(&q0, &q1, sizeof q0));
            EXPECT_EQ(0, std::memcmp(&w0, &w1, sizeof w0));
            EXPECT_EQ(0, std::memcmp(&b0, &b1, sizeof b0));
            EXPECT_EQ(0, std::memcmp(&r0, &r1, sizeof r0));
            EXPECT_EQ(0, std::memcmp(&o0, &o1, sizeof o0));
            EXPECT_EQ(0, std::memcmp(&states[0][i], &states[1][i], sizeof states[0][i]));
            ASSERT_EQ(listeners[0][i] != nullptr, listeners[1][i] != nullptr);
            if (listeners[0][i] != nullptr)
            {
                const Vector3f l0 = listeners[0][i]->GetRootPosition(), l1 = listeners[1][i]->GetRootPosition();
                const Quaternionf m0 = listeners[0][i]->GetRootRotation(), m1 = listeners[1][i]->GetRootRotation();
                EXPECT_EQ(0, std::memcmp(&l0, &l1, sizeof l0));
                EXPECT_EQ(0, std::memcmp(&m0, &m1, sizeof m0));
            }
        }
    }
    DestroyStartAndLoop();
}
} // namespace

// --- From C#: the Animator class of the engine assembly over the same controller ---

namespace
{
std::string Text(MonoObject* result)
{
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result)) : std::string("<null>");
}

std::string Probe(const char* method, Object* animator)
{
    void* arguments[1] = {animator != nullptr ? GetOrCreateScriptingWrapper(animator) : nullptr};
    return Text(CallStatic("AnimatorProbe", method, arguments));
}

// The player loop's order: the scripts' Update, then the animator manager's two passes.
void RunAnimatedFrames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        RunFrame(kStep);
        GetAnimatorManagerPtr()->UpdateFirstPass();
        GetAnimatorManagerPtr()->UpdateSecondPass();
    }
}

std::string StateLine(std::initializer_list<const char*> states)
{
    std::string text;
    for (const char* s : states)
        text += (text.empty() ? "" : " ") + std::string("state ") + std::to_string(Hash(s));
    return text;
}

class AnimatorScriptControl : public AnimatorControl
{
protected:
    void SetUp() override
    {
        AnimatorControl::SetUp();
        SetStaticInt("AnimatorDriver", "jumpAt", -1);
        SetStaticInt("AnimatorDriver", "moveAt", -1);
        SetStaticInt("AnimatorDriver", "stopAt", -1);
        SetStaticInt("AnimatorDriver", "fadeAt", -1);
        SetStaticBool("AnimatorDriver", "logTransitions", false);
        TakeEvents();
    }
};
} // namespace

TEST_F(AnimatorScriptControl, TriggersAndBoolsFromAScriptGiveTheStateSequence)
{
    SetStaticInt("AnimatorDriver", "jumpAt", 2);
    SetStaticInt("AnimatorDriver", "moveAt", 25);
    SetStaticInt("AnimatorDriver", "stopAt", 40);
    ASSERT_NE(nullptr, AddBehaviour(*m_Walker, "AnimatorDriver"));
    RunAnimatedFrames(55);
    EXPECT_EQ(StateLine({"Idle", "Jump", "Idle", "Walk", "Idle"}), TakeEvents());
}

TEST_F(AnimatorScriptControl, CrossFadeShowsItsTransitionWhileItRuns)
{
    SetStaticInt("AnimatorDriver", "fadeAt", 3);
    SetStaticBool("AnimatorDriver", "logTransitions", true);
    ASSERT_NE(nullptr, AddBehaviour(*m_Walker, "AnimatorDriver"));
    RunAnimatedFrames(12);
    const std::string events = TakeEvents();
    // A fade of half the state: its time grows by 0.2 a frame from 0; a jump is no transition of
    // the state's own, so it has no name hashes.
    const std::string walk = std::to_string(Hash("Walk"));
    EXPECT_NE(std::string::npos, events.find("fade 0 0 0 " + walk)) << events;
    EXPECT_NE(std::string::npos, events.find("fade 0 0 0.2" )) << events;
    EXPECT_NE(std::string::npos, events.find("fade 0 0 0.4")) << events;
    EXPECT_EQ(std::string::npos, events.find("fade 0 0 1")) << events;
    EXPECT_NE(std::string::npos, events.find("state " + walk)) << events;
}

TEST_F(AnimatorScriptControl, ParameterWarningsNameTheParameterOrItsHash)
{
    {
        LogCapture capture(LogCapture::kQuietConsole);
        EXPECT_EQ("0 0 False", Probe("Warnings", m_Animator));
        const std::vector<std::string> expected = {"Parameter 'Nope' does not exist.", "Parameter 'Hash 1234' does not exist.",
                                                   "Parameter type 'Speed' does not match."};
        EXPECT_EQ(expected, capture.Texts(LogType::Warning));
        for (const LogEntry& e : capture.Entries())
            EXPECT_EQ(m_Animator->GetInstanceID(), e.instanceID);
    }
    m_Animator->SetLogWarnings(false);
    LogCapture capture(LogCapture::kQuietConsole);
    EXPECT_EQ("0 0 False", Probe("Warnings", m_Animator));
    EXPECT_TRUE(capture.Texts().empty());
}

TEST_F(AnimatorScriptControl, SetFloatWithDampingMovesHalfwayInOneStep)
{
    EXPECT_EQ("3 6.5", Probe("Damping", m_Animator));
}

TEST_F(AnimatorScriptControl, QueriesReturnRecordsAndClipArraysAtTheRuntimesOffsets)
{
    RunAnimatedFrames(2);
    const std::string expected = "0 0 0 False 0 0 1 0 Turn:1 1 Base Layer 1 False False 1";
    // (SetLookAtWeight on a generic avatar, which keeps no body pose, stores nothing and raises nothing.)
    EXPECT_EQ(expected, Probe("Queries", m_Animator));
}

TEST_F(AnimatorScriptControl, StringToHashIsTheCrcOfTheUtf8Bytes)
{
    // Against the CRC-32 computed bit by bit here, not the engine's own table.
    const auto crc = [](const char* text) { return std::to_string(int32_t(animtest::BitwiseCrc32(text))); };
    const std::string expected = "0 0 " + crc("Walk") + " " + crc("Sprung\xc3\xbc");
    EXPECT_EQ(expected, Text(CallStatic("AnimatorProbe", "Hashes")));
}

TEST_F(AnimatorScriptControl, ReferencesComeBackThroughTheirWrappers)
{
    EXPECT_EQ("Steering Walker", Probe("Controller", m_Animator));
}

TEST_F(AnimatorScriptControl, ADestroyedAnimatorRaisesNullReference)
{
    MonoObject* wrapper = GetOrCreateScriptingWrapper(m_Animator);
    DestroyObjectHighLevel(m_Animator);
    m_Animator = nullptr;
    void* arguments[1] = {wrapper};
    EXPECT_EQ(0u, Text(CallStatic("AnimatorProbe", "DeadAnimator", arguments)).find("NullReferenceException"));
}

namespace
{
// The numbers after "<label> <frame> " in an event log, by frame.
std::vector<double> SeenTimes(const std::string& events, int frames)
{
    std::vector<double> seen(size_t(frames + 1), -1.0);
    size_t at = 0;
    while ((at = events.find("seen ", at)) != std::string::npos)
    {
        at += 5;
        size_t end = 0;
        const int frame = std::stoi(events.substr(at), &end);
        const double value = std::stod(events.substr(at + end + 1));
        if (frame >= 0 && frame <= frames)
            seen[size_t(frame)] = value;
    }
    return seen;
}
} // namespace

TEST_F(AnimatorScriptControl, AScriptRecordsIntoARingAndPlaysBackBetweenFrames)
{
    // Five frames into a ring of three keep those at 0.2, 0.3 and 0.4; playing at 0.35 restores the
    // one at 0.3 and evaluates the remaining 0.05.
    SetStaticInt("AnimatorRecorderDriver", "ringSize", 3);
    SetStaticInt("AnimatorRecorderDriver", "recordFrames", 5);
    SetStaticFloat("AnimatorRecorderDriver", "playAt", 0.35f);
    ASSERT_NE(nullptr, AddBehaviour(*m_Walker, "AnimatorRecorderDriver"));
    LogCapture capture(LogCapture::kQuietConsole);
    RunAnimatedFrames(8);
    const std::string events = TakeEvents();
    EXPECT_EQ(0u, events.find("ends -1.000 -1.000")) << events;
    EXPECT_NE(std::string::npos, events.find("recorded 0.200 0.400 playing 0.350 False")) << events;
    EXPECT_NE(std::string::npos, events.find("stopped -1.000")) << events;
    const std::vector<double> seen = SeenTimes(events, 7);
    // The frame recorded in frame 3 is what frame 4's Update saw.
    ASSERT_GT(seen[4], 0.0) << events;
    EXPECT_NEAR(seen[4] + 0.1, seen[5], 1e-4) << events;
    EXPECT_NEAR(seen[4] + 0.05, seen[6], 1e-4) << events;
    EXPECT_NEAR(seen[6] + 0.1, seen[7], 1e-4) << events;
    const std::vector<std::string> expected = {"Can't call GetPlaybackTime while not in playback mode. You must call StartPlayback before."};
    EXPECT_EQ(expected, capture.Texts(LogType::Warning));
}

TEST_F(AnimatorScriptControl, RecorderCallsOutOfTurnOnlyWarn)
{
    LogCapture capture(LogCapture::kQuietConsole);
    // Nothing recorded yet; the ends cannot be set from a script.
    EXPECT_EQ("-1 -1 -1", Probe("RecorderRefusals", m_Animator));
    const std::vector<std::string> expected = {
        "Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated.",
        "Can't call StartPlayback while in record mode. You must call StopRecording.",
        "Can't call SetPlaybackTime while not in playback mode. You must call StartPlayback before.",
        "Can't call SetPlaybackTime while not in playback mode. You must call StartPlayback before.",
        "Can't call GetPlaybackTime while not in playback mode. You must call StartPlayback before."};
    EXPECT_EQ(expected, capture.Texts(LogType::Warning));
    EXPECT_EQ(10000, m_Animator->GetRecorder().GetCapacity());
}
