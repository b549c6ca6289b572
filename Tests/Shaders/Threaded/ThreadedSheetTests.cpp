// A sheet's texture drawn through a combiner stage on the OpenGL device directly, through the
// client without a worker thread and through the threaded client: the client reads the slot and
// its matrix on the calling thread through the shader layer's lookups, the worker applies them, and
// every arrangement reads back the same pixels.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Shaders/ShaderTestSupport.h"
#include "Support/LogCapture.h"

using namespace ShaderLang;

namespace
{
// Bottom row first: red, green; top row: blue, yellow.
const uint8_t kTexels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
constexpr int kSheetSize = 64;

// With passGone, the stage's memory is overwritten and freed right after the combiners are set, as
// when a level change unloads the pass's shader while the worker has yet to draw with it.
std::vector<uint8_t> DrawSheetTexture(uint32_t flags, bool passGone = false)
{
    GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
    EXPECT_NE(device, nullptr) << flags;
    if (device == nullptr)
        return {};
    SetGfxDevice(device);
    std::vector<uint8_t> pixels(kSheetSize * kSheetSize * 4);
    {
        TestTexEnvTexture texture(device->CreateTextureID(), 2, 2, 2);
        device->UploadTexture2D(texture.GetTextureID(), 2, kTexels, sizeof(kTexels), 2, 2, kTexFormatRGBA32, 1, 1, 0, 0, 0);
        device->SetTextureParams(texture.GetTextureID(), 2, 0, 1, 1, false, 0);
        PropertySheet sheet;
        const int32_t name = PropertyID("_ThreadedTex");
        sheet.SetTexture(name, &texture);
        // Half the width holds the image: the bound matrix keeps the quad in the left column.
        texture.SetUVScale(0.5f, 1.0f);

        device->BeginFrame();
        device->SetViewport(0, 0, kSheetSize, kSheetSize);
        const float clear[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        device->SetFFLighting(false, false, 0);
        ShaderLang::TextureStage* stage = new ShaderLang::TextureStage();
        stage->textureProperty = name;
        stage->colorCombiner = 1u << 16;
        stage->alphaCombiner = (1u << 16) | (1u << 18);
        TextureCombiners* combiners = device->CreateTextureCombiners(1, stage, &sheet);
        EXPECT_NE(combiners, nullptr) << flags;
        device->SetTextureCombiners(combiners, &sheet);
        if (passGone)
        {
            stage->textureProperty = -1;
            stage->colorCombiner = stage->alphaCombiner = 0;
            delete stage;
            stage = nullptr;
        }
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateColor(ColorRGBAf(1, 1, 1, 1));
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const float* c : corners)
        {
            device->ImmediateTexCoord(0, c[0], c[1]);
            device->ImmediateVertex(c[0] * 2 - 1, c[1] * 2 - 1, 0);
        }
        device->ImmediateEnd();
        device->DeleteTextureCombiners(combiners);
        delete stage;
        device->EndFrame();
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSheetSize, kSheetSize, pixels.data())) << flags;
        device->DeleteTexture(texture.GetTextureID());
    }
    SetGfxDevice(nullptr);
    KAVRA_DELETE(device, kMemGfxDevice);
    SetGfxDeviceMode(0);
    CleanupShaderLang();
    return pixels;
}

const uint8_t* SheetPixelAt(const std::vector<uint8_t>& pixels, int x, int y)
{
    return &pixels[(y * kSheetSize + x) * 4];
}
} // namespace

// Combiners reading a volume texture on a device without 3D textures are refused in every
// arrangement: the threaded client checks the sheet before it queues the creation, which the worker
// makes without one; a 2D texture under the same name is accepted.
TEST(ThreadedSheets, EveryArrangementRefusesVolumeTexturesWithout3DSupport)
{
    InstallDeviceValueLookups();
    LogCapture log(LogCapture::kQuietConsole);
    for (uint32_t flags : {(uint32_t)kGfxCreateDirect, 0u, (uint32_t)kGfxCreateThreaded})
    {
        GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
        ASSERT_NE(device, nullptr) << flags;
        SetGfxDevice(device);
        const bool saved = GetGraphicsCaps().supports3DTextures;
        GetGraphicsCaps().supports3DTextures = false;
        // The combiners keep the stages (a pass owns them): the worker reads them until the device goes.
        ShaderLang::TextureStage stages[2];
        {
            TestTexEnvTexture volume(device->CreateTextureID(), 3, 2, 2);
            TestTexEnvTexture flat(device->CreateTextureID(), 2, 2, 2);
            PropertySheet sheet;
            const int32_t name = PropertyID("_ThreadedVolume");
            stages[0].textureProperty = PropertyID("_ThreadedOther");
            stages[1].textureProperty = name;
            for (ShaderLang::TextureStage& stage : stages)
                stage.colorCombiner = stage.alphaCombiner = 1u << 16;
            sheet.SetTexture(name, &volume);
            EXPECT_EQ(device->CreateTextureCombiners(2, stages, &sheet), nullptr) << flags;
            sheet.SetTexture(name, &flat);
            TextureCombiners* combiners = device->CreateTextureCombiners(2, stages, &sheet);
            EXPECT_NE(combiners, nullptr) << flags;
            device->DeleteTextureCombiners(combiners);
            GetGraphicsCaps().supports3DTextures = true;
            sheet.SetTexture(name, &volume);
            combiners = device->CreateTextureCombiners(2, stages, &sheet);
            EXPECT_NE(combiners, nullptr) << flags;
            device->DeleteTextureCombiners(combiners);
        }
        GetGraphicsCaps().supports3DTextures = saved;
        SetGfxDevice(nullptr);
        KAVRA_DELETE(device, kMemGfxDevice);
        SetGfxDeviceMode(0);
        CleanupShaderLang();
    }
    EXPECT_EQ(log.Count(LogType::Error), 0);
    ResetToMasterGraphicsContext();
    DestroyMasterGraphicsContext();
}

TEST(ThreadedSheets, EveryArrangementDrawsTheSheetsTexture)
{
    InstallDeviceValueLookups();
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<uint8_t> direct = DrawSheetTexture(kGfxCreateDirect);
    ASSERT_EQ(direct.size(), (size_t)kSheetSize * kSheetSize * 4);
    // Every quadrant shows the left column: red below, blue above.
    for (int x : {16, 48})
    {
        EXPECT_EQ(SheetPixelAt(direct, x, 16)[0], 255) << x;
        EXPECT_EQ(SheetPixelAt(direct, x, 16)[1], 0) << x;
        EXPECT_EQ(SheetPixelAt(direct, x, 48)[2], 255) << x;
        EXPECT_EQ(SheetPixelAt(direct, x, 48)[1], 0) << x;
    }
    EXPECT_EQ(DrawSheetTexture(0), direct);
    EXPECT_EQ(DrawSheetTexture(kGfxCreateThreaded), direct);
    // The combiners keep their own stages: the worker draws the same after the pass is gone.
    EXPECT_EQ(DrawSheetTexture(kGfxCreateThreaded, true), direct);
    EXPECT_EQ(DrawSheetTexture(kGfxCreateDirect, true), direct);
    EXPECT_EQ(log.Count(LogType::Error), 0);
    ResetToMasterGraphicsContext();
    DestroyMasterGraphicsContext();
}
