// Legacy playback among the engine's other parts: blend-shape weights of a skinned mesh renderer,
// culling by what a camera's culling pass reports visible, and components that animate physics
// advancing once per fixed step of the player's frame loop (none, one or several in a frame).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Animation/AnimationTestSupport.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/Lighting/Scene.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Support/BatchPlayerLoopScope.h"
#include "Support/SkinnedArmScene.h"
#include "Support/TestMeshRenderers.h"
#include "Support/TimeManagerDriver.h"

namespace
{
using animtest::Key;
using animtest::SmoothStep;


// A playing world on an exact clock, and an Animation on "Door" whose clips the tests add.
class LegacySceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = NewObject<TimeManager>();
        m_Time->Reset();
        m_Time->PostLoad(kPostLoadDefault);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Frames = std::make_unique<TimeManagerDriver::ExactFrames>(*m_Time);
        TimeManagerDriver::FakeNow() = 0.0;
        m_Time->ResetTime();
        // The frame after a reset stands still, the next one takes the default step.
        m_Frames->FrameAt(0.0);
        m_Frames->FrameAt(0.02);
        m_Now = 0.02;
        m_Door = NewGameObject("Door");
        m_Animation = AddAnimation(*m_Door);
    }
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DeleteGameObjectTree(object);
        DeleteGameObjectTree(m_Door);
        for (Object* object : m_Loose)
            DeleteObjectInternal(object);
        m_Frames.reset();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        DeleteObjectInternal(m_Time);
        SetIsWorldPlaying(m_WasPlaying);
    }
    Animation* AddAnimation(GameObject& gameObject)
    {
        Animation* animation = NewObject<Animation>();
        animation->Reset();
        gameObject.AttachComponent(*animation);
        return animation;
    }
    // A looping clip driving x of the path's position by the smooth step from 0 to 1 over [0, 1].
    AnimationClip* PositionClip(Animation& animation, const char* name, const char* path = "")
    {
        AnimationClip* clip = animtest::NewClip(name);
        const AnimationCurve x = animtest::Curve({Key(0, 0), Key(1, 1)});
        clip->SetCurve(path, ClassID_Transform, nullptr, "m_LocalPosition.x", &x);
        clip->SetWrapMode(kWrapLoop);
        m_Loose.push_back(clip);
        animation.AddClip(*clip);
        return clip;
    }
    void Frame(double seconds)
    {
        m_Now += seconds;
        m_Frames->FrameAt(m_Now);
        GetPlayerLoopHooks().legacyAnimationUpdate();
    }
    static float X(GameObject& object) { return GetTransform(object)->GetLocalPosition().x; }

    bool m_WasPlaying = false;
    Object* m_SavedTime = nullptr;
    TimeManager* m_Time = nullptr;
    std::unique_ptr<TimeManagerDriver::ExactFrames> m_Frames;
    double m_Now = 0.0;
    GameObject* m_Door = nullptr;
    Animation* m_Animation = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Loose;
};

TEST_F(LegacySceneTest, BlendShapeCurvesDriveTheRenderersChannelByName)
{
    SkinnedArm arm = MakeSkinnedArm(MakeSkinnedArmMesh(true));
    m_Loose.push_back(arm.mesh);
    GetTransform(*arm.root)->SetParent(GetTransform(*m_Door));
    arm.renderer->SetBlendShapeWeight(0, 0.0f);

    void* target = nullptr;
    int32_t type = 0;
    EXPECT_TRUE(BindProperty(GetCurveBinder(), ClassID_SkinnedMeshRenderer, *arm.renderer, "blendShape.lift", target,
                             type));
    EXPECT_EQ(kBindBlendShape, type);
    // A channel the mesh lacks, and the prefix alone, name nothing; other attributes still bind by field.
    EXPECT_FALSE(BindProperty(GetCurveBinder(), ClassID_SkinnedMeshRenderer, *arm.renderer, "blendShape.drop", target,
                              type));
    EXPECT_FALSE(BindProperty(GetCurveBinder(), ClassID_SkinnedMeshRenderer, *arm.renderer, "blendShape.", target,
                              type));
    EXPECT_EQ(0, type);
    EXPECT_TRUE(BindProperty(GetCurveBinder(), ClassID_SkinnedMeshRenderer, *arm.renderer, "m_Enabled", target, type));
    EXPECT_EQ(kBindBool, type);

    AnimationClip* clip = animtest::NewClip("raise");
    m_Loose.push_back(clip);
    const AnimationCurve weight = animtest::Curve({Key(0, 0), Key(1, 100)});
    clip->SetCurve("Arm", ClassID_SkinnedMeshRenderer, nullptr, "blendShape.lift", &weight);
    clip->SetCurve("Arm", ClassID_SkinnedMeshRenderer, nullptr, "blendShape.drop", &weight);
    clip->SetWrapMode(kWrapClampForever);
    m_Animation->AddClip(*clip);
    m_Animation->Play("raise", 0);
    Frame(0.25);
    EXPECT_NEAR(100.0f * SmoothStep(0.25f), arm.renderer->GetBlendShapeWeight(0), 1e-3f);
    Frame(0.5);
    EXPECT_NEAR(100.0f * SmoothStep(0.75f), arm.renderer->GetBlendShapeWeight(0), 1e-3f);
    Frame(1.0);
    EXPECT_NEAR(100.0f, arm.renderer->GetBlendShapeWeight(0), 1e-3f);
    int32_t bound = 0;
    for (const BoundCurve& curve : m_Animation->GetBoundCurves())
        if (curve.targetType != 0)
        {
            ++bound;
            EXPECT_EQ(arm.renderer, curve.targetObject);
            EXPECT_EQ(kBindBlendShape, curve.targetType);
        }
    EXPECT_EQ(1, bound);
}

