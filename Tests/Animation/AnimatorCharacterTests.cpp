// A generic character from a data file: a three-bone arm under "Character", clips "Idle" and "Walk"
// (dense rotation curves per bone, Walk also walking 2 units a second along z), a controller of
// Idle and a 1D blend tree on "Speed" over both clips, Idle to the blend tree when Speed > 0.1 over
// a quarter of Idle. Driven 120 frames at 1/60 through the evaluation entry points; every bone's
// rotation and the root motion of every frame are checked against values worked out here from the
// state machine's timing, the dense curves and the blending rules.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Animation/AnimatorTestDriver.h"
#include "Animation/AnimatorTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/HumanoidCurveTable.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Rendering/Renderer.h"
#include "Support/AnimationCoreTestSupport.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using animtest::FloatBindingOf;
using animtest::MakeGenericClip;
using animtest::TestClipCurves;
using animtest::TransformBindingOf;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kFrames = 31; // samples at 30 per second over one second, the last equal to the first
constexpr float kTwoPi = 6.28318530718f;
const char* const kBonePaths[3] = {"Shoulder", "Shoulder/Elbow", "Shoulder/Elbow/Wrist"};
const uint32_t kCharacterSpeed = BindingHash("Speed");

struct Quat
{
    double x, y, z, w;
};

// Bone b of a clip at sample k: a swing about z, x, y by bone.
Quat SampleRotation(bool walk, int b, int k)
{
    const double phase = kTwoPi * k / 30.0;
    const double angle = walk ? 0.6 * (b + 1) * std::sin(phase + 0.5 * b) : 0.2 * (b + 1) * std::sin(phase);
    const double s = std::sin(angle / 2), c = std::cos(angle / 2);
    return b == 0 ? Quat{0, 0, s, c} : (b == 1 ? Quat{s, 0, 0, c} : Quat{0, s, 0, c});
}

AnimationClip* MakeClip(bool walk)
{
    TestClipCurves c;
    for (const char* path : kBonePaths)
        c.bindings.push_back(TransformBindingOf(path, 2));
    c.denseCurveCount = walk ? 15 : 12;
    if (walk)
        for (const char* motion : {"MotionT.x", "MotionT.y", "MotionT.z"})
            c.bindings.push_back(FloatBindingOf("", ClassID_Animator, motion));
    for (int k = 0; k < kFrames; ++k)
    {
        for (int b = 0; b < 3; ++b)
        {
            const Quat q = SampleRotation(walk, b, k);
            c.denseSamples.insert(c.denseSamples.end(), {float(q.x), float(q.y), float(q.z), float(q.w)});
        }
        if (walk)
            c.denseSamples.insert(c.denseSamples.end(), {0.0f, 0.0f, 2.0f * float(k) / 30.0f});
    }
    AnimationClip* clip = MakeGenericClip(walk ? "Walk" : "Idle", c);
    if (walk)
    {
        // The motion curves are the root motion of the clip.
        ClipMuscleConstant& muscle = *clip->GetMuscleClip();
        for (int i = 0; i < 3; ++i)
            muscle.m_IndexArray[i] = 12 + i;
        ComputeClipMotionStartStop(muscle);
    }
    return clip;
}

// A dense curve of the clip at normalized time t (looping), as linear interpolation of its samples.
Quat Evaluate(bool walk, int b, float t)
{
    float whole = 0.0f;
    const float u = std::modf(t, &whole);
    const float x = 30.0f * u;
    const float f = std::trunc(x);
    const int f0 = std::max(0, std::min(int(f), kFrames - 1)), f1 = std::max(0, std::min(int(f) + 1, kFrames - 1));
    const double a = x - f;
    const Quat q0 = SampleRotation(walk, b, f0), q1 = SampleRotation(walk, b, f1);
    auto lerp = [&](double p, double q) { return float(float(p) + (float(q) - float(p)) * a); };
    return Quat{lerp(q0.x, q1.x), lerp(q0.y, q1.y), lerp(q0.z, q1.z), lerp(q0.w, q1.w)};
}

struct Leaf
{
    bool walk;
    float time;
    float weight;
};

// The weighted sum with the sign of each term taken against the running sum, normalised.
Quat Blend(const std::vector<Leaf>& leaves, int b)
{
    Quat a{0, 0, 0, 0};
    for (const Leaf& leaf : leaves)
    {
        const Quat q = Evaluate(leaf.walk, b, leaf.time);
        const double sign = (a.x * q.x + a.y * q.y + a.z * q.z + a.w * q.w) < 0 ? -1.0 : 1.0;
        a = Quat{a.x + sign * leaf.weight * q.x, a.y + sign * leaf.weight * q.y, a.z + sign * leaf.weight * q.z,
                 a.w + sign * leaf.weight * q.w};
    }
    const double n = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w);
    return Quat{a.x / n, a.y / n, a.z / n, a.w / n};
}

