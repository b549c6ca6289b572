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

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Animation/Animator.h"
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

TEST(AnimatorSkinnedDraw, AnArmUnderAnAnimatorWithoutItsHierarchyDrawsTheAvatarPose)
{
    ASSERT_NE(nullptr, GetAnimationInterface());
    SetSkinningJobFunction(&DeformSkinnedMeshJob);
    ASSERT_GE(TestGLDevice().GetCurrentTargetWidth(), kArmWidth);

    for (bool bend : {false, true})
    {
        SCOPED_TRACE(bend ? "bent" : "straight");
        // Avatar: the root, Upper at (0, 0, 5) and Lower one unit along Upper's x,
        // turned 90 degrees about z.
        AnimationHeapAllocator heap(kMemAnimation);
        const char* paths[3] = {"", "Upper", "Upper/Lower"};
        Skeleton* skeleton = CreateSkeleton(3, 0, heap);
        for (int i = 0; i < 3; ++i)
        {
            skeleton->m_ID[i] = ArmPathHash(paths[i]);
            skeleton->m_Node[i].m_ParentId = i - 1;
        }
        SkeletonPose* pose = CreateSkeletonPose(*skeleton, heap);
        const float h = bend ? std::sqrt(0.5f) : 0.0f, c = bend ? h : 1.0f;
        pose->m_X[0] = XformIdentity();
        pose->m_X[1] = xform(float4(0, 0, 5, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
        pose->m_X[2] = xform(float4(1, 0, 0, 0), float4(0, 0, h, c), float4(1, 1, 1, 1));
        AvatarConstant* constant = CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, 0, XformIdentity(), heap);
        Avatar* avatar = static_cast<Avatar*>(Object::Produce(ClassID_Avatar, 0, kMemBaseObject, kCreateObjectDefault));
        avatar->SetName("Arm");
        avatar->SetAsset(constant, {});

        Mesh* mesh = MakeSkinnedArmMesh(false);
        const uint32_t hashes[2] = {ArmPathHash("Upper"), ArmPathHash("Upper/Lower")};
        mesh->SetBoneNameHashes(hashes, 2);
        GameObject* root = NewGameObject("Arm");
        Animator* animator = NewObject<Animator>();
        animator->Reset();
        root->AttachComponent(*animator);
        animator->SetHasTransformHierarchy(false);
        animator->SetAvatar(avatar);
        SkinnedMeshRenderer* renderer = NewObject<SkinnedMeshRenderer>(kMemRenderer);
        root->AttachComponent(*renderer);
        renderer->SetMeshAndBones(mesh, dynamic_array<PPtr<Transform>>());
        renderer->SetMaterialCount(1);
        renderer->SetQuality(1);
        renderer->PostLoad(kPostLoadDefault);
        renderer->BecameVisible();

        const std::vector<uint8_t> screen = DrawArm(*renderer);
        EXPECT_EQ(ArmRed(screen, 403, 300), bend ? 255 : 0);
        EXPECT_EQ(ArmRed(screen, 450, 240), bend ? 0 : 255);
        EXPECT_EQ(ArmRed(screen, 360, 240), 255); // the upper quad
        EXPECT_EQ(ArmRed(screen, 320, 100), 0);

        DeleteGameObjectTree(root);
        DeleteObjectInternal(mesh);
        DeleteObjectInternal(avatar);
        DestroyAvatarConstant(constant, heap);
        DestroySkeletonPose(pose, heap);
        DestroySkeleton(skeleton, heap);
    }
}
