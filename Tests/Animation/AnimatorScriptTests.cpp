// The Animator's root motion with real C# behaviours: a script that implements OnAnimatorMove gets
// the call in the first pass and suppresses the built-in path even with root motion applied; a
// script that moves the transform between updates moves the root, and the motion goes on from there.
#include <gtest/gtest.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Tools/SerializedFileWriter/AnimatorAssetWriter.h"

namespace
{
const bool s_AnimationModuleAdded = AddBehaviourTestModule(&RegisterModule_Animation);

constexpr float kStep = 0.02f;

template<class T>
T* ProduceAsset(int32_t classID, const char* name)
{
    T* asset = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    asset->SetName(name);
    return asset;
}

// A walker: a root and one bone, a generic avatar whose root carries the motion, a controller of one
// state whose looping clip turns the bone and walks 2 units a second along z.
class AnimatorScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        m_Clip = ProduceAsset<AnimationClip>(ClassID_AnimationClip, "Walk");
        m_Avatar = ProduceAsset<Avatar>(ClassID_Avatar, "Walker");
        m_Controller = ProduceAsset<AnimatorController>(ClassID_AnimatorController, "Walking");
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
} // namespace