// A camera at the origin looking down -z; renderers in front of it at z = -5 are seen, those behind
// it are not. Each frame runs the frame loop's visibility steps around the camera's culling pass.
class LegacyCullingTest : public LegacySceneTest
{
protected:
    void SetUp() override
    {
        LegacySceneTest::SetUp();
        ASSERT_NE(nullptr, GetScenePtr());
        m_CameraObject = NewGameObject("Camera");
        m_Objects.push_back(m_CameraObject);
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_CameraObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
        Matrix4x4f identity;
        m_Camera->SetWorldToCameraMatrix(identity.SetIdentity());
        m_Camera->SetAspect(1.0f);
        m_Camera->SetFar(100.0f);
        m_Mesh = NewObject<Mesh>();
        const Vector3f corners[] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0)};
        m_Mesh->SetVertices(corners, 3);
        const uint32_t triangle[] = {0, 1, 2};
        m_Mesh->SetIndices(triangle, 3, 0, kMeshTopologyTriangles);
        m_Mesh->RecalculateBounds();
        m_Loose.push_back(m_Mesh);
    }
    void TearDown() override
    {
        m_Camera->SetEnabled(false);
        LegacySceneTest::TearDown();
        Renderer::ProcessPendingSceneUpdates();
        GetScene().ApplyPendingRemovals();
        // No frame state for the next test.
        GetScene().NotifyInvisible();
        GetScene().NotifyInvisible();
    }
    // A mesh renderer on a new child of the door at z.
    MeshRenderer* AddRenderer(const char* name, float z)
    {
        GameObject* child = NewGameObject(name);
        GetTransform(*child)->SetParent(GetTransform(*m_Door));
        GetTransform(*child)->SetPosition(Vector3f(0, 0, z));
        MeshRenderer* renderer = AttachMeshRenderer(*child, m_Mesh);
        Renderer::ProcessPendingSceneUpdates();
        return renderer;
    }
    // One frame's visibility: what the camera sees becomes visible; what no camera saw for a whole
    // frame becomes invisible at the start of the next.
    void Look(bool cameraOn)
    {
        GetPlayerFrameSteps().beginFrameVisibility();
        if (cameraOn)
        {
            CullResults results;
            m_Camera->Cull(results);
            GetScene().ApplyPendingRemovals();
        }
        GetPlayerFrameSteps().sceneEndFrame();
    }
    double StateTime() { return m_Animation->GetState("swing")->GetTime(); }

    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    Mesh* m_Mesh = nullptr;
};

TEST_F(LegacyCullingTest, OffScreenStatesStopAndCatchUpWhenTheCameraSeesARendererAgain)
{
    MeshRenderer* front = AddRenderer("Front", -5.0f);
    AddRenderer("Behind", 5.0f);
    PositionClip(*m_Animation, "swing");
    m_Animation->SetCullingType(Animation::kBasedOnRenderers);
    m_Animation->Play("swing", 0);
    ASSERT_EQ(2u, m_Animation->GetRenderers().size());
    // Nothing has been seen yet.
    EXPECT_FALSE(m_Animation->IsVisible());
    EXPECT_FALSE(m_Animation->GetListNode().IsInList());
    Frame(0.1);
    EXPECT_EQ(0.0, StateTime());

    // The culling pass reports the front renderer: the component joins and updates at once.
    Look(true);
    EXPECT_TRUE(front->IsVisibleInScene());
    EXPECT_TRUE(m_Animation->IsVisible());
    EXPECT_TRUE(m_Animation->GetListNode().IsInList());
    EXPECT_NEAR(0.1, StateTime(), 1e-6);
    EXPECT_NEAR(SmoothStep(0.1f), X(*m_Door), 1e-4f);
    Frame(0.1);
    EXPECT_NEAR(0.2, StateTime(), 1e-6);

    // Two frames without the camera: invisible, out of the list, time stands.
    m_Camera->SetEnabled(false);
    Look(false);
    Look(false);
    EXPECT_FALSE(front->IsVisibleInScene());
    EXPECT_FALSE(m_Animation->IsVisible());
    EXPECT_FALSE(m_Animation->GetListNode().IsInList());
    const float culledX = X(*m_Door);
    Frame(0.3);
    Frame(0.1);
    EXPECT_NEAR(0.2, StateTime(), 1e-6);
    EXPECT_EQ(culledX, X(*m_Door));

    // Seen again: the 0.4 s that passed are applied in the one update on becoming visible.
    m_Camera->SetEnabled(true);
    Look(true);
    EXPECT_NEAR(0.6, StateTime(), 1e-6);
    EXPECT_NEAR(SmoothStep(0.6f), X(*m_Door), 1e-4f);
}