// The character's game object with its chain Shoulder/Elbow/Wrist, whose transforms go to bones.
GameObject* NewCharacter(const char* name, std::vector<Transform*>& bones)
{
    GameObject* character = NewGameObject(name);
    Transform* parent = GetTransform(*character);
    for (const char* boneName : {"Shoulder", "Elbow", "Wrist"})
    {
        GameObject* bone = NewGameObject(boneName);
        GetTransform(*bone)->SetParent(parent);
        bones.push_back(GetTransform(*bone));
        parent = bones.back();
    }
    return character;
}

class AnimatorCharacterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsHumanoidCurveTableBuilt());
        // The clips go through a data file and come back through the asset file manager.
        AnimationClip* idle = MakeClip(false);
        AnimationClip* walk = MakeClip(true);
        SerializedFileWriter writer{SerializedFileWriterOptions()};
        ASSERT_TRUE(writer.AddObject(1, ClassID_AnimationClip, *idle));
        ASSERT_TRUE(writer.AddObject(2, ClassID_AnimationClip, *walk));
        path = data.Path("character.assets");
        ASSERT_TRUE(writer.WriteToFile(path));
        DeleteObjectInternal(idle);
        DeleteObjectInternal(walk);
        loadedIdle = ReadBack<AnimationClip>(data, path, 1);
        loadedWalk = ReadBack<AnimationClip>(data, path, 2);
        ASSERT_NE(nullptr, loadedIdle);
        ASSERT_NE(nullptr, loadedWalk);
        ASSERT_NE(nullptr, loadedWalk->GetMuscleClip());

        character = NewCharacter("Character", bones);

        // Generic avatar: the four transforms, the character itself the root-motion bone.
        skeleton = CreateSkeleton(4, 0, heap);
        const char* paths[4] = {"", kBonePaths[0], kBonePaths[1], kBonePaths[2]};
        for (int i = 0; i < 4; ++i)
        {
            skeleton->m_ID[i] = BindingHash(paths[i]);
            skeleton->m_Node[i].m_ParentId = i - 1;
        }
        pose = CreateSkeletonPose(*skeleton, heap);
        for (uint32_t i = 0; i < 4; ++i)
            pose->m_X[i] = XformIdentity();
        avatar = CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, 0, XformIdentity(), heap);
        avatar->m_SkeletonNameIDCount = 4; // without the hierarchy, transforms are found by these path hashes
        avatar->m_SkeletonNameIDArray = skeleton->m_ID.Get();

        controller = std::make_unique<animtest::TestController>(
            std::vector<uint32_t>{kCharacterSpeed}, std::vector<float>{0.0f},
            std::vector<animtest::TestStateSpec>{animtest::SingleClipState(0), {{0, 1}, kCharacterSpeed, {0.0f, 1.0f}}},
            std::vector<animtest::TestTransitionSpec>{{0, 1, kCharacterSpeed, 0.1f, 0.25f}});
    }
    void Run(bool hierarchy);
    void TearDown() override
    {
        driver.reset();
        controller.reset();
        DestroyAvatarConstant(avatar, heap);
        DestroySkeletonPose(pose, heap);
        DestroySkeleton(skeleton, heap);
        DeleteGameObjectTree(character);
        DeleteLoadedObjects(data, path);
    }

    ScopedDataFiles data;
    std::string path;
    AnimationClip* loadedIdle = nullptr;
    AnimationClip* loadedWalk = nullptr;
    GameObject* character = nullptr;
    std::vector<Transform*> bones;
    AnimationHeapAllocator heap{kMemAnimation};
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;
    AvatarConstant* avatar = nullptr;
    std::unique_ptr<animtest::TestController> controller;
    std::unique_ptr<animtest::TestAnimatorDriver> driver;
};

