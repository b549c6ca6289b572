// The Animator's root motion with real C# behaviours: a script that implements OnAnimatorMove gets
// the call in the first pass and suppresses the built-in path even with root motion applied; a
// script that moves the transform between updates moves the root, and the motion goes on from there.
#include <gtest/gtest.h>

#include "Animation/AnimatorHumanTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Support/HumanTestSupport.h"
#include "Tools/SerializedFileWriter/AnimatorAssetWriter.h"

namespace
{
const bool s_AnimationModuleAdded = AddBehaviourTestModule(&RegisterModule_Animation);

constexpr float kStep = 0.02f;

// A walker: a root and one bone, a generic avatar whose root carries the motion, a controller of one
// state whose looping clip turns the bone and walks 2 units a second along z.
class AnimatorScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        m_Clip = NewAnimatorAsset<AnimationClip>("Walk");
        m_Avatar = NewAnimatorAsset<Avatar>("Walker");
        m_Controller = NewAnimatorAsset<AnimatorController>("Walking");
        ASSERT_TRUE(BuildBoneTurnClip(*m_Clip, {"Bone"}, 0.0f, 30.0f, 0.0f, true, 2.0f));
        ASSERT_TRUE(BuildGenericAvatar(*m_Avatar, {"", "Bone"}, 0));
        ASSERT_TRUE(BuildStateRowController(*m_Controller, {m_Clip}, {"Walk"}));
        m_Controller->PostLoad(kPostLoadDefault);
        m_Walker = NewGameObject("Walker");
        GameObject* bone = NewGameObject("Bone");
        SetParent(*bone, *m_Walker);
    }
    void TearDown() override
    {
        DestroyAllGameObjects();
        DeleteObjectInternal(m_Controller);
        DeleteObjectInternal(m_Avatar);
        DeleteObjectInternal(m_Clip);
        BehaviourTest::TearDown();
    }
    Animator& AddAnimator()
    {
        Animator* animator = NewObject<Animator>();
        animator->Reset();
        m_Walker->AttachComponent(*animator);
        animator->SetAvatar(m_Avatar);
        animator->SetRuntimeAnimatorController(m_Controller);
        EXPECT_TRUE(animator->IsInitialized());
        return *animator;
    }
    Vector3f Position() { return GetTransform(*m_Walker)->GetPosition(); }

    AnimationClip* m_Clip = nullptr;
    Avatar* m_Avatar = nullptr;
    AnimatorController* m_Controller = nullptr;
    GameObject* m_Walker = nullptr;
};

TEST_F(AnimatorScripts, WithoutAScriptTheRootMotionMovesTheTransform)
{
    Animator& animator = AddAnimator();
    for (int frame = 1; frame <= 10; ++frame)
        animator.Update(kStep);
    EXPECT_NEAR(10 * 2.0f * kStep, Position().z, 1e-4f);
    EXPECT_EQ(0.0f, Position().x);
}

TEST_F(AnimatorScripts, AScriptWithOnAnimatorMoveSuppressesTheBuiltInPath)
{
    SetStaticInt("RootMover", "calls", 0);
    ASSERT_NE(nullptr, AddBehaviour(*m_Walker, "RootMover"));
    Animator& animator = AddAnimator();
    ASSERT_TRUE(animator.GetApplyRootMotion());
    for (int frame = 1; frame <= 10; ++frame)
        animator.Update(kStep);
    EXPECT_EQ(10, GetStaticInt("RootMover", "calls"));
    // The script's own moves, not the clip's: the root follows the transform it left.
    EXPECT_EQ(10.0f, Position().x);
    EXPECT_EQ(0.0f, Position().z);
    EXPECT_EQ(10.0f, animator.GetRootPosition().x);
    EXPECT_NEAR(2.0f * kStep, animator.GetDeltaPosition().z, 1e-5f);
}

TEST_F(AnimatorScripts, ATransformMovedByAScriptMovesTheRoot)
{
    ASSERT_NE(nullptr, AddBehaviour(*m_Walker, "Teleporter"));
    Animator& animator = AddAnimator();
    for (int frame = 1; frame <= 6; ++frame)
    {
        RunFrame(kStep); // the script's Update
        animator.Update(kStep);
    }
    EXPECT_EQ(5.0f, Position().x);
    // The walk went on from where the script put the object, without a jump back.
    EXPECT_NEAR(6 * 2.0f * kStep, Position().z, 1e-4f);
    EXPECT_EQ(5.0f, animator.GetRootPosition().x);
}

// Two humanoids on a controller of two layers with an IK pass each: their scripts hear OnAnimatorIK
// once per layer, layer 0 of both before layer 1 of either.
class AnimatorIKScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // The test human's nodes as transforms "n<i>" under the character, their IDs the paths.
        const std::vector<std::string> paths = NameTestHumanNodes(m_Human);
        m_Avatar = NewTestHumanAvatar(m_Human, "Hero");
        ASSERT_TRUE(m_Avatar->IsHuman());
        ASSERT_EQ(1, m_Avatar->GetHumanSkeletonIndex(kHips));
        m_Clip = NewAnimatorAsset<AnimationClip>("Idle");
        m_Controller = NewAnimatorAsset<AnimatorController>("Two layers");
        ASSERT_TRUE(BuildBoneTurnClip(*m_Clip, {paths[1]}, 0.0f, 10.0f, 0.0f, true));
        ASSERT_TRUE(BuildStateRowController(*m_Controller, {m_Clip}, {"Idle"}, 2));
        m_Controller->PostLoad(kPostLoadDefault);
        for (const char* label : {"A", "B"})
        {
            GameObject* root = NewTestHumanHierarchy(m_Human, label, true)[0];
            ASSERT_NE(nullptr, AddBehaviour(*root, "IKLogger", label));
            Animator* animator = NewObject<Animator>();
            animator->Reset();
            root->AttachComponent(*animator);
            animator->SetAvatar(m_Avatar);
            animator->SetRuntimeAnimatorController(m_Controller);
            ASSERT_TRUE(animator->IsInitialized());
            m_Animators.push_back(animator);
        }
        TakeEvents();
    }
    void TearDown() override
    {
        DestroyAllGameObjects();
        DeleteObjectInternal(m_Controller);
        DeleteObjectInternal(m_Clip);
        DeleteObjectInternal(m_Avatar);
        BehaviourTest::TearDown();
    }

    // Without fingers (the braces would take the arguments as the list of bones left out).
    TestHuman m_Human{std::initializer_list<int32_t>(), false};
    Avatar* m_Avatar = nullptr;
    AnimationClip* m_Clip = nullptr;
    AnimatorController* m_Controller = nullptr;
    std::vector<Animator*> m_Animators;
};

TEST_F(AnimatorIKScripts, EachIKLayerCallsEveryAnimatorsScriptInLayerOrder)
{
    Animator::UpdateAnimators(m_Animators.data(), m_Animators.size(), kStep, true, true);
    EXPECT_EQ("A.IK0 B.IK0 A.IK1 B.IK1", TakeEvents());
    // The first pass alone runs no IK; the second pass alone does.
    Animator::UpdateAnimators(m_Animators.data(), m_Animators.size(), kStep, true, false);
    EXPECT_EQ("", TakeEvents());
    Animator::UpdateAnimators(m_Animators.data(), 1, kStep, false, true);
    EXPECT_EQ("A.IK0 A.IK1", TakeEvents());
}
} // namespace
