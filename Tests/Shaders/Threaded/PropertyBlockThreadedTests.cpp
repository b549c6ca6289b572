// A property block behind the device client: the client puts the block's records and values into
// its stream, the worker hands the device views of those bytes, and every arrangement draws the
// pixels the direct device draws.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Shaders/PropertyBlockDrawScene.h"
#include "Support/LogCapture.h"

namespace
{
// Divisible by 6, so the probes at kSize / 6, kSize / 2 and kSize * 5 / 6 land on columns 8, 24
// and 40, the middles of three 16-pixel thirds.
constexpr int kSize = 48;

std::vector<uint8_t> DrawStrips(uint32_t flags)
{
    GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
    EXPECT_NE(device, nullptr) << flags;
    // EXPECT_NE does not stop the function, and the fatal ASSERT form cannot be used in a function
    // that returns a value. The empty result makes the caller's size check fail instead.
    if (device == nullptr)
        return {};
    SetGfxDevice(device);
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    device->BeginFrame();
    device->SetViewport(0, 0, kSize, kSize);
    const float clear[4] = {0, 0, 0, 0};
    device->Clear(kGfxClearAll, clear, 1.0f, 0);
    EXPECT_TRUE(DrawPropertyBlockStrips(*device)) << flags;
    ShaderLang::SubProgram* none[kShaderTypeCount] = {};
    device->SetShadersMainThread(none, nullptr);
    device->EndFrame();
    EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data())) << flags;
    // The global pointer is cleared before the device is deleted, so it never refers to a dead
    // device. The mode and the shader layer are then reset, because the test calls this three
    // times in one process.
    SetGfxDevice(nullptr);
    KAVRA_DELETE(device, kMemGfxDevice);
    SetGfxDeviceMode(0);
    ShaderLang::CleanupShaderLang();
    return pixels;
}

const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
{
    return &pixels[(y * kSize + x) * 4];
}
} // namespace

TEST(ThreadedPropertyBlocks, TheWorkerAppliesTheSameBlock)
{
    ShaderLang::InstallDeviceValueLookups();
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<uint8_t> direct = DrawStrips(kGfxCreateDirect);
    // Guards the indexing in At, which has no bounds check, against the empty vector returned when
    // no device was made.
    ASSERT_EQ(direct.size(), (size_t)kSize * kSize * 4);
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 128, 0, 128};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(At(direct, kSize / 6, kSize / 2)[c], red[c]) << c;
        // Half intensity is 127.5 of 255, so the blended strip may round to 127 or 128.
        EXPECT_NEAR(At(direct, kSize / 2, kSize / 2)[c], green[c], 1) << c;
        EXPECT_EQ(At(direct, kSize * 5 / 6, kSize / 2)[c], red[c]) << c;
    }
    // Both client arrangements must match the direct bytes exactly; the tolerance of 1 applies
    // only to the expected colour above.
    EXPECT_EQ(DrawStrips(0), direct);
    EXPECT_EQ(DrawStrips(kGfxCreateThreaded), direct);
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    ResetToMasterGraphicsContext();
    DestroyMasterGraphicsContext();
}