// With the transform hierarchy every bone is written; without it (optimized) only the exposed
// Shoulder, placed by the global pose whose root is the avatar X, which the root motion moves.
void AnimatorCharacterTest::Run(bool hierarchy)
{
    // Slots: Idle's clip, then the blend tree's two leaves.
    const std::vector<int32_t> clipIDs = {loadedIdle->GetInstanceID(), loadedIdle->GetInstanceID(), loadedWalk->GetInstanceID()};
    driver = std::make_unique<animtest::TestAnimatorDriver>(*GetTransform(*character), *avatar, *controller->controller,
                                                            clipIDs, hierarchy);
    ASSERT_EQ(3u, driver->Bindings().m_Values->m_Count); // three bone rotations; the motion curves drive no value
    const float speedAfter = 0.6f;

    // The state machine's timing: the source state advances by dt; a transition taken at frame k
    // starts its destination at 0 and advances by dt / (0.25 x 1 s) from the next frame on.
    float idleTime = 0.0f, blendTime = 0.0f, transition = 0.0f;
    bool inTransition = false, arrived = false;
    float travelled = 0.0f;
    for (int frame = 1; frame <= 120; ++frame)
    {
        SCOPED_TRACE(frame);
        const float speed = frame > 30 ? speedAfter : 0.0f;
        driver->Parameters().m_FloatValues[0] = speed;
        driver->Update(kDt);

        std::vector<Leaf> leaves;
        float walkWeight = 0.0f;
        if (arrived)
        {
            blendTime = blendTime + kDt;
            walkWeight = speedAfter;
            leaves = {{false, blendTime, 1.0f - speedAfter}, {true, blendTime, speedAfter}};
        }
        else
        {
            idleTime = idleTime + kDt;
            if (!inTransition && speed > 0.1f)
            {
                inTransition = true;
                blendTime = 0.0f;
            }
            else if (inTransition)
            {
                transition += kDt / (0.25f * 1.0f);
                blendTime = blendTime + kDt;
            }
            const float b = std::min(std::max(transition, 0.0f), 1.0f);
            if (inTransition && transition >= 1.0f)
            {
                arrived = true;
                walkWeight = speedAfter;
                leaves = {{false, blendTime, 1.0f - speedAfter}, {true, blendTime, speedAfter}};
            }
            else
            {
                leaves = {{false, idleTime, 1.0f - b}};
                if (inTransition)
                {
                    leaves.push_back({false, blendTime, b * (1.0f - speedAfter)});
                    leaves.push_back({true, blendTime, b * speedAfter});
                    walkWeight = b * speedAfter;
                }
            }
        }
        for (int b = 0; b < (hierarchy ? 3 : 1); ++b)
        {
            const Quat e = Blend(leaves, b);
            const Quaternionf q = hierarchy ? bones[b]->GetLocalRotation() : bones[b]->GetRotation();
            EXPECT_TRUE(AnimTestSameRotation(float4(q.x, q.y, q.z, q.w), float4(float(e.x), float(e.y), float(e.z), float(e.w)), 2e-5f))
                << "bone " << b;
        }
        // Walk covers 2 units a second of clip time; Idle has no root motion.
        const xform& dx = driver->set.m_Output->m_Motion->m_DX;
        const float expectedZ = walkWeight * 2.0f * kDt;
        EXPECT_NEAR(expectedZ, dx.t.z(), 1e-5f);
        EXPECT_NEAR(0.0f, dx.t.x(), 1e-6f);
        EXPECT_NEAR(0.0f, dx.t.y(), 1e-6f);
        travelled += expectedZ;
        if (!hierarchy)
        {
            EXPECT_NEAR(travelled, bones[0]->GetPosition().z, 1e-4f);
        }
    }
    EXPECT_TRUE(arrived);
    EXPECT_GT(travelled, 1.5f); // 0.6 of a 2-unit walk over most of 1.5 s
    EXPECT_NEAR(travelled, driver->set.m_AvatarMemory->m_AvatarX.t.z(), 1e-4f);
}

TEST(AnimatorClipLoad, AClipOf65535CurvesOrMoreIsRefusedAtLoad)
{
    // 16-bit curve indices with 0xFFFF for none: 65,534 curves load, 65,535 do not.
    ScopedDataFiles data;
    SerializedFileWriter writer{SerializedFileWriterOptions()};
    std::vector<AnimationClip*> made;
    for (uint32_t count : {65534u, 65535u})
    {
        TestClipCurves c;
        c.constants.assign(count, 0.25f);
        made.push_back(MakeGenericClip(count == 65534u ? "fits" : "too many", c));
        ASSERT_NE(nullptr, made.back()->GetMuscleClip());
        ASSERT_TRUE(writer.AddObject(int32_t(made.size()), ClassID_AnimationClip, *made.back()));
    }
    const std::string path = data.Path("curves.assets");
    ASSERT_TRUE(writer.WriteToFile(path));
    for (AnimationClip* clip : made)
        DeleteObjectInternal(clip);
    LogCapture log(LogCapture::kQuietConsole);
    AnimationClip* fits = ReadBack<AnimationClip>(data, path, 1);
    AnimationClip* tooMany = ReadBack<AnimationClip>(data, path, 2);
    ASSERT_NE(nullptr, fits);
    ASSERT_NE(nullptr, tooMany);
    EXPECT_NE(nullptr, fits->GetMuscleClip());
    EXPECT_EQ(nullptr, tooMany->GetMuscleClip());
    EXPECT_EQ(1, log.Count("Animation clip 'too many': muscle clip dropped, it has 65,535 curves or more"));
    DeleteLoadedObjects(data, path);
}

