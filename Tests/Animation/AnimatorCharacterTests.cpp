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
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/Core/HumanoidCurveTable.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/ModuleInterfaces.h"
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

// Sets the work from which the frame passes use the workers, for one test.
struct AnimatorWorkOnWorkersFromScope
{
    explicit AnimatorWorkOnWorkersFromScope(int64_t units) : saved(GetAnimatorWorkOnWorkersFrom())
    {
        SetAnimatorWorkOnWorkersFrom(units);
    }
    ~AnimatorWorkOnWorkersFromScope() { SetAnimatorWorkOnWorkersFrom(saved); }
    int64_t saved;
};

// The frame passes hand the animators to the workers in runs: each must end exactly where the same
// animator updated alone ends, while controllers are swapped, bound bones go away and characters are
// destroyed between the passes. The reference of each pair animates with physics, so the frame passes
// leave it to its own updates. (These characters are light: the passes would keep them on the calling
// thread, so the test hands any amount of work to the workers.)
TEST_F(AnimatorClockTest, AnimatorsRunOnTheWorkersEndWhereEachAloneEnds)
{
    const bool ownScheduler = GetJobScheduler() == nullptr;
    if (ownScheduler)
        CreateJobScheduler();
    AnimatorWorkOnWorkersFromScope onWorkers(0);
    const uint64_t groupsBefore = GetAnimatorGroupsOnWorkers();
    m_Time->SetCaptureFrameRate(60);
    m_Time->Update();
    m_Time->Update();
    const float dt = m_Time->GetFrameClock().delta;
    ASSERT_GT(dt, 0.0f);
    struct Pair
    {
        GameObject* objects[2] = {};
        std::vector<Transform*> bones[2];
        Animator* animators[2] = {};
    };
    constexpr int kPairs = 200;
    std::vector<Pair> pairs(kPairs);
    for (int i = 0; i < kPairs; ++i)
        for (int side = 0; side < 2; ++side)
        {
            Pair& pair = pairs[size_t(i)];
            pair.objects[side] = NewCharacter("Pair", pair.bones[side]);
            GetTransform(*pair.objects[side])->SetPosition(Vector3f(float(i), 0.0f, 0.0f));
            pair.animators[side] = AddAnimator(*pair.objects[side]);
            pair.animators[side]->SetAnimatePhysics(side == 1);
            ASSERT_TRUE(pair.animators[side]->IsInitialized());
        }
    ASSERT_EQ(size_t(kPairs), GetAnimatorManagerPtr()->GetNormalList().size());
    auto setSpeed = [](Animator& animator, float speed) {
        if (animator.IsInitializedPrepared())
            animator.GetControllerMemory()->m_Values->m_FloatValues[0] = speed;
    };
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    for (int frame = 1; frame <= 60; ++frame)
    {
        SCOPED_TRACE(frame);
        for (int i = 0; i < kPairs; ++i)
        {
            Pair& pair = pairs[size_t(i)];
            if (pair.objects[0] == nullptr)
                continue;
            for (int side = 0; side < 2; ++side)
            {
                Animator& animator = *pair.animators[side];
                if (frame == 10 && i % 7 == 0)
                {
                    // Controller swapped out and back: a new set, and a new place in the list.
                    animator.SetRuntimeAnimatorController(nullptr);
                    animator.SetRuntimeAnimatorController(loadedController);
                }
                if (frame == 20 && i % 5 == 0)
                {
                    // A bound bone goes away: the set is built again over what is left.
                    DestroyObjectHighLevel(pair.bones[side][2]->GetGameObjectPtr());
                    pair.bones[side].pop_back();
                }
                setSpeed(animator, (i % 3) * 0.3f + (frame > 30 ? 0.3f : 0.0f));
            }
            pair.animators[1]->Update(dt);
        }
        hooks.animatorFrameBegin();
        if (frame == 40)
            for (int i = 3; i < kPairs; i += 11)
            {
                // Destroyed between the passes: the second pass runs without it.
                DestroyObjectHighLevel(pairs[size_t(i)].objects[0]);
                DestroyObjectHighLevel(pairs[size_t(i)].objects[1]);
                pairs[size_t(i)].objects[0] = pairs[size_t(i)].objects[1] = nullptr;
            }
        hooks.animatorFrameEnd();
        for (int i = 0; i < kPairs; ++i)
        {
            const Pair& pair = pairs[size_t(i)];
            if (pair.objects[0] == nullptr)
                continue;
            ASSERT_EQ(pair.bones[1].size(), pair.bones[0].size());
            for (size_t b = 0; b < pair.bones[0].size(); ++b)
            {
                const Quaternionf q = pair.bones[0][b]->GetLocalRotation(), e = pair.bones[1][b]->GetLocalRotation();
                ASSERT_TRUE(q.x == e.x && q.y == e.y && q.z == e.z && q.w == e.w) << "pair " << i << " bone " << b;
            }
            const Vector3f p = GetTransform(*pair.objects[0])->GetPosition(), e = GetTransform(*pair.objects[1])->GetPosition();
            ASSERT_TRUE(p.x == e.x && p.y == e.y && p.z == e.z) << "pair " << i;
        }
    }
    // Root motion carried every walker forward.
    EXPECT_GT(GetTransform(*pairs[1].objects[0])->GetPosition().z, 0.2f);
    if (GetJobScheduler()->GetWorkerCount() > 0)
        EXPECT_LT(groupsBefore, GetAnimatorGroupsOnWorkers());
    for (Pair& pair : pairs)
        for (GameObject* object : pair.objects)
            if (object != nullptr)
                DestroyObjectHighLevel(object);
    if (ownScheduler)
        DestroyJobScheduler();
}

