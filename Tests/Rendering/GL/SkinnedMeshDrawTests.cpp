// Skinned meshes drawn on the OpenGL device (llvmpipe): the two-bone arm (two quads 1 x 0.2 at
// z = 5, the second bent 90 degrees at the elbow (1, 0, 5)) before a 60-degree camera at the origin.
// Focal length 240 / tan(30 degrees) = 415.7 pixels: x = 320 + 83.14 X, y = 240 + 83.14 Y. The
// bent quad covers x 394.8-411.5, y 240-323.1, so (403, 300) is lit; unbent it covered
// x 403.1-486.3, y 231.7-248.3, where (450, 240) must now be dark.
#include <gtest/gtest.h>

#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Meshes/Skinning.h"
#include "Support/SkinnedArmScene.h"

namespace
{
constexpr int kSkinnedWidth = 640, kSkinnedHeight = 480;

void SetUpSkinnedCamera()
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.SetViewport(0, 0, kSkinnedWidth, kSkinnedHeight);
    Matrix4x4f projection, view, world;
    projection.SetPerspective(60.0f, (float)kSkinnedWidth / kSkinnedHeight, 0.3f, 1000.0f);
    view.SetScale(Vector3f(1, 1, -1));
    world.SetIdentity();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    const float white[4] = {1, 1, 1, 1};
    device.SetColor(white);
}

std::vector<uint8_t> SkinnedScreen()
{
    std::vector<uint8_t> rgba((size_t)kSkinnedWidth * kSkinnedHeight * 4);
    EXPECT_TRUE(TestGLDevice().CaptureScreenshot(0, 0, kSkinnedWidth, kSkinnedHeight, rgba.data()));
    return rgba;
}

int Red(const std::vector<uint8_t>& rgba, int x, int y)
{
    return rgba[((size_t)y * kSkinnedWidth + x) * 4];
}

VertexChannelBindings PositionBindings()
{
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    return bindings;
}

class SkinnedMeshDrawTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!Object::IsClassRegistered(ClassID_SkinnedMeshRenderer))
            SkinnedMeshRenderer::RegisterClass();
        Object::BuildClassBitSets();
        SetSkinningJobFunction(&DeformSkinnedMeshJob);
    }
    void SetUp() override
    {
        GfxDeviceGL& device = TestGLDevice();
        ASSERT_GE(device.GetCurrentTargetWidth(), kSkinnedWidth);
        ASSERT_GE(device.GetCurrentTargetHeight(), kSkinnedHeight);
    }
};
} // namespace

TEST_F(SkinnedMeshDrawTest, BentArmCoversTheComputedPixels)
{
    for (bool blendShape : {false, true})
    {
        SCOPED_TRACE(blendShape ? "blend shape first" : "bones only");
        SkinnedArm arm = MakeSkinnedArm(MakeSkinnedArmMesh(blendShape));
        const VertexChannelBindings bindings = PositionBindings();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
        SetUpSkinnedCamera();
        arm.renderer->Render(0, bindings);
        std::vector<uint8_t> straight = SkinnedScreen();
        EXPECT_EQ(Red(straight, 450, 240), 255);
        EXPECT_EQ(Red(straight, 403, 300), 0);
        EXPECT_EQ(Red(straight, 360, 240), 255);

        arm.Bend(90.0f);
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
        SetUpSkinnedCamera();
        arm.renderer->Render(0, bindings);
        std::vector<uint8_t> bent = SkinnedScreen();
        EXPECT_EQ(Red(bent, 403, 300), 255);
        EXPECT_EQ(Red(bent, 450, 240), 0);
        EXPECT_EQ(Red(bent, 360, 240), 255); // the upper quad stays
        arm.Destroy();
    }
}

// Two bones per vertex: the lower quad's vertices carry their whole weight in the third slot (the
// first two weigh 0), which the two-bone form takes as all of the first bone (bone 1 here), so the
// bent quad is drawn where one bone per vertex draws it.
TEST_F(SkinnedMeshDrawTest, TwoBoneFormOfAVertexWithoutFirstTwoWeightsTakesItsFirstBone)
{
    Mesh* mesh = MakeSkinnedArmMesh(false);
    BoneInfluence influences[8] = {};
    for (int v = 0; v < 8; ++v)
    {
        if (v < 4)
        {
            influences[v].weight[0] = 1.0f;
            continue;
        }
        influences[v].boneIndex[0] = 1;
        influences[v].weight[2] = 1.0f;
        influences[v].boneIndex[2] = 0;
    }
    ASSERT_TRUE(mesh->SetBoneWeights(influences, 8));
    SkinnedArm arm = MakeSkinnedArm(mesh);
    arm.renderer->SetQuality(2);
    arm.Bend(90.0f);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
    SetUpSkinnedCamera();
    arm.renderer->Render(0, PositionBindings());
    const std::vector<uint8_t> bent = SkinnedScreen();
    EXPECT_EQ(Red(bent, 403, 300), 255);
    EXPECT_EQ(Red(bent, 450, 240), 0);
    EXPECT_EQ(Red(bent, 360, 240), 255);
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two[4].weight[0], 1.0f);
    EXPECT_EQ(two[4].weight[1], 0.0f);
    arm.Destroy();
}

// A hundred arms skinned on the job scheduler's workers draw the same pixels as when skinned on
// the calling thread.
TEST_F(SkinnedMeshDrawTest, HundredRenderersOnTheWorkersDrawAsOneThread)
{
    constexpr int kCount = 100;
    std::vector<uint8_t> screens[2];
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 1)
            CreateJobScheduler();
        std::vector<SkinnedArm> arms;
        for (int i = 0; i < kCount; ++i)
        {
            arms.push_back(MakeSkinnedArm(MakeSkinnedArmMesh(i % 4 == 0)));
            arms.back().Bend((float)i * 1.8f);
        }
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
        SetUpSkinnedCamera();
        const VertexChannelBindings bindings = PositionBindings();
        for (SkinnedArm& arm : arms)
            arm.renderer->Render(0, bindings);
        screens[pass] = SkinnedScreen();
        for (SkinnedArm& arm : arms)
            arm.Destroy();
        if (pass == 1)
            DestroyJobScheduler();
    }
    EXPECT_EQ(Red(screens[0], 403, 300), 255);
    EXPECT_TRUE(screens[0] == screens[1]);
}

// The OpenGL device skins nothing on the GPU: no skinning object, every call refused, and a skinned
// renderer on it has no device skin (so all its skinning runs on the CPU).
TEST_F(SkinnedMeshDrawTest, TheOpenGLDeviceHasNoDeviceSkin)
{
    GfxDeviceGL& device = TestGLDevice();
    EXPECT_EQ(device.CreateGpuSkinningData(), nullptr);
    GpuSkinningData data;
    Matrix4x4f bone;
    bone.SetIdentity();
    EXPECT_FALSE(device.RunGpuSkinning(&data, true));
    EXPECT_FALSE(device.UpdateGpuSkinSource(&data, nullptr, nullptr, true));
    EXPECT_FALSE(device.UpdateGpuSkinBones(&data, 1, &bone));
    SkinnedArm arm = MakeSkinnedArm(MakeSkinnedArmMesh(false));
    EXPECT_EQ(arm.renderer->GetDeviceSkin(), nullptr);
    EXPECT_FALSE(arm.renderer->CanUseDeviceSkinning());
    arm.Destroy();
}
