// The bent two-bone arm skinned through the threaded device client: the jobs travel as commands,
// the device worker maps the buffers and runs them on the job scheduler, and the pixels are those of
// the direct device (see the GL skinning test for the geometry).
#include <gtest/gtest.h>

#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GfxDeviceClient.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Support/LogCapture.h"
#include "Support/SkinnedArmScene.h"

namespace
{
// Draws one bent arm per call into a fresh OpenGL device and hands back the frame's bytes, so two
// calls that differ only in creation flags can be compared. The test registers the renderer class
// and starts the job scheduler first, then for each mesh variant takes a direct frame as the
// reference and a threaded one against it. The current device is global state, so each call
// installs its own and clears it again before the next begins.
constexpr int kSkinnedWidth = 640, kSkinnedHeight = 480;

// Returns an empty vector when no device could be created, and then leaves fenced untouched, so
// the caller checks the size before reading a pixel.
std::vector<uint8_t> DrawArm(uint32_t flags, bool blendShape, bool& fenced)
{
    std::vector<uint8_t> pixels;
    GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
    EXPECT_NE(device, nullptr) << flags;
    if (device == nullptr)
        return pixels;
    SetGfxDevice(device);
    device->BeginFrame();
    device->SetViewport(0, 0, kSkinnedWidth, kSkinnedHeight);
    Matrix4x4f projection, view, world;
    projection.SetPerspective(60.0f, (float)kSkinnedWidth / kSkinnedHeight, 0.3f, 1000.0f);
    view.SetScale(Vector3f(1, 1, -1));
    world.SetIdentity();
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
    const float clear[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    device->Clear(kGfxClearAll, clear, 1.0f, 0);
    device->SetColor(white);
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);

    SkinnedArm arm = MakeSkinnedArm(MakeSkinnedArmMesh(blendShape));
    arm.Bend(90.0f);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
    // Read before SetVertices below, which waits and leaves the mesh unfenced.
    fenced = arm.mesh->IsWaitingOnCPUFence();
    arm.renderer->Render(0, bindings);
    device->EndFrame();
    pixels.resize((size_t)kSkinnedWidth * kSkinnedHeight * 4);
    EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSkinnedWidth, kSkinnedHeight, pixels.data())) << flags;
    // Changing the mesh waits for the worker to be done with its vertices.
    const Vector3f moved[8] = {};
    arm.mesh->SetVertices(moved, 8);
    EXPECT_FALSE(arm.mesh->IsWaitingOnCPUFence());
    // The arm goes while its device is still the current one; the global pointer is then cleared
    // before the device is deleted, so it never dangles.
    arm.Destroy();
    SetGfxDevice(nullptr);
    KAVRA_DELETE(device, kMemGfxDevice);
    SetGfxDeviceMode(0);
    ShaderLang::CleanupShaderLang();
    return pixels;
}

// Four bytes per pixel, rows of 640: (403, 300) reads byte (300 * 640 + 403) * 4 = 769612. Nothing
// checks the range.
int RedAt(const std::vector<uint8_t>& pixels, int x, int y)
{
    return pixels[((size_t)y * kSkinnedWidth + x) * 4];
}
} // namespace

TEST(ThreadedSkinning, BentArmDrawsAsOnTheDirectDevice)
{
    if (!Object::IsClassRegistered(ClassID_SkinnedMeshRenderer))
        SkinnedMeshRenderer::RegisterClass();
    Object::BuildClassBitSets();
    SetSkinningJobFunction(&DeformSkinnedMeshJob);
    CreateJobScheduler();
    LogCapture log(LogCapture::kQuietConsole);
    for (bool blendShape : {false, true})
    {
        SCOPED_TRACE(blendShape ? "blend shape first" : "bones only");
        // Both runs write this flag, but only the threaded run's value is tested.
        bool fenced = false;
        const std::vector<uint8_t> direct = DrawArm(kGfxCreateDirect, blendShape, fenced);
        ASSERT_EQ(direct.size(), (size_t)kSkinnedWidth * kSkinnedHeight * 4);
        EXPECT_EQ(RedAt(direct, 403, 300), 255);
        EXPECT_EQ(RedAt(direct, 450, 240), 0);
        const std::vector<uint8_t> threaded = DrawArm(kGfxCreateThreaded, blendShape, fenced);
        EXPECT_TRUE(fenced);
        ASSERT_EQ(threaded.size(), direct.size());
        EXPECT_EQ(RedAt(threaded, 403, 300), 255);
        EXPECT_EQ(RedAt(threaded, 450, 240), 0);
        // Every byte must match, all 1228800 of them, with no tolerance; the two sampled pixels
        // above only show that the arm is there and bent.
        EXPECT_TRUE(threaded == direct);
    }
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    // Each device was deleted inside DrawArm, so none outlives the scheduler.
    DestroyJobScheduler();
    ResetToMasterGraphicsContext();
    DestroyMasterGraphicsContext();
}