// A light frame stays on the calling thread and a heavy one goes to the workers, each ending where the
// same animator updated alone ends: the work is weighed by each set's animated values.
TEST_F(AnimatorClockTest, LightFramesStayOnTheCallingThreadAndHeavyOnesGoToTheWorkers)
{
    const bool ownScheduler = GetJobScheduler() == nullptr;
    if (ownScheduler)
        CreateJobScheduler();
    m_Time->SetCaptureFrameRate(60);
    m_Time->Update();
    m_Time->Update();
    const float dt = m_Time->GetFrameClock().delta;
    ASSERT_GT(dt, 0.0f);
    constexpr int kCharacters = 160; // two runs of the controller pass
    std::vector<GameObject*> objects[2];
    std::vector<std::vector<Transform*>> bones[2];
    std::vector<Animator*> animators[2];
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < kCharacters; ++i)
        {
            bones[side].emplace_back();
            objects[side].push_back(NewCharacter("Weighed", bones[side].back()));
            animators[side].push_back(AddAnimator(*objects[side].back()));
            animators[side].back()->SetAnimatePhysics(side == 1);
            ASSERT_TRUE(animators[side].back()->IsInitialized());
        }
    const int32_t units = animators[0][0]->GetWorkUnits();
    ASSERT_GT(units, 2);
    struct Case
    {
        const char* name;
        int64_t threshold;
        bool onWorkers;
    };
    const bool workers = GetJobScheduler()->GetWorkerCount() > 0;
    const Case cases[] = {
        {"the default: far above these characters", kAnimatorDefaultWorkOnWorkersFrom, false},
        {"just above their sum", int64_t(units) * kCharacters + 1, false},
        {"their sum", int64_t(units) * kCharacters, workers},
    };
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    int frame = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimatorWorkOnWorkersFromScope scope(c.threshold);
        const uint64_t groupsBefore = GetAnimatorGroupsOnWorkers();
        for (int f = 0; f < 10; ++f, ++frame)
        {
            for (int i = 0; i < kCharacters; ++i)
                for (int side = 0; side < 2; ++side)
                    animators[side][size_t(i)]->GetControllerMemory()->m_Values->m_FloatValues[0] = 0.3f * float(i % 3 + 1);
            for (int i = 0; i < kCharacters; ++i)
                animators[1][size_t(i)]->Update(dt);
            hooks.animatorFrameBegin();
            hooks.animatorFrameEnd();
        }
        EXPECT_EQ(c.onWorkers, GetAnimatorGroupsOnWorkers() != groupsBefore);
        for (int i = 0; i < kCharacters; ++i)
            for (size_t b = 0; b < bones[0][size_t(i)].size(); ++b)
            {
                const Quaternionf q = bones[0][size_t(i)][b]->GetLocalRotation(), e = bones[1][size_t(i)][b]->GetLocalRotation();
                ASSERT_TRUE(q.x == e.x && q.y == e.y && q.z == e.z && q.w == e.w) << "character " << i << " bone " << b;
            }
    }
    // The weight goes with the set: none without a controller, the same again with it back.
    animators[0][0]->SetRuntimeAnimatorController(nullptr);
    EXPECT_EQ(0, animators[0][0]->GetWorkUnits());
    animators[0][0]->SetRuntimeAnimatorController(loadedController);
    EXPECT_EQ(units, animators[0][0]->GetWorkUnits());
    for (int side = 0; side < 2; ++side)
        for (GameObject* object : objects[side])
            DestroyObjectHighLevel(object);
    if (ownScheduler)
        DestroyJobScheduler();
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
// Skinning without the hierarchy: the renderer's side of the animation interface on the component
// character, its matrices checked against SetTRS of the pose (rotation normalised here exactly)
// times bind poses worked out here.
class AnimatorSkinningTest : public AnimatorComponentTest
{
protected:
    static Matrix4x4f PoseMatrix(const xform& x)
    {
        const float n = std::sqrt(x.q.x() * x.q.x() + x.q.y() * x.q.y() + x.q.z() * x.q.z() + x.q.w() * x.q.w());
        Matrix4x4f m;
        m.SetTRS(Vector3f(x.t.x(), x.t.y(), x.t.z()), Quaternionf(x.q.x() / n, x.q.y() / n, x.q.z() / n, x.q.w() / n),
                 Vector3f(x.s.x(), x.s.y(), x.s.z()));
        return m;
    }
    static void ExpectNearMatrix(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(expected.m_Data[i], actual.m_Data[i], tolerance) << "element " << i;
    }
    Animator* AddOptimizedAnimator()
    {
        Animator* animator = AddAnimator(*twin);
        animator->SetHasTransformHierarchy(false);
        animator->Prepare();
        return animator;
    }
    std::vector<uint32_t> AvatarHashes() const
    {
        return {BindingHash(""), BindingHash(kBonePaths[0]), BindingHash(kBonePaths[1]), BindingHash(kBonePaths[2])};
    }
};

