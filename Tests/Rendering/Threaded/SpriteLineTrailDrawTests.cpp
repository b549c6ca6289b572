// Line, trail and sprite renderers drawn on the OpenGL device (llvmpipe) through the device's
// dynamic vertex buffer, directly and through the threaded device client: a line of width 1 from
// (-1, 0, 5) to (1, 0, 5) before a 60-degree camera covers the pixels its projection gives; a trail
// and a batch of sprites show the same pixels either way, and the sprites of the batch wait on the
// batch's fence.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GfxDeviceClient.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GfxDeviceWorker.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/SpriteRenderer.h"
#include "Runtime/Rendering/TrailRenderer.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/Sprite.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
constexpr int kTrailWidth = 640, kTrailHeight = 480;
// Pixels per world unit at distance 5 under a 60-degree vertical field of view.
const float kPixelsPerUnitAtFive = (kTrailHeight * 0.5f) / (5.0f * std::tan(30.0f * 3.14159265f / 180.0f));

struct Frames
{
    std::vector<uint8_t> line, others;
    bool spritesFenced = false;
};

// The first and last pixel whose centre lies inside [centre - half, centre + half].
void CoveredPixels(float centre, float half, int& first, int& last)
{
    first = (int)std::ceil(centre - half - 0.5f);
    last = (int)std::floor(centre + half - 0.5f);
}

int CountWrong(const std::vector<uint8_t>& rgba, int left, int right, int bottom, int top)
{
    int wrong = 0;
    for (int y = 0; y < kTrailHeight; ++y)
        for (int x = 0; x < kTrailWidth; ++x)
        {
            const bool inside = x >= left && x <= right && y >= bottom && y <= top;
            const uint8_t value = rgba[((size_t)y * kTrailWidth + x) * 4];
            if (value != (inside ? 255 : 0) && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << (int)value;
        }
    return wrong;
}

Frames DrawScene(uint32_t flags)
{
    Frames frames;
    GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
    EXPECT_NE(device, nullptr) << flags;
    if (device == nullptr)
        return frames;
    SetGfxDevice(device);
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
    const bool threaded = client != nullptr && (flags & kGfxCreateThreaded) != 0;
    InitializeRenderManager();

    GameObject* cameraObject = NewGameObject("Camera");
    Camera* camera = NewObject<Camera>();
    camera->Reset();
    cameraObject->AttachComponent(*camera);
    camera->PostLoad(kPostLoadDefault);
    GetRenderManager().SetCurrentCamera(camera);

    device->BeginFrame();
    device->SetViewport(0, 0, kTrailWidth, kTrailHeight);
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, (float)kTrailWidth / (float)kTrailHeight, 0.3f, 1000.0f);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(camera->GetWorldToCameraMatrix());
    const float clear[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    device->Clear(kGfxClearAll, clear, 1.0f, 0);
    device->SetColor(white);
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);

    GameObject* lineObject = NewGameObject("Line");
    LineRenderer* line = NewObject<LineRenderer>(kMemRenderer);
    lineObject->AttachComponent(*line);
    line->Reset();
    line->SetPosition(0, Vector3f(-1, 0, 5));
    line->SetPosition(1, Vector3f(1, 0, 5));
    line->Render(0, bindings);
    frames.line.resize((size_t)kTrailWidth * kTrailHeight * 4);
    EXPECT_TRUE(device->CaptureScreenshot(0, 0, kTrailWidth, kTrailHeight, frames.line.data())) << flags;

    device->Clear(kGfxClearAll, clear, 1.0f, 0);
    // A trail through three points at depth 8, widths 0.5 to 0.
    GameObject* trailObject = NewGameObject("Trail");
    TrailRenderer* trail = NewObject<TrailRenderer>(kMemRenderer);
    trailObject->AttachComponent(*trail);
    trail->Reset();
    trail->SetStartWidth(0.5f);
    trail->SetEndWidth(0.0f);
    Transform* trailTransform = GetTransform(*trailObject);
    for (int i = 0; i < 3; ++i)
    {
        trailTransform->SetPosition(Vector3f(1.0f + (float)i, -1.0f + 0.5f * (float)i, 8));
        // This program registers no message handlers: the transform's change notice by hand.
        trail->OnTransformChanged();
        trail->UpdateSceneRegistration();
    }
    EXPECT_EQ(3, trail->GetPointCount());
    trail->Render(0, bindings);

    // Two sprites of one quad, batched.
    Sprite* sprite = NewObject<Sprite>();
    sprite->InitializeQuad(PPtr<Texture2D>(), 64, 64, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100.0f);
    SpriteRenderer* sprites[2];
    GameObject* spriteObjects[2];
    DrawCallBatcher batcher;
    for (int i = 0; i < 2; ++i)
    {
        spriteObjects[i] = NewGameObject("Sprite");
        sprites[i] = NewObject<SpriteRenderer>(kMemRenderer);
        spriteObjects[i]->AttachComponent(*sprites[i]);
        sprites[i]->SetSprite(PPtr<Sprite>(sprite));
        Matrix4x4f world;
        world.SetTranslate(Vector3f(-2.0f + 1.0f * (float)i, 1.0f, 5.0f));
        batcher.Add(*sprites[i], 0, &bindings, world, kNonUniformScale);
    }
    batcher.Flush();
    frames.spritesFenced = sprite->IsWaitingOnCPUFence() &&
                           (!threaded || sprite->GetCurrentCPUFence() == client->GetFenceCount());
    device->EndFrame();
    frames.others.resize((size_t)kTrailWidth * kTrailHeight * 4);
    EXPECT_TRUE(device->CaptureScreenshot(0, 0, kTrailWidth, kTrailHeight, frames.others.data())) << flags;

    GetRenderManager().SetCurrentCamera(nullptr);
    for (GameObject* object : {cameraObject, lineObject, trailObject, spriteObjects[0], spriteObjects[1]})
        DeleteGameObjectTree(object);
    // The sprite waits for the batch that read it before it goes.
    DeleteObjectInternal(sprite);
    Renderer::ProcessPendingSceneUpdates();
    SetGfxDevice(nullptr);
    KAVRA_DELETE(device, kMemGfxDevice);
    SetGfxDeviceMode(0);
    ShaderLang::CleanupShaderLang();
    return frames;
}
} // namespace