TEST_F(AnimatorCharacterTest, HundredTwentyFramesOfIdleIntoTheBlendTree)
{
    Run(true);
}

TEST_F(AnimatorCharacterTest, WithoutTheHierarchyTheExposedBoneFollowsTheGlobalPose)
{
    Run(false);
}

// The same character played by an Animator component: the avatar, the controller and its clips come
// back from a data file, the Animator's own fields too; a twin hierarchy driven by the stand-in
// above must show the same pose each frame, and the root motion moves the Animator's transform.
class AnimatorComponentTest : public AnimatorCharacterTest
{
protected:
    void SetUp() override
    {
        AnimatorCharacterTest::SetUp();
        Avatar* avatarAsset = static_cast<Avatar*>(Object::Produce(ClassID_Avatar, 0, kMemBaseObject, kCreateObjectDefault));
        avatarAsset->SetName("Generic");
        avatarAsset->SetAsset(avatar, {{BindingHash(kBonePaths[0]), kBonePaths[0]}});
        AnimatorController* controllerAsset =
            static_cast<AnimatorController*>(Object::Produce(ClassID_AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
        controllerAsset->SetName("Locomotion");
        // The same controller as the stand-in's, built in the asset's own blocks (the writer fills in
        // absent records there).
        animtest::TestController blocks(
            std::vector<uint32_t>{kCharacterSpeed}, std::vector<float>{0.0f},
            std::vector<animtest::TestStateSpec>{animtest::SingleClipState(0), {{0, 1}, kCharacterSpeed, {0.0f, 1.0f}}},
            std::vector<animtest::TestTransitionSpec>{{0, 1, kCharacterSpeed, 0.1f, 0.25f}}, nullptr,
            &controllerAsset->GetAllocator());
        controllerAsset->AdoptConstant(blocks.controller, 0);
        controllerAsset->GetAnimationClipList() = {PPtr<AnimationClip>(loadedIdle), PPtr<AnimationClip>(loadedWalk)};
        Animator* stored = NewObject<Animator>();
        stored->Reset();
        stored->SetAvatar(avatarAsset);
        stored->SetRuntimeAnimatorController(controllerAsset);
        stored->SetCullingMode(1);
        stored->SetApplyRootMotion(false);
        stored->SetAnimatePhysics(true);
        for (bool bigEndian : {false, true})
        {
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            SerializedFileWriter writer(options);
            writer.MapReference(avatarAsset->GetInstanceID(), 0, 1);
            writer.MapReference(controllerAsset->GetInstanceID(), 0, 2);
            writer.MapReference(loadedIdle->GetInstanceID(), 0, 4);
            writer.MapReference(loadedWalk->GetInstanceID(), 0, 5);
            ASSERT_TRUE(writer.AddObject(4, ClassID_AnimationClip, *loadedIdle));
            ASSERT_TRUE(writer.AddObject(5, ClassID_AnimationClip, *loadedWalk));
            ASSERT_TRUE(writer.AddObject(1, ClassID_Avatar, *avatarAsset));
            ASSERT_TRUE(writer.AddObject(2, ClassID_AnimatorController, *controllerAsset));
            ASSERT_TRUE(writer.AddObject(3, ClassID_Animator, *stored));
            assetPaths.push_back(data.Path(bigEndian ? "animator-be.assets" : "animator.assets"));
            ASSERT_TRUE(writer.WriteToFile(assetPaths.back()));
        }
        DeleteObjectInternal(stored);
        DeleteObjectInternal(controllerAsset);
        DeleteObjectInternal(avatarAsset);
        loadedAvatar = ReadBack<Avatar>(data, assetPaths[0], 1);
        loadedController = ReadBack<AnimatorController>(data, assetPaths[0], 2);
        ASSERT_NE(nullptr, loadedAvatar);
        ASSERT_NE(nullptr, loadedController);
        ASSERT_NE(nullptr, loadedController->GetClipBindings());

        twin = NewCharacter("Twin", twinBones);
    }
    void TearDown() override
    {
        DeleteGameObjectTree(twin);
        for (const std::string& p : assetPaths)
            DeleteLoadedObjects(data, p);
        AnimatorCharacterTest::TearDown();
    }
    Animator* AddAnimator(GameObject& gameObject)
    {
        Animator* animator = NewObject<Animator>();
        animator->Reset();
        gameObject.AttachComponent(*animator);
        animator->SetAvatar(loadedAvatar);
        animator->SetRuntimeAnimatorController(loadedController);
        return animator;
    }

    std::vector<std::string> assetPaths;
    Avatar* loadedAvatar = nullptr;
    AnimatorController* loadedController = nullptr;
    GameObject* twin = nullptr;
    std::vector<Transform*> twinBones;
};

TEST_F(AnimatorComponentTest, TheStoredAnimatorKeepsItsReferencesAndFlagsInEveryReader)
{
    for (const std::string& p : assetPaths)
    {
        SCOPED_TRACE(p);
        Animator* stored = ReadBack<Animator>(data, p, 3);
        ASSERT_NE(nullptr, stored);
        EXPECT_EQ(ReadBack<Avatar>(data, p, 1), stored->GetAvatar());
        EXPECT_EQ(ReadBack<AnimatorController>(data, p, 2), stored->GetRuntimeAnimatorController());
        EXPECT_EQ(1, stored->GetCullingMode());
        EXPECT_FALSE(stored->GetApplyRootMotion());
        EXPECT_TRUE(stored->GetAnimatePhysics());
        EXPECT_TRUE(stored->GetHasTransformHierarchy());
        // Without a game object it is never prepared nor listed.
        EXPECT_FALSE(stored->IsInitialized());
        EXPECT_FALSE(stored->IsInManagerList());
    }
}

TEST_F(AnimatorComponentTest, AnAnimatorPlaysTheControllerLikeTheStandIn)
{
    const std::vector<int32_t> clipIDs = {loadedIdle->GetInstanceID(), loadedIdle->GetInstanceID(), loadedWalk->GetInstanceID()};
    driver = std::make_unique<animtest::TestAnimatorDriver>(*GetTransform(*character), const_cast<AvatarConstant&>(*loadedAvatar->GetAsset()),
                                                            *loadedController->GetAsset(), clipIDs, true);
    Animator* animator = AddAnimator(*twin);
    ASSERT_TRUE(animator->IsInitialized());
    EXPECT_TRUE(animator->IsInManagerList());
    EXPECT_EQ(1, animator->GetEvaluationSet().m_ValueBindings->controllerBindings->m_Values->m_Count > 0);
    for (int frame = 1; frame <= 120; ++frame)
    {
        SCOPED_TRACE(frame);
        const float speed = frame > 30 ? 0.6f : 0.0f;
        driver->Parameters().m_FloatValues[0] = speed;
        animator->GetControllerMemory()->m_Values->m_FloatValues[0] = speed;
        driver->Update(kDt);
        animator->Update(kDt);
        for (int b = 0; b < 3; ++b)
        {
            const Quaternionf e = bones[b]->GetLocalRotation();
            const Quaternionf q = twinBones[b]->GetLocalRotation();
            EXPECT_TRUE(AnimTestSameRotation(float4(q.x, q.y, q.z, q.w), float4(e.x, e.y, e.z, e.w), 1e-6f)) << "bone " << b;
        }
        // Root motion moved the Animator's own transform to where the stand-in's avatar X went.
        EXPECT_NEAR(driver->set.m_AvatarMemory->m_AvatarX.t.z(), GetTransform(*twin)->GetPosition().z, 1e-4f);
        EXPECT_NEAR(driver->set.m_Output->m_Motion->m_DX.t.z(), animator->GetDeltaPosition().z, 1e-6f);
    }
    EXPECT_GT(GetTransform(*twin)->GetPosition().z, 1.5f);
}

TEST_F(AnimatorComponentTest, ManagerListsFollowControllerEnabledStateAndAnimatePhysics)
{
    AnimatorManager* manager = GetAnimatorManagerPtr();
    ASSERT_NE(nullptr, manager);
    Animator* animator = NewObject<Animator>();
    animator->Reset();
    twin->AttachComponent(*animator);
    // No controller: never listed.
    EXPECT_FALSE(animator->IsInManagerList());
    animator->SetRuntimeAnimatorController(loadedController);
    EXPECT_TRUE(animator->IsInManagerList());
    EXPECT_EQ(1u, manager->GetNormalList().size());
    animator->SetAnimatePhysics(true);
    EXPECT_TRUE(animator->IsInManagerList());
    EXPECT_EQ(0u, manager->GetNormalList().size());
    ASSERT_EQ(1u, manager->GetPhysicsList().size());
    EXPECT_EQ(animator, manager->GetPhysicsList()[0]);
    animator->SetEnabled(false);
    EXPECT_FALSE(animator->IsInManagerList());
    animator->SetEnabled(true);
    EXPECT_TRUE(animator->IsInManagerList());
    animator->SetRuntimeAnimatorController(nullptr);
    EXPECT_FALSE(animator->IsInManagerList());
    EXPECT_TRUE(manager->GetPhysicsList().empty());
    // Setting the same controller twice rebuilds nothing the second time.
    animator->SetRuntimeAnimatorController(loadedController);
    const ControllerMemory* memory = animator->GetControllerMemory();
    ASSERT_NE(nullptr, memory);
    animator->SetRuntimeAnimatorController(loadedController);
    EXPECT_EQ(memory, animator->GetControllerMemory());
}

TEST_F(AnimatorComponentTest, ModifyNoticesClearTheSetAndTheNextUpdateRebuildsIt)
{
    Animator* animator = AddAnimator(*twin);
    ASSERT_TRUE(animator->IsInitialized());
    // A clip of the controller changed: the controller forwards it, the animator drops its set.
    AnimationClip* walk = CastInstanceIDToObject<AnimationClip>(loadedController->GetAnimationClips()[1].GetInstanceID());
    ASSERT_NE(nullptr, walk);
    walk->PostLoad(kPostLoadDefault);
    EXPECT_FALSE(animator->IsInitialized());
    animator->Update(kDt);
    EXPECT_TRUE(animator->IsInitialized());
    // The avatar replaced: the same.
    loadedAvatar->SetAsset(loadedAvatar->GetAsset(), loadedAvatar->GetTOS());
    EXPECT_FALSE(animator->IsInitialized());
    EXPECT_TRUE(animator->IsInitializedPrepared());
}

TEST_F(AnimatorComponentTest, CullingByRenderersWithoutOneLeavesThePoseButStillMovesTheRoot)
{
    Animator* animator = AddAnimator(*twin);
    animator->SetCullingMode(Animator::kCullBasedOnRenderers);
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_TRUE(animator->GetContainedRenderers().empty());
    const Quaternionf rest = twinBones[1]->GetLocalRotation();
    for (int frame = 1; frame <= 60; ++frame)
    {
        animator->GetControllerMemory()->m_Values->m_FloatValues[0] = 0.6f;
        animator->Update(kDt);
    }
    const Quaternionf after = twinBones[1]->GetLocalRotation();
    EXPECT_EQ(rest.x, after.x);
    EXPECT_EQ(rest.w, after.w);
    // The first pass ran: the state machine moved the character by its root motion.
    EXPECT_GT(GetTransform(*twin)->GetPosition().z, 0.2f);
    // Back to always animate: visible, and the next update writes the pose.
    animator->SetCullingMode(Animator::kCullAlwaysAnimate);
    EXPECT_TRUE(animator->IsVisible());
    animator->Update(kDt);
    EXPECT_NE(rest.x, twinBones[1]->GetLocalRotation().x);
}

TEST_F(AnimatorComponentTest, RootMotionContinuesFromWhereSomethingElseMovedTheTransform)
{
    Animator* animator = AddAnimator(*twin);
    animator->GetControllerMemory()->m_Values->m_FloatValues[0] = 0.6f;
    for (int frame = 1; frame <= 40; ++frame)
        animator->Update(kDt);
    const float z = GetTransform(*twin)->GetPosition().z;
    GetTransform(*twin)->SetPosition(Vector3f(5.0f, 0.0f, z));
    EXPECT_EQ(5.0f, animator->GetRootPosition().x);
    animator->Update(kDt);
    EXPECT_EQ(5.0f, GetTransform(*twin)->GetPosition().x);
    EXPECT_GT(GetTransform(*twin)->GetPosition().z, z);
    // Without applying root motion the transform stays, yet the root is read back from it.
    animator->SetApplyRootMotion(false);
    GetTransform(*twin)->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    animator->Update(kDt);
    EXPECT_EQ(3.0f, GetTransform(*twin)->GetPosition().z);
    EXPECT_EQ(2.0f, animator->GetRootPosition().y);
    EXPECT_NE(0.0f, animator->GetDeltaPosition().z);
}

TEST_F(AnimatorComponentTest, SamplingAClipWritesItsPoseAtThatTime)
{
    Animator* animator = AddAnimator(*twin);
    AnimationClip* idle = CastInstanceIDToObject<AnimationClip>(loadedController->GetAnimationClips()[0].GetInstanceID());
    ASSERT_NE(nullptr, idle);
    // Idle at 0.25 s on the stand-in: a state that played it for 0.25 s.
    const std::vector<int32_t> clipIDs = {idle->GetInstanceID(), idle->GetInstanceID(), idle->GetInstanceID()};
    driver = std::make_unique<animtest::TestAnimatorDriver>(*GetTransform(*character), const_cast<AvatarConstant&>(*loadedAvatar->GetAsset()),
                                                            *loadedController->GetAsset(), clipIDs, true);
    driver->Update(0.25f);
    SampleAnimation(*twin, *idle, 0.25f, 0);
    for (int b = 0; b < 3; ++b)
    {
        const Quaternionf e = bones[b]->GetLocalRotation();
        const Quaternionf q = twinBones[b]->GetLocalRotation();
        EXPECT_TRUE(AnimTestSameRotation(float4(q.x, q.y, q.z, q.w), float4(e.x, e.y, e.z, e.w), 1e-5f)) << "bone " << b;
    }
    EXPECT_TRUE(animator->IsInitialized()); // the sampling used its own set
}

// The manager's passes on a time manager's clocks: a frame of zero delta skips them, while an
// explicit update of zero still evaluates; fixed steps each advance an animator that animates with
// physics; a rigidbody takes the root motion instead of the transform.
class AnimatorClockTest : public AnimatorComponentTest
{
protected:
    void SetUp() override
    {
        AnimatorComponentTest::SetUp();
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_SavedPhysics = GetManagerPtrFromContext(ManagerContext::kPhysicsManager);
        m_Time = NewObject<TimeManager>();
        m_Time->Reset();
        m_Time->PostLoad(kPostLoadDefault);
        m_Time->SetFixedDeltaTime(0.02f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Physics = NewObject<PhysicsManager>();
        m_Physics->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, m_Physics);
        m_Physics->PostLoad(kPostLoadDefault);
    }
    void TearDown() override
    {
        AnimatorComponentTest::TearDown();
        DeleteObjectInternal(m_Physics);
        DeleteObjectInternal(m_Time);
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, m_SavedPhysics);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
    }
    float StateTime(Animator& animator)
    {
        const ControllerMemory& memory = *animator.GetControllerMemory();
        const StateMachineMemory& machine = *memory.m_StateMachineMemory[0];
        return machine.m_StateMemoryArray[machine.m_CurrentStateIndex]->m_PreviousTime;
    }

    TimeManager* m_Time = nullptr;
    PhysicsManager* m_Physics = nullptr;
    Object* m_SavedTime = nullptr;
    Object* m_SavedPhysics = nullptr;
};

TEST_F(AnimatorClockTest, AZeroFrameDeltaSkipsTheManagerButAnExplicitUpdateOfZeroEvaluates)
{
    Animator* animator = AddAnimator(*twin);
    // Time scale 0: frames of zero length.
    m_Time->SetTimeScale(0.0f);
    m_Time->Update(); // the first frame after a reset keeps the earlier delta
    m_Time->Update();
    ASSERT_EQ(0.0f, m_Time->GetFrameClock().delta);
    const Quaternionf bent(0.0f, 0.0f, 0.5f, 0.8660254f);
    twinBones[0]->SetLocalRotation(bent);
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    ASSERT_NE(nullptr, hooks.animatorFrameBegin);
    ASSERT_NE(nullptr, hooks.animatorFrameEnd);
    hooks.animatorFrameBegin();
    hooks.animatorFrameEnd();
    EXPECT_EQ(bent.z, twinBones[0]->GetLocalRotation().z);
    EXPECT_EQ(0.0f, StateTime(*animator));
    // Idle at time 0 holds the bone straight.
    animator->Update(0.0f);
    EXPECT_NEAR(0.0f, twinBones[0]->GetLocalRotation().z, 1e-6f);
    EXPECT_EQ(0.0f, StateTime(*animator));
}

TEST_F(AnimatorClockTest, EachFixedStepAdvancesAnAnimatorThatAnimatesWithPhysics)
{
    Animator* animator = AddAnimator(*twin);
    animator->SetAnimatePhysics(true);
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    for (int step = 1; step <= 3; ++step)
    {
        hooks.animatorFixedBegin();
        hooks.animatorFixedEnd();
        // Idle lasts one second: the normalized time moves by the fixed step.
        EXPECT_NEAR(0.02f * (float)step, StateTime(*animator), 1e-6f) << step;
        // The frame passes leave it alone.
        hooks.animatorFrameBegin();
        hooks.animatorFrameEnd();
    }
    const Quaternionf e = twinBones[1]->GetLocalRotation();
    EXPECT_NE(0.0f, e.x); // the second pass wrote the pose
}

TEST_F(AnimatorClockTest, ARigidbodyTakesTheRootMotionInsteadOfTheTransform)
{
    Rigidbody* body = static_cast<Rigidbody*>(AddComponent(*twin, ClassID_Rigidbody));
    ASSERT_NE(nullptr, body);
    body->SetIsKinematic(true);
    Animator* animator = AddAnimator(*twin);
    animator->GetControllerMemory()->m_Values->m_FloatValues[0] = 0.6f;
    float moved = 0.0f;
    for (int frame = 1; frame <= 60; ++frame)
    {
        animator->Update(kDt);
        moved += animator->GetDeltaPosition().z;
    }
    ASSERT_GT(moved, 0.3f);
    EXPECT_NEAR(moved, body->GetPosition().z, 1e-4f);
    // The animator left the transform to the body, and read it back each frame.
    EXPECT_EQ(0.0f, GetTransform(*twin)->GetPosition().z);
    EXPECT_EQ(0.0f, animator->GetRootPosition().z);
}

TEST_F(AnimatorClockTest, ARendererComingIntoViewShowsTheCurrentPoseInThatFrame)
{
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    m_Time->SetCaptureFrameRate(60);
    m_Time->Update();
    m_Time->Update();
    ASSERT_GT(m_Time->GetFrameClock().delta, 0.0f);
    Animator* animator = AddAnimator(*twin);
    animator->SetCullingMode(Animator::kCullBasedOnRenderers);
    EXPECT_FALSE(animator->IsVisible());
    // A renderer added to the animator's object is collected; not yet seen by a camera.
    Renderer* renderer = static_cast<Renderer*>(AddComponent(*twin, ClassID_MeshRenderer));
    ASSERT_NE(nullptr, renderer);
    ASSERT_EQ(1u, animator->GetContainedRenderers().size());
    EXPECT_FALSE(animator->IsVisible());
    animator->GetControllerMemory()->m_Values->m_FloatValues[0] = 0.6f;
    for (int frame = 1; frame <= 20; ++frame)
        animator->Update(kDt);
    const Quaternionf rest = twinBones[1]->GetLocalRotation();
    EXPECT_EQ(1.0f, rest.w); // nothing written while invisible
    renderer->RendererBecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    EXPECT_NE(rest.x, twinBones[1]->GetLocalRotation().x); // written at once
    renderer->RendererBecameInvisible();
    EXPECT_FALSE(animator->IsVisible());
    // The renderer going away leaves no callback behind.
    DestroyObjectHighLevel(renderer, true);
    EXPECT_TRUE(animator->GetContainedRenderers().empty());
    EXPECT_FALSE(animator->IsVisible());
    SetIsWorldPlaying(wasPlaying);
}

TEST_F(AnimatorClockTest, AControllerWithoutItsConstantLeavesTheAnimatorAtRest)
{
    // What a controller whose stored constant failed its checks keeps: no constant, no bindings.
    AnimatorController* broken =
        static_cast<AnimatorController*>(Object::Produce(ClassID_AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
    broken->SetName("broken");
    broken->PostLoad(kPostLoadDefault);
    Animator* animator = NewObject<Animator>();
    animator->Reset();
    twin->AttachComponent(*animator);
    animator->SetAvatar(loadedAvatar);
    animator->SetRuntimeAnimatorController(broken);
    EXPECT_TRUE(animator->IsInManagerList());
    EXPECT_FALSE(animator->IsInitialized());
    const Quaternionf bent(0.0f, 0.0f, 0.5f, 0.8660254f);
    twinBones[0]->SetLocalRotation(bent);
    for (int frame = 1; frame <= 5; ++frame)
        animator->Update(kDt);
    EXPECT_FALSE(animator->IsInitialized());
    EXPECT_EQ(bent.z, twinBones[0]->GetLocalRotation().z);
    EXPECT_EQ(0.0f, GetTransform(*twin)->GetPosition().z);
    // Only the avatar half was built.
    EXPECT_EQ(0u, animator->GetMemoryInfoString().find("Instance memory: "));
    animator->SetRuntimeAnimatorController(nullptr);
    DeleteObjectInternal(broken);
}
} // namespace