TEST_F(AnimatorSkinningTest, BindingMapsBoneHashesToNodesAndStopsAtTheFirstMiss)
{
    AnimationInterface* animation = GetAnimationInterface();
    ASSERT_NE(nullptr, animation);
    Animator* animator = AddAnimator(*twin);
    const std::vector<uint32_t> hashes = AvatarHashes();
    uint16_t nodes[5] = {7, 7, 7, 7, 7};
    {
        // An animator that keeps its hierarchy skins from its transforms: refused silently.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(animation->BindMeshBonesToSkeleton(*animator, hashes.data(), 4, nodes));
        EXPECT_EQ(0, log.Count());
    }
    animator->SetHasTransformHierarchy(false);
    EXPECT_TRUE(animation->BindMeshBonesToSkeleton(*animator, hashes.data(), 0, nodes));
    ASSERT_TRUE(animation->BindMeshBonesToSkeleton(*animator, hashes.data(), 4, nodes));
    for (uint16_t i = 0; i < 4; ++i)
        EXPECT_EQ(i, nodes[i]);

    const uint32_t withMiss[5] = {hashes[2], hashes[3], BindingHash("Shoulder/Hand"), hashes[1], hashes[0]};
    uint16_t partial[5] = {9, 9, 9, 9, 9};
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_FALSE(animation->BindMeshBonesToSkeleton(*animator, withMiss, 5, partial));
    EXPECT_EQ(2, partial[0]);
    EXPECT_EQ(3, partial[1]);
    EXPECT_EQ(0xFFFF, partial[2]);
    EXPECT_EQ(9, partial[3]);
    EXPECT_EQ(9, partial[4]);
    EXPECT_EQ(1, log.Count());
    EXPECT_EQ(1, log.Count("The input bones do not match the skeleton of the Avatar(Generic).\nPlease check if the Avatar is generated "
                           "in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer."));
    EXPECT_EQ(loadedAvatar->GetInstanceID(), log.InstanceIDOf("The input bones do not match"));

    animator->SetHasTransformHierarchy(true);
    LogCapture quiet(LogCapture::kQuietConsole);
    EXPECT_FALSE(animation->BindMeshBonesToSkeleton(*animator, hashes.data(), 4, nodes));
    EXPECT_EQ(0, quiet.Count());
}