TEST(SpriteLineTrailDraw, RibbonsAndSpritesShowTheSamePixelsDirectlyAndThroughTheThreadedClient)
{
    LogCapture log(LogCapture::kQuietConsole);
    const Frames direct = DrawScene(kGfxCreateDirect);
    ASSERT_EQ(direct.line.size(), (size_t)kTrailWidth * kTrailHeight * 4);
    // x from -1 to 1 and y from -0.5 to 0.5 at distance 5.
    int left, right, bottom, top;
    CoveredPixels(kTrailWidth * 0.5f, kPixelsPerUnitAtFive, left, right);
    CoveredPixels(kTrailHeight * 0.5f, 0.5f * kPixelsPerUnitAtFive, bottom, top);
    EXPECT_EQ(237, left);
    EXPECT_EQ(402, right);
    EXPECT_EQ(198, bottom);
    EXPECT_EQ(281, top);
    EXPECT_EQ(0, CountWrong(direct.line, left, right, bottom, top));

    // Sprite 0 (0.64 units square around (-2, 1, 5)): its centre is drawn, the gap to sprite 1 is not.
    auto red = [&](const std::vector<uint8_t>& rgba, float wx, float wy, float z) {
        const float ppu = kTrailHeight * 0.5f / (z * std::tan(30.0f * 3.14159265f / 180.0f));
        const int x = (int)std::floor(kTrailWidth * 0.5f + wx * ppu), y = (int)std::floor(kTrailHeight * 0.5f + wy * ppu);
        return (int)rgba[((size_t)y * kTrailWidth + x) * 4];
    };
    EXPECT_EQ(255, red(direct.others, -2.0f, 1.0f, 5.0f));
    EXPECT_EQ(255, red(direct.others, -1.0f, 1.0f, 5.0f));
    EXPECT_EQ(0, red(direct.others, -1.5f, 1.0f, 5.0f));
    EXPECT_EQ(255, red(direct.others, 2.0f, -0.5f, 8.0f));
    EXPECT_EQ(0, red(direct.others, 2.0f, 0.0f, 8.0f));
    EXPECT_TRUE(direct.spritesFenced);

    const Frames threaded = DrawScene(kGfxCreateThreaded);
    EXPECT_TRUE(threaded.line == direct.line);
    EXPECT_TRUE(threaded.others == direct.others);
    EXPECT_TRUE(threaded.spritesFenced);
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    ResetToMasterGraphicsContext();
    DestroyMasterGraphicsContext();
}