TEST_F(LegacyCullingTest, AHierarchyWhoseRenderersNoCameraSeesNeverAnimatesAndADestroyedRendererLeavesTheList)
{
    MeshRenderer* behind = AddRenderer("Behind", 5.0f);
    MeshRenderer* front = AddRenderer("Front", -5.0f);
    PositionClip(*m_Animation, "swing");
    m_Animation->SetCullingType(Animation::kBasedOnRenderers);
    m_Animation->Play("swing", 0);
    ASSERT_EQ(2u, m_Animation->GetRenderers().size());
    Look(true);
    ASSERT_TRUE(m_Animation->IsVisible());
    // The seen renderer goes: its destruction event takes it off the list, and with only the
    // unseen one left the component stops animating.
    DeleteGameObjectTree(front->GetGameObjectPtr());
    ASSERT_EQ(1u, m_Animation->GetRenderers().size());
    EXPECT_EQ(behind, m_Animation->GetRenderers()[0]);
    EXPECT_FALSE(m_Animation->IsVisible());
    EXPECT_FALSE(m_Animation->GetListNode().IsInList());
    for (int i = 0; i < 3; ++i)
    {
        Look(true);
        Frame(0.1);
    }
    EXPECT_FALSE(m_Animation->IsVisible());
    EXPECT_EQ(0.0, StateTime());
}

// The player's frame loop in batch mode on the fake clock, the fixed step 0.02 s.
class LegacyPlayerLoopTest : public LegacySceneTest
{
protected:
    void SetUp() override
    {
        LegacySceneTest::SetUp();
        m_Loop = std::make_unique<BatchPlayerLoopScope>();
        ASSERT_FLOAT_EQ(0.02f, m_Time->GetFixedDeltaTime());
    }
    void TearDown() override
    {
        m_Loop.reset();
        LegacySceneTest::TearDown();
    }
    // One batch-mode frame `seconds` after the previous one; the fixed steps it ran.
    int LoopFrame(double seconds)
    {
        m_Now += seconds;
        return m_Loop->Frame(seconds);
    }

    std::unique_ptr<BatchPlayerLoopScope> m_Loop;
};

TEST_F(LegacyPlayerLoopTest, AnimatePhysicsAdvancesOncePerFixedStepAndTheOthersOncePerFrame)
{
    PositionClip(*m_Animation, "swing");
    m_Animation->SetAnimatePhysics(true);
    GameObject* plain = NewGameObject("Plain");
    m_Objects.push_back(plain);
    Animation* perFrame = AddAnimation(*plain);
    PositionClip(*perFrame, "swing");
    // The fixed clock catches up with the frame clock first, so both start from one time.
    LoopFrame(0.02);
    const double start = m_Time->GetFrameClock().currentTime;
    ASSERT_NEAR(start, m_Time->GetFixedClock().currentTime, 1e-6);
    m_Animation->Play("swing", 0);
    perFrame->Play("swing", 0);
    AnimationManager* manager = GetAnimationManagerPtr();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(&m_Animation->GetListNode(), manager->GetPhysicsList().next);
    EXPECT_EQ(&perFrame->GetListNode(), manager->GetNormalList().next);

    // Frames that take none, one and three fixed steps (and one that takes two).
    const double frames[] = {0.01, 0.012, 0.06, 0.005, 0.04, 0.019};
    int steps = 0;
    bool seen[4] = {};
    for (double seconds : frames)
    {
        const float before = X(*m_Door);
        const int taken = LoopFrame(seconds);
        ASSERT_LE(taken, 3);
        seen[taken] = true;
        steps += taken;
        // The fixed-step component stands at the last fixed step's time, the other at the frame's.
        const double fixed = m_Time->GetFixedClock().currentTime - start;
        const double frame = m_Time->GetFrameClock().currentTime - start;
        EXPECT_NEAR(0.02 * steps, fixed, 1e-6);
        EXPECT_NEAR(fixed, m_Animation->GetState("swing")->GetTime(), 1e-5) << "after " << frame;
        EXPECT_NEAR(frame, perFrame->GetState("swing")->GetTime(), 1e-5) << "after " << frame;
        EXPECT_NEAR(SmoothStep((float)fixed), X(*m_Door), 1e-4f);
        EXPECT_NEAR(SmoothStep((float)frame), X(*plain), 1e-4f);
        if (taken == 0)
        {
            EXPECT_EQ(before, X(*m_Door));
        }
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[3]);
}
} // namespace