TEST_F(AnimatorSkinningTest, BoneMatricesAreTheDefaultPoseAtTheTransformFirstAndTheEvaluatedPoseAfter)
{
    AnimationInterface* animation = GetAnimationInterface();
    ASSERT_NE(nullptr, animation);
    Transform& place = *GetTransform(*twin);
    place.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    place.SetRotation(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f));
    place.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    Animator* animator = AddOptimizedAnimator();
    const uint16_t nodes[4] = {3, 0, 2, 1};
    Matrix4x4f out[4];
    EXPECT_EQ(nullptr, animation->GetGlobalSkeletonPose(*animator));
    ASSERT_TRUE(animation->CalculateBoneMatrices(*animator, nodes, 4, out));
    // The default pose is identity below the root: every node sits on the transform.
    Matrix4x4f placed;
    placed.SetTRS(place.GetPosition(), place.GetRotation(), place.GetWorldScaleLossy());
    for (int b = 0; b < 4; ++b)
        ExpectNearMatrix(placed, out[b], 1e-5f);

    animator->GetControllerMemory()->m_Values->m_FloatValues[0] = 0.6f;
    for (int frame = 0; frame < 40; ++frame)
        animator->Update(kDt);
    const SkeletonPose* pose = static_cast<const SkeletonPose*>(animation->GetGlobalSkeletonPose(*animator));
    ASSERT_NE(nullptr, pose);
    ASSERT_EQ(4u, pose->m_Count);
    ASSERT_TRUE(animation->CalculateBoneMatrices(*animator, nodes, 4, out));
    for (int b = 0; b < 4; ++b)
        ExpectNearMatrix(PoseMatrix(pose->m_X[nodes[b]]), out[b], 1e-5f);
    EXPECT_TRUE(animation->CalculateBoneMatrices(*animator, nodes, 0, out));
}

TEST_F(AnimatorSkinningTest, TheJobOnWorkersGivesRootTimesPoseTimesBindPose)
{
    AnimationInterface* animation = GetAnimationInterface();
    ASSERT_NE(nullptr, animation);
    Animator* animator = AddOptimizedAnimator();
    animator->GetControllerMemory()->m_Values->m_FloatValues[0] = 0.6f;
    const std::vector<uint32_t> hashes = AvatarHashes();
    uint16_t nodes[4] = {};
    ASSERT_TRUE(animation->BindMeshBonesToSkeleton(*animator, hashes.data(), 4, nodes));
    // Bind poses: the inverse of each bone's rest place (the bones one unit apart along x).
    Matrix4x4f bindPoses[4];
    for (int b = 0; b < 4; ++b)
        bindPoses[b].SetTranslate(Vector3f(-float(b), 0.0f, -0.5f * b));
    Matrix4x4f root;
    root.SetTRS(Vector3f(0.0f, -1.0f, 4.0f), Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f), Vector3f(1.0f, 1.0f, 1.0f));

    JobScheduler scheduler(4, JobScheduler::kGroupCount, -1);
    constexpr int kRenderers = 8;
    Matrix4x4f palettes[kRenderers][4];
    for (int frame = 1; frame <= 30; ++frame)
    {
        SCOPED_TRACE(frame);
        animator->Update(kDt);
        const SkeletonPose* pose = static_cast<const SkeletonPose*>(animation->GetGlobalSkeletonPose(*animator));
        ASSERT_NE(nullptr, pose);
        SkinMatrixJobData jobs[kRenderers];
        const JobGroupID group = scheduler.BeginGroup(kRenderers);
        ASSERT_GE(group, 0);
        int32_t results[kRenderers] = {};
        for (int r = 0; r < kRenderers; ++r)
        {
            jobs[r].skeletonPose = pose;
            jobs[r].skeletonIndices = nodes;
            jobs[r].rootMatrix = root;
            jobs[r].boneCount = 4;
            jobs[r].bindPoses = bindPoses;
            jobs[r].palette = palettes[r];
            results[r] = -1;
            ASSERT_TRUE(scheduler.SubmitJob(group, animation->GetSkinMatrixJob(), &jobs[r], &results[r]));
        }
        scheduler.WaitForGroup(group);
        for (int r = 0; r < kRenderers; ++r)
        {
            EXPECT_EQ(0, results[r]);
            for (int b = 0; b < 4; ++b)
            {
                Matrix4x4f world, expected;
                MultiplyMatrices4x4(root, PoseMatrix(pose->m_X[nodes[b]]), world);
                MultiplyMatrices4x4(world, bindPoses[b], expected);
                ExpectNearMatrix(expected, palettes[r][b], 2e-5f);
            }
        }
    }
}

