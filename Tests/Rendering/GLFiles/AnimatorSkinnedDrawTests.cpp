// The two-bone arm skinned without bone transforms: the renderer has no bones,
// its mesh names them by path hash, and an Animator that does not keep its
// transform hierarchy supplies the matrices from its avatar's pose through the
// animation interface. The avatar's default pose bends the elbow by 90 degrees
// (or leaves it straight), so the pixels are the bent arm's of the
// transform-skinned tests: with the 60-degree camera at the origin (x = 320
// + 83.14 X, y = 240 + 83.14 Y) the bent quad covers x 394.8-411.5, y
// 240-323.1, so (403, 300) is lit and (450, 240), where the straight arm would
// be, is dark.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Animation/AnimatorTestSupport.h"
#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/ControllerRecords.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Player/AnimationInterface.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Support/SkinnedArmScene.h"

namespace
{
constexpr int kArmWidth = 640, kArmHeight = 480;

std::vector<uint8_t> DrawArm(SkinnedMeshRenderer& renderer)
{
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.SetViewport(0, 0, kArmWidth, kArmHeight);
    Matrix4x4f projection, view, world;
    projection.SetPerspective(60.0f, (float)kArmWidth / kArmHeight, 0.3f, 1000.0f);
    view.SetScale(Vector3f(1, 1, -1));
    world.SetIdentity();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    const float white[4] = {1, 1, 1, 1};
    device.SetColor(white);
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    renderer.Render(0, bindings);
    std::vector<uint8_t> rgba((size_t)kArmWidth * kArmHeight * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kArmWidth, kArmHeight, rgba.data()));
    return rgba;
}

int ArmRed(const std::vector<uint8_t>& rgba, int x, int y)
{
    return rgba[((size_t)y * kArmWidth + x) * 4];
}

uint32_t ArmPathHash(const char* path)
{
    return BindingHash(path, std::strlen(path));
}
} // namespace

namespace
{
// The arm's avatar (the root, Upper at (0, 0, 5), Lower one unit along Upper's x, turned about z by
// the default pose's bend) and the arm's game object with its Animator and bone-less renderer.
struct AnimatorArm
{
    AnimationHeapAllocator heap{kMemAnimation};
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;
    AvatarConstant* constant = nullptr;
    Avatar* avatar = nullptr;
    Mesh* mesh = nullptr;
    GameObject* root = nullptr;
    Animator* animator = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;

