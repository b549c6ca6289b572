// Controller services: names behind hashed IDs, path hashes against a bitwise CRC-32, the search for
// an avatar root, the clip dependency links made at post-load and the legacy sampling of one clip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Animation/AnimationTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Foundation/MemoryLabels.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Support/TestGameObjects.h"

namespace
{
using animtest::BitwiseCrc32;

TEST(AnimatorPathHashTest, PathHashesAreTheCrcOfTheJoinedNames)
{
    EXPECT_EQ(0xCBF43926u, BitwiseCrc32("123456789")); // the check value of the standard
    const std::vector<std::vector<std::string>> paths = {
        {"Hips"}, {"Hips", "Spine"}, {"Hips", "Spine", "Chest", "Neck", "Head"}, {"a", "", "b"}, {"Armature", "Bone.001"},
        {std::string(300, 'x'), "y"}};
    for (const std::vector<std::string>& names : paths)
    {
        uint32_t state = 0xFFFFFFFFu;
        std::string joined;
        for (const std::string& name : names)
        {
            state = AppendPathHash(state, name.c_str());
            joined += (joined.empty() && &name == &names.front() ? "" : "/") + name;
        }
        SCOPED_TRACE(joined);
        EXPECT_EQ(BitwiseCrc32(joined), ~state);
        EXPECT_EQ(BitwiseCrc32(joined), BindingHash(joined));
    }
    // From the empty state no separator goes in.
    EXPECT_EQ(BitwiseCrc32("Hips"), ~AppendPathHash(0xFFFFFFFFu, "Hips"));
}

class AvatarRootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        character = NewGameObject("Character");
        Transform* armature = Child(*GetTransform(*character), "Armature");
        Transform* hips = Child(*armature, "Hips");
        Child(*hips, "Spine");
        Transform* prop = Child(*GetTransform(*character), "Prop");
        Child(*prop, "Hips");
        // Nodes: the root, "Hips", "Hips/Spine".
        skeleton = CreateSkeleton(3, 0, heap);
        const char* paths[] = {"", "Hips", "Hips/Spine"};
        for (int i = 0; i < 3; ++i)
        {
            skeleton->m_ID[i] = BindingHash(paths[i]);
            skeleton->m_Node[i].m_ParentId = i - 1;
        }
    }
    void TearDown() override
    {
        DestroySkeleton(skeleton, heap);
        DeleteGameObjectTree(character);
    }
    Transform* Child(Transform& parent, const char* name)
    {
        GameObject* child = NewGameObject(name);
        GetTransform(*child)->SetParent(&parent);
        return GetTransform(*child);
    }
    const char* NameOf(Transform* t) { return t != nullptr ? t->GetGameObjectPtr()->GetName() : "(null)"; }

    AnimationHeapAllocator heap{kMemAnimation};
    GameObject* character = nullptr;
    Skeleton* skeleton = nullptr;
};

TEST_F(AvatarRootTest, FullPathsFindTheTransformHoldingTheSkeleton)
{
    Transform* root = FindAvatarRoot(*skeleton, nullptr, 0, *GetTransform(*character), true);
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ("Armature", NameOf(root));
    // Started below it, nothing holds a "Hips" child with a "Spine".
    Transform* prop = &GetTransform(*character)->GetChild(1);
    EXPECT_STREQ("Prop", NameOf(FindAvatarRoot(*skeleton, nullptr, 0, *prop, true)));
}

TEST_F(AvatarRootTest, ChildNamesScoreAndTheFirstOfEqualScoresWins)
{
    // Name hashes of the bones' own names: "Armature" and "Prop" both have a child "Hips".
    const uint32_t names[] = {BindingHash(""), BindingHash("Hips"), BindingHash("Spine")};
    Transform* root = FindAvatarRoot(*skeleton, names, 3, *GetTransform(*character), false);
    EXPECT_STREQ("Armature", NameOf(root));
    // Only "Spine" is known: its parent "Hips" under Armature is met first in pre-order.
    const uint32_t spineOnly[] = {BindingHash("Spine"), 0, 0};
    EXPECT_STREQ("Hips", NameOf(FindAvatarRoot(*skeleton, spineOnly, 3, *GetTransform(*character), false)));
    // Nothing matches: null.
    const uint32_t none[] = {1, 2, 3};
    EXPECT_EQ(nullptr, FindAvatarRoot(*skeleton, none, 3, *GetTransform(*character), false));
}