TEST_F(AnimatorSkinningTest, AStaleBindReadsIdentityForNodesThePoseNoLongerHas)
{
    AnimationInterface* animation = GetAnimationInterface();
    ASSERT_NE(nullptr, animation);
    Animator* animator = AddOptimizedAnimator();
    const std::vector<uint32_t> hashes = AvatarHashes();
    uint16_t nodes[4] = {};
    ASSERT_TRUE(animation->BindMeshBonesToSkeleton(*animator, hashes.data(), 4, nodes));

    // The avatar changes to one of two nodes; the renderer still holds the four-node bind.
    Skeleton* small = CreateSkeleton(2, 0, heap);
    small->m_ID[0] = hashes[0];
    small->m_ID[1] = hashes[1];
    small->m_Node[0].m_ParentId = -1;
    small->m_Node[1].m_ParentId = 0;
    SkeletonPose* smallPose = CreateSkeletonPose(*small, heap);
    smallPose->m_X[0] = XformIdentity();
    smallPose->m_X[1] = xform(float4(0.0f, 1.0f, 0.0f, 0.0f), float4(0.0f, 0.0f, 0.0f, 1.0f), float4(1.0f, 1.0f, 1.0f, 1.0f));
    AvatarConstant* smallConstant = CreateAvatarConstant(small, smallPose, smallPose, nullptr, nullptr, 0, XformIdentity(), heap);
    Avatar* smaller = static_cast<Avatar*>(Object::Produce(ClassID_Avatar, 0, kMemBaseObject, kCreateObjectDefault));
    smaller->SetName("Small");
    smaller->SetAsset(smallConstant, {});
    animator->SetAvatar(smaller);
    animator->Update(kDt);
    const SkeletonPose* pose = static_cast<const SkeletonPose*>(animation->GetGlobalSkeletonPose(*animator));
    ASSERT_NE(nullptr, pose);
    ASSERT_EQ(2u, pose->m_Count);

    const uint16_t stale[6] = {nodes[0], nodes[1], nodes[2], nodes[3], 0xFFFE, 0xFFFF};
    Matrix4x4f bindPoses[6];
    for (int b = 0; b < 6; ++b)
        bindPoses[b].SetTranslate(Vector3f(0.0f, 0.0f, float(b)));
    Matrix4x4f root;
    root.SetTranslate(Vector3f(5.0f, 0.0f, 0.0f));
    Matrix4x4f palette[6];
    SkinMatrixJobData job;
    job.skeletonPose = pose;
    job.skeletonIndices = stale;
    job.rootMatrix = root;
    job.boneCount = 6;
    job.bindPoses = bindPoses;
    job.palette = palette;
    EXPECT_EQ(0, SkinMatrixJob(&job));
    Matrix4x4f direct[6];
    ASSERT_TRUE(animation->CalculateBoneMatrices(*animator, stale, 6, direct));
    for (int b = 0; b < 6; ++b)
    {
        SCOPED_TRACE(b);
        Matrix4x4f node;
        node.SetIdentity();
        if (stale[b] < 2)
            node = PoseMatrix(pose->m_X[stale[b]]);
        Matrix4x4f world, expected;
        MultiplyMatrices4x4(root, node, world);
        MultiplyMatrices4x4(world, bindPoses[b], expected);
        ExpectNearMatrix(expected, palette[b], 1e-5f);
        ExpectNearMatrix(node, direct[b], 1e-5f);
    }
    animator->SetAvatar(loadedAvatar);
    DeleteObjectInternal(smaller);
    DestroyAvatarConstant(smallConstant, heap);
    DestroySkeletonPose(smallPose, heap);
    DestroySkeleton(small, heap);
}