    explicit AnimatorArm(bool bend)
    {
        const char* paths[3] = {"", "Upper", "Upper/Lower"};
        skeleton = CreateSkeleton(3, 0, heap);
        for (int i = 0; i < 3; ++i)
        {
            skeleton->m_ID[i] = ArmPathHash(paths[i]);
            skeleton->m_Node[i].m_ParentId = i - 1;
        }
        pose = CreateSkeletonPose(*skeleton, heap);
        const float h = bend ? std::sqrt(0.5f) : 0.0f, c = bend ? h : 1.0f;
        pose->m_X[0] = XformIdentity();
        pose->m_X[1] = xform(float4(0, 0, 5, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
        pose->m_X[2] = xform(float4(1, 0, 0, 0), float4(0, 0, h, c), float4(1, 1, 1, 1));
        constant = CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, 0, XformIdentity(), heap);
        avatar = static_cast<Avatar*>(Object::Produce(ClassID_Avatar, 0, kMemBaseObject, kCreateObjectDefault));
        avatar->SetName("Arm");
        avatar->SetAsset(constant, {});

        mesh = MakeSkinnedArmMesh(false);
        const uint32_t hashes[2] = {ArmPathHash("Upper"), ArmPathHash("Upper/Lower")};
        mesh->SetBoneNameHashes(hashes, 2);
        root = NewGameObject("Arm");
        animator = NewObject<Animator>();
        animator->Reset();
        root->AttachComponent(*animator);
        animator->SetHasTransformHierarchy(false);
        animator->SetAvatar(avatar);
        renderer = NewObject<SkinnedMeshRenderer>(kMemRenderer);
        root->AttachComponent(*renderer);
        renderer->SetMeshAndBones(mesh, dynamic_array<PPtr<Transform>>());
        renderer->SetMaterialCount(1);
        renderer->SetQuality(1);
        renderer->PostLoad(kPostLoadDefault);
        renderer->BecameVisible();
    }
    ~AnimatorArm()
    {
        DeleteGameObjectTree(root);
        DeleteObjectInternal(mesh);
        DeleteObjectInternal(avatar);
        DestroyAvatarConstant(constant, heap);
        DestroySkeletonPose(pose, heap);
        DestroySkeleton(skeleton, heap);
    }
};

void ExpectArmPixels(const std::vector<uint8_t>& screen, bool bent)
{
    EXPECT_EQ(ArmRed(screen, 403, 300), bent ? 255 : 0);
    EXPECT_EQ(ArmRed(screen, 450, 240), bent ? 0 : 255);
    EXPECT_EQ(ArmRed(screen, 360, 240), 255); // the upper quad
    EXPECT_EQ(ArmRed(screen, 320, 100), 0);
}
} // namespace

// Before any evaluation the renderer takes the default pose placed at the animator.
TEST(AnimatorSkinnedDraw, AnArmUnderAnAnimatorWithoutItsHierarchyDrawsTheAvatarPose)
{
    ASSERT_NE(nullptr, GetAnimationInterface());
    SetSkinningJobFunction(&DeformSkinnedMeshJob);
    ASSERT_GE(TestGLDevice().GetCurrentTargetWidth(), kArmWidth);
    for (bool bend : {false, true})
    {
        SCOPED_TRACE(bend ? "bent" : "straight");
        AnimatorArm arm(bend);
        EXPECT_EQ(nullptr, GetAnimationInterface()->GetGlobalSkeletonPose(*arm.animator));
        ExpectArmPixels(DrawArm(*arm.renderer), bend);
    }
}

// Once the controller has played a clip that bends the elbow, the renderer's matrices come from the
// evaluated pose through the skin-matrix job on the scheduler's workers.
TEST(AnimatorSkinnedDraw, TheEvaluatedPoseReachesTheRendererThroughTheJob)
{
    ASSERT_NE(nullptr, GetAnimationInterface());
    SetSkinningJobFunction(&DeformSkinnedMeshJob);
    AnimatorArm arm(false);
    animtest::TestClipCurves curves;
    curves.bindings.push_back(animtest::TransformBindingOf("Upper/Lower", 2));
    const float h = std::sqrt(0.5f);
    curves.constants = {0.0f, 0.0f, h, h};
    AnimationClip* clip = animtest::MakeGenericClip("Bend", curves);
    AnimatorController* controller =
        static_cast<AnimatorController*>(Object::Produce(ClassID_AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
    controller->SetName("Bend");
    animtest::TestController blocks(std::vector<uint32_t>{BindingHash("Unused", 6)}, std::vector<float>{0.0f},
                                    std::vector<animtest::TestStateSpec>{animtest::SingleClipState(0)},
                                    std::vector<animtest::TestTransitionSpec>{}, nullptr, &controller->GetAllocator());
    controller->AdoptConstant(blocks.controller, 0);
    controller->GetAnimationClipList() = {PPtr<AnimationClip>(clip)};
    arm.animator->SetRuntimeAnimatorController(controller);

    ExpectArmPixels(DrawArm(*arm.renderer), false);
    CreateJobScheduler();
    arm.animator->Update(1.0f / 60.0f);
    ASSERT_NE(nullptr, GetAnimationInterface()->GetGlobalSkeletonPose(*arm.animator));
    ExpectArmPixels(DrawArm(*arm.renderer), true);
    DestroyJobScheduler();
    arm.animator->SetRuntimeAnimatorController(nullptr);
    DeleteObjectInternal(controller);
    DeleteObjectInternal(clip);
}