TEST_F(AvatarRootTest, ASkeletonOfOneNodeMatchesNothingWithFullPaths)
{
    Skeleton* single = CreateSkeleton(1, 0, heap);
    single->m_ID[0] = 0;
    single->m_Node[0].m_ParentId = -1;
    EXPECT_EQ(nullptr, FindAvatarRoot(*single, nullptr, 0, *GetTransform(*character), true));
    DestroySkeleton(single, heap);
}

AnimationClip* NewClip(const char* name)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    return clip;
}

TEST(AnimatorControllerLinkTest, PostLoadLinksTheClipsAndNamesComeFromTheTable)
{
    AnimatorController* controller =
        static_cast<AnimatorController*>(Object::Produce(ClassID_AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
    AnimationClip* a = NewClip("a");
    AnimationClip* b = NewClip("b");
    controller->GetTOS()[100] = "Base Layer.Idle";
    EXPECT_EQ("Base Layer.Idle", controller->StringFromID(100));
    EXPECT_EQ("", controller->StringFromID(101));

    // Without a constant post-load does nothing.
    controller->GetAnimationClipList() = {PPtr<AnimationClip>(a), PPtr<AnimationClip>(), PPtr<AnimationClip>(b),
                                          PPtr<AnimationClip>(a)};
    controller->PostLoad(kPostLoadDefault);
    EXPECT_EQ(0, controller->GetDependencyList().GetSize());
    EXPECT_EQ(nullptr, controller->GetClipBindings());

    controller->RegisterAnimationClipUsers();
    // Empty slots skipped, a clip listed twice linked twice.
    EXPECT_EQ(3, controller->GetDependencyList().GetSize());
    EXPECT_EQ(2, a->GetUserList().GetSize());
    EXPECT_EQ(4u, controller->GetAnimationClips().size());
    // Registering again replaces the links.
    controller->RegisterAnimationClipUsers();
    EXPECT_EQ(3, controller->GetDependencyList().GetSize());
    DeleteObjectInternal(b);
    EXPECT_EQ(2, controller->GetDependencyList().GetSize());
    DeleteObjectInternal(controller);
    EXPECT_EQ(0, a->GetUserList().GetSize());
    DeleteObjectInternal(a);
}

TEST(SampleAnimationTest, CurvesWriteTheirTargetsClampedAndRotationsNormalised)
{
    GameObject* root = NewGameObject("Root");
    GameObject* child = NewGameObject("Child");
    GetTransform(*child)->SetParent(GetTransform(*root));
    AnimationClip* clip = NewClip("sample");
    AnimationCurve x;
    x.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    x.AddKey(KeyframeTpl<float>(2.0f, 5.0f));
    clip->SetCurve("Child", ClassID_Transform, nullptr, "m_LocalPosition.x", &x);
    // A rotation whose keys are both zero: the identity.
    AnimationCurve zero;
    zero.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
    zero.AddKey(KeyframeTpl<float>(2.0f, 0.0f));
    for (const char* component : {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z", "m_LocalRotation.w"})
        clip->SetCurve("", ClassID_Transform, nullptr, component, &zero);
    GetTransform(*root)->SetLocalRotation(Quaternionf(0, 1, 0, 0));

    SampleAnimation(*root, *clip, 1.0f, 0);
    EXPECT_NEAR(3.0f, GetTransform(*child)->GetLocalPosition().x, 1e-5f);
    EXPECT_EQ(1.0f, GetTransform(*root)->GetLocalRotation().w);
    // Past the end: clamped by the default wrap mode.
    SampleAnimation(*root, *clip, 7.0f, 0);
    EXPECT_NEAR(5.0f, GetTransform(*child)->GetLocalPosition().x, 1e-5f);
    // Repeat wraps 3 s into 1 s.
    SampleAnimation(*root, *clip, 3.0f, 2);
    EXPECT_NEAR(3.0f, GetTransform(*child)->GetLocalPosition().x, 1e-5f);
    DeleteObjectInternal(clip);
    DeleteGameObjectTree(root);
}
} // namespace