TEST_F(AnimatorSkinningTest, SkeletonsOf65535NodesOrMoreAreRefusedAndOneFewerBinds)
{
    AnimationInterface* animation = GetAnimationInterface();
    ASSERT_NE(nullptr, animation);
    for (uint32_t count : {65534u, 65535u, 70000u})
    {
        SCOPED_TRACE(count);
        // A flat skeleton: every node under the root, named by its number.
        Skeleton* big = CreateSkeleton(count, 0, heap);
        for (uint32_t i = 0; i < count; ++i)
        {
            big->m_ID[i] = BindingHash(i == 0 ? std::string() : "n" + std::to_string(i));
            big->m_Node[i].m_ParentId = i == 0 ? -1 : 0;
        }
        SkeletonPose* bigPose = CreateSkeletonPose(*big, heap);
        for (uint32_t i = 0; i < count; ++i)
            bigPose->m_X[i] = XformIdentity();
        AvatarConstant* bigConstant = CreateAvatarConstant(big, bigPose, bigPose, nullptr, nullptr, 0, XformIdentity(), heap);
        Avatar* bigAvatar = static_cast<Avatar*>(Object::Produce(ClassID_Avatar, 0, kMemBaseObject, kCreateObjectDefault));
        bigAvatar->SetName("Big");
        bigAvatar->SetAsset(bigConstant, {});
        Animator* animator = AddOptimizedAnimator();
        animator->SetAvatar(bigAvatar);
        const uint32_t hashes[2] = {BindingHash("n1"), BindingHash("n65533")};
        uint16_t nodes[2] = {};
        LogCapture log(LogCapture::kQuietConsole);
        if (count < 65535u)
        {
            EXPECT_TRUE(animation->BindMeshBonesToSkeleton(*animator, hashes, 2, nodes));
            EXPECT_EQ(1, nodes[0]);
            EXPECT_EQ(65533, nodes[1]);
            EXPECT_EQ(0, log.Count());
        }
        else
        {
            EXPECT_FALSE(animation->BindMeshBonesToSkeleton(*animator, hashes, 2, nodes));
            EXPECT_EQ(1, log.Count("The Avatar's skeleton has too many nodes for skinning without a transform hierarchy"));
            EXPECT_EQ(bigAvatar->GetInstanceID(), log.InstanceIDOf("too many nodes"));
        }
        DestroyObjectHighLevel(animator);
        DeleteObjectInternal(bigAvatar);
        DestroyAvatarConstant(bigConstant, heap);
        DestroySkeletonPose(bigPose, heap);
        DestroySkeleton(big, heap);
    }
}

TEST(AnimatorSkinMatrix, TheRotationIsNormalisedBeforeTheMatrixIsBuilt)
{
    struct Case
    {
        float scale; // of the unit quaternion
        float x, y, z, w;
    };
    const Case cases[] = {{1.0f, 0.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 0.0f, 0.70710678f, 0.70710678f},
                          {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {3.0f, 0.26726124f, 0.53452248f, 0.80178373f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        const xform x(float4(1.0f, -2.0f, 3.0f, 0.0f), float4(c.x * c.scale, c.y * c.scale, c.z * c.scale, c.w * c.scale),
                      float4(1.0f, 2.0f, 0.5f, 1.0f));
        Matrix4x4f expected, actual;
        expected.SetTRS(Vector3f(1.0f, -2.0f, 3.0f), Quaternionf(c.x, c.y, c.z, c.w), Vector3f(1.0f, 2.0f, 0.5f));
        XformToSkinMatrix(x, actual);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(expected.m_Data[i], actual.m_Data[i], 1e-5f) << "element " << i;
    }
}
} // namespace
